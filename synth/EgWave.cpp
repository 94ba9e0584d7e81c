/*
 * Produces an envelope signal one block at a time by passing control along a chain of stages:
 * attack or ramp, decay, loop, release or fast release, then idle. The attack, decay and loop
 * segments are waves played by three oscillators through one shared buffer, while the ramp and
 * both releases are computed directly. noteOn picks the starting stage; render then sets the write
 * position and remaining count that the stage methods share, and a stage that runs out calls the
 * next one, so one block can cross several stages. Stage, countdowns and last level carry over to
 * the next call. renderTogether gives the same blocks for several envelopes, running those in the
 * middle of a wave segment in one common loop.
 */
#include "synth/EgWave.h"

#include <algorithm>
#include <cmath>

namespace vn
{
// Every pointer in record is dereferenced here, so none may be null. silence is 2^-14 (about
// 0.00006), the level at which a release counts as finished.
EgWave::EgWave (AudioNode* parentNode, const PortRecord& record)
    : AudioNode (parentNode),
      attackSlot (*record.attackSlot),
      decaySlot (*record.decaySlot),
      loopSlot (*record.loopSlot),
      attackTime (*record.attackTime),
      decayTime (*record.decayTime),
      loopTime (*record.loopTime),
      releaseTime (*record.releaseTime),
      output (*record.output),
      silence (1.0 / std::pow (2.0, 14.0)),
      speedScale (1.0f / (std::log (2.0f) * 18.0f))
{
    // The player settings here are the ones steadySegmentPlayer checks for; changing them sends
    // every envelope through render instead of the common loop.
    ports->segmentSpeedType.setStepIndex (OscSync::fixedRetrig);
    ports->segmentQuality.setStepIndex (0);

    // All three players write to the same segmentOutput block, so a segment has to be copied out
    // before another player renders. playSegment does both in one step.
    auto makePlayer = [this] (Port<1, 1, 0>& speed, WaveSlotPorts& slot) {
        OscillatorRecord oscillator;
        oscillator.qualityPort = &ports->segmentQuality;
        oscillator.outputPort = &ports->segmentOutput;
        SyncRecord sync;
        sync.speedPort = &speed;
        sync.rateModePort = &ports->segmentSpeedType;
        auto player = std::make_unique<Osc> (this, oscillator, sync, true);
        player->setWave (slot);
        return player;
    };
    attackPlayer = makePlayer (attackSpeed, attackSlot);
    decayPlayer = makePlayer (decaySpeed, decaySlot);
    loopPlayer = makePlayer (loopSpeed, loopSlot);
}

EgWave::~EgWave()
{
    // The players were given pointers to this object's ports, so they go before any member is
    // destroyed.
    attackPlayer.reset();
    decayPlayer.reset();
    loopPlayer.reset();
}

std::int32_t EgWave::sampleCount (float seconds, float rate) noexcept
{
    // The fraction is dropped: 0.0625 s at 44100 gives 2756.25, hence 2756 samples. Both limits
    // are tested before the cast because converting an out-of-range float to an integer is
    // undefined.
    const float samples = seconds * rate;
    if (! (samples > 0.0f))  // also NaN
        return 0;
    if (samples >= static_cast<float> (maxLength))
        return maxLength;
    return static_cast<std::int32_t> (samples);
}

float EgWave::speedForTime (float seconds) const noexcept
{
    if (! (seconds > 0.0f))
        return 1.0f;
    // This equals log2(50 / seconds) / 18: 50 s gives 0, and each halving of the time adds 1/18,
    // so 25 s gives about 0.056. Longer times are held at 0, but very short ones can exceed 1.
    const float u = std::log (1.0f / (seconds * 0.02f)) * speedScale;
    return u > 0.0f ? u : 0.0f;
}

void EgWave::setSpeed (Port<1, 1, 0>& speedPort, float seconds) noexcept
{
    const float u = speedForTime (seconds);
    speedPort.writeValue (u);
    speedPort.write (u + speedPort.readOffset());
}

void EgWave::noteOn (float amount, bool retrigger) noexcept
{
    // All three players restart now because the later stages are entered without another noteOn.
    attackPlayer->noteOn (0, 0, 0.0f);
    decayPlayer->noteOn (0, 0, 0.0f);
    loopPlayer->noteOn (0, 0, 0.0f);
    // Half the amount, because playSegment adds 1 to the wave first: with amount 0.8 the scale is
    // 0.4, and wave values -1 to 1 become 0 to 0.8.
    levelScale = amount * 0.5f;
    if (retrigger)
    {
        level = 0.0;
        stage = attackSetUp;
    }
    else
    {
        // level is kept here, as the ramp starts from it.
        stage = rampSetUp;
    }
    releaseRequested = false;
    fadeRequested = false;
}

float EgWave::lastValue() const noexcept
{
    // The last sample written in this call, else the last one of the previous call.
    return writePosition != output.data ? writePosition[-1] : static_cast<float> (level);
}

void EgWave::playSegment (Osc& player, int count) noexcept
{
    // A segment of length zero arrives here with a count of 0 and must leave the position
    // untouched.
    if (count <= 0)
        return;
    player.render (count);
    const float* in = ports->segmentOutput.data;
    const float s = levelScale;
    for (int i = 0; i < count; ++i)
        writePosition[i] = (in[i] + 1.0f) * s;
    writePosition += count;
    blockRemaining -= count;
}

// Writes nextLevel and steps it (adds rampStep/fadeStep, or multiplies by releaseFactor).
void EgWave::writeRunning (int count, bool multiply) noexcept
{
    // nextLevel is the first value not yet written. Keeping it in double between calls lets a ramp
    // or fall continue across block borders without a jump.
    double v = nextLevel;
    if (multiply)
        for (int i = 0; i < count; ++i)
        {
            writePosition[i] = static_cast<float> (v);
            v *= releaseFactor;
        }
    else
    {
        const double step = stage == ramp ? rampStep : fadeStep;
        for (int i = 0; i < count; ++i)
        {
            writePosition[i] = static_cast<float> (v);
            v += step;
        }
    }
    nextLevel = v;
    writePosition += count;
    blockRemaining -= count;
}

void EgWave::render (int n) noexcept
{
    if (stage == idle)
    {
        output.setConstant (0.0f);
        return;
    }
    if (n <= 0)
        return;
    // At most maxBlockSize samples are written, even when n is larger.
    blockRemaining = std::min (n, maxBlockSize);
    output.perSample = true;
    writePosition = output.data;

    // A set-up stage shares the method of its running stage; the method sees that stage is not yet
    // its own value and does its one-time preparation.
    switch (stage)
    {
        case attackSetUp:
        case attack: runAttack(); break;
        case rampSetUp:
        case ramp: runRamp(); break;
        case decay: runDecay(); break;
        case loop: runLoop(); break;
        case release: runRelease(); break;
        case fastRelease: runFastRelease(); break;
        default: runIdle(); break;
    }

    // The next block's ramp or release continues from this value.
    if (writePosition != output.data)
        level = static_cast<double> (writePosition[-1]);
}

Osc* EgWave::steadySegmentPlayer (int n) const noexcept
{
    if (n <= 0 || n > maxBlockSize || releaseRequested)
        return nullptr;
    Osc* player = nullptr;
    switch (stage)
    {
        // The remaining count must exceed n, not equal it: a segment ending exactly with the block
        // makes render prepare the next stage in the same call.
        case attack: player = rampRemaining > n ? attackPlayer.get() : nullptr; break;
        case decay: player = decayRemaining > n ? decayPlayer.get() : nullptr; break;
        // A changed loop time needs the new speed that runLoop sets, so that block goes through
        // render.
        case loop: player = loopTime.read() == cachedLoopTime ? loopPlayer.get() : nullptr; break;
        default: break;
    }
    // The players run "Fixed Retrig." at quality 0 without inputs; anything else goes the
    // usual way.
    if (player == nullptr || player->finished || player->oneShot || player->rateModulationPort != nullptr
        || player->phaseModulationPort != nullptr || player->qualityPort->getStepIndex() != 0
        || player->rateModePort == nullptr || player->rateModePort->getStepIndex() != OscSync::fixedRetrig)
        return nullptr;
    return player;
}

void EgWave::finishSteadyBlock (int n) noexcept
{
    // Leaves the countdowns and level as render would. n is at least 1 here, as
    // steadySegmentPlayer refuses less, so reading the sample before writePosition is valid.
    writePosition = output.data + n;
    blockRemaining = 0;
    if (stage == attack)
        rampRemaining -= n;
    else if (stage == decay)
        decayRemaining -= n;
    level = static_cast<double> (writePosition[-1]);
}

namespace
{
    // The segment players' truncated reads (runLoop's) and playSegment's scaling for L lanes
    // at once; every lane keeps its own phase chain, so the chains overlap.
    struct SegmentLanes
    {
        const float* pyramid[3];
        double size[3];
        std::int64_t mask[3];
        double increment[3];
        double phase[3];
        float scale[3];
        float* out[3];
    };

