/*
 * Runs a stereo two-pole state-variable filter over blocks of up to 512 samples, alone or with
 * further stages in the same loop. run() handles one stage, runSerial() two in a row, and
 * processInSeries() two slots of one or two stages each, for which it picks a kernel from a table.
 * Each path loads the members into a StageState, steps it through the samples with a cutoff
 * coefficient clamped against the damping, and stores it back. Then resetIfNotFinite() checks the
 * stage and the cursors are left at the block's end.
 */
#include "synth/Chamberlin12Db.h"

#include "core/Bits.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__x86_64__)
 #include <emmintrin.h>
#endif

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
    // high needs no clearing: each step computes it from the input, low and band before anything
    // reads it.
    lowLeft = bandLeft = 0.0;
    lowRight = bandRight = 0.0;
}


// A value with the same bits (and sample rate) as the one before gives the same coefficient.
double Chamberlin12Db::CutoffCoefficient::operator() (float cutoff, double factor) noexcept
{
    // Comparing bits makes a repeated NaN count as the same value, which == would not, while 0 and
    // -0 count as different. valid forces the first computation, when there is no earlier value to
    // compare with.
    const std::uint32_t cutoffBits = bitsOf (cutoff);
    if (! valid || cutoffBits != bits || bitsOf (factor) != bitsOf (omegaFactor))
    {
        coefficient = Filter::stateVariableCoefficient (cutoff, factor);
        omegaFactor = factor;
        bits = cutoffBits;
        valid = true;
    }
    return coefficient;
}

void Chamberlin12Db::CutoffCoefficient::fill (const float* cutoffs, double factor, double* coefficients, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        coefficients[i] = (*this) (cutoffs[i], factor);
}

namespace
{
// One sample of one channel. The order matters: low takes the old band, high the new low and the
// old band, band the new high. From rest with f 0.5, q 1 and two inputs of 1, leaving antiDenormal
// aside: low 0, high 1, band 0.5, then low 0.25, high 0.25, band 0.625. The state stays in double;
// only the result is rounded to float.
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

// Both channels' values of one sample. On x86-64 they share the lanes of SSE2 vectors (the
// architecture's baseline): every lane does the scalar update's operations in the same order,
// so the results are the same.
#if defined(__x86_64__)
using StereoSample = __m128;  // left, right in lanes 0, 1

inline StereoSample loadStereo (const float* left, const float* right, int i) noexcept
{
    // Gives left, right, 0, 0: each load fills lane 0 alone and the unpack interleaves the two.
    return _mm_unpacklo_ps (_mm_load_ss (left + i), _mm_load_ss (right + i));
}

inline void storeStereo (float* left, float* right, int i, StereoSample v) noexcept
{
    _mm_store_ss (left + i, v);
    // _mm_store_ss writes lane 0 only, so the right value is moved there first.
    _mm_store_ss (right + i, _mm_shuffle_ps (v, v, 1));
}
#else
struct StereoSample
{
    float left, right;
};

inline StereoSample loadStereo (const float* left, const float* right, int i) noexcept { return { left[i], right[i] }; }

inline void storeStereo (float* left, float* right, int i, StereoSample v) noexcept
{
    left[i] = v.left;
    right[i] = v.right;
}
#endif

// The state of one stage while it runs over a block.
struct StageState
{
#if defined(__x86_64__)
    // Each vector holds left in lane 0 and right in lane 1; f and q hold one value twice, as both
    // channels share the coefficients.
    __m128d f, q, low, high, band;

    void setCoefficients (double frequency, double damping) noexcept
    {
        f = _mm_set1_pd (frequency);
        q = _mm_set1_pd (damping);
    }

    void load (const Chamberlin12Db& s) noexcept
    {
        setCoefficients (s.frequency, s.damping);
        // _mm_set_pd takes the upper lane first, hence right before left.
        low = _mm_set_pd (s.lowRight, s.lowLeft);
        high = _mm_set_pd (s.highRight, s.highLeft);
        band = _mm_set_pd (s.bandRight, s.bandLeft);
    }

    // Writes back low, high and band alone. Frequency and damping are left to the caller, which
    // may have stepped with other values than the members held at load().
    void store (Chamberlin12Db& s) const noexcept
    {
        _mm_storel_pd (&s.lowLeft, low);
        _mm_storeh_pd (&s.lowRight, low);
        _mm_storel_pd (&s.highLeft, high);
        _mm_storeh_pd (&s.highRight, high);
        _mm_storel_pd (&s.bandLeft, band);
        _mm_storeh_pd (&s.bandRight, band);
    }

