#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstring>

namespace vn
{
// What kind of host parameter a port carries (set when the port is registered).
enum ParameterKind
{
    standardParameter = 0,
    waveShapeParameter = 1,
    modulationAmountParameter = 2,
    reservedParameter = 3
};

// A value that comes from outside (host, chunk, preset file, download) and is not finite is
// stored as 0, so stepped read-back and the DSP never meet NaN or infinity.
inline float finiteOrZero (float v) noexcept { return std::isfinite (v) ? v : 0.0f; }

// The one rule that turns a stored or normalised value into a step of a K-step parameter:
// min(K - 1, int((v + 0.00001) * K)) in single precision. Values below 0 and non-finite values
// give step 0 (the plain formula would give a negative or undefined index).
inline int stepIndexFromValue (float v, int steps) noexcept
{
    if (! (v > 0.0f)) // also NaN
        return 0;
    const float scaled = (v + 0.00001f) * static_cast<float> (steps);
    if (! (scaled < static_cast<float> (steps))) // also +inf
        return steps - 1;
    const int step = static_cast<int> (scaled);
    return step < steps - 1 ? step : steps - 1;
}

// The value that stores step i of a K-step parameter: i / K, the top step exactly 1.0.
inline float valueFromStepIndex (int step, int steps) noexcept
{
    if (step >= steps - 1)
        return 1.0f;
    return static_cast<float> (step) / static_cast<float> (steps);
}

/*  A cell of C channels by N float values: a host parameter (C = N = 1), a mono or stereo signal
    block (N = 512) or a table (a drawn wave, a wave pyramid, the noise sample).

    Block ports hold either one constant (perSample false: only the first value of channel 0
    counts) or a block (perSample true: values 0 to n - 1 of each channel count). The block
    operations below keep a result constant as long as all operands are constant.

    Control ports (C = N = 1) are written by whichever thread applies a parameter and read by the
    audio thread: use read()/write(), readValue()/writeValue() and readOffset()/writeOffset(),
    which are relaxed atomic 32-bit accesses; never touch `data`, `value` or `offset` directly
    on a control port. Block and table ports belong to the audio thread and use the plain fields.

    Ports are never copied or moved: `channel` points into the port itself.
*/
template <int C, int N>
class PortBase
{
public:
    static_assert (C == 1 || C == 2, "ports have one or two channels");
    static constexpr int numChannels = C;
    static constexpr int numValues = N;

    explicit PortBase (int stepCount = 0) noexcept
        : steps (stepCount)
    {
        channel[0] = data;
        channel[1] = C == 2 ? data + N : nullptr;
    }

    virtual ~PortBase() = default;

    PortBase (const PortBase&) = delete;
    PortBase& operator= (const PortBase&) = delete;

    //==============================================================================
    // Control-port access (relaxed atomic; any thread).

    // Channel 0's first value: the effective value of a parameter, or a block's constant.
    float read() const noexcept { return loadRelaxed (data[0]); }
    void write (float x) noexcept { storeRelaxed (data[0], x); }

    // The last normalised value a continuous parameter was set to (before the macro offset).
    float readValue() const noexcept { return loadRelaxed (value); }
    void writeValue (float x) noexcept { storeRelaxed (value, x); }

    float readOffset() const noexcept { return loadRelaxed (offset); }
    void writeOffset (float x) noexcept { storeRelaxed (offset, x); }

    // Stores step i (0 to steps - 1) as i / steps, the top step as exactly 1.0.
    void setStepIndex (int step) noexcept { write (valueFromStepIndex (step, steps)); }

    // The step the stored value stands for (see stepIndexFromValue).
    int getStepIndex() const noexcept { return stepIndexFromValue (read(), steps); }

    //==============================================================================
    // Mono block arithmetic (PortBase<1, 512>, audio thread). n is the sub-block length, 0 to
    // 512; every operation that takes n does nothing at all when n is 0.

    // T := constant x.
    void setConstant (float x) noexcept
    {
        perSample = false;
        data[0] = x;
    }

