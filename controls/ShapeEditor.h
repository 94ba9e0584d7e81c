#pragma once

#include "controls/ShapeEditHost.h"
#include "controls/ShapeRandom.h"
#include "synth/WaveData.h"

#include <cstdint>

namespace vn
{
// The numbered edit actions of a shape editor.
namespace shapeaction
{
    constexpr int flip = 0;
    constexpr int mirror = 1;
    constexpr int shrinkToCentre = 2;
    constexpr int growFromCentre = 3;
    constexpr int shrinkToBottom = 4;
    constexpr int growFromBottom = 5;
    constexpr int squeezeToTop = 6;
    constexpr int shiftLeft = 7;
    constexpr int shiftRight = 8;
    constexpr int flatBottom = 9;
    constexpr int deleteAllPoints = 10;
    constexpr int flatTop = 11;
    constexpr int sine = 12;
    constexpr int saw = 13;
    constexpr int square = 14;
    constexpr int pulse = 15;
    constexpr int triangle = 16;
    constexpr int randomise = 17;
    constexpr int exponentialAttack = 18;
    constexpr int exponentialDecay = 19;
    constexpr int flatMiddle = 20;
    constexpr int undo = 26;
    constexpr int redo = 27;
    constexpr int copy = 28;
    constexpr int paste = 29;
} // namespace shapeaction

/*  The editing side of one shape editor over the shared WaveData: the three point writes that
    turn every change into a host parameter gesture, the intake of host values with its echo
    guard, the numbered actions with their undo snapshots, and the copy buffers.

    An action opens a 200 ms window for its shape in which host values that differ from the
    stored ones are answered with the stored value: they are the echoes of the action's own
    intermediate values coming back through the editor's ring. Message thread only.
*/
class ShapeEditor
{
public:
    static constexpr uint32_t echoWindowMs = 200;

    ShapeEditor (WaveData& data, ShapeEditHost& host, uint32_t randomSeed) noexcept;

    WaveData& getWaveData() const noexcept { return data; }
    ShapeEditHost& getHost() const noexcept { return host; }

    int getWaveIndex() const noexcept { return waveIndex; }
    // Shows another shape; repaints when it differs.
    void setWave (int wave);

    // Store the value, then send it as one gesture on the slot's parameter (x / 8192, y, and
    // type / 4). Callers pass values in range.
    void setPointX (int wave, int slot, int x);
    void setPointY (int wave, int slot, float y);
    void setPointType (int wave, int slot, int type);
    // Writes every slot of the record to the shape, x, y and type slot by slot.
    void applyShape (int wave, const WavePoints& shape);

    // Host values of the point parameters. A stepped index that is no x or type parameter is the
    // owner's shape selector and its step the shape to show.
    void parameterIntChanged (int parameterIndex, int step);
    void parameterValueChanged (int parameterIndex, float value);

    // Runs one numbered action on the shown shape (ignored while another runs); fine takes the
    // small step where the action has one.
    void performWaveAction (int action, bool fine);
    // Appends the shape to its undo list (emptying the redo list) unless it equals the last entry.
    void pushUndoSnapshot (int wave);
    void clearUndoHistory();
    // Envelope 0 is the volume envelope (shapes 10-12), 1 EG 1, 2 EG 2.
    void copyEnvelope (int envelope);
    void pasteEnvelope (int envelope);

    // x and type the same, y within 1e-6, in every slot.
    static bool sameShape (const WavePoints& a, const WavePoints& b) noexcept;

    bool isEditBusy() const noexcept { return editBusy; }

private:
    void runAction (int action, bool fine);
    void transformY (int wave, float (*transform) (float y, float f), float f);
    void shiftX (int wave, int distance);
    void mirror (int wave);
    void applyTemplate (int wave, int action);
    void randomise (int wave);
    void undo (int wave);
    void redo (int wave);
    void postStatus (const juce::String& text);
    bool isInEchoWindow (int wave) noexcept;

    WaveData& data;
    ShapeEditHost& host;
    ShapeRandom random;
    int waveIndex = 0;
    bool editBusy = false;
    int lastEditWave = 0;
    uint32_t lastEditTime = 0;
};
} // namespace vn