    // svfStep on both channels.
    template <int response>
    StereoSample step (StereoSample in) noexcept
    {
        // Has to stay in line with svfStep: the same operations in the same order, or the two
        // variants could round differently.
        const __m128d x = _mm_cvtps_pd (in);
        low = _mm_add_pd (low, _mm_mul_pd (f, band));
        high = _mm_add_pd (_mm_sub_pd (_mm_sub_pd (x, low), _mm_mul_pd (q, band)), _mm_set1_pd (Filter::antiDenormal));
        band = _mm_add_pd (band, _mm_mul_pd (f, high));
        switch (response)
        {
            case Chamberlin12Db::lowPass: return _mm_cvtpd_ps (low);
            case Chamberlin12Db::highPass: return _mm_cvtpd_ps (high);
            case Chamberlin12Db::bandPass: return _mm_cvtpd_ps (band);
            case Chamberlin12Db::peak: return _mm_cvtpd_ps (_mm_sub_pd (low, high));
            default: return _mm_cvtpd_ps (_mm_add_pd (low, high));
        }
    }
#else
    double f, q;
    double lowLeft, highLeft, bandLeft, lowRight, highRight, bandRight;

    void setCoefficients (double frequency, double damping) noexcept
    {
        f = frequency;
        q = damping;
    }

    void load (const Chamberlin12Db& s) noexcept
    {
        setCoefficients (s.frequency, s.damping);
        lowLeft = s.lowLeft, highLeft = s.highLeft, bandLeft = s.bandLeft;
        lowRight = s.lowRight, highRight = s.highRight, bandRight = s.bandRight;
    }

    void store (Chamberlin12Db& s) const noexcept
    {
        s.lowLeft = lowLeft, s.highLeft = highLeft, s.bandLeft = bandLeft;
        s.lowRight = lowRight, s.highRight = highRight, s.bandRight = bandRight;
    }

    template <int response>
    StereoSample step (StereoSample in) noexcept
    {
        return { svfStep<response> (in.left, f, q, lowLeft, highLeft, bandLeft),
                 svfStep<response> (in.right, f, q, lowRight, highRight, bandRight) };
    }
#endif
};
} // namespace

// Chooses one of four loops by whether cutoff and resonance vary within the block. In each the
// damping is set before the frequency, because the clamp depends on it. Without a resonance port
// the damping keeps its last value.
template <int response>
void Chamberlin12Db::run (int n) noexcept
{
    // Every sample's inputs are read before its outputs are written (in-place safe).
    const float* inLeft = input->channel[0];
    const float* inRight = input->channel[1];
    float* outLeft = output->channel[0];
    float* outRight = output->channel[1];
    const double omegaFactor = math->filterOmegaFactor;
    const bool resonanceBlock = resonance != nullptr && resonance->perSample;
    StageState st;
    st.load (*this);
    const auto step = [&] (int i) noexcept {
        storeStereo (outLeft, outRight, i, st.template step<response> (loadStereo (inLeft, inRight, i)));
    };

    // A block that holds one value is a constant, unless the resonance follows a block too (a
    // constant cutoff's clamp then holds for the rest of the block).
    if (cutoff->perSample && (resonanceBlock || ! holdsOneValue (cutoff->channel[0], n)))
    {
        const float* c = cutoff->channel[0];
        if (resonanceBlock)
        {
            const float* r = resonance->channel[0];
            for (int i = 0; i < n; ++i)
            {
                // Starts from this sample's own coefficient, so a clamp does not carry over to the
                // next sample, unlike in the constant-cutoff loop further down.
                const double f = cutoffCoefficient (c[i], omegaFactor);
                damping = Filter::damping (r[i]);
                frequency = clampFrequency (f, damping);
                st.setCoefficients (frequency, damping);
                step (i);
            }
        }
        else
        {
            if (resonance != nullptr)
                damping = Filter::damping (resonance->data[0]);
            // One entry for each sample, so n may not exceed 512 here.
            double coefficients[512];
            cutoffCoefficient.fill (c, omegaFactor, coefficients, n);
            for (int i = 0; i < n; ++i)
            {
                frequency = clampFrequency (coefficients[i], damping);
                st.setCoefficients (frequency, damping);
                step (i);
            }
        }
    }
    else
    {
        // Also reached for a per-sample block that holds one value, so data[0] has to be that
        // block's first value too.
        frequency = cutoffCoefficient (cutoff->data[0], omegaFactor);
        if (resonanceBlock)
        {
            // A clamp lowers the stored coefficient for the rest of the block.
            const float* r = resonance->channel[0];
            for (int i = 0; i < n; ++i)
            {
                damping = Filter::damping (r[i]);
                // Feeds its own result back: with a coefficient of 1.0, a sample that limits it to
                // 0.8 leaves 0.8 for later ones, even where their resonance would allow 1.0.
                frequency = clampFrequency (frequency, damping);
                st.setCoefficients (frequency, damping);
                step (i);
            }
        }
        else
        {
            if (resonance != nullptr)
                damping = Filter::damping (resonance->data[0]);
            frequency = clampFrequency (frequency, damping);
            st.setCoefficients (frequency, damping);
            for (int i = 0; i < n; ++i)
                step (i);
        }
    }

    // The members have to be up to date before resetIfNotFinite(), which cannot see the local
    // StageState.
    st.store (*this);
    resetIfNotFinite();
    cursors[0] = inLeft + (n > 0 ? n : 0);
    cursors[1] = inRight + (n > 0 ? n : 0);
    outputCursors[0] = outLeft + (n > 0 ? n : 0);
    outputCursors[1] = outRight + (n > 0 ? n : 0);
}