    // T takes O's flag; a block is copied whole (all N values of every channel), a constant only
    // as channel 0's first value. Also used on stereo ports.
    void copyFrom (const PortBase& o) noexcept
    {
        if (&o == this)
            return;
        perSample = o.perSample;
        if (perSample)
            std::memcpy (data, o.data, sizeof (data));
        else
            data[0] = o.data[0];
    }

    // T := O over the sub-block: T takes O's flag; of a block only values 0 to n - 1 of each
    // channel are copied, a constant as channel 0's first value. Also used on stereo ports.
    void copyFrom (const PortBase& o, int n) noexcept
    {
        if (n <= 0 || &o == this)
            return;
        perSample = o.perSample;
        if (! perSample)
        {
            data[0] = o.data[0];
            return;
        }
        const int count = n < N ? n : N;
        std::memcpy (data, o.data, sizeof (float) * static_cast<std::size_t> (count));
        if constexpr (C == 2)
            std::memcpy (data + N, o.data + N, sizeof (float) * static_cast<std::size_t> (count));
    }

    // T += x.
    void addConstant (float x, int n) noexcept
    {
        static_assert (C == 1, "mono blocks only");
        if (n <= 0 || x == 0.0f)
            return;
        if (! perSample)
        {
            data[0] += x;
            return;
        }
        for (int i = 0; i < n; ++i)
            data[i] += x;
    }

    // T *= x; x = 0 gives constant 0.
    void scale (float x, int n) noexcept
    {
        static_assert (C == 1, "mono blocks only");
        if (n <= 0)
            return;
        if (x == 0.0f)
        {
            setConstant (0.0f);
            return;
        }
        if (x == 1.0f)
            return;
        if (! perSample)
        {
            data[0] *= x;
            return;
        }
        for (int i = 0; i < n; ++i)
            data[i] *= x;
    }

    // T += x * O.
    void addScaled (const PortBase& o, float x, int n) noexcept
    {
        static_assert (C == 1, "mono blocks only");
        if (n <= 0 || x == 0.0f)
            return;
        if (! o.perSample)
        {
            addConstant (x * o.data[0], n);
            return;
        }
        if (perSample)
        {
            for (int i = 0; i < n; ++i)
                data[i] += x * o.data[i];
            return;
        }
        const float c = data[0];
        for (int i = 0; i < n; ++i)
            data[i] = x * o.data[i] + c;
        perSample = true;
    }

    // T = O * x.
    void copyScaled (const PortBase& o, float x, int n) noexcept
    {
        static_assert (C == 1, "mono blocks only");
        if (n <= 0)
            return;
        if (x == 0.0f)
        {
            setConstant (0.0f);
            return;
        }
        copyFrom (o);
        scale (x, n);
    }

    // T = a * O + b.
    void setAffine (const PortBase& o, float a, float b, int n) noexcept
    {
        static_assert (C == 1, "mono blocks only");
        if (n <= 0)
            return;
        if (a == 0.0f)
        {
            setConstant (b);
            return;
        }
        if (! o.perSample)
        {
            setConstant (o.data[0] * a + b);
            return;
        }
        for (int i = 0; i < n; ++i)
            data[i] = a * o.data[i] + b;
        perSample = true;
    }

    // T *= a * O + b.
    void multiplyAffine (const PortBase& o, float a, float b, int n) noexcept
    {
        static_assert (C == 1, "mono blocks only");
        if (n <= 0)
            return;
        if (a == 0.0f)
        {
            scale (b, n);
            return;
        }
        if (perSample)
        {
            if (! o.perSample)
            {
                scale (a * o.data[0] + b, n);
                return;
            }
            for (int i = 0; i < n; ++i)
                data[i] = (a * o.data[i] + b) * data[i];
            return;
        }
        const float c = data[0];
        if (c == 0.0f)
            return;
        if (! o.perSample)
        {
            setConstant ((a * o.data[0] + b) * c);
            return;
        }
        const float ca = c * a;
        const float cb = c * b;
        for (int i = 0; i < n; ++i)
            data[i] = ca * o.data[i] + cb;
        perSample = true;
    }

