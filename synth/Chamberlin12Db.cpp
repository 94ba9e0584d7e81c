#include "synth/Chamberlin12Db.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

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

// The state-variable coefficient of one cutoff value per sample; a value with the same bits as
// the one before gives the same coefficient, so exp and sin run only when the value changes
// (a settled modulation repeats its value for whole blocks).
class CoefficientOfCutoff
{
public:
    explicit CoefficientOfCutoff (double factor) noexcept : omegaFactor (factor) {}

    double operator() (float cutoff) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &cutoff, sizeof (bits));
        if (! valid || bits != lastBits)
        {
            lastBits = bits;
            valid = true;
            last = Filter::stateVariableCoefficient (cutoff, omegaFactor);
        }
        return last;
    }

private:
    double omegaFactor;
    double last = 0.0;
    std::uint32_t lastBits = 0;
    bool valid = false;
};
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
        CoefficientOfCutoff coefficient (omegaFactor);
        if (resonanceBlock)
        {
            const float* r = resonance->channel[0];
            for (int i = 0; i < n; ++i)
            {
                const double f = coefficient (c[i]);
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
                frequency = clampFrequency (coefficient (c[i]), damping);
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

template <int response>
void Chamberlin12Db::runSerial (Chamberlin12Db& first, Chamberlin12Db& second, int n) noexcept
{
    if (n <= 0)
        return;
    const float* inLeft = first.input->channel[0];
    const float* inRight = first.input->channel[1];
    float* outLeft = first.output->channel[0];
    float* outRight = first.output->channel[1];
    const double omegaFactor = first.math->filterOmegaFactor;
    const PortBase<1, 512>* const resonance = first.resonance;
    const bool resonanceBlock = resonance != nullptr && resonance->perSample;
    const double q2 = second.damping;  // no resonance port: it keeps its value

    double l1 = first.lowLeft, h1 = first.highLeft, b1 = first.bandLeft;
    double l1r = first.lowRight, h1r = first.highRight, b1r = first.bandRight;
    double l2 = second.lowLeft, h2 = second.highLeft, b2 = second.bandLeft;
    double l2r = second.lowRight, h2r = second.highRight, b2r = second.bandRight;

    // Sample i through both stages: the first stage's output, rounded to a float as its block
    // would hold it, is the second stage's input.
    const auto both = [&] (int i, double f1, double q1, double f2) noexcept {
        const float left = svfStep<response> (inLeft[i], f1, q1, l1, h1, b1);
        const float right = svfStep<response> (inRight[i], f1, q1, l1r, h1r, b1r);
        outLeft[i] = svfStep<response> (left, f2, q2, l2, h2, b2);
        outRight[i] = svfStep<response> (right, f2, q2, l2r, h2r, b2r);
    };

    if (first.cutoff->perSample)
    {
        const float* c = first.cutoff->channel[0];
        CoefficientOfCutoff coefficient (omegaFactor);
        double f1 = first.frequency, f2 = second.frequency;
        if (resonanceBlock)
        {
            const float* r = resonance->channel[0];
            for (int i = 0; i < n; ++i)
            {
                const double f = coefficient (c[i]);
                first.damping = Filter::damping (r[i]);
                f1 = clampFrequency (f, first.damping);
                f2 = clampFrequency (f, q2);
                both (i, f1, first.damping, f2);
            }
        }
        else
        {
            if (resonance != nullptr)
                first.damping = Filter::damping (resonance->data[0]);
            const double q1 = first.damping;
            for (int i = 0; i < n; ++i)
            {
                const double f = coefficient (c[i]);
                f1 = clampFrequency (f, q1);
                f2 = clampFrequency (f, q2);
                both (i, f1, q1, f2);
            }
        }
        first.frequency = f1;
        second.frequency = f2;
    }
    else
    {
        const double f = stateVariableCoefficient (first.cutoff->data[0], omegaFactor);
        const double f2 = clampFrequency (f, q2);
        second.frequency = f2;
        if (resonanceBlock)
        {
            // A clamp lowers the first stage's coefficient for the rest of the block.
            const float* r = resonance->channel[0];
            double f1 = f;
            for (int i = 0; i < n; ++i)
            {
                first.damping = Filter::damping (r[i]);
                f1 = clampFrequency (f1, first.damping);
                both (i, f1, first.damping, f2);
            }
            first.frequency = f1;
        }
        else
        {
            if (resonance != nullptr)
                first.damping = Filter::damping (resonance->data[0]);
            const double q1 = first.damping;
            const double f1 = clampFrequency (f, q1);
            first.frequency = f1;
            for (int i = 0; i < n; ++i)
                both (i, f1, q1, f2);
        }
    }

    first.lowLeft = l1, first.highLeft = h1, first.bandLeft = b1;
    first.lowRight = l1r, first.highRight = h1r, first.bandRight = b1r;
    second.lowLeft = l2, second.highLeft = h2, second.bandLeft = b2;
    second.lowRight = l2r, second.highRight = h2r, second.bandRight = b2r;
    first.cursors[0] = inLeft + n;
    first.cursors[1] = inRight + n;
    first.outputCursors[0] = second.outputCursors[0] = outLeft + n;
    first.outputCursors[1] = second.outputCursors[1] = outRight + n;
    second.cursors[0] = outLeft + n;
    second.cursors[1] = outRight + n;
}

namespace
{
// The state of one stage while a chain runs.
struct StageState
{
    double f, q;
    double lowLeft, highLeft, bandLeft, lowRight, highRight, bandRight;

    void load (const Chamberlin12Db& s) noexcept
    {
        f = s.frequency;
        q = s.damping;
        lowLeft = s.lowLeft, highLeft = s.highLeft, bandLeft = s.bandLeft;
        lowRight = s.lowRight, highRight = s.highRight, bandRight = s.bandRight;
    }

    void store (Chamberlin12Db& s) const noexcept
    {
        s.lowLeft = lowLeft, s.highLeft = highLeft, s.bandLeft = bandLeft;
        s.lowRight = lowRight, s.highRight = highRight, s.bandRight = bandRight;
    }

    template <int response>
    void step (float& left, float& right) noexcept
    {
        left = svfStep<response> (left, f, q, lowLeft, highLeft, bandLeft);
        right = svfStep<response> (right, f, q, lowRight, highRight, bandRight);
    }
};

// Slot kinds of a chain: the five 12 dB responses, then the three 24 dB ones.
constexpr int numChainKinds = 8;
constexpr int responseOfKind (int kind) noexcept { return kind < 5 ? kind : kind - 5; }
constexpr int stagesOfKind (int kind) noexcept { return kind < 5 ? 1 : 2; }

// stages: slot a's one or two stages, then slot b's, in chain order.
template <int kindA, int kindB>
void runChain (Chamberlin12Db* const* stages, float* left, float* right, int n) noexcept
{
    constexpr int count = stagesOfKind (kindA) + stagesOfKind (kindB);
    StageState st[count];
    for (int k = 0; k < count; ++k)
        st[k].load (*stages[k]);
    for (int i = 0; i < n; ++i)
    {
        float l = left[i];
        float r = right[i];
        st[0].template step<responseOfKind (kindA)> (l, r);
        if constexpr (stagesOfKind (kindA) == 2)
            st[1].template step<responseOfKind (kindA)> (l, r);
        constexpr int b = stagesOfKind (kindA);
        st[b].template step<responseOfKind (kindB)> (l, r);
        if constexpr (stagesOfKind (kindB) == 2)
            st[b + 1].template step<responseOfKind (kindB)> (l, r);
        left[i] = l;
        right[i] = r;
    }
    for (int k = 0; k < count; ++k)
        st[k].store (*stages[k]);
}

using ChainKernel = void (*) (Chamberlin12Db* const*, float*, float*, int);

template <std::size_t... I>
constexpr std::array<ChainKernel, sizeof...(I)> makeChainKernels (std::index_sequence<I...>) noexcept
{
    return { &runChain<static_cast<int> (I) / numChainKinds, static_cast<int> (I) % numChainKinds>... };
}

constexpr auto chainKernels = makeChainKernels (std::make_index_sequence<numChainKinds * numChainKinds> {});
} // namespace

bool Chamberlin12Db::processInSeries (const Slot& a, const Slot& b, PortBase<2, 512>& block, int n) noexcept
{
    if (n <= 0)
        return true;
    Chamberlin12Db* stages[4];
    int count = 0;
    int kinds[2];
    const Slot* slots[2] = { &a, &b };
    for (int k = 0; k < 2; ++k)
    {
        const Slot& slot = *slots[k];
        const bool twoStages = slot.second != nullptr;
        if (slot.first == nullptr || slot.response < lowPass || slot.response > notch || (twoStages && slot.response > bandPass))
            return false;
        kinds[k] = twoStages ? 5 + slot.response : slot.response;
        stages[count++] = slot.first;
        if (twoStages)
            stages[count++] = slot.second;
    }
    for (int k = 0; k < count; ++k)
    {
        const Chamberlin12Db& s = *stages[k];
        if (s.input != &block || s.output != &block || s.cutoff->perSample
            || (s.resonance != nullptr && s.resonance->perSample))
            return false;
    }

    // Coefficients as each stage's own run sets them for constant inputs.
    const double omegaFactor = stages[0]->math->filterOmegaFactor;
    for (int k = 0; k < count; ++k)
    {
        Chamberlin12Db& s = *stages[k];
        const double f = stateVariableCoefficient (s.cutoff->data[0], omegaFactor);
        if (s.resonance != nullptr)
            s.damping = Filter::damping (s.resonance->data[0]);
        s.frequency = clampFrequency (f, s.damping);
    }

    float* left = block.channel[0];
    float* right = block.channel[1];
    chainKernels[static_cast<std::size_t> (kinds[0] * numChainKinds + kinds[1])](stages, left, right, n);
    for (int k = 0; k < count; ++k)
    {
        stages[k]->cursors[0] = stages[k]->outputCursors[0] = left + n;
        stages[k]->cursors[1] = stages[k]->outputCursors[1] = right + n;
    }
    return true;
}

template void Chamberlin12Db::runSerial<Chamberlin12Db::lowPass> (Chamberlin12Db&, Chamberlin12Db&, int) noexcept;
template void Chamberlin12Db::runSerial<Chamberlin12Db::highPass> (Chamberlin12Db&, Chamberlin12Db&, int) noexcept;
template void Chamberlin12Db::runSerial<Chamberlin12Db::bandPass> (Chamberlin12Db&, Chamberlin12Db&, int) noexcept;
template void Chamberlin12Db::run<Chamberlin12Db::lowPass> (int) noexcept;
template void Chamberlin12Db::run<Chamberlin12Db::highPass> (int) noexcept;
template void Chamberlin12Db::run<Chamberlin12Db::bandPass> (int) noexcept;
template void Chamberlin12Db::run<Chamberlin12Db::peak> (int) noexcept;
template void Chamberlin12Db::run<Chamberlin12Db::notch> (int) noexcept;
} // namespace vn
