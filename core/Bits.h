#pragma once

#include <cstdint>
#include <cstring>

namespace vn
{
// The bit patterns of floating-point values: caches and settled-block checks compare these, so
// that -0 and +0 (or two NaNs) count as the values they are, not as what == says.
inline std::uint32_t bitsOf (float x) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    return bits;
}

inline std::uint64_t bitsOf (double x) noexcept
{
    std::uint64_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    return bits;
}

// Whether values 0 to n - 1 (n > 0) of a block all have the bits of value 0. Compared in
// chunks the compiler can vectorise, leaving at the first chunk that differs.
inline bool holdsOneValue (const float* values, int n) noexcept
{
    if (n <= 0)
        return false;
    const std::uint32_t first = bitsOf (values[0]);
    for (int i = 0; i < n; i += 32)
    {
        const int end = i + 32 < n ? i + 32 : n;
        std::uint32_t differ = 0;
        for (int j = i; j < end; ++j)
            differ |= bitsOf (values[j]) ^ first;
        if (differ != 0)
            return false;
    }
    return true;
}
} // namespace vn
