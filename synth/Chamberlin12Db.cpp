#include "synth/Chamberlin12Db.h"

namespace vn
{
Chamberlin12Db::Chamberlin12Db (AudioNode* parentNode, const PortRecord& record)
    : Filter (parentNode),
      input (record.input),
      cutoff (record.cutoff),
      resonance (record.resonance),
      output (record.output)
{
    cursors[0] = cursors[1] = nullptr;
    outputCursors[0] = outputCursors[1] = nullptr;
}

void Chamberlin12Db::reset()
{
    lowLeft = bandLeft = 0.0;
    lowRight = bandRight = 0.0;
}

namespace
{
template <int response>
inline float svfStep (float in, double f, double q, double& low, double& high, double& band) noexcept
{
    const double x = static_cast<double> (in);
    low = low + f * band;
    high = x - low - q * band + Filter::antiDenormal;
    band = band + f * high;
    switch (response)
    {
        case Chamberlin12Db::lowPass: return static_cast<float> (low);
        case Chamberlin12Db::highPass: return static_cast<float> (high);
        case Chamberlin12Db::bandPass: return static_cast<float> (band);
        case Chamberlin12Db::peak: return static_cast<float> (low - high);
        default: return static_cast<float> (low + high);
    }
}
} // namespace

template <int response>
inline void Chamberlin12Db::step() noexcept
{
    // Both inputs are read before either output is written (in-place safe).
    const float inLeft = *cursors[0]++;
    const float inRight = *cursors[1]++;
    *outputCursors[0]++ = svfStep<response> (inLeft, frequency, damping, lowLeft, highLeft, bandLeft);
    *outputCursors[1]++ = svfStep<response> (inRight, frequency, damping, lowRight, highRight, bandRight);
}

template <int response>
void Chamberlin12Db::run (int n) noexcept
{
    cursors[0] = input->channel[0];
    cursors[1] = input->channel[1];
    outputCursors[0] = output->channel[0];
    outputCursors[1] = output->channel[1];
    const double omegaFactor = math->filterOmegaFactor;
    const bool resonanceBlock = resonance != nullptr && resonance->perSample;

    if (cutoff->perSample)
    {
        const float* c = cutoff->channel[0];
        if (resonanceBlock)
        {
            const float* r = resonance->channel[0];
            for (int i = 0; i < n; ++i)
            {
                const double f = stateVariableCoefficient (c[i], omegaFactor);
                damping = Filter::damping (r[i]);
                frequency = clampFrequency (f, damping);
                step<response>();
            }
        }
        else
        {
            if (resonance != nullptr)
                damping = Filter::damping (resonance->data[0]);
            for (int i = 0; i < n; ++i)
            {
                frequency = clampFrequency (stateVariableCoefficient (c[i], omegaFactor), damping);
                step<response>();
            }
        }
        return;
    }

    frequency = stateVariableCoefficient (cutoff->data[0], omegaFactor);
    if (resonanceBlock)
    {
        // A clamp lowers the stored coefficient for the rest of the block.
        const float* r = resonance->channel[0];
        for (int i = 0; i < n; ++i)
        {
            damping = Filter::damping (r[i]);
            frequency = clampFrequency (frequency, damping);
            step<response>();
        }
        return;
    }

    if (resonance != nullptr)
        damping = Filter::damping (resonance->data[0]);
    frequency = clampFrequency (frequency, damping);
    for (int i = 0; i < n; ++i)
        step<response>();
}

template void Chamberlin12Db::run<Chamberlin12Db::lowPass> (int) noexcept;
template void Chamberlin12Db::run<Chamberlin12Db::highPass> (int) noexcept;
template void Chamberlin12Db::run<Chamberlin12Db::bandPass> (int) noexcept;
template void Chamberlin12Db::run<Chamberlin12Db::peak> (int) noexcept;
template void Chamberlin12Db::run<Chamberlin12Db::notch> (int) noexcept;
} // namespace vn
