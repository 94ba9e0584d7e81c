/*
 * Computes modulation signals shared by all voices, each node writing its own output port block by
 * block. The first operation in each process overwrites the output and later ones add to or
 * multiply it, so their order matters. Pitch and LFO speed also smooth the output in place partway
 * through, which splits their sources into smoothed and unsmoothed ones.
 */
#include "synth/GlobalModulation.h"

#include "synth/ModulationLaw.h"

namespace vn
{
GlobalStandardModulation::GlobalStandardModulation (AudioNode* parentNode, const PortRecord& record)
    : AudioNode (parentNode), p (record)
{
}

void GlobalStandardModulation::process (int n) noexcept
{
    auto& out = *p.outputPort;
    const float d1 = amountFactor (p.source1AmountPort);
    const float d2 = amountFactor (p.source2AmountPort);
    // Step 0 is the additive mode; any other step takes the product below.
    if (ports->activeModulationMode.getStepIndex() == 0)
    {
        out.copyScaled (*p.source1Port, d1, n);
        out.addScaled (*p.source2Port, d2, n);
        return;
    }
    // Each source becomes a factor around 1: with d1 = d2 = 0.5, source values -1 and 1 give 0.5 x
    // 1.5 = 0.75, and two silent sources give 1.
    out.setAffine (*p.source1Port, d1, 1.0f, n);
    out.multiplyAffine (*p.source2Port, d2, 1.0f, n);
    // A factor turns negative once its scaled source falls below -1, so the product is limited at
    // zero.
    limitBelowAtZero (out, n);
}

//==============================================================================
GlobalPhaseModulation::GlobalPhaseModulation (AudioNode* parentNode, const PortRecord& record)
    : AudioNode (parentNode), p (record)
{
}

void GlobalPhaseModulation::process (int n) noexcept
{
    auto& out = *p.outputPort;
    out.copyScaled (*p.source1Port, amountFactor (p.source1AmountPort), n);
    out.addScaled (*p.source2Port, amountFactor (p.source2AmountPort), n);
}

//==============================================================================
GlobalPitchModulation::GlobalPitchModulation (AudioNode* parentNode, const PortRecord& record)
    : AudioNode (parentNode), p (record)
{
    smoother = std::make_unique<ParameterSmoother> (this, p.outputPort, -0.25f);
    smoother->reset();
}

GlobalPitchModulation::~GlobalPitchModulation() = default;

float GlobalPitchModulation::bendRange (int step) noexcept
{
    // 0, 0.5, 1, 2, 3, 4, 5, 7, 10, 12 and 24 semitones.
    static const float octaves[11] = { 0.0f, 1.0f / 24.0f, 1.0f / 12.0f, 1.0f / 6.0f, 1.0f / 4.0f, 1.0f / 3.0f,
                                       5.0f / 12.0f, 7.0f / 12.0f, 5.0f / 6.0f, 1.0f, 2.0f };
    // Step 7 gives 7/12 octave, or 7 semitones; a step outside the table gives no bend.
    return step >= 0 && step < 11 ? octaves[step] : 0.0f;
}

void GlobalPitchModulation::process (int n) noexcept
{
    auto& out = *p.outputPort;
    out.setConstant (p.pitchPort->readOffset());
    const auto& bend = *p.pitchBendPort;
    // A constant bend has its value in data[0], so a bend resting at zero is skipped.
    if (bend.perSample || bend.data[0] != 0.0f)
    {
        const int step = p.rangePort->getStepIndex();
        if (step != 0)
            out.addScaled (bend, bendRange (step), n);
    }
    // Must run between the bend and the LFOs: it smooths what is in the output so far, and the
    // LFOs added afterwards keep their shape.
    smoother->process (n);
    out.addScaled (*p.lfo3Port, amountFactor (p.lfo3AmountPort), n);
    out.addScaled (*p.lfo4Port, amountFactor (p.lfo4AmountPort), n);
}

//==============================================================================
GlobalLfoSpeedModulation::GlobalLfoSpeedModulation (AudioNode* parentNode, const PortRecord& record)
    : AudioNode (parentNode), p (record)
{
    smoother = std::make_unique<ParameterSmoother> (this, p.outputPort, -0.25f);
    smoother->reset();
}

GlobalLfoSpeedModulation::~GlobalLfoSpeedModulation() = default;

void GlobalLfoSpeedModulation::process (int n) noexcept
{
    auto& out = *p.outputPort;
    // An offset of 0.5 gives one octave.
    out.setConstant (2.0f * p.speedPort->readOffset());
    smoother->process (n);
    // The amount is bipolar: 0 gives -4 octaves, 0.5 none and 1 gives +4. Its port is read only
    // when the source exists.
    if (p.lfo3Port != nullptr)
        out.addScaled (*p.lfo3Port, 8.0f * p.lfo3AmountPort->read() - 4.0f, n);
    if (p.lfo4Port != nullptr)
        out.addScaled (*p.lfo4Port, 8.0f * p.lfo4AmountPort->read() - 4.0f, n);
}
} // namespace vn
