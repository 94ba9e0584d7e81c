#pragma once

#include "controls/ShapeEditHost.h"
#include "controls/ShapeEditor.h"
#include "controls/ShapeMouseEditor.h"
#include "core/Mouse.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vn
{
// What a shape editor component needs of the control that owns it: the parameter gestures go
// through the owner's editor, the texts through the owner's poster.
class ShapeEditOwner
{
public:
    virtual ~ShapeEditOwner() = default;
    // begin gesture, set the value notifying the host, end gesture.
    virtual void sendPointParameter (int parameterIndex, float value) = 0;
    virtual void postShapeText (int eventId, const juce::String& text) = 0;
};

/*  The point editor of one drawn shape at a time: the grid, the spectrum bars of an oscillator
    wave, the line the engine rendered from the shape (its display table, redrawn on
    waveTablesUpdated) with its periodic continuation in the margins, and the point handles,
    which the mouse creates, drags, retypes and deletes. Every change reaches the host as a
    parameter gesture through the owner. Message thread only.
*/
class WaveComponent : public juce::Component, private ShapeEditHost
{
public:
    WaveComponent (ShapeEditOwner& owner, WaveData& waveData, int width, int marginX, bool drawBaseLine, float readoutMin,
                   float readoutMax, juce::Colour lineColour, bool showSpectrum, bool firstPointPinned, const juce::String& caption);
    ~WaveComponent() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    void parameterIntChanged (int parameterIndex, int step) { editor.parameterIntChanged (parameterIndex, step); }
    void parameterValueChanged (int parameterIndex, float value) { editor.parameterValueChanged (parameterIndex, value); }

    void setWave (int wave) { editor.setWave (wave); }
    int getWave() const noexcept { return editor.getWaveIndex(); }
    void setAudioStopped (bool stopped);
    void toggleZoom();
    void toggleTripletGrid();
    void toggleNoteGrid();

    void performWaveAction (int action, bool fine) { editor.performWaveAction (action, fine); }
    void pushUndoSnapshot (int wave) { editor.pushUndoSnapshot (wave); }
    void clearUndoHistory() { editor.clearUndoHistory(); }
    void copyEnvelope (int envelope) { editor.copyEnvelope (envelope); }
    void pasteEnvelope (int envelope) { editor.pasteEnvelope (envelope); }

    WaveData& getWaveData() const noexcept { return data; }
    int getMarginX() const noexcept { return mouseEditor.geometry.marginX; }
    const ShapeMouseEditor& getMouseEditor() const noexcept { return mouseEditor; }

private:
    void sendParameter (int parameterIndex, float value) override;
    void postText (int eventId, const juce::String& text) override;
    uint32_t millisecondCounter() override;
    void repaintShape() override { repaint(); }
    void hideCursor() override { mouse.hideCursor(); }
    void restoreCursor() override { mouse.restoreCursor(); }
    void setCursorScreenPosition (int x, int y) override;

    void paintGrid (juce::Graphics& g) const;
    void paintSpectrum (juce::Graphics& g) const;
    void paintReadout (juce::Graphics& g);
    void paintLine (juce::Graphics& g) const;
    void paintHandles (juce::Graphics& g) const;

    ShapeEditOwner& owner;
    WaveData& data;
    ShapeEditor editor;
    ShapeMouseEditor mouseEditor;
    Mouse mouse;
    const bool drawBaseLine;
    const float readoutMin;
    const float readoutMax;
    const bool showSpectrum;
    const juce::Colour lineColour;
    const juce::String caption;
    bool audioStopped = false;
    juce::Image handleImages[3];
    juce::Image hoverImage;
    juce::Image dragImage;
};
} // namespace vn
