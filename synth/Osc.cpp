/*
 * Plays one wave cell block by block. render either continues a held end or renders an active
 * block, for which requestBlock caches the table and output pointers, takes the rate and describes
 * the block to the playback kernels. When a one-shot ends, endOneShot fills the rest of the block,
 * and the ramp state and the finished flag carry the hold into later blocks. renderPair serves two
 * oscillators at once and shares one loop when the kernel accepts the pair.
 */
#include "synth/Osc.h"

#include <cmath>

namespace vn
{
Osc::Osc (AudioNode* parentNode, const OscillatorRecord& record, const SyncRecord& sync, bool isPerVoice)
    : OscSync (parentNode, sync, isPerVoice),
      drawnWavePort (&ports->waveSlots[0].drawnWave),
      pyramidPort (&ports->waveSlots[0].mipPyramid),
      phaseTablePort (&ports->waveSlots[0].phaseTables),
      qualityPort (record.qualityPort),
      rateModulationPort (record.rateModulationPort),
      phaseModulationPort (record.phaseModulationPort),
      velocitySpeedPort (record.velocitySpeedPort),
      keySpeedPort (record.keySpeedPort),
      outputPort (record.outputPort)
{
}

void Osc::noteOn (int newNote, int velocity, float startPhase) noexcept
{
    OscSync::noteOn (newNote, startPhase);
    // Without both amount ports rateFactor keeps the value it had.
    if (velocitySpeedPort == nullptr || keySpeedPort == nullptr)
        return;
    const float u = velocitySpeedPort->read();
    const float k = keySpeedPort->read();
    // An amount of 0.5 is neutral. When both are, the factor is set to exactly 1 and the
    // exponential is skipped.
    if (2.0f * u - 1.0f == 0.0f && 2.0f * k - 1.0f == 0.0f)
    {
        rateFactor = 1.0f;
        return;
    }
    // x counts octaves of rate, with key 60 and velocity 64 as the zero points. With k = 0.625 and
    // u = 0.5, key 72 gives x = 1, which about doubles the rate.
    const float x = (8.0f * k - 4.0f) * (static_cast<float> (newNote - 60) / 12.0f)
                    + (8.0f * u - 4.0f) * static_cast<float> (velocity - 64) / 63.0f;
    rateFactor = math->fastExp2 (x);
}

void Osc::setWave (WaveSlotPorts& slot) noexcept
{
    drawnWavePort.store (&slot.drawnWave, std::memory_order_relaxed);
    pyramidPort.store (&slot.mipPyramid, std::memory_order_relaxed);
    phaseTablePort.store (&slot.phaseTables, std::memory_order_relaxed);
}

void Osc::refreshHeldEnd() noexcept
{
    // A missing port gives -1, which matches no one-shot mode, so a held end is released.
    const int mode = rateModePort != nullptr ? rateModePort->getStepIndex() : -1;
    if (mode != beatOneShot && mode != fixedOneShot)
        finished = false;
}

// Has to run before makeRequest, which reads the perSample flags and heldRateFactor that are
// settled here.
void Osc::setUpBlock (int numSamples, int mode) noexcept
{
    outputPort->perSample = true;
    writePosition = outputPort->data;  // channel 0 (one load less than through channel[0])
    pyramidData = pyramidPort.load (std::memory_order_relaxed)->data;
    phaseTableData = phaseTablePort.load (std::memory_order_relaxed)->data;
    // Only a per-voice rate mode port gives a one-shot mode.
    oneShot = mode == beatOneShot || mode == fixedOneShot;
    // A constant input that is not 0 becomes a filled block; a constant 0 counts as absent.
    heldRateFactor = bankRateFactorHeld;
    for (PortBase<1, 512>* input : { rateModulationPort, phaseModulationPort })
    {
        if (input == nullptr || input->perSample || input->data[0] == 0.0f)
            continue;
        const float c = input->data[0];
        for (int i = 0; i < numSamples; ++i)
            input->data[i] = c;
        // The flag is what makes makeRequest pass the filled block on. An input skipped above for
        // being a constant 0 keeps it false and is left out, so it does not act as a rate factor
        // of 0.
        input->perSample = true;
        heldRateFactor = heldRateFactor || input == rateModulationPort;
    }
}

int Osc::getQualityMode (int /*level*/, double rate) const noexcept
{
    return playback::qualityForRate (qualityPort->getStepIndex(), rate);
}

float Osc::snapEndValue (float v) noexcept
{
    if (std::fabs (v) < 0.025f)
        return 0.0f;
    if (v > 0.975f)
        return 1.0f;
    if (v < -0.975f)
        return -1.0f;
    return v;
}

float Osc::getEndValue() const noexcept
{
    // Reads the bound port and not the block's cached pointers, because renderHold comes here
    // without any block set-up.
    return snapEndValue (drawnWavePort.load (std::memory_order_relaxed)->data[endValueSample]);
}

playback::BlockRequest Osc::makeRequest (double rate, int mode) const noexcept
{
    playback::BlockRequest r;
    r.rate = rate;
    r.sampleRate = math->sampleRateDouble;
    r.qualityStep = qualityPort->getStepIndex();
    const bool rateModulated = rateModulationPort != nullptr && rateModulationPort->perSample;
    if (rateModulated)
    {
        // Rate factors count only in these modes, and in fixedSynced only for an oscillator that
        // is not per voice. Elsewhere the request keeps its defaults, even if the port was filled.
        const bool honoured = mode == fixedRetrig || mode == fixedOneShot || mode == noteRate
                              || (! perVoice && mode == fixedSynced);
        if (honoured)
        {
            r.rateModulation = rateModulationPort->data;
            r.rateModulationHeld = heldRateFactor;
        }
    }
    if (phaseModulationPort != nullptr && phaseModulationPort->perSample)
        r.phaseModulation = phaseModulationPort->data;
    return r;
}

int Osc::rampSamples() const noexcept
{
    // At 48 kHz this is 9,600 samples, so the ramp runs over many blocks and its state has to live
    // in members.
    return static_cast<int> (0.2f * math->sampleRate);
}

void Osc::holdInto (float* out, int count) noexcept
{
    // The whole stretch lies inside the ramp. If it uses up the ramp exactly, rampCount becomes 0
    // and the next call writes only the end value.
    if (count <= rampCount)
    {
        rampCount -= count;
        for (int i = 0; i < count; ++i)
        {
            rampValue = rampValue + rampStep;
            out[i] = rampValue;
        }
        return;
    }
    int i = 0;
    // With 100 ramp samples left and a count of 256, this writes 100 steps and the loop below 156
    // end values.
    for (; rampCount > 0; --rampCount)
    {
        rampValue = rampValue + rampStep;
        out[i++] = rampValue;
    }
    // From here the end value itself is written, so rounding gathered over the ramp steps does not
    // stay in the held level.
    const float e = getEndValue();
    for (; i < count; ++i)
        out[i] = e;
}

void Osc::endOneShot (int written, int numSamples) noexcept
{
    const float e = getEndValue();
    rampCount = rampSamples();
    // The ramp starts from the last rendered sample to avoid a jump. This needs written to be at
    // least 1 and writePosition not yet advanced.
    rampValue = writePosition[written - 1];
    rampStep = (e - rampValue) / static_cast<float> (rampCount);
    finished = true;
    writePosition += written;
    holdInto (writePosition, numSamples - written);
    writePosition += numSamples - written;
}

void Osc::renderHold (int numSamples) noexcept
{
    // A hold skips setUpBlock, so it marks the output and sets writePosition itself.
    outputPort->perSample = true;
    writePosition = outputPort->channel[0];
    holdInto (writePosition, numSamples);
    writePosition += numSamples;
}

void Osc::renderOneShot (int numSamples) noexcept
{
    // The request comes first, because building it sets the three pointers that the cell copies.
    const playback::BlockRequest request = requestBlock (numSamples);
    const playback::Cell cell { pyramidData, phaseTableData, writePosition };
    bool ended = false;
    const int written = playback::renderTables<1, true> (request, &cell, phase, numSamples, ended);
    if (ended)
        endOneShot (written, numSamples);
    else
        writePosition += written;
}

void Osc::renderCycle (int numSamples) noexcept
{
    const playback::BlockRequest request = requestBlock (numSamples);
    const playback::Cell cell { pyramidData, phaseTableData, writePosition };
    bool ended = false;
    // A cycling block has no end to handle, so ended is only there to satisfy the call.
    writePosition += playback::renderTables<1, false> (request, &cell, phase, numSamples, ended);
}

void Osc::renderPair (Osc& a, Osc& b, int numSamples) noexcept
{
    if (renderedOneByOne (a, b, numSamples))
        return;
    // Each block's set-up and plan as renderCycle makes them (neither reads the other's output).
    // Built in place, a then b (default-filled arrays first were a measurable cost).
    Osc* const players[2] = { &a, &b };
    const playback::BlockPlan plans[2] = { playback::planBlock (a.requestBlock (numSamples), a.phase, numSamples),
                                           playback::planBlock (b.requestBlock (numSamples), b.phase, numSamples) };
    // Must follow the plans: the requestBlock calls inside them set the pointers read here.
    const playback::Cell cells[2] = { { a.pyramidData, a.phaseTableData, a.writePosition },
                                      { b.pyramidData, b.phaseTableData, b.writePosition } };
    // The pair loop works on copies, which are stored only if it took the pair. Otherwise each
    // player is rendered alone from its own unchanged phase, with the plan already made.
    double phases[2] = { a.phase, b.phase };
    if (playback::renderSinglePair (plans, cells, phases, numSamples))
    {
        a.phase = phases[0];
        b.phase = phases[1];
    }
    else
    {
        bool ended = false;
        for (int k = 0; k < 2; ++k)
            playback::renderPlanned<1, false> (plans[k], &cells[k], players[k]->phase, numSamples, ended);
    }
    a.writePosition += numSamples;
    b.writePosition += numSamples;
}

void Osc::renderActive (int numSamples) noexcept
{
    if (oneShot)
        renderOneShot (numSamples);
    else
        renderCycle (numSamples);
}

void Osc::render (int numSamples) noexcept
{
    // Comes before the test so that an oscillator whose rate mode has left the one-shots plays
    // again in this same block.
    refreshFinished();
    if (finished)
        renderHold (numSamples);
    else
        renderActive (numSamples);
}
} // namespace vn
