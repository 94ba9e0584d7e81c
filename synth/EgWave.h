#pragma once

#include "synth/Osc.h"

#include <memory>

namespace vn
{
/*  The envelope generator of a voice (the volume envelope, EG 1, EG 2): plays its drawn Attack
    shape once, the Decay shape once, then the Loop shape until the key is released, then falls
    exponentially to silence; a stolen voice can be faded out linearly within 50 ms. The shapes
    are played by segment players (oscillators at one cycle per segment time) that read the wave
    slots' tables.

    The output depends only on the samples rendered, never on how the host splits its blocks:
    `level` is the last sample written, and the ramp, release and fast release carry their own
    running value (`nextLevel`) from call to call. All stage lengths are whole, non-negative
    sample counts, whatever the time values (even beyond their range) and the level scale.
*/
class EgWave : public AudioNode
{
public:
    struct PortRecord
    {
        WaveSlotPorts* attackSlot;
        WaveSlotPorts* decaySlot;
        WaveSlotPorts* loopSlot;
        const PortBase<1, 1>* attackTime;
        const PortBase<1, 1>* decayTime;
        const PortBase<1, 1>* loopTime;
        const PortBase<1, 1>* releaseTime;
        PortBase<1, 512>* output;
    };

    enum Stage
    {
        attackSetUp = 0,
        attack = 1,
        rampSetUp = 2,
        ramp = 3,
        decay = 4,
        loop = 5,
        release = 6,
        fastRelease = 7,
        idle = 9
    };

    EgWave (AudioNode* parentNode, const PortRecord& record);
    ~EgWave() override;

    // Starts the envelope: from 0 with retrigger, else a soft restart ramping from the current
    // level. amount is 1.0 for the volume envelope, the velocity factor for EG 1 and EG 2.
    void noteOn (float amount, bool retrigger) noexcept;
    void requestRelease() noexcept { releaseRequested = true; }
    void requestFade() noexcept { fadeRequested = true; }
    bool isIdle() const noexcept { return stage == idle; }

    // Writes numSamples (at most 512) values into output; an idle envelope writes the constant 0.
    void render (int numSamples) noexcept;

    // render (numSamples) of up to three envelopes, in order, with the segment players of
    // those that stay in one playing stage over the block run side by side in one loop (their
    // phase chains overlap; the samples are the same).
    static void renderTogether (EgWave* const* envelopes, int count, int numSamples) noexcept;

    // T(v) = 32 v^4 seconds, in single precision.
    static float segmentTime (float v) noexcept { return ((v * v) * (v * v)) * 32.0f; }
    // int(seconds * rate) with the product in single precision, kept within 0 .. maxLength.
    static std::int32_t sampleCount (float seconds, float rate) noexcept;
    static constexpr std::int32_t maxLength = 2147483520;  // the largest float below 2^31
    // The player speed for a segment of T seconds: one cycle per T (up to 50 s).
    float speedForTime (float seconds) const noexcept;

    WaveSlotPorts& attackSlot;
    WaveSlotPorts& decaySlot;
    WaveSlotPorts& loopSlot;
    const PortBase<1, 1>& attackTime;
    const PortBase<1, 1>& decayTime;
    const PortBase<1, 1>& loopTime;
    const PortBase<1, 1>& releaseTime;
    PortBase<1, 512>& output;
    std::unique_ptr<Osc> attackPlayer, decayPlayer, loopPlayer;
    float levelScale = 1.0f;
    bool releaseRequested = false;
    bool fadeRequested = false;
    std::int32_t stage = idle;
    double releaseFactor = 0.0;
    double fadeStep = 0.0;
    std::int32_t rampRemaining = 0;
    double rampStep = 0.0;
    std::int32_t decayRemaining = 0;
    std::int32_t releaseRemaining = 0;
    std::int32_t fadeRemaining = 0;
    double level = 0.0;      // the last output value
    double nextLevel = 0.0;  // the next value of the ramp, release or fast release
    std::int32_t blockRemaining = 0;
    float* writePosition = nullptr;
    float cachedLoopTime = 0.0f;
    float cachedReleaseTime = 0.0f;
    double silence;
    Port<1, 1, 0> attackSpeed, decaySpeed, loopSpeed;
    float speedScale;

private:
    // The player of a block that stays in the attack, decay or loop stage throughout and that
    // the shared loop can play (a cycling truncated read), else null.
    Osc* steadySegmentPlayer (int numSamples) const noexcept;
    // What playSegment and the stage leave behind after such a block.
    void finishSteadyBlock (int numSamples) noexcept;

    void setSpeed (Port<1, 1, 0>& speedPort, float seconds) noexcept;
    void playSegment (Osc& player, int count) noexcept;
    void writeRunning (int count, bool multiply) noexcept;
    float lastValue() const noexcept;

    void runAttack() noexcept;
    void runRamp() noexcept;
    void runDecay() noexcept;
    void runLoop() noexcept;
    void runRelease() noexcept;
    void runFastRelease() noexcept;
    void runIdle() noexcept;
};
} // namespace vn
