#pragma once

#include "synth/OscSync.h"
#include "synth/PlaybackKernels.h"

#include <atomic>

namespace vn
{
// The nine ports of a wave-table oscillator, in construction order. The three table ports are
// replaced by wave slot 0's at construction.
struct OscillatorRecord
{
    PortBase<1, 32768>* drawnWavePort = nullptr;
    PortBase<1, 16380>* pyramidPort = nullptr;
    PortBase<1, 524160>* phaseTablePort = nullptr;
    PortBase<1, 1>* qualityPort = nullptr;          // 5-step playback quality
    PortBase<1, 512>* rateModulationPort = nullptr;  // per-sample factors on the increment
    PortBase<1, 512>* phaseModulationPort = nullptr; // per-sample phase offsets
    PortBase<1, 1>* velocitySpeedPort = nullptr;    // velocity -> rate amount
    PortBase<1, 1>* keySpeedPort = nullptr;         // key -> rate amount
    PortBase<1, 512>* outputPort = nullptr;
};

/*  A wave-table oscillator of one wave cell: the voice LFOs, the envelope segment players and
    (through OscNoise and Osc2) the unison voices. Each block it takes its rate from OscSync and
    renders with a cycling, one-shot or hold kernel; a one-shot ends at phase 63/64 with a 0.2 s
    ramp to the wave's end value, which it then holds.

    setWave may run on another thread than the rendering: the table bindings are atomic, and a
    block caches them once in its setup, so a block reads one wave throughout.
*/
class Osc : public OscSync
{
public:
    Osc (AudioNode* parentNode, const OscillatorRecord& record, const SyncRecord& sync, bool perVoice);

    void noteOn (int note, int velocity, float startPhase) noexcept;
    void setWave (WaveSlotPorts& slot) noexcept;

    // A held end stays only while the rate mode is a one-shot (inline: every voice asks each block).
    void refreshFinished() noexcept
    {
        if (finished)
            refreshHeldEnd();
    }
    void setUpBlock (int numSamples) noexcept { setUpBlock (numSamples, currentRateMode()); }
    void setUpBlock (int numSamples, int mode) noexcept;
    int getQualityMode (int level, double rate) const noexcept;
    float getEndValue() const noexcept;

    // One block of at most 512 samples into outputPort; renderActive skips the finished check.
    void render (int numSamples) noexcept;

    // a.render (n), then b.render (n), with two cycling unmodulated blocks in one loop.
    static void renderPair (Osc& a, Osc& b, int numSamples) noexcept;
    void renderActive (int numSamples) noexcept;

    void renderHold (int numSamples) noexcept;
    void renderOneShot (int numSamples) noexcept;
    void renderCycle (int numSamples) noexcept;

    // The end value rule: |v| < 0.025 gives 0, v > 0.975 gives 1, v < -0.975 gives -1.
    static float snapEndValue (float v) noexcept;
    static constexpr int endValueSample = 32764;

    std::atomic<PortBase<1, 32768>*> drawnWavePort;
    std::atomic<PortBase<1, 16380>*> pyramidPort;
    std::atomic<PortBase<1, 524160>*> phaseTablePort;
    PortBase<1, 1>* qualityPort;
    PortBase<1, 512>* rateModulationPort;
    PortBase<1, 512>* phaseModulationPort;
    PortBase<1, 1>* velocitySpeedPort;
    PortBase<1, 1>* keySpeedPort;
    PortBase<1, 512>* outputPort;
    float* writePosition = nullptr;
    float rampValue = 0.0f;
    float rampStep = 0.0f;
    int rampCount = 0;
    double phaseModulationDepth = playback::phaseModulationDepth;
    double oneShotEnd = playback::oneShotEnd;
    bool oneShot = false;
    const float* pyramidData = nullptr;
    const float* phaseTableData = nullptr;

    // Set by a unison bank before its voices' blocks: the rate-factor port they share held a
    // constant, which the first voice's setup fills for all; their requests then say so.
    bool bankRateFactorHeld = false;

    // Whether a bank's shared rate-factor port holds a constant before its voices render.
    static bool rateFactorIsConstant (const Osc& firstVoice) noexcept
    {
        return firstVoice.rateModulationPort != nullptr && ! firstVoice.rateModulationPort->perSample;
    }

    // The block request after setUpBlock and getRate: quality step and the present inputs.
    playback::BlockRequest makeRequest (double rate, int mode) const noexcept;

    // setUpBlock, getRate and makeRequest with one read of the rate mode.
    playback::BlockRequest requestBlock (int numSamples) noexcept
    {
        const int mode = currentRateMode();
        setUpBlock (numSamples, mode);
        playback::BlockRequest request = makeRequest (getRate (mode), mode);
        request.planCache = &planCache;
        return request;
    }

protected:
    // The start of a pair render: refreshes both; when either holds its end or plays a one-shot,
    // renders both one by one (through T's render) and returns true.
    template <typename T>
    static bool renderedOneByOne (T& a, T& b, int numSamples) noexcept
    {
        a.refreshFinished();
        b.refreshFinished();
        if (! (a.finished || a.oneShot || b.finished || b.oneShot))
            return false;
        a.render (numSamples);
        b.render (numSamples);
        return true;
    }

    // The samples of the ramp (and then the end value) from out on, for count samples.
    void holdInto (float* out, int count) noexcept;

    // The one-shot end after `written` samples of the block: ramp set-up, finished, and the
    // hold steps for the rest of the block.
    void endOneShot (int written, int numSamples) noexcept;

    int rampSamples() const noexcept;

    void refreshHeldEnd() noexcept;

    // This block's rate factors are one value (a constant the setup filled), so the plan need
    // not compare them.
    bool heldRateFactor = false;

    playback::PlanCache planCache;
};
} // namespace vn
