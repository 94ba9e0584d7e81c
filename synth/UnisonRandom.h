#pragma once

#include <cstdint>

namespace vn
{
/*  The start phases of unison voices: r / 32767 for a pseudo-random r in 0 .. 32767, from a
    seeded generator that its oscillator owns (no shared state, no lock, the same sequence for
    the same seed).
*/
class UnisonRandom
{
public:
    static constexpr std::uint64_t defaultSeed = 0x2545f4914f6cdd1dull;

    explicit UnisonRandom (std::uint64_t seed = defaultSeed) noexcept { setSeed (seed); }

    void setSeed (std::uint64_t seed) noexcept { state = seed; }

    // 0 .. 32767: the top 15 bits of a 64-bit linear congruential step.
    int nextInt() noexcept
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<int> (state >> 49);
    }

    float nextPhase() noexcept { return static_cast<float> (nextInt()) / 32767.0f; }

private:
    std::uint64_t state = defaultSeed;
};
} // namespace vn
