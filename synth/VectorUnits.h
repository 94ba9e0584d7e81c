#pragma once

namespace vn
{
/*  Whether the wide-vector (AVX2) kernels may run: the processor is asked once at start-up;
    the build itself targets any x86-64, so every wide kernel has a plain SSE2 twin that gives
    the same results. The tests switch the wide kernels off to check the twins.
*/
bool wideVectorsAvailable() noexcept;
void allowWideVectors (bool allowed) noexcept;
} // namespace vn
