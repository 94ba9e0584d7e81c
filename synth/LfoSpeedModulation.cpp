/*
 * Sums octave offsets in the output block and turns the sum into a rate factor, so contributions
 * that add in octaves multiply in rate. The short process works out LFO 1's scale and passes it to
 * the longer one, which does the work.
 */
#include "synth/LfoSpeedModulation.h"

#include "synth/ModulationLaw.h"

namespace vn
{
LfoSpeedModulation::LfoSpeedModulation (AudioNode* parentNode, const PortRecord& record)
    : AudioNode (parentNode), p (record)
{
}

float LfoSpeedModulation::range() const noexcept
{
    return ports->activeModulationMode.getStepIndex() == 0 ? 9.0f : 4.0f;
}

float LfoSpeedModulation::lfo1Octaves() const noexcept
{
    return p.lfo1Port != nullptr ? range() * amountFactor (p.lfo1AmountPort) : 0.0f;
}

void LfoSpeedModulation::process (int n) noexcept
{
    process (n, lfo1Octaves());
}

void LfoSpeedModulation::process (int n, float lfo1Scale) noexcept
{
    if (n <= 0)
        return;
    auto& out = *p.outputPort;
    out.copyFrom (*p.globalPort, n);
    const float octaves = range();
    addModulation (out, p.eg1Port, p.eg1AmountPort, n, octaves);
    addModulation (out, p.eg2Port, p.eg2AmountPort, n, octaves);
    if (p.lfo1Port != nullptr)
        out.addScaled (*p.lfo1Port, lfo1Scale, n);

    // A block still constant after the sums needs only data[0] converted; 1 octave gives about 2,
    // -1 about 0.5.
    if (! out.perSample)
    {
        out.data[0] = math->fastExp2 (out.data[0]);
        return;
    }
    for (int i = 0; i < n; ++i)
        out.data[i] = math->fastExp2 (out.data[i]);
}
} // namespace vn
