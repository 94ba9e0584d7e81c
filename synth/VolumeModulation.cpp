/*
 * Computes an oscillator's volume for one block and, in a second node, applies the envelope volume
 * to the stereo output. The control value is written to the output port first, and the smoother
 * and all modulation then work on that port in place, so the order of the calls decides the
 * result. The modulation mode selects between a path that adds the LFO and global signals and one
 * that multiplies by them.
 */
#include "synth/VolumeModulation.h"

#include "synth/ModulationLaw.h"

namespace vn
{
VolumeModulation::VolumeModulation (AudioNode* parentNode, const PortRecord& record)
    : AudioNode (parentNode), p (record)
{
    smoother = std::make_unique<ParameterSmoother> (this, p.outputPort, -0.25f);
}

VolumeModulation::~VolumeModulation() = default;

void VolumeModulation::setVelocityFactor (float factor) noexcept
{
    velocityFactor = factor;
    // Clears the state left by the previous note, so the factor must be set before the block it
    // applies to is processed.
    smoother->reset();
}

void VolumeModulation::process (int n) noexcept
{
    auto& out = *p.outputPort;
    const float a1 = p.eg1AmountPort->read();
    const float a2 = p.eg2AmountPort->read();

    // An idle envelope (the constant 0) at full depth silences the oscillator.
    if ((a1 == 1.0f && isConstantSignal (p.eg1Port)) || (a2 == 1.0f && isConstantSignal (p.eg2Port)))
    {
        out.setConstant (0.0f);
        return;
    }

    // Mode 0 sums control, LFOs and global signal first, so the envelopes and velocity scale the
    // whole sum. With depth 0.75 and an envelope at 0.5, the factor is 0.75 * 0.5 + 0.25 = 0.625.
    if (ports->activeModulationMode.getStepIndex() == 0)
    {
        out.setConstant (p.controlPort->read());
        smoother->process (n);
        addModulation (out, p.lfo1Port, p.lfo1AmountPort, n);
        addModulation (out, p.lfo2Port, p.lfo2AmountPort, n);
        out.add (*p.globalPort, n);
        multiplyModulation (out, p.eg1Port, a1, 1.0f - a1, n);
        multiplyModulation (out, p.eg2Port, a2, 1.0f - a2, n);
        out.scale (velocityFactor, n);
        limitBelowAtZero (out, n);
        return;
    }

    // Velocity is part of the smoothed value here, not a later scale: control 0.5 with factor 0.8
    // smooths towards 0.4.
    const float f = p.controlPort->read() * velocityFactor;
    out.setConstant (f);
    smoother->process (n);
    // Everything below only multiplies, so a constant zero stays zero; a per-sample block may
    // still be fading and must go on.
    if (! out.perSample && f == 0.0f)
        return;
    multiplyModulation (out, p.eg1Port, a1, 1.0f - a1, n);
    multiplyModulation (out, p.eg2Port, a2, 1.0f - a2, n);
    multiplyByLfo (out, p.lfo1Port, p.lfo1AmountPort, n);
    multiplyByLfo (out, p.lfo2Port, p.lfo2AmountPort, n);
    out.multiply (*p.globalPort, n);
}

//==============================================================================
VolumeModulationPostFilter::VolumeModulationPostFilter (AudioNode* parentNode, const PortRecord& record)
    : AudioNode (parentNode), p (record)
{
}

void VolumeModulationPostFilter::process (int n) noexcept
{
    auto& out = *p.outputPort;
    // A block not marked per-sample is left untouched.
    if (! out.perSample || n <= 0)
        return;
    const auto& volume = *p.volumePort;
    float* left = out.channel[0];
    float* right = out.channel[1];
    if (volume.perSample)
    {
        const float* v = volume.channel[0];
        for (int i = 0; i < n; ++i)
        {
            left[i] *= v[i];
            right[i] *= v[i];
        }
        return;
    }
    // The envelope holds a block whenever a voice renders; a constant scales every sample.
    const float v = volume.data[0];
    for (int i = 0; i < n; ++i)
    {
        left[i] *= v;
        right[i] *= v;
    }
}
} // namespace vn