    // T += O. On stereo ports: values 0 to n - 1 of both channels, flags neither read nor changed
    // (both ports must hold written blocks).
    void add (const PortBase& o, int n) noexcept
    {
        if (n <= 0)
            return;
        if constexpr (C == 2)
        {
            for (int i = 0; i < n; ++i)
                data[i] += o.data[i];
            for (int i = N; i < N + n; ++i)
                data[i] += o.data[i];
        }
        else
        {
            if (! o.perSample)
            {
                addConstant (o.data[0], n);
                return;
            }
            if (perSample)
            {
                for (int i = 0; i < n; ++i)
                    data[i] += o.data[i];
                return;
            }
            const float c = data[0];
            if (c == 0.0f)
            {
                copyFrom (o);
                return;
            }
            for (int i = 0; i < n; ++i)
                data[i] = c + o.data[i];
            perSample = true;
        }
    }

    // T *= O.
    void multiply (const PortBase& o, int n) noexcept
    {
        static_assert (C == 1, "mono blocks only");
        if (n <= 0)
            return;
        if (! perSample)
        {
            const float c = data[0];
            if (c == 1.0f)
            {
                copyFrom (o);
                return;
            }
            if (c == 0.0f)
                return;
            if (! o.perSample)
            {
                setConstant (o.data[0] * c);
                return;
            }
            for (int i = 0; i < n; ++i)
                data[i] = c * o.data[i];
            perSample = true;
            return;
        }
        if (o.perSample)
        {
            for (int i = 0; i < n; ++i)
                data[i] *= o.data[i];
            return;
        }
        const float c = o.data[0];
        if (c == 0.0f)
        {
            setConstant (0.0f);
            return;
        }
        if (c == 1.0f)
            return;
        for (int i = 0; i < n; ++i)
            data[i] *= c;
    }

    // Limits every value: below lo becomes lo, otherwise above hi becomes hi.
    void clamp (float lo, float hi, int n) noexcept
    {
        static_assert (C == 1, "mono blocks only");
        if (n <= 0)
            return;
        const int count = perSample ? n : 1;
        for (int i = 0; i < count; ++i)
        {
            const float v = data[i];
            data[i] = v < lo ? lo : (v > hi ? hi : v);
        }
    }

    // Sample i of a mono block (i below the sub-block length).
    float sample (int i) const noexcept { return perSample ? data[i] : data[0]; }

    //==============================================================================
    int steps;             // step count K of a stepped parameter; 0 = continuous
    float value = -1.0f;   // last normalised value of a continuous parameter; -1 until set
    float offset = 0.0f;   // macro controller offset of a macro target
    // Before the values: a block's flag and its first value are read together by almost every
    // operation, and so mostly share a cache line.
    bool perSample = false;
    float* channel[2];
    float data[C * N] {};  // channel 0's N values, then channel 1's
    int kind = standardParameter;
    int parameterIndex = -1;
    juce::String name;
    int waveSlot = 0;

private:
    static float loadRelaxed (const float& f) noexcept
    {
        float r;
        __atomic_load (&f, &r, __ATOMIC_RELAXED);
        return r;
    }

    static void storeRelaxed (float& f, float x) noexcept { __atomic_store (&f, &x, __ATOMIC_RELAXED); }
};

// A port of a fixed shape with K steps (0 = continuous).
template <int C, int N, int K>
class Port : public PortBase<C, N>
{
public:
    static constexpr int stepCount = K;
    Port() noexcept : PortBase<C, N> (K) {}
};

using ControlPort = Port<1, 1, 0>;
using BlockPort = Port<1, 512, 0>;
using StereoBlockPort = Port<2, 512, 0>;
using MonoBlock = PortBase<1, 512>;
using StereoBlock = PortBase<2, 512>;
using ControlBase = PortBase<1, 1>;

constexpr int maxBlockSize = 512;
} // namespace vn