    template <int L>
    void runSegmentLanes (SegmentLanes& s, int n) noexcept
    {
        double phase[L];
        for (int k = 0; k < L; ++k)
            phase[k] = s.phase[k];
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < L; ++k)
            {
                // The phase counts in cycles and is not wrapped in this loop; the mask wraps the
                // index, which needs a power-of-two size. With size 8, phase 1.25 gives index 10,
                // and 10 & 7 reads entry 2.
                const float v = s.pyramid[k][playback::truncate64 (phase[k] * s.size[k]) & s.mask[k]];
                s.out[k][i] = (v + 1.0f) * s.scale[k];
                phase[k] = phase[k] + s.increment[k];
            }
        for (int k = 0; k < L; ++k)
            s.phase[k] = phase[k];
    }
} // namespace

void EgWave::renderTogether (EgWave* const* envelopes, int count, int n) noexcept
{
    SegmentLanes lanes;
    EgWave* laneEnvelope[3];
    Osc* lanePlayer[3];
    int numLanes = 0;
    // Envelopes that cannot join a lane, including any after the third lane is taken, are rendered
    // at once. An envelope may be listed only once, because a lane's state is read here and stored
    // back only after the loop.
    for (int e = 0; e < count; ++e)
    {
        EgWave& eg = *envelopes[e];
        Osc* const player = numLanes < 3 ? eg.steadySegmentPlayer (n) : nullptr;
        if (player == nullptr)
        {
            eg.render (n);
            continue;
        }
        // As render, playSegment and the player's cycling block do it, up to the loop.
        eg.output.perSample = true;
        const playback::BlockRequest request = player->requestBlock (n);
        const playback::BlockPlan plan = playback::planBlock (request, player->phase, n);
        if (plan.silent)
        {
            // A rate that is not finite (the plan left the phase alone): the usual way.
            eg.render (n);
            continue;
        }
        const int k = numLanes++;
        laneEnvelope[k] = &eg;
        lanePlayer[k] = player;
        lanes.pyramid[k] = player->pyramidData + playback::levelOffset (plan.level);
        lanes.size[k] = static_cast<double> (playback::levelSize (plan.level));
        lanes.mask[k] = playback::levelSize (plan.level) - 1;
        lanes.increment[k] = plan.increment;
        // Read after planBlock, which is handed the player's phase and may move it.
        lanes.phase[k] = player->phase;
        lanes.scale[k] = eg.levelScale;
        lanes.out[k] = eg.output.data;
    }

    switch (numLanes)
    {
        case 1: runSegmentLanes<1> (lanes, n); break;
        case 2: runSegmentLanes<2> (lanes, n); break;
        case 3: runSegmentLanes<3> (lanes, n); break;
        default: break;
    }

    for (int k = 0; k < numLanes; ++k)
    {
        lanePlayer[k]->phase = lanes.phase[k];
        // The player advances as if it had rendered, although the lane wrote straight to the
        // envelope's output and not to segmentOutput.
        lanePlayer[k]->writePosition += n;
        laneEnvelope[k]->finishSteadyBlock (n);
    }
}

