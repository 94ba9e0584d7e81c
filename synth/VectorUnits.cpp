/*
 * Joins a fixed processor check with a switch that can change at run time; the switch can rule
 * wide kernels out but cannot enable them without AVX2.
 */
#include "synth/VectorUnits.h"

#include <atomic>

namespace vn
{
namespace
{
    bool processorHasAvx2() noexcept
    {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
        // Runs during static initialisation, so the processor data is set up explicitly before the
        // query.
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") != 0;
#else
        return false;
#endif
    }

    const bool avx2Present = processorHasAvx2();
    std::atomic<bool> wideAllowed { true };
} // namespace

bool wideVectorsAvailable() noexcept
{
    return avx2Present && wideAllowed.load (std::memory_order_relaxed);
}

void allowWideVectors (bool allowed) noexcept
{
    wideAllowed.store (allowed, std::memory_order_relaxed);
}
} // namespace vn
