#pragma once

#include "core/AudioNode.h"
#include "core/Port.h"

namespace vn
{
/*  Scales one voice's LFO 1 or 2 signal in place by its level: in "New" the level knob plus
    envelope, LFO 1 and processor-wide contributions times the velocity factor (limited at 0);
    in "Old" a product of factors, the knob ignored. A constant (silent) LFO is left alone.
*/
class LfoLevelModulation : public AudioNode
{
public:
    struct PortRecord
    {
        const PortBase<1, 1>* controlPort;
        const PortBase<1, 512>* globalPort;
        const PortBase<1, 1>* velocityAmountPort;
        const PortBase<1, 512>* eg1Port;
        const PortBase<1, 1>* eg1AmountPort;
        const PortBase<1, 512>* eg2Port;
        const PortBase<1, 1>* eg2AmountPort;
        const PortBase<1, 512>* lfo1Port;  // LFO 2 only
        const PortBase<1, 1>* lfo1AmountPort;
        PortBase<1, 512>* outputPort;      // the LFO's own signal
    };

    LfoLevelModulation (AudioNode* parentNode, const PortRecord& record);
    ~LfoLevelModulation() override = default;

    void process (int numSamples) noexcept;

    void setVelocityFactor (float factor) noexcept { velocityFactor = factor; }

    PortRecord p;
    float velocityFactor = 1.0f;
    PortBase<1, 512>* levelBlock;  // block 1 of LFO 1's lfoLevel unit, the working block of both
};
} // namespace vn
