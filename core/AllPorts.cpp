#include "core/AllPorts.h"

#include <cstdint>
#include <new>

#if defined(__linux__)
 #include <sys/mman.h>
#endif

namespace vn
{
AllPortsPolyraAndPolyraLite::AllPortsPolyraAndPolyraLite() noexcept
{
    oscSpeedType.setStepIndex (6);
}

AllPorts::~AllPorts() = default;

// One plain allocation; the whole 2 MB pages inside it are advised while still untouched.
void* AllPorts::operator new (std::size_t size)
{
    void* store = ::operator new (size);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t largePage = std::uintptr_t { 2 } << 20;
    const auto begin = reinterpret_cast<std::uintptr_t> (store);
    const std::uintptr_t first = (begin + largePage - 1) & ~(largePage - 1);
    const std::uintptr_t end = (begin + size) & ~(largePage - 1);
    if (first < end)
        madvise (reinterpret_cast<void*> (first), end - first, MADV_HUGEPAGE);
#endif
    return store;
}

void AllPorts::operator delete (void* store) noexcept
{
    ::operator delete (store);
}
} // namespace vn
