#pragma once

#include "core/AudioNode.h"
#include "core/Port.h"

namespace vn
{
/*  The rate factor of one voice's LFO 1 or 2: the processor-wide speed offset (octaves) plus the
    voice's envelope (and, for LFO 2, LFO 1) contributions of up to 9 ("New") or 4 ("Old")
    octaves, turned into 2^v. Writes block 1 of lfoSpeed.
*/
class LfoSpeedModulation : public AudioNode
{
public:
    struct PortRecord
    {
        const PortBase<1, 512>* globalPort;
        const PortBase<1, 512>* eg1Port;
        const PortBase<1, 1>* eg1AmountPort;
        const PortBase<1, 512>* eg2Port;
        const PortBase<1, 1>* eg2AmountPort;
        const PortBase<1, 512>* lfo1Port;  // LFO 2 only
        const PortBase<1, 1>* lfo1AmountPort;
        PortBase<1, 512>* outputPort;
    };

    LfoSpeedModulation (AudioNode* parentNode, const PortRecord& record);
    ~LfoSpeedModulation() override = default;

    void process (int numSamples) noexcept;

    // process with the octaves of LFO 1's block given (0: LFO 1 is not read).
    void process (int numSamples, float lfo1Octaves) noexcept;

    // The octaves of LFO 1's block for LFO 2 (0 for LFO 1 or a neutral amount).
    float lfo1Octaves() const noexcept;

    PortRecord p;

private:
    // The octave range of the modulation mode in force.
    float range() const noexcept;
};
} // namespace vn
