/*
 * Renders two wave tables from one running phase into two outputs, so both cells stay in step
 * sample for sample. render() brings the finished state up to date, then picks a path: cycling,
 * one-shot, or a held end value reached over a ramp. On the playing paths requestBlock() has to
 * run first, because the table pointers and write positions it sets up are copied into the cells
 * given to the playback kernels. The pair and quad versions do the same for several voices in one
 * loop and fall back to smaller groups when a shared kernel returns false.
 */
#include "synth/Osc2.h"

#include "synth/VectorUnits.h"

namespace vn
{
Osc2::Osc2 (AudioNode* parentNode, const CellBRecord& cellB, const OscillatorRecord& record, const SyncRecord& sync)
    : Osc (parentNode, record, sync, true),
      drawnWavePortB (&ports->waveSlots[0].drawnWave),
      pyramidPortB (&ports->waveSlots[0].mipPyramid),
      phaseTablePortB (&ports->waveSlots[0].phaseTables),
      outputPortB (cellB.outputPortB)
{
}

void Osc2::setWave (int cell, WaveSlotPorts& slot) noexcept
{
    if (cell == 0)
    {
        Osc::setWave (slot);
        return;
    }
    // Each pointer is atomic by itself, but relaxed order says nothing about the three taken
    // together or about the table data behind them. Rendering picks up the new tables at the next
    // setUpCellB().
    drawnWavePortB.store (&slot.drawnWave, std::memory_order_relaxed);
    pyramidPortB.store (&slot.mipPyramid, std::memory_order_relaxed);
    phaseTablePortB.store (&slot.phaseTables, std::memory_order_relaxed);
}

float Osc2::getEndValueB() const noexcept
{
    // Read through the port on each call, so a wave bound while the voice is held changes the held
    // value from the next fetch on.
    return snapEndValue (drawnWavePortB.load (std::memory_order_relaxed)->data[endValueSample]);
}

// Runs at the end of requestBlock(). It rewinds cell B to the start of its output and keeps plain
// table pointers, so the kernels use the same tables for the whole block even if setWave() stores
// new ones meanwhile.
void Osc2::setUpCellB() noexcept
{
    outputPortB->perSample = true;
    writePositionB = outputPortB->channel[0];
    pyramidDataB = pyramidPortB.load (std::memory_order_relaxed)->data;
    phaseTableDataB = phaseTablePortB.load (std::memory_order_relaxed)->data;
}

void Osc2::holdInto (float* outA, float* outB, int count) noexcept
{
    // The ramp covers the whole request, so its state is carried over: with 5 ramp samples left
    // and a count of 3, 2 remain for the next call. One rampCount serves both cells, so they reach
    // their ends together.
    if (count <= rampCount)
    {
        rampCount -= count;
        for (int i = 0; i < count; ++i)
        {
            rampValue = rampValue + rampStep;
            outA[i] = rampValue;
            rampValueB = rampValueB + rampStepB;
            outB[i] = rampValueB;
        }
        return;
    }
    // The ramp ends inside the request: with 2 samples left and a count of 5, two are ramped and
    // three take the end value. With no ramp left, the whole request is the end value.
    int i = 0;
    for (; rampCount > 0; --rampCount, ++i)
    {
        rampValue = rampValue + rampStep;
        outA[i] = rampValue;
        rampValueB = rampValueB + rampStepB;
        outB[i] = rampValueB;
    }
    // The exact end values are fetched instead of repeating the last ramp value, which may carry
    // rounding error from the repeated additions.
    const float e = getEndValue();
    const float eB = getEndValueB();
    for (; i < count; ++i)
    {
        outA[i] = e;
        outB[i] = eB;
    }
}

void Osc2::renderHold (int numSamples) noexcept
{
    // No requestBlock() on this path, so the outputs are marked and rewound here. The phase stays
    // where it is.
    outputPort->perSample = true;
    writePosition = outputPort->channel[0];
    outputPortB->perSample = true;
    writePositionB = outputPortB->channel[0];
    holdInto (writePosition, writePositionB, numSamples);
    writePosition += numSamples;
    writePositionB += numSamples;
}

void Osc2::renderOneShot (int numSamples) noexcept
{
    const playback::BlockRequest request = requestBlock (numSamples);
    const playback::Cell cells[2] = { { pyramidData, phaseTableData, writePosition },
                                      { pyramidDataB, phaseTableDataB, writePositionB } };
    bool ended = false;
    // The true selects one-shot playback: the kernel may stop before the block is full, and
    // written tells how many samples it produced for both cells.
    const int written = playback::renderTables<2, true> (request, cells, phase, numSamples, ended);
    writePosition += written;
    writePositionB += written;
    if (! ended)
        return;
    const float e = getEndValue();
    const float eB = getEndValueB();
    // The ramp starts from the last sample played, found just behind the advanced write position,
    // which is why the positions move first. From 0.5 to an end value of 0 over 50 samples, for
    // example, each step is -0.01.
    rampCount = rampSamples();
    rampValue = writePosition[-1];
    rampStep = (e - rampValue) / static_cast<float> (rampCount);
    rampValueB = writePositionB[-1];
    rampStepB = (eB - rampValueB) / static_cast<float> (rampCount);
    // Later blocks now go to renderHold(), which goes on with whatever is left of this ramp. The
    // rest of the current block is filled here: with 64 samples asked for and 40 written,
    // holdInto() supplies 24.
    finished = true;
    holdInto (writePosition, writePositionB, numSamples - written);
    writePosition += numSamples - written;
    writePositionB += numSamples - written;
}

void Osc2::renderCycle (int numSamples) noexcept
{
    const playback::BlockRequest request = requestBlock (numSamples);
    const playback::Cell cells[2] = { { pyramidData, phaseTableData, writePosition },
                                      { pyramidDataB, phaseTableDataB, writePositionB } };
    // The kernel needs the flag as an argument, but a cycling wave has no end to act on, so it is
    // not looked at afterwards.
    bool ended = false;
    const int written = playback::renderTables<2, false> (request, cells, phase, numSamples, ended);
    writePosition += written;
    writePositionB += written;
}

void Osc2::renderPair (Osc2& a, Osc2& b, int numSamples) noexcept
{
    // A true result means both voices are already rendered, positions included, so nothing may be
    // advanced again.
    if (renderedOneByOne (a, b, numSamples))
        return;
    Osc2* const voices[2] = { &a, &b };
    // Must come before cells(), which copies the pointers the set-up leaves behind, and before the
    // phases are read, so that any phase set by the block set-up counts.
    const playback::BlockRequest requests[2] = { a.requestBlock (numSamples), b.requestBlock (numSamples) };
    const CellPair cells[2] = { a.cells(), b.cells() };
    const playback::Cell* const cellPointers[2] = { cells[0].data(), cells[1].data() };
    // The shared kernel works on copies. They are stored back only when it succeeds, so the
    // fallback below still starts each voice from its own phase at the start of the block.
    double phases[2] = { a.phase, b.phase };
    if (playback::renderPairTables (requests, cellPointers, phases, numSamples))
    {
        a.phase = phases[0];
        b.phase = phases[1];
    }
    else
    {
        for (int v = 0; v < 2; ++v)
        {
            bool ended = false;
            playback::renderTables<2, false> (requests[v], cells[v].data(), voices[v]->phase, numSamples, ended);
        }
    }
    // The kernels got copies of the write positions, so the voices' own are moved here, whichever
    // kernel ran.
    for (Osc2* o : voices)
    {
        o->writePosition += numSamples;
        o->writePositionB += numSamples;
    }
}

bool Osc2::renderQuad (Osc2* const* voices, int numSamples, const playback::CellMix* mix) noexcept
{
    // The four-lane loop needs wide vectors and four voices that are all cycling.
    // refreshFinished() stands outside the && chain so that it runs for all four voices even after
    // one has ruled the loop out.
    bool cycling = wideVectorsAvailable();
    for (int v = 0; v < 4; ++v)
    {
        voices[v]->refreshFinished();
        cycling = cycling && ! voices[v]->finished && ! voices[v]->oneShot;
    }
    // The mix is not used on this path: false tells the caller that the block is in the cell
    // outputs and still has to be crossfaded.
    if (! cycling)
    {
        renderPair (*voices[0], *voices[1], numSamples);
        renderPair (*voices[2], *voices[3], numSamples);
        return false;
    }
    // Built in place, in voice order (default-filled arrays first were a measurable cost).
    const playback::BlockRequest requests[4] = { voices[0]->requestBlock (numSamples), voices[1]->requestBlock (numSamples),
                                                 voices[2]->requestBlock (numSamples), voices[3]->requestBlock (numSamples) };
    const CellPair cells[4] = { voices[0]->cells(), voices[1]->cells(), voices[2]->cells(), voices[3]->cells() };
    const playback::Cell* const cellPointers[4] = { cells[0].data(), cells[1].data(), cells[2].data(), cells[3].data() };
    double phases[4] = { voices[0]->phase, voices[1]->phase, voices[2]->phase, voices[3]->phase };
    bool mixed = false;
    // mixed becomes true only if the mixing kernel itself ran. If it returns false, the fallback
    // fills the cell outputs and the function returns false, even though a mix was asked for.
    if (mix != nullptr ? (mixed = playback::renderQuadTablesMixed (requests, cellPointers, phases, numSamples, *mix))
                       : playback::renderQuadTables (requests, cellPointers, phases, numSamples))
    {
        for (int v = 0; v < 4; ++v)
            voices[v]->phase = phases[v];
    }
    else
    {
        // Voices 0 and 1 are tried as a pair, then 2 and 3. Each pair decides for itself, so one
        // may share a loop while the other is rendered voice by voice.
        for (int v = 0; v < 4; v += 2)
        {
            double pair[2] = { voices[v]->phase, voices[v + 1]->phase };
            if (playback::renderPairTables (requests + v, cellPointers + v, pair, numSamples))
            {
                voices[v]->phase = pair[0];
                voices[v + 1]->phase = pair[1];
                continue;
            }
            for (int k = v; k < v + 2; ++k)
            {
                bool ended = false;
                playback::renderTables<2, false> (requests[k], cells[k].data(), voices[k]->phase, numSamples, ended);
            }
        }
    }
    // Moved on even when the block went to the mix outputs, so the voice state is the same on both
    // routes.
    for (int v = 0; v < 4; ++v)
    {
        voices[v]->writePosition += numSamples;
        voices[v]->writePositionB += numSamples;
    }
    return mixed;
}

bool Osc2::renderHeardCell (int numSamples, int cell, float* out) noexcept
{
    refreshFinished();
    // render() does the complete block here, including any ramp or hold, and leaves it in the cell
    // outputs.
    if (finished || oneShot)
    {
        render (numSamples);
        return false;
    }
    const playback::BlockRequest request = requestBlock (numSamples);
    // Taken after requestBlock(), so a second pass can start from the same phase without setting
    // up the block twice.
    const double start = phase;
    const playback::Cell heard = cell == 0 ? playback::Cell { pyramidData, phaseTableData, out }
                                           : playback::Cell { pyramidDataB, phaseTableDataB, out };
    bool ended = false;
    playback::renderTables<1, false> (request, &heard, phase, numSamples, ended);
    // Adding the silent cell's zero can turn -0 into +0, so a block containing -0 might differ in
    // its bits from the real crossfade.
    const bool alone = ! playback::hasNegativeZero (out, numSamples);
    if (! alone)
    {
        // Rewinds and renders both cells with the same request. The phase ends up advanced by one
        // block, not two, and the contents of out no longer count.
        phase = start;
        const playback::Cell cells[2] = { { pyramidData, phaseTableData, writePosition },
                                          { pyramidDataB, phaseTableDataB, writePositionB } };
        playback::renderTables<2, false> (request, cells, phase, numSamples, ended);
    }
    writePosition += numSamples;
    writePositionB += numSamples;
    return alone;
}

// Does not test finished, so the caller has to have ruled that out, as render() does.
void Osc2::renderActive (int numSamples) noexcept
{
    if (oneShot)
        renderOneShot (numSamples);
    else
        renderCycle (numSamples);
}

void Osc2::render (int numSamples) noexcept
{
    // Has to come before the test, which would otherwise use the state of an earlier block.
    refreshFinished();
    if (finished)
        renderHold (numSamples);
    else
        renderActive (numSamples);
}
} // namespace vn
