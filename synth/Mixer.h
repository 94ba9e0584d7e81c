#pragma once

#include "core/AudioNode.h"

#include <cstdint>

namespace vn
{
// The unison mixer's 21 ports in construction order.
struct MixerRecord
{
    static constexpr int numVoices = 16;
    PortBase<1, 1>* spreadPort = nullptr;   // "Unisono Spread"
    PortBase<1, 1>* dampingPort = nullptr;  // "Unisono Damping"
    PortBase<1, 512>* voicePorts[numVoices] {};
    PortBase<1, 512>* volumePort = nullptr;  // the oscillator's volume signal
    PortBase<1, 1>* panPort = nullptr;       // the oscillator's pan, 0 left .. 1 right
    PortBase<2, 512>* outputPort = nullptr;  // the oscillator's stereo mix
};

/*  Places the mono unison voices of one oscillator side by side around its pan position,
    damps the outer voices, applies an equal-power pan law (unity at the centre) and the
    oscillator's volume, and sums them to stereo. Gains are fixed once per block; one kernel per
    voice count and volume kind keeps the per-sample loop free of a loop over voices.
*/
class Mixer : public AudioNode
{
public:
    static constexpr int numVoices = MixerRecord::numVoices;

    Mixer (AudioNode* parentNode, const MixerRecord& record);

    // One block; unisonCount 1 .. 16.
    void mix (int numSamples, int unisonCount) noexcept;

    // The per-voice gains mix uses for a block (pan positions, pan law and damping).
    void computeGains (int unisonCount, float* gainsLeft, float* gainsRight) const noexcept;
    static void computeGains (int unisonCount, float pan, float spread, float damping, float* gainsLeft,
                              float* gainsRight) noexcept;

    PortBase<1, 1>* spreadPort;
    PortBase<1, 1>* dampingPort;
    PortBase<1, 512>* voicePorts[numVoices];
    PortBase<1, 512>* volumePort;
    PortBase<1, 1>* panPort;
    PortBase<2, 512>* outputPort;

private:
    // The gains of the last block, made again only when the voice count or an input's bits change.
    struct Gains
    {
        bool valid = false;
        int count = 0;
        std::uint32_t panBits = 0, spreadBits = 0, dampingBits = 0;
        float left[numVoices] {}, right[numVoices] {};
    };
    Gains gains;

    const Gains& currentGains (int unisonCount) noexcept;
};
} // namespace vn