// Does in one pass what first.run() and then second.run() would do, provided the second stage
// works in place on the first one's output, follows the same cutoff and has no resonance port. The
// caller has to see to that, as the loop takes input, output and cutoff from first alone.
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

    StageState one, two;
    one.load (first);
    two.load (second);

    // Sample i through both stages: the first stage's output, rounded to a float as its block
    // would hold it, is the second stage's input.
    const auto both = [&] (int i, double f1, double q1, double f2) noexcept {
        one.setCoefficients (f1, q1);
        two.setCoefficients (f2, q2);
        const StereoSample mid = one.template step<response> (loadStereo (inLeft, inRight, i));
        storeStereo (outLeft, outRight, i, two.template step<response> (mid));
    };

    if (first.cutoff->perSample && (resonanceBlock || ! holdsOneValue (first.cutoff->channel[0], n)))
    {
        const float* c = first.cutoff->channel[0];
        double f1 = first.frequency, f2 = second.frequency;
        if (resonanceBlock)
        {
            const float* r = resonance->channel[0];
            for (int i = 0; i < n; ++i)
            {
                const double f = first.cutoffCoefficient (c[i], omegaFactor);
                first.damping = Filter::damping (r[i]);
                f1 = clampFrequency (f, first.damping);
                // Both stages clamp the same raw coefficient, each with its own damping, so a
                // tight limit on one does not lower the other.
                f2 = clampFrequency (f, q2);
                both (i, f1, first.damping, f2);
            }
        }
        else
        {
            if (resonance != nullptr)
                first.damping = Filter::damping (resonance->data[0]);
            const double q1 = first.damping;
            double coefficients[512];
            first.cutoffCoefficient.fill (c, omegaFactor, coefficients, n);
            for (int i = 0; i < n; ++i)
            {
                const double f = coefficients[i];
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
        const double f = first.cutoffCoefficient (first.cutoff->data[0], omegaFactor);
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

    one.store (first);
    two.store (second);
    first.resetIfNotFinite();
    second.resetIfNotFinite();
    first.cursors[0] = inLeft + n;
    first.cursors[1] = inRight + n;
    first.outputCursors[0] = second.outputCursors[0] = outLeft + n;
    first.outputCursors[1] = second.outputCursors[1] = outRight + n;
    second.cursors[0] = outLeft + n;
    second.cursors[1] = outRight + n;
}

namespace
{
// Slot kinds of a chain: the five 12 dB responses, then the three 24 dB ones.
constexpr int numChainKinds = 8;
// Kinds 0 to 4 are the responses themselves in one stage; 5 to 7 are responses 0 to 2 in two. Kind
// 6, for example, is response 1 run twice.
constexpr int responseOfKind (int kind) noexcept { return kind < 5 ? kind : kind - 5; }
constexpr int stagesOfKind (int kind) noexcept { return kind < 5 ? 1 : 2; }

// stages: slot a's one or two stages, then slot b's, in chain order.
// A slot's per-sample cutoff while a chain runs (none: the slot's coefficients stay as set).
struct ChainCutoff
{
    const float* values = nullptr;
    double omegaFactor = 0.0;
};

// stages: slot a's one or two stages, then slot b's, in chain order.
template <int kindA, int kindB, bool perSampleCutoff>
void runChain (Chamberlin12Db* const* stages, const ChainCutoff* cutoffs, const float* inLeft, const float* inRight,
               float* left, float* right, int n) noexcept
{
    // Between 2 and 4 stages, with slot b starting at index b: kinds 6 and 2 give three, slot a at
    // 0 and 1, slot b at 2.
    constexpr int count = stagesOfKind (kindA) + stagesOfKind (kindB);
    constexpr int b = stagesOfKind (kindA);
    constexpr int firstStage[2] = { 0, b };
    constexpr int slotStages[2] = { stagesOfKind (kindA), stagesOfKind (kindB) };
    StageState st[count];
    double q[count];
    double f[count];
    for (int k = 0; k < count; ++k)
    {
        st[k].load (*stages[k]);
        q[k] = stages[k]->damping;
        f[k] = stages[k]->frequency;
    }
    double coefficients[2][512];
    // Without a per-sample cutoff the condition is false from the start. Otherwise the slot's
    // first stage computes the coefficients for all the slot's stages, so its cache ends on the
    // block's last value.
    for (int slot = 0; perSampleCutoff && slot < 2; ++slot)
        if (cutoffs[slot].values != nullptr)
            stages[firstStage[slot]]->cutoffCoefficient.fill (cutoffs[slot].values, cutoffs[slot].omegaFactor, coefficients[slot], n);
    for (int i = 0; i < n; ++i)
    {
        // A per-sample cutoff: the slot's stages take the coefficient of value i, each with
        // its own stability clamp, as their own runs do.
        for (int slot = 0; perSampleCutoff && slot < 2; ++slot)
        {
            if (cutoffs[slot].values == nullptr)
                continue;
            const double c = coefficients[slot][i];
            for (int k = firstStage[slot]; k < firstStage[slot] + slotStages[slot]; ++k)
            {
                f[k] = Filter::clampFrequency (c, q[k]);
                st[k].setCoefficients (f[k], q[k]);
            }
        }
        // One sample passes through the whole chain before the next is loaded. Input and output
        // may therefore be the same block, and each later stage gets its input rounded to float,
        // as from a buffer.
        StereoSample v = loadStereo (inLeft, inRight, i);
        v = st[0].template step<responseOfKind (kindA)> (v);
        if constexpr (stagesOfKind (kindA) == 2)
            v = st[1].template step<responseOfKind (kindA)> (v);
        v = st[b].template step<responseOfKind (kindB)> (v);
        if constexpr (stagesOfKind (kindB) == 2)
            v = st[b + 1].template step<responseOfKind (kindB)> (v);
        storeStereo (left, right, i, v);
    }
    for (int k = 0; k < count; ++k)
    {
        st[k].store (*stages[k]);
        // store() does not cover the frequency. A slot with a constant cutoff gets back the value
        // it was loaded with, a followed one its last clamped coefficient.
        stages[k]->frequency = f[k];
    }
}

using ChainKernel = void (*) (Chamberlin12Db* const*, const ChainCutoff*, const float*, const float*, float*, float*, int);

template <std::size_t... I>
constexpr std::array<ChainKernel, sizeof...(I)> makeChainKernels (std::index_sequence<I...>) noexcept
{
    return { &runChain<static_cast<int> (I) / numChainKinds % numChainKinds, static_cast<int> (I) % numChainKinds,
                       (I >= numChainKinds * numChainKinds)>... };
}

// Constant cutoffs first, then the kernels that follow a per-sample cutoff.
constexpr auto chainKernels = makeChainKernels (std::make_index_sequence<2 * numChainKinds * numChainKinds> {});
} // namespace

// Runs slot a and then slot b over the block. False means that the slots do not fit a kernel; it
// is returned before any stage is changed, so the caller can still run the stages one by one. An
// empty block counts as done, with the slots unchecked.
bool Chamberlin12Db::processInSeries (const Slot& a, const Slot& b, PortBase<2, 512>& block, int n,
                                      PortBase<2, 512>* output) noexcept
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
        // Has to match responseOfKind() and stagesOfKind(): response 1 with a second stage becomes
        // kind 6.
        kinds[k] = twoStages ? 5 + slot.response : slot.response;
        stages[count++] = slot.first;
        if (twoStages)
            stages[count++] = slot.second;
    }
    for (int k = 0; k < count; ++k)
    {
        const Chamberlin12Db& s = *stages[k];
        // The kernel reads block once and hands samples straight from stage to stage, so each
        // stage must be wired in place on block. It also takes the damping once, which rules out a
        // per-sample resonance.
        if (s.input != &block || s.output != &block || (s.resonance != nullptr && s.resonance->perSample))
            return false;
    }
    // The stages of one slot share its cutoff.
    if ((a.second != nullptr && a.second->cutoff != a.first->cutoff) || (b.second != nullptr && b.second->cutoff != b.first->cutoff))
        return false;

    // Damping from a constant resonance, and the coefficients of a constant cutoff (or of a
    // block that holds one value), as each stage's own run sets them; a per-sample cutoff is
    // followed inside the loop.
    const double omegaFactor = stages[0]->math->filterOmegaFactor;
    ChainCutoff cutoffs[2];
    for (int k = 0; k < 2; ++k)
    {
        Chamberlin12Db& first = *slots[k]->first;
        if (first.cutoff->perSample && ! holdsOneValue (first.cutoff->channel[0], n))
            cutoffs[k] = { first.cutoff->channel[0], omegaFactor };
        for (Chamberlin12Db* s : { slots[k]->first, slots[k]->second })
        {
            if (s == nullptr)
                continue;
            // Comes before the clamp below, which uses it. A stage without a resonance port keeps
            // its damping.
            if (s->resonance != nullptr)
                s->damping = Filter::damping (s->resonance->data[0]);
            // Asks the first stage's cache for both stages: the second request has the same bits
            // and gets the same raw coefficient without a new computation, then clamped with that
            // stage's own damping.
            if (cutoffs[k].values == nullptr)
                s->frequency = clampFrequency (first.cutoffCoefficient (first.cutoff->data[0], omegaFactor), s->damping);
        }
    }

    PortBase<2, 512>& out = output != nullptr ? *output : block;
    if (output != nullptr)
        output->perSample = true;
    float* left = out.channel[0];
    float* right = out.channel[1];
    // One followed slot is enough to pick the second half of the table; the kernel skips the other
    // slot by its null values. With followed 1 and kinds 6 and 5 the index is (8 + 6) * 8 + 5 =
    // 117.
    const int followed = cutoffs[0].values != nullptr || cutoffs[1].values != nullptr ? 1 : 0;
    chainKernels[static_cast<std::size_t> ((followed * numChainKinds + kinds[0]) * numChainKinds + kinds[1])](
        stages, cutoffs, block.channel[0], block.channel[1], left, right, n);
    for (int k = 0; k < count; ++k)
    {
        stages[k]->resetIfNotFinite();
        stages[k]->cursors[0] = block.channel[0] + n;
        stages[k]->cursors[1] = block.channel[1] + n;
        stages[k]->outputCursors[0] = left + n;
        stages[k]->outputCursors[1] = right + n;
    }
    return true;
}

// The templates are defined in this source file, so other files can link only against the
// instances listed. The serial form exists for three responses, the single one for all five.
template void Chamberlin12Db::runSerial<Chamberlin12Db::lowPass> (Chamberlin12Db&, Chamberlin12Db&, int) noexcept;
template void Chamberlin12Db::runSerial<Chamberlin12Db::highPass> (Chamberlin12Db&, Chamberlin12Db&, int) noexcept;
template void Chamberlin12Db::runSerial<Chamberlin12Db::bandPass> (Chamberlin12Db&, Chamberlin12Db&, int) noexcept;
template void Chamberlin12Db::run<Chamberlin12Db::lowPass> (int) noexcept;
template void Chamberlin12Db::run<Chamberlin12Db::highPass> (int) noexcept;
template void Chamberlin12Db::run<Chamberlin12Db::bandPass> (int) noexcept;
template void Chamberlin12Db::run<Chamberlin12Db::peak> (int) noexcept;
template void Chamberlin12Db::run<Chamberlin12Db::notch> (int) noexcept;
} // namespace vn
