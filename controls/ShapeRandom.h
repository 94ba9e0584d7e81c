#pragma once

#include <cstdint>

namespace vn
{
// The shape editor's own pseudo-random numbers, 0 to 32,767, so that randomising a shape neither
// reads nor reseeds the process-wide generator the host and other plug-ins share.
class ShapeRandom
{
public:
    static constexpr int maxValue = 32767;

    explicit ShapeRandom (uint32_t seed) noexcept : state (seed) {}

    int next() noexcept
    {
        state = state * 1103515245u + 12345u;
        return (int) ((state >> 16) & (uint32_t) maxValue);
    }

private:
    uint32_t state;
};
} // namespace vn