void EgWave::runAttack() noexcept
{
    // Each stage tests for a release on entry, so a request takes effect at the start of a block
    // or at a change of stage.
    if (releaseRequested)
        return runRelease();
    if (stage != attack)
    {
        const float t = segmentTime (attackTime.read());
        rampRemaining = sampleCount (t, math->sampleRate);
        setSpeed (attackSpeed, t);
        stage = attack;
    }
    const int k = std::min (blockRemaining, rampRemaining);
    playSegment (*attackPlayer, k);
    rampRemaining -= k;
    // The decay fills the rest of the same block: with 64 samples to write and 20 left of the
    // attack, it gets 44.
    if (rampRemaining == 0)
        runDecay();
}

void EgWave::runRamp() noexcept
{
    if (releaseRequested)
        return runRelease();
    if (stage != ramp)
    {
        std::int32_t length = sampleCount (segmentTime (attackTime.read()), math->sampleRate);
        // The ramp aims at the first point of the decay wave, scaled as playSegment scales it, so
        // the decay joins without a step.
        const float target = (decaySlot.drawnWave.data[0] + 1.0f) * levelScale;
        const double t = static_cast<double> (target);
        if (t > level && t > 0.0)
        {
            // The part of the attack still to go; a level below 0 ramps over the full length.
            double fraction = 1.0 - level / t;
            fraction = fraction < 0.0 ? 0.0 : (fraction > 1.0 ? 1.0 : fraction);
            length = static_cast<std::int32_t> (fraction * static_cast<double> (length));
        }
        // The extra 1 stops the ramp one step short of the target and avoids a division by zero.
        // From 0 to 1 with length 3 the step is 0.25, giving 0.25, 0.5 and 0.75 before the decay
        // takes over.
        rampStep = (t - level) / (static_cast<double> (length) + 1.0);
        nextLevel = level + rampStep;
        rampRemaining = length;
        stage = ramp;
    }
    const int k = std::min (blockRemaining, rampRemaining);
    writeRunning (k, false);
    rampRemaining -= k;
    if (rampRemaining == 0)
        runDecay();
}

