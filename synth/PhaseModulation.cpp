/*
 * Sums modulation signals into an output port, each scaled by an amount that is neutral at 0.5.
 * PhaseModulation starts from the global port's block and adds envelopes and LFOs;
 * OscPhaseModulation adds to what the output already holds, so that block must be written before
 * it runs.
 */
#include "synth/PhaseModulation.h"

#include "synth/ModulationLaw.h"

namespace vn
{
PhaseModulation::PhaseModulation (AudioNode* parentNode, const PortRecord& record)
    : AudioNode (parentNode), p (record)
{
}

void PhaseModulation::process (int n) noexcept
{
    auto& out = *p.outputPort;
    // When both are the same port, the output already holds the base signal and is modulated in
    // place.
    if (&out != p.globalPort)
        out.copyFrom (*p.globalPort, n);
    if (p.eg1Port != nullptr)
    {
        out.addScaled (*p.eg1Port, amountFactor (p.eg1AmountPort), n);
        addModulation (out, p.eg2Port, p.eg2AmountPort, n);
    }
    addModulation (out, p.lfo1Port, p.lfo1AmountPort, n);
    addModulation (out, p.lfo2Port, p.lfo2AmountPort, n);
}

//==============================================================================
OscPhaseModulation::OscPhaseModulation (AudioNode* parentNode, const PortRecord& record)
    : AudioNode (parentNode), p (record)
{
}

void OscPhaseModulation::process (int n) noexcept
{
    if (n <= 0)
        return;
    const float d1 = amountFactor (p.source1AmountPort);
    const float d2 = p.source2AmountPort != nullptr ? amountFactor (p.source2AmountPort) : 0.0f;
    // Together with the plain sources below, each source is weighted by d + b * eg1 + c * eg2.
    // With d = 0.5, b = 1, c = 0 and eg1 at 0.25, a source sample of 0.4 adds 0.3.
    addEnvelopeProduct (p.source1Port, p.eg1Source1AmountPort, p.eg2Source1AmountPort, n);
    addEnvelopeProduct (p.source2Port, p.eg1Source2AmountPort, p.eg2Source2AmountPort, n);
    if (p.source1Port != nullptr)
        p.outputPort->addScaled (*p.source1Port, d1, n);
    if (p.source2Port != nullptr)
        p.outputPort->addScaled (*p.source2Port, d2, n);
}

bool OscPhaseModulation::addsNothing() const noexcept
{
    // 2x - 1 is exactly 0 for x = 0.5 alone (a NaN is not neutral either way).
    const auto neutral = [] (const PortBase<1, 1>* amount) noexcept { return amount == nullptr || amount->read() == 0.5f; };
    // Null counts as neutral because a missing second-source or envelope amount becomes a factor
    // of 0 in the processing.
    return neutral (p.source1AmountPort) && neutral (p.source2AmountPort) && neutral (p.eg1Source1AmountPort)
           && neutral (p.eg1Source2AmountPort) && neutral (p.eg2Source1AmountPort) && neutral (p.eg2Source2AmountPort);
}

void OscPhaseModulation::addEnvelopeProduct (const PortBase<1, 512>* source, const PortBase<1, 1>* amount1,
                                             const PortBase<1, 1>* amount2, int n) noexcept
{
    if (isConstantSignal (source))
        return;
    const float b = amount1 != nullptr ? amountFactor (amount1) : 0.0f;
    const float c = amount2 != nullptr ? amountFactor (amount2) : 0.0f;
    const bool first = b != 0.0f && ! isConstantSignal (p.eg1Port);
    const bool second = c != 0.0f && ! isConstantSignal (p.eg2Port);
    if (! first && ! second)
        return;

    auto& out = *p.outputPort;
    float* o = out.data;
    // Reached only once something will be added, so a constant output is not expanded for nothing.
    // The additions below read every slot, hence the fill from slot 0.
    if (! out.perSample)
    {
        for (int i = 1; i < n; ++i)
            o[i] = o[0];
        out.perSample = true;
    }
    const float* s = source->data;
    // An envelope that was ruled out above is not read at all; its term is left out of the sum.
    if (first && second)
    {
        const float* e1 = p.eg1Port->data;
        const float* e2 = p.eg2Port->data;
        for (int i = 0; i < n; ++i)
            o[i] += (b * e1[i] + c * e2[i]) * s[i];
    }
    else if (first)
    {
        const float* e1 = p.eg1Port->data;
        for (int i = 0; i < n; ++i)
            o[i] += (b * e1[i]) * s[i];
    }
    else
    {
        const float* e2 = p.eg2Port->data;
        for (int i = 0; i < n; ++i)
            o[i] += (c * e2[i]) * s[i];
    }
}
} // namespace vn
