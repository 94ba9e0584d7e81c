/*
 * Shows one of three envelopes as three shape segments in a row and paints the release tail behind
 * them. Point parameters are passed on to the segment at their place in the row, whichever
 * envelope is shown. Times are stored per envelope, the page parameter picks which set is in use,
 * and both lead to layoutSegments or a repaint. Painting reads the segments' current bounds, so
 * the tail, captions and separators follow the last layout. Toolbar events end in calls on the
 * segments or in a zoom change.
 */
#include "controls/WaveEgControl.h"

#include "controls/Font.h"
#include "core/EventIds.h"

namespace vn
{
namespace
{
    constexpr int firstEnvelopeShape = 10;
    constexpr int firstEnvelopePage = 10;
    const juce::Colour greyColour { 0xffa0a0a0 };
    const juce::Colour nameColour { 0xffe6e6e6 };
    const juce::Colour separatorColour { 0xff787878 };
    const char* const segmentCaptions[3] = { "Attack", "Decay", "Loop" };
    const char* const envelopeNames[3] = { "Volume-EG", "EG 1", "EG 2" };
    // Slot 0's y of the Loop shape: where the release tail starts.
    constexpr int sustainOffset = 2 * WaveEgControl::parametersPerSegment + 1;
} // namespace

// The constructor registers for each id listed here, so a new case in handleEvent also needs its
// id in this array.
const int WaveEgControl::subscribedActions[] = { 72, 20, 27, 29, 33, 35, 41, 50, 51, 95, 96, 97, 60, 62, 80, 81 };
const int WaveEgControl::numSubscribedActions = (int) (sizeof (subscribedActions) / sizeof (subscribedActions[0]));

WaveEgControl::WaveEgControl (AudioEditorBase* ownerEditor, WaveData* waveData, int firstParameter, int page,
                              const int (&timeParameters)[12], juce::Colour lineColour, const juce::String& helpText)
    : ShapeEditorControl (ownerEditor, firstParameter, helpText, false, false),
      firstEnvelopeParameter (firstParameter),
      pageParameter (page)
{
    // The flat array holds four entries per envelope: for EG 2 (e = 2) attack is entry 8 and
    // release entry 11.
    for (int e = 0; e < numEnvelopes; ++e)
    {
        attackParameters[e] = timeParameters[4 * e];
        decayParameters[e] = timeParameters[4 * e + 1];
        loopParameters[e] = timeParameters[4 * e + 2];
        releaseParameters[e] = timeParameters[4 * e + 3];
    }

    setBounds (30, 46, 930, 187);
    // Starting places only; the first layoutSegments call replaces them with positions worked out
    // from the times.
    const int startX[3] = { 0, 465, 697 };
    for (int s = 0; s < 3; ++s)
    {
        segments[s] = std::make_unique<WaveComponent> (shapeOwner(), *waveData, 231, 0, false, 0.0f, 1.0f, lineColour, false, true,
                                                       segmentCaptions[s]);
        // The volume envelope's shapes until "Visible Wave" picks one.
        segments[s]->setWave (firstEnvelopeShape + s);
        segments[s]->setTopLeftPosition (startX[s], 0);
        addAndMakeVisible (*segments[s]);
        segments[s]->addMouseListener (this, false);
    }

    for (int id : subscribedActions)
        registerForEvent (actionEventType, id);
}

WaveEgControl::~WaveEgControl()
{
    // Undoes the constructor's addMouseListener calls while the segments still exist, since
    // members are destroyed after this body.
    for (auto& segment : segments)
        segment->removeMouseListener (this);
}

// ---- Host values --------------------------------------------------------------------------

int WaveEgControl::segmentOf (int index, int& envelope) const noexcept
{
    // With offset 500, 500 / 360 gives envelope 1 and the remaining 140 / 120 gives segment 1, the
    // Decay shape of EG 1. When -1 is returned, envelope keeps its old value.
    const int offset = index - firstEnvelopeParameter;
    if (offset < 0 || offset >= numEnvelopes * parametersPerEnvelope)
        return -1;
    envelope = offset / parametersPerEnvelope;
    return (offset % parametersPerEnvelope) / parametersPerSegment;
}

void WaveEgControl::parameterIntChanged (int index, int step)
{
    int envelope = 0;
    const int segment = segmentOf (index, envelope);
    if (segment >= 0)
    {
        segments[segment]->parameterIntChanged (index, step);
        return;
    }

    // Pages outside 10 to 12 leave the last shown envelope in place. Step 11 makes currentEnvelope
    // 1 and gives the segments shapes 13, 14 and 15.
    if (index != pageParameter || step < firstEnvelopePage || step >= firstEnvelopePage + numEnvelopes)
        return;
    currentEnvelope = step - firstEnvelopePage;
    for (int s = 0; s < 3; ++s)
        segments[s]->setWave (firstEnvelopeShape + 3 * currentEnvelope + s);
    layoutSegments();
}

void WaveEgControl::parameterValueChanged (int index, float value)
{
    int envelope = 0;
    const int segment = segmentOf (index, envelope);
    if (segment >= 0)
    {
        segments[segment]->parameterValueChanged (index, value);
        // The sustain level is the y of the Loop shape's first point, for EG 1 the parameter at
        // offset 360 + 241 = 601. It is kept for hidden envelopes too, so a page change finds it
        // ready.
        if (index == firstEnvelopeParameter + parametersPerEnvelope * envelope + sustainOffset)
        {
            sustainLevels[envelope] = value;
            if (envelope == currentEnvelope)
                repaint();
        }
        return;
    }

    for (int e = 0; e < numEnvelopes; ++e)
    {
        float* times = nullptr;
        if (index == attackParameters[e])
            times = attackTimes;
        else if (index == decayParameters[e])
            times = decayTimes;
        else if (index == loopParameters[e])
            times = loopTimes;
        else if (index == releaseParameters[e])
        {
            // Release does not enter EnvelopeLayout::compute, so the segment widths stay and a
            // repaint of the tail is enough.
            releaseTimes[e] = value;
            repaint();
            return;
        }
        if (times == nullptr)
            continue;
        // Times of a hidden envelope are only stored; layoutSegments reads them once the page
        // changes to it.
        times[e] = value;
        if (e == currentEnvelope)
            layoutSegments();
        return;
    }
}

// ---- Layout and painting ------------------------------------------------------------------

void WaveEgControl::layoutSegments()
{
    const int e = currentEnvelope;
    const auto layout = EnvelopeLayout::compute (getWidth(), zoomMode, attackTimes[e], decayTimes[e], loopTimes[e]);
    int x = layout.offset;
    for (int s = 0; s < 3; ++s)
    {
        // One column between segments stays free.
        segments[s]->setBounds (x, 0, layout.widths[s] - 1, getHeight());
        x += layout.widths[s];
    }
    // This control draws the tail, captions and separators itself, and they have to move to the
    // new segment edges.
    repaint();
}

int WaveEgControl::getTailLength() const noexcept
{
    const int e = currentEnvelope;
    return EnvelopeLayout::tailLength (getWidth(), attackTimes[e], decayTimes[e], loopTimes[e], releaseTimes[e]);
}

void WaveEgControl::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const float m = EnvelopeLayout::tailFactor (getTailLength());
    // Maps level 1 to row 7 and level 0 to row h - 7; at the starting height of 187 that is rows 7
    // and 180.
    auto rowOf = [h] (float level) { return (float) (h - 7) - (float) (h - 14) * level; };

