#include "synth/LfoSpeedModulation.h"

#include "synth/ModulationLaw.h"

namespace vn
{
LfoSpeedModulation::LfoSpeedModulation (AudioNode* parentNode, const PortRecord& record)
    : AudioNode (parentNode), p (record)
{
}

void LfoSpeedModulation::process (int n) noexcept
{
    if (n <= 0)
        return;
    auto& out = *p.outputPort;
    out.copyFrom (*p.globalPort, n);
    const float range = ports->activeModulationMode.getStepIndex() == 0 ? 9.0f : 4.0f;
    addModulation (out, p.eg1Port, p.eg1AmountPort, n, range);
    addModulation (out, p.eg2Port, p.eg2AmountPort, n, range);
    if (p.lfo1Port != nullptr)
        out.addScaled (*p.lfo1Port, range * amountFactor (p.lfo1AmountPort), n);

    if (! out.perSample)
    {
        out.data[0] = math->fastExp2 (out.data[0]);
        return;
    }
    for (int i = 0; i < n; ++i)
        out.data[i] = math->fastExp2 (out.data[i]);
}
} // namespace vn
