/*
 * Builds a modulated value in place in the output port. The note-on setters fix the velocity and
 * key terms; process writes them with the control value as a constant, smooths that, then applies
 * envelopes, LFOs and the global block. Step 0 of the modulation mode adds every contribution; the
 * other steps multiply by the LFOs and the global block and clamp to 0..1.
 */
#include "synth/StandardModulation.h"

#include "synth/ModulationLaw.h"

namespace vn
{
StandardModulation::StandardModulation (AudioNode* parentNode, const PortRecord& record)
    : AudioNode (parentNode), p (record)
{
    smoother = std::make_unique<ParameterSmoother> (this, p.outputPort, -0.25f);
}

StandardModulation::~StandardModulation() = default;

void StandardModulation::setVelocity (int velocity) noexcept
{
    smoother->reset();
    // Velocity 64 is neutral; 127 gives plus the full amount factor and 1 gives minus it.
    velocityOffset = amountFactor (p.velocityAmountPort) * static_cast<float> (velocity - 64) / 63.0f;
    velocityFactor = velocityOffset + 1.0f;
}

void StandardModulation::setVelocityAndKey (int note, int velocity) noexcept
{
    setVelocity (velocity);
    keyOffset = amountFactor (p.keyAmountPort) * (static_cast<float> (note - 60) / 12.0f) / 8.5f;
}

void StandardModulation::process (int n) noexcept
{
    auto& out = *p.outputPort;
    if (ports->activeModulationMode.getStepIndex() == 0)
    {
        out.setConstant (p.controlPort->read() + velocityOffset + keyOffset);
        // Smoothing comes before the additions, so envelopes and LFOs are not slowed by it.
        smoother->process (n);
        addModulation (out, p.eg1Port, p.eg1AmountPort, n);
        addModulation (out, p.eg2Port, p.eg2AmountPort, n);
        addModulation (out, p.lfo1Port, p.lfo1AmountPort, n);
        addModulation (out, p.lfo2Port, p.lfo2AmountPort, n);
        out.add (*p.globalPort, n);
        return;
    }

    out.setConstant (p.controlPort->read() * velocityFactor + keyOffset);
    smoother->process (n);
    addModulation (out, p.eg1Port, p.eg1AmountPort, n);
    addModulation (out, p.eg2Port, p.eg2AmountPort, n);
    multiplyByLfo (out, p.lfo1Port, p.lfo1AmountPort, n);
    multiplyByLfo (out, p.lfo2Port, p.lfo2AmountPort, n);
    out.multiply (*p.globalPort, n);
    out.clamp (0.0f, 1.0f, n);
}
} // namespace vn
