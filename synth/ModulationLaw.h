#pragma once

#include "core/Port.h"

#include <limits>

namespace vn
{
// The factor 2x - 1 of a modulation amount (0.5 is neutral).
inline float amountFactor (const PortBase<1, 1>* amount) noexcept { return 2.0f * amount->read() - 1.0f; }

// target += scale * (2x - 1) * source for an optional source (null: nothing, and its amount
// port may be null too).
inline void addModulation (PortBase<1, 512>& target, const PortBase<1, 512>* source, const PortBase<1, 1>* amount,
                           int n, float scale = 1.0f) noexcept
{
    if (source != nullptr)
        target.addScaled (*source, scale * amountFactor (amount), n);
}

// target *= (2x - 1) * source + 1 for an optional source.
inline void multiplyByLfo (PortBase<1, 512>& target, const PortBase<1, 512>* source, const PortBase<1, 1>* amount, int n) noexcept
{
    if (source != nullptr)
        target.multiplyAffine (*source, amountFactor (amount), 1.0f, n);
}

// target *= d * source + b for an optional source.
inline void multiplyModulation (PortBase<1, 512>& target, const PortBase<1, 512>* source, float d, float b, int n) noexcept
{
    if (source != nullptr)
        target.multiplyAffine (*source, d, b, n);
}

// Every value below 0 becomes 0.
inline void limitBelowAtZero (PortBase<1, 512>& target, int n) noexcept
{
    target.clamp (0.0f, std::numeric_limits<float>::infinity(), n);
}

// An optional signal that holds a constant (an absent one counts as constant).
inline bool isConstantSignal (const PortBase<1, 512>* signal) noexcept { return signal == nullptr || ! signal->perSample; }
} // namespace vn
