#pragma once

#include "synth/ParameterSmoother.h"

#include <memory>

namespace vn
{
/*  The processor-wide modulation nodes: run once per segment before any voice, they write
    block 0 of a unit from the sources that are the same for every voice (LFO 3, LFO 4, the
    pitch-bend signal, the controller offsets).
*/

// LFO 3 and LFO 4 onto a level, volume, crossfade, cutoff or resonance: their sum in "New",
// the factor (1 + d1 LFO3)(1 + d2 LFO4), limited at 0, in "Old".
class GlobalStandardModulation : public AudioNode
{
public:
    struct PortRecord
    {
        const PortBase<1, 512>* source1Port;
        const PortBase<1, 1>* source1AmountPort;
        const PortBase<1, 512>* source2Port;
        const PortBase<1, 1>* source2AmountPort;
        PortBase<1, 512>* outputPort;
    };

    GlobalStandardModulation (AudioNode* parentNode, const PortRecord& record);
    ~GlobalStandardModulation() override = default;

    void process (int numSamples) noexcept;

    PortRecord p;
};

// LFO 3 and LFO 4 onto an oscillator's FM: their sum in both modes.
class GlobalPhaseModulation : public AudioNode
{
public:
    using PortRecord = GlobalStandardModulation::PortRecord;

    GlobalPhaseModulation (AudioNode* parentNode, const PortRecord& record);
    ~GlobalPhaseModulation() override = default;

    void process (int numSamples) noexcept;

    PortRecord p;
};

// An oscillator's processor-wide pitch in octaves: controller offset and pitch bend, smoothed,
// then LFO 3 and LFO 4.
class GlobalPitchModulation : public AudioNode
{
public:
    struct PortRecord
    {
        const PortBase<1, 1>* pitchPort;
        const PortBase<1, 512>* lfo3Port;
        const PortBase<1, 1>* lfo3AmountPort;
        const PortBase<1, 512>* lfo4Port;
        const PortBase<1, 1>* lfo4AmountPort;
        const PortBase<1, 512>* pitchBendPort;
        const Port<1, 1, 11>* rangePort;
        PortBase<1, 512>* outputPort;
    };

    GlobalPitchModulation (AudioNode* parentNode, const PortRecord& record);
    ~GlobalPitchModulation() override;

    void process (int numSamples) noexcept;

    // Octaves of a full bend for each step of "Pitchbend Range".
    static float bendRange (int step) noexcept;

    PortRecord p;
    std::unique_ptr<ParameterSmoother> smoother;
};

// LFO 1 or LFO 2's processor-wide speed offset in octaves: two octaves per unit of controller
// offset, smoothed, then LFO 3 and LFO 4 at up to 4 octaves each.
class GlobalLfoSpeedModulation : public AudioNode
{
public:
    struct PortRecord
    {
        const PortBase<1, 1>* speedPort;
        const PortBase<1, 512>* lfo3Port;  // each source optional
        const PortBase<1, 1>* lfo3AmountPort;
        const PortBase<1, 512>* lfo4Port;
        const PortBase<1, 1>* lfo4AmountPort;
        PortBase<1, 512>* outputPort;
    };

    GlobalLfoSpeedModulation (AudioNode* parentNode, const PortRecord& record);
    ~GlobalLfoSpeedModulation() override;

    void process (int numSamples) noexcept;

    PortRecord p;
    std::unique_ptr<ParameterSmoother> smoother;
};
} // namespace vn