void EgWave::runDecay() noexcept
{
    if (releaseRequested)
        return runRelease();
    if (stage != decay)
    {
        const float d = decayTime.read();
        // levelScale * 2 is the note's amount again, so quieter notes decay faster: d = 0.5 gives
        // 1 s at amount 1 and 0.5 s at amount 0.5.
        const float t = ((d * d) * (d * d)) * 16.0f * levelScale * 2.0f;
        decayRemaining = sampleCount (t, math->sampleRate);
        setSpeed (decaySpeed, t);
        stage = decay;
    }
    const int k = std::min (blockRemaining, decayRemaining);
    playSegment (*decayPlayer, k);
    decayRemaining -= k;
    if (decayRemaining == 0)
        runLoop();
}

void EgWave::runLoop() noexcept
{
    if (releaseRequested)
        return runRelease();
    const float v = loopTime.read();
    if (stage != loop || v != cachedLoopTime)
    {
        cachedLoopTime = v;
        const float t = segmentTime (v);
        if (! (t >= 0.0001220703125f))  // below 2^-13 s: no loop
            return runRelease();
        setSpeed (loopSpeed, t);
        stage = loop;
    }
    // The loop has no countdown; it fills the block and lasts until a release is requested or its
    // time becomes too short.
    playSegment (*loopPlayer, blockRemaining);
}

void EgWave::runRelease() noexcept
{
    // fadeRequested is tested only here, so during the earlier stages it acts only once they lead
    // to a release.
    if (fadeRequested)
        return runFastRelease();
    const float r = releaseTime.read();
    // A release time changed during the fall starts a new fall from the current level.
    if (stage != release || r != cachedReleaseTime)
    {
        const double last = static_cast<double> (lastValue());
        // This also keeps zero and negative levels out of the logarithm below.
        if (last <= silence)
            return runIdle();
        cachedReleaseTime = r;
        if (r == 0.0f)
        {
            releaseFactor = 0.0;
            releaseRemaining = 1;
            nextLevel = last;
        }
        else
        {
            const float samples = segmentTime (r) * math->sampleRate;
            // The factor falls by 2^-14 over the full release time, so lower levels finish sooner:
            // with 1000 samples, a start at 1 takes about 1000 steps and a start at 2^-7 about
            // 500.
            releaseFactor = std::pow (silence, 1.0 / static_cast<double> (samples));
            nextLevel = last * releaseFactor;
            const double count = std::log (silence / last) / std::log (releaseFactor);
            // A factor of 0 (a fall shorter than a sample) gives a count of 0; far too long a
            // fall saturates.
            releaseRemaining = count >= 0.0 ? (count < static_cast<double> (maxLength - 1) ? static_cast<std::int32_t> (count) : maxLength - 1) + 1 : 1;
        }
        stage = release;
    }
    const int k = std::min (blockRemaining, releaseRemaining);
    writeRunning (k, true);
    releaseRemaining -= k;
    if (releaseRemaining == 0)
        runIdle();
}

void EgWave::runFastRelease() noexcept
{
    if (stage != fastRelease)
    {
        const double last = static_cast<double> (lastValue());
        if (last < silence)
            return runIdle();
        const int fadeSamples = std::max (1, static_cast<int> (math->sampleRate * 0.05f));
        // The slope is that of a fall from 1 to 0 in 50 ms, whatever the level: at 48000 that is
        // 2400 samples, and a start at 0.5 needs about 1200.
        fadeStep = static_cast<double> (-1.0f / static_cast<float> (fadeSamples));
        nextLevel = last + fadeStep;
        // Rounds to the nearest whole number of steps. With fadeSamples 4 and a level of 1,
        // nextLevel is 0.75 and count 3.5, so 0.75, 0.5 and 0.25 are written and runIdle supplies
        // the zeros.
        const double count = 0.5 - nextLevel / fadeStep;
        fadeRemaining = count >= 0.0 ? (count < static_cast<double> (maxLength) ? static_cast<std::int32_t> (count) : maxLength) : 0;
        stage = fastRelease;
    }
    const int k = std::min (blockRemaining, fadeRemaining);
    writeRunning (k, false);
    fadeRemaining -= k;
    if (fadeRemaining == 0)
        runIdle();
}

void EgWave::runIdle() noexcept
{
    stage = idle;
    // The output is in per-sample mode for this block, so the rest needs real zeros; later blocks
    // take render's constant path.
    for (int i = 0; i < blockRemaining; ++i)
        writePosition[i] = 0.0f;
    writePosition += blockRemaining;
    blockRemaining = 0;
}
} // namespace vn
