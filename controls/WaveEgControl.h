#pragma once

#include "controls/EnvelopeLayout.h"
#include "controls/ShapeEditorControl.h"

#include <memory>

namespace vn
{
/*  The envelope editor: one envelope at a time (the volume envelope, EG 1 or EG 2, as "Visible
    Wave" 10, 11 or 12 picks) as its Attack, Decay and Loop shapes side by side, each segment as
    wide as its time makes it (or one segment zoomed), followed by the release tail falling from
    the sustain level; and the envelope toolbar's actions.

    Host values of the envelope points go to the segment that owns the parameter; the time
    parameters and "Visible Wave" drive the layout. Events arrive also while the control is hidden.
*/
class WaveEgControl : public ShapeEditorControl
{
public:
    static constexpr int numEnvelopes = 3;
    static constexpr int parametersPerEnvelope = 360;  // 3 shapes of 40 points, x, y and type each
    static constexpr int parametersPerSegment = 120;

    // timeParameters: attack, decay, loop and release of the volume envelope, then of EG 1, then
    // of EG 2. firstEnvelopeParameter is the x parameter of the volume envelope's first point.
    WaveEgControl (AudioEditorBase* editor, WaveData* waveData, int firstEnvelopeParameter, int pageParameter,
                   const int (&timeParameters)[12], juce::Colour lineColour, const juce::String& helpText);
    ~WaveEgControl() override;

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void parameterIntChanged (int parameterIndex, int step) override;
    void parameterValueChanged (int parameterIndex, float value) override;
    void handleEvent (const Event& event) override;

    WaveComponent& getSegment (int segment) const noexcept { return *segments[segment]; }
    int getCurrentEnvelope() const noexcept { return currentEnvelope; }
    int getZoomMode() const noexcept { return zoomMode; }
    float getSustainLevel (int envelope) const noexcept { return sustainLevels[envelope]; }
    // The release tail's length in pixels for the shown envelope.
    int getTailLength() const noexcept;

    static const int subscribedActions[];
    static const int numSubscribedActions;

private:
    // The segment owning a point parameter, or -1; envelope receives the envelope it belongs to.
    int segmentOf (int parameterIndex, int& envelope) const noexcept;
    void layoutSegments();
    void toggleZoomMode (int mode);
    void forEachSegment (int attackAction, int decayAction, int loopAction, bool fine);

    const int firstEnvelopeParameter;
    const int pageParameter;
    int attackParameters[numEnvelopes];
    int decayParameters[numEnvelopes];
    int loopParameters[numEnvelopes];
    int releaseParameters[numEnvelopes];
    std::unique_ptr<WaveComponent> segments[3];
    float attackTimes[numEnvelopes] {};
    float decayTimes[numEnvelopes] {};
    float loopTimes[numEnvelopes] {};
    float releaseTimes[numEnvelopes] {};
    float sustainLevels[numEnvelopes] {};
    int currentEnvelope = 0;
    int zoomMode = 0;
};
} // namespace vn
