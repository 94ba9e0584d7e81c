/*
 * Scales one LFO block in place, by one of two laws that the modulation mode's step index picks.
 * Index 0 sums knob, envelopes, LFO 1 and global signal in levelBlock and multiplies the output
 * once; another index multiplies the factors into the output one by one. A constant output or an
 * empty block is left alone, and a zero velocity factor silences the block before either law runs.
 */
#include "synth/LfoLevelModulation.h"

#include "synth/ModulationLaw.h"

#include <algorithm>

namespace vn
{
LfoLevelModulation::LfoLevelModulation (AudioNode* parentNode, const PortRecord& record)
    : AudioNode (parentNode), p (record), levelBlock (&ports->lfoLevel[0].voiceSignal)
{
}

void LfoLevelModulation::process (int n) noexcept
{
    auto& out = *p.outputPort;
    if (! out.perSample || n <= 0)
        return;
    if (velocityFactor == 0.0f)
    {
        out.setConstant (0.0f);
        return;
    }

    if (ports->activeModulationMode.getStepIndex() != 0)
    {
        const float e1 = std::max (amountFactor (p.eg1AmountPort), 0.0f);
        const float e2 = std::max (amountFactor (p.eg2AmountPort), 0.0f);
        if ((e1 == 1.0f && isConstantSignal (p.eg1Port)) || (e2 == 1.0f && isConstantSignal (p.eg2Port)))
        {
            out.setConstant (0.0f);
            return;
        }
        out.scale (velocityFactor, n);
        // Each envelope gets an amount and its complement, for example 0.25 and 0.75, so amount 0
        // passes offset 1.
        multiplyModulation (out, p.eg1Port, e1, 1.0f - e1, n);
        multiplyModulation (out, p.eg2Port, e2, 1.0f - e2, n);
        if (p.lfo1Port != nullptr)
            out.multiplyAffine (*p.lfo1Port, amountFactor (p.lfo1AmountPort), 1.0f, n);
        out.multiply (*p.globalPort, n);
        return;
    }

    auto& level = *levelBlock;
    // Other LFOs may share this block, so it starts from the knob value and nothing of an earlier
    // sum stays.
    level.setConstant (p.controlPort->read());
    addModulation (level, p.eg1Port, p.eg1AmountPort, n);
    addModulation (level, p.eg2Port, p.eg2AmountPort, n);
    if (p.lfo1Port != nullptr)
        level.addScaled (*p.lfo1Port, amountFactor (p.lfo1AmountPort), n);
    level.add (*p.globalPort, n);
    level.scale (velocityFactor, n);
    limitBelowAtZero (level, n);
    out.multiply (level, n);
}
} // namespace vn
