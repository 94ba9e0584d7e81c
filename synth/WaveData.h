#pragma once

#include <cstdint>
#include <vector>

namespace vn
{
// One wave as the editor sees it: the steps of its points' x (0 to 8,191) and type (0 to 3) and
// the values of their y (0 to 1).
struct WavePoints
{
    static constexpr int numPoints = 40;
    int32_t x[numPoints] {};
    float y[numPoints] {};
    int32_t type[numPoints] {};
};

/*  The editor's picture of the 19 drawn waves, owned by the wave processor so that it outlives
    every editor: the points, the undo and redo history, the clipboards, the view flags, the host
    parameter index of every point parameter and the tables the editor draws.

    Message thread only, except assignParameterIndices at start-up. The display and spectrum
    tables are rewritten by the audio thread while the editor may draw them: read their entries
    with readTable (a relaxed atomic load), never through a plain dereference.
*/
class WaveData
{
public:
    static constexpr int numWaves = 19;
    static constexpr int numPoints = WavePoints::numPoints;
    static constexpr int numViewFlags = 9;
    // The view flags the shape editor toggles.
    static constexpr int tripletGridFlag = 0;
    static constexpr int noteGridFlag = 1;
    static constexpr int snapToGridFlag = 2;

    WaveData();
    ~WaveData();

    WaveData (const WaveData&) = delete;
    WaveData& operator= (const WaveData&) = delete;

    // The host index of every point parameter in registration order, from first: points 1-20 of
    // waves 0-9, then points 21-40 of waves 0-9, then all points of waves 10-18; each point takes
    // x, y and type in turn.
    void assignParameterIndices (int32_t first) noexcept;

    // Entry index of a display or spectrum table, safe against the audio thread's rewrite.
    static float readTable (const float* table, int index) noexcept
    {
        float v;
        __atomic_load (table + index, &v, __ATOMIC_RELAXED);
        return v;
    }

    WavePoints points[numWaves];
    std::vector<WavePoints> undoStacks[numWaves];
    std::vector<WavePoints> redoStacks[numWaves];
    WavePoints waveformClipboard;
    bool hasWaveformClipboard = false;
    WavePoints envelopeClipboard[3];  // Attack, Decay, Loop
    bool hasEnvelopeClipboard = false;
    // Flags 0-2 are toggled by the editor; 3-8 keep their initial values.
    bool viewFlags[numViewFlags] = { false, false, false, true, true, true, true, false, true };
    int32_t xIndex[numWaves][numPoints] {};
    int32_t yIndex[numWaves][numPoints] {};
    int32_t typeIndex[numWaves][numPoints] {};
    const float* displayTables[numWaves] {};
    int32_t displaySizes[numWaves] {};
    const float* spectrumTables[numWaves] {};  // oscillator waves 0-9 only
    int32_t spectrumSizes[numWaves] {};
};
} // namespace vn