    float level = sustainLevels[currentEnvelope];
    int x = segments[2]->getRight() + 1;
    juce::Path tail;
    tail.startNewSubPath ((float) x, rowOf (level));
    // Each pixel column multiplies the level by m, which gives an exponential fall: 0.5 with m =
    // 0.9 goes to 0.45, then 0.405. It stops at the right edge or at 0.001, where the curve is
    // less than a pixel above its floor. A sustain level of 0 adds no line at all.
    while (x < w && level > 0.001f)
    {
        ++x;
        level *= m;
        tail.lineTo ((float) x, rowOf (level));
    }
    g.setColour (greyColour);
    g.strokePath (tail, juce::PathStrokeType (2.0f));
}

// JUCE calls this after the child segments are painted, so the captions and lines lie on top of
// them.
void WaveEgControl::paintOverChildren (juce::Graphics& g)
{
    g.setColour (nameColour);
    g.setFont (Font (1, juce::Font::bold));
    g.drawSingleLineText (envelopeNames[currentEnvelope], 10, 7);

    const int loopRight = segments[2]->getRight();
    g.setColour (greyColour);
    g.setFont (Font (2, juce::Font::plain));
    g.drawSingleLineText ("Release", loopRight + 7, 21);

    g.setColour (separatorColour);
    // getRight is the first column past a segment, which is the one layoutSegments keeps free.
    for (const auto& segment : segments)
        g.drawVerticalLine (segment->getRight(), 0.0f, (float) getHeight());
}

// ---- Toolbar ------------------------------------------------------------------------------

void WaveEgControl::forEachSegment (int attackAction, int decayAction, int loopAction, bool fine)
{
    segments[0]->performWaveAction (attackAction, fine);
    segments[1]->performWaveAction (decayAction, fine);
    segments[2]->performWaveAction (loopAction, fine);
}

void WaveEgControl::toggleZoomMode (int mode)
{
    // Choosing the active mode again returns to 0; another mode replaces it directly, as from 2 to
    // 3.
    zoomMode = zoomMode == mode ? 0 : mode;
    layoutSegments();
}

void WaveEgControl::handleEvent (const Event& event)
{
    using namespace shapeaction;
    switch (event.id)
    {
        case 20: forEachSegment (flip, flip, flip, false); break;
        case 27: forEachSegment (shrinkToBottom, shrinkToBottom, shrinkToBottom, false); break;
        case 29: forEachSegment (shrinkToBottom, shrinkToBottom, shrinkToBottom, true); break;
        case 33: forEachSegment (growFromBottom, growFromBottom, growFromBottom, false); break;
        case 35: forEachSegment (growFromBottom, growFromBottom, growFromBottom, true); break;
        case 41: forEachSegment (flatBottom, flatBottom, flatBottom, false); break;
        // From here the three segments get different actions, so that together they form one
        // envelope.
        case 50: forEachSegment (flatBottom, flatTop, flatMiddle, false); break;  // linear phases
        case 51: forEachSegment (exponentialAttack, exponentialDecay, flatMiddle, false); break;
        // Copy and paste take the envelope's index rather than a shape, so one segment is asked
        // instead of all three.
        case 60: segments[0]->copyEnvelope (currentEnvelope); break;
        case 62: segments[0]->pasteEnvelope (currentEnvelope); break;
        case eventids::waveTablesUpdated:
            for (auto& segment : segments)
                segment->repaint();
            break;
        case eventids::audioStopped:
        case eventids::audioStarted:
            // One comparison serves both events: true for audioStopped, false for audioStarted.
            for (auto& segment : segments)
                segment->setAudioStopped (event.id == eventids::audioStopped);
            break;
        case 95: toggleZoomMode (1); break;
        case 96: toggleZoomMode (2); break;
        case 97: toggleZoomMode (3); break;
        default: break;
    }
}
} // namespace vn
