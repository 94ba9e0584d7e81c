#pragma once

#include "synth/Osc.h"

#include <array>

namespace vn
{
// Cell B of a two-cell oscillator: its three table ports (replaced by wave slot 0's at
// construction) and its output block.
struct CellBRecord
{
    PortBase<1, 32768>* drawnWavePortB = nullptr;
    PortBase<1, 16380>* pyramidPortB = nullptr;
    PortBase<1, 524160>* phaseTablePortB = nullptr;
    PortBase<1, 512>* outputPortB = nullptr;
};

/*  A unison voice of an oscillator whose two cells both play waves: one phase, one rate, one
    set of modulation inputs, read through two wave slots at the same index into two outputs.
    Always per-voice.
*/
class Osc2 : public Osc
{
public:
    Osc2 (AudioNode* parentNode, const CellBRecord& cellB, const OscillatorRecord& record, const SyncRecord& sync);

    // Cell 0 binds cell A's tables, any other value cell B's.
    void setWave (int cell, WaveSlotPorts& slot) noexcept;

    playback::BlockRequest requestBlock (int numSamples) noexcept
    {
        const playback::BlockRequest request = Osc::requestBlock (numSamples);
        setUpCellB();
        return request;
    }
    void render (int numSamples) noexcept;
    void renderActive (int numSamples) noexcept;
    void renderHold (int numSamples) noexcept;
    void renderOneShot (int numSamples) noexcept;
    void renderCycle (int numSamples) noexcept;

    float getEndValueB() const noexcept;

    // render() of two voices, with their cycling kernels sharing one loop where they can (the
    // same result as a.render() then b.render()).
    static void renderPair (Osc2& a, Osc2& b, int numSamples) noexcept;

    // render() of four voices, with their cycling kernels sharing one four-lane loop where
    // they can (else as two renderPair calls; the same result either way). With a mix, the
    // four-lane loop writes the voices' A/B crossfade into mix->output instead of the cell
    // outputs; returns whether it did (false: the cell outputs hold the block as usual).
    static bool renderQuad (Osc2* const* voices, int numSamples, const playback::CellMix* mix = nullptr) noexcept;

    /*  render() when the A/B crossfade is a constant that leaves one cell alone (cell 0: A at
        crossfade 0, else B at crossfade 1): the cycling block of that cell goes straight into
        out, which is then the crossfade's result, and true is returned. Where that cannot hold
        bit for bit (a one-shot or a held end, or a -0 in the block) it renders as render()
        does and returns false; the phase advances the same either way.
    */
    bool renderHeardCell (int numSamples, int cell, float* out) noexcept;

    std::atomic<PortBase<1, 32768>*> drawnWavePortB;
    std::atomic<PortBase<1, 16380>*> pyramidPortB;
    std::atomic<PortBase<1, 524160>*> phaseTablePortB;
    PortBase<1, 512>* outputPortB;
    float* writePositionB = nullptr;
    float rampValueB = 0.0f;
    float rampStepB = 0.0f;
    const float* pyramidDataB = nullptr;
    const float* phaseTableDataB = nullptr;

private:
    using CellPair = std::array<playback::Cell, 2>;
    // The block's two cells after the set-up.
    CellPair cells() const noexcept
    {
        return { playback::Cell { pyramidData, phaseTableData, writePosition },
                 playback::Cell { pyramidDataB, phaseTableDataB, writePositionB } };
    }

    void holdInto (float* outA, float* outB, int count) noexcept;
    // Cell B's part of the block set-up.
    void setUpCellB() noexcept;
};
} // namespace vn
