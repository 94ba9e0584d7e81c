/*
 * Applies edit actions to a wave's table of points and keeps the host's parameters in step with
 * it. performWaveAction opens the echo window, takes an undo snapshot, lets runAction change the
 * points through the setPoint methods and takes another snapshot. Host values arrive through
 * parameterIntChanged and parameterValueChanged, which store them or, shortly after an edit of the
 * same wave, send the stored value back. Each wave has its own undo and redo stacks of whole
 * shapes, and the top of the undo stack stands for the current shape.
 */
#include "controls/ShapeEditor.h"

#include "controls/ShapeTemplates.h"
#include "core/EventIds.h"

#include <algorithm>
#include <cmath>

namespace vn
{
namespace
{
    constexpr int numPoints = WavePoints::numPoints;
    constexpr int maxX = 8191;
    constexpr int firstEnvelopeShape = 10;

    // Each transform takes a y from 0 to 1 and a factor f above 1. Growing clamps, so shrinking
    // does not always reverse it: with f 1.05, 0.99 grows to 1 and shrinks back to about 0.976.
    // squeezeToTop keeps 1 in place and lifts 0 to about 0.048.
    float shrinkToCentre (float y, float f) { return (y - 0.5f) / f + 0.5f; }
    float growFromCentre (float y, float f) { return std::clamp ((y - 0.5f) * f + 0.5f, 0.0f, 1.0f); }
    float shrinkToBottom (float y, float f) { return y / f; }
    float growFromBottom (float y, float f) { return std::min (y * f, 1.0f); }
    float squeezeToTop (float y, float f) { return 1.0f - 1.0f / f + y / f; }
    float flip (float y, float) { return 1.0f - y; }
} // namespace

ShapeEditor::ShapeEditor (WaveData& waveData, ShapeEditHost& editHost, uint32_t randomSeed) noexcept
    : data (waveData), host (editHost), random (randomSeed)
{
}

void ShapeEditor::setWave (int wave)
{
    if (wave == waveIndex || wave < 0 || wave >= WaveData::numWaves)
        return;
    waveIndex = wave;
    host.repaintShape();
}

// The table is written before the host is told, so a callback with the same value finds nothing to
// change and ends there. Dividing by 8192 maps 4096 to 0.5 and keeps the largest x, 8191, just
// below 1.
void ShapeEditor::setPointX (int wave, int slot, int x)
{
    data.points[wave].x[slot] = x;
    host.sendParameter (data.xIndex[wave][slot], (float) x / 8192.0f);
}

void ShapeEditor::setPointY (int wave, int slot, float y)
{
    data.points[wave].y[slot] = y;
    host.sendParameter (data.yIndex[wave][slot], y);
}

void ShapeEditor::setPointType (int wave, int slot, int type)
{
    data.points[wave].type[slot] = type;
    // Types are sent in quarters: type 3 goes out as 0.75.
    host.sendParameter (data.typeIndex[wave][slot], (float) type * 0.25f);
}

void ShapeEditor::applyShape (int wave, const WavePoints& shape)
{
    const WavePoints source = shape;  // the record may be the shape itself
    for (int i = 0; i < numPoints; ++i)
    {
        setPointX (wave, i, source.x[i]);
        setPointY (wave, i, source.y[i]);
        setPointType (wave, i, source.type[i]);
    }
}

// ---- Host values --------------------------------------------------------------------------

bool ShapeEditor::isInEchoWindow (int wave) noexcept
{
    // Unsigned difference, so that the counter's wrap does not close or open the window.
    return wave == lastEditWave && (uint32_t) (host.millisecondCounter() - lastEditTime) < echoWindowMs;
}

// Finds the point that owns the parameter by searching the x and type indices of all waves. An
// index found in neither is taken as the choice of the shown wave, so callers must not pass other
// parameters here.
void ShapeEditor::parameterIntChanged (int parameterIndex, int step)
{
    for (int w = 0; w < WaveData::numWaves; ++w)
        for (int i = 0; i < numPoints; ++i)
        {
            const bool isX = data.xIndex[w][i] == parameterIndex;
            if (! isX && data.typeIndex[w][i] != parameterIndex)
                continue;

            int32_t& stored = isX ? data.points[w].x[i] : data.points[w].type[i];
            const int v = isX ? std::min (step, maxX) : step;
            if (v == stored)
                return;
            // Inside the window a differing value is treated as a late echo of the edit: it is
            // dropped and the stored value is sent again. Only the wave edited last is protected
            // this way.
            if (isInEchoWindow (w))
            {
                if (isX)
                    setPointX (w, i, stored);
                else
                    setPointType (w, i, stored);
                return;
            }
            stored = v;
            // Other waves are updated silently, since their shape is not on show.
            if (w == waveIndex)
                host.repaintShape();
            return;
        }

    setWave (step);
}

// The y counterpart of parameterIntChanged, with the same echo rule; an index that matches no y is
// ignored.
void ShapeEditor::parameterValueChanged (int parameterIndex, float value)
{
    for (int w = 0; w < WaveData::numWaves; ++w)
        for (int i = 0; i < numPoints; ++i)
        {
            if (data.yIndex[w][i] != parameterIndex)
                continue;

            float& stored = data.points[w].y[i];
            if (value == stored)
                return;
            if (isInEchoWindow (w))
            {
                setPointY (w, i, stored);
                return;
            }
            stored = value;
            if (w == waveIndex)
                host.repaintShape();
            return;
        }
}

// ---- Actions ------------------------------------------------------------------------------

bool ShapeEditor::sameShape (const WavePoints& a, const WavePoints& b) noexcept
{
    // x and type must match exactly, while y may differ by up to 0.000001, so float rounding does
    // not count as an edit.
    for (int i = 0; i < numPoints; ++i)
        if (a.x[i] != b.x[i] || a.type[i] != b.type[i] || std::abs (a.y[i] - b.y[i]) > 0.000001f)
            return false;
    return true;
}

// Records the shape unless it already tops the undo stack. A shape that is really new also empties
// the redo stack, because the undone steps no longer follow from it.
void ShapeEditor::pushUndoSnapshot (int wave)
{
    auto& undoList = data.undoStacks[wave];
    if (! undoList.empty() && sameShape (undoList.back(), data.points[wave]))
        return;
    data.redoStacks[wave].clear();
    undoList.push_back (data.points[wave]);
}

void ShapeEditor::clearUndoHistory()
{
    for (int w = 0; w < WaveData::numWaves; ++w)
    {
        data.undoStacks[w].clear();
        data.redoStacks[w].clear();
    }
}

void ShapeEditor::performWaveAction (int action, bool fine)
{
    // Edits send parameters to the host, and a callback from there could start another action;
    // such a nested call is dropped.
    if (editBusy)
        return;
    editBusy = true;
    // Kept for the whole action, so the closing snapshot belongs to the edited wave even if a
    // callback selects another.
    const int wave = waveIndex;
    lastEditTime = host.millisecondCounter();
    lastEditWave = wave;

    // This first snapshot catches changes that came from the host since the last action. From an
    // empty stack, flipping A into B leaves A, B. Copy changes nothing, so it must not touch the
    // history.
    if (action != shapeaction::copy)
        pushUndoSnapshot (wave);
    runAction (action, fine);
    // Undo and redo arrange the stacks themselves, so no closing snapshot is taken for them.
    if (action != shapeaction::undo && action != shapeaction::redo && action != shapeaction::copy)
        pushUndoSnapshot (wave);

    editBusy = false;
}

void ShapeEditor::runAction (int action, bool fine)
{
    const int wave = waveIndex;
    const int d = fine ? 32 : 512;
    const float f = fine ? 1.006f : 1.05f;

    switch (action)
    {
        case shapeaction::flip: transformY (wave, flip, f); break;
        case shapeaction::mirror: mirror (wave); break;
        case shapeaction::shrinkToCentre: transformY (wave, shrinkToCentre, f); break;
        case shapeaction::growFromCentre: transformY (wave, growFromCentre, f); break;
        case shapeaction::shrinkToBottom: transformY (wave, shrinkToBottom, f); break;
        case shapeaction::growFromBottom: transformY (wave, growFromBottom, f); break;
        case shapeaction::squeezeToTop: transformY (wave, squeezeToTop, f); break;
        case shapeaction::shiftLeft: shiftX (wave, -d); break;
        case shapeaction::shiftRight: shiftX (wave, d); break;
        case shapeaction::deleteAllPoints:
            // Type 0 marks a slot as unused; its x and y stay as they were.
            for (int i = 0; i < numPoints; ++i)
                setPointType (wave, i, 0);
            break;
        case shapeaction::randomise: randomise (wave); break;
        case shapeaction::undo: undo (wave); break;
        case shapeaction::redo: redo (wave); break;
        case shapeaction::copy:
            data.waveformClipboard = data.points[wave];
            data.hasWaveformClipboard = true;
            postStatus ("Copied waveform to buffer.");
            break;
        case shapeaction::paste:
            if (data.hasWaveformClipboard)
            {
                applyShape (wave, data.waveformClipboard);
                postStatus ("Pasted waveform from buffer.");
            }
            else
            {
                postStatus ("There is no copied waveform to paste from buffer.");
            }
            break;
        default: applyTemplate (wave, action); break;
    }
}

void ShapeEditor::transformY (int wave, float (*transform) (float, float), float f)
{
    for (int i = 0; i < numPoints; ++i)
        setPointY (wave, i, transform (data.points[wave].y[i], f));
}

void ShapeEditor::shiftX (int wave, int distance)
{
    for (int i = 0; i < numPoints; ++i)
    {
        int x = data.points[wave].x[i] + distance;
        // Points pushed off one edge come back at the other: 100 shifted by -512 becomes 7780, and
        // 8000 shifted by 512 becomes 320.
        if (x < 0)
            x += 8192;
        else if (x > maxX)
            x -= 8192;
        setPointX (wave, i, x);
    }
}

void ShapeEditor::mirror (int wave)
{
    // A copy is needed because the loop overwrites slots that it reads again later. Reversing the
    // slots along with x keeps points that were in ascending order ascending.
    const WavePoints source = data.points[wave];
    for (int i = 0; i < numPoints; ++i)
    {
        const int from = numPoints - 1 - i;
        setPointX (wave, i, maxX - source.x[from]);
        setPointY (wave, i, source.y[from]);
        setPointType (wave, i, source.type[from]);
    }
}

void ShapeEditor::applyTemplate (int wave, int action)
{
    const auto* shapeTemplate = findShapeTemplate (action);
    // An unknown action number ends here and leaves the shape unchanged.
    if (shapeTemplate == nullptr)
        return;

    // Clearing comes before writing, so template points in the cleared slots keep their types.
    for (int i = shapeTemplate->firstClearedSlot; i < numPoints; ++i)
        setPointType (wave, i, 0);
    for (int i = 0; i < shapeTemplate->numPoints; ++i)
    {
        const auto& p = shapeTemplate->points[i];
        setPointX (wave, i, p.x);
        setPointY (wave, i, p.y);
        setPointType (wave, i, p.type);
    }
}

void ShapeEditor::randomise (int wave)
{
    auto& shape = data.points[wave];
    constexpr float top = (float) ShapeRandom::maxValue;

    for (int i = 0; i < numPoints; ++i)
    {
        const int candidate = (int) ((float) random.next() * (float) maxX / top);
        // A candidate x already used by some slot is skipped and the old x kept, so this never
        // creates two points at the same x. Unused slots are moved too.
        if (std::find (std::begin (shape.x), std::end (shape.x), candidate) == std::end (shape.x))
            setPointX (wave, i, candidate);
        setPointY (wave, i, (float) random.next() / top);
    }

    int count = 0;
    for (int i = 0; i < numPoints; ++i)
    {
        if (shape.type[i] <= 0)
            continue;
        // Only used points get a new type, from 1 to 3. The limit matters for the largest random
        // number, which would otherwise give 4.
        setPointType (wave, i, std::min (3, 1 + (int) (3.0f * (float) random.next() / top)));
        ++count;
    }
    postStatus ("Randomized " + juce::String (count) + " existing points.");
}

void ShapeEditor::undo (int wave)
{
    auto& undoList = data.undoStacks[wave];
    // The top entry is the current shape, so going back needs a second one below it. With A, B on
    // the stack, B moves to the redo stack and A is applied.
    if (undoList.size() < 2)
    {
        postStatus ("There is no edit to undo.");
        return;
    }
    data.redoStacks[wave].push_back (undoList.back());
    undoList.pop_back();
    applyShape (wave, undoList.back());
}

void ShapeEditor::redo (int wave)
{
    auto& redoList = data.redoStacks[wave];
    if (redoList.empty())
    {
        postStatus ("There is no edit to redo.");
        return;
    }
    // The shape returns to the undo stack before it is applied, so the top again matches the
    // current shape.
    data.undoStacks[wave].push_back (redoList.back());
    redoList.pop_back();
    applyShape (wave, data.undoStacks[wave].back());
}

// An envelope is three consecutive waves starting at 10: envelope 1 uses waves 13, 14 and 15. The
// number is not checked, so it must be valid.
void ShapeEditor::copyEnvelope (int envelope)
{
    for (int s = 0; s < 3; ++s)
        data.envelopeClipboard[s] = data.points[firstEnvelopeShape + 3 * envelope + s];
    data.hasEnvelopeClipboard = true;
    postStatus ("Copied envelope to buffer.");
}

// This runs outside performWaveAction and takes no snapshot; the next action on one of these
// waves, other than copy, records the pasted shape first.
void ShapeEditor::pasteEnvelope (int envelope)
{
    if (! data.hasEnvelopeClipboard)
    {
        postStatus ("There is no copied envelope to paste from buffer.");
        return;
    }
    for (int s = 0; s < 3; ++s)
        applyShape (firstEnvelopeShape + 3 * envelope + s, data.envelopeClipboard[s]);
    postStatus ("Pasted envelope from buffer.");
}

void ShapeEditor::postStatus (const juce::String& text) { host.postText (eventids::statusText, text); }
} // namespace vn
