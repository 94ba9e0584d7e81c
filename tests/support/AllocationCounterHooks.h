/*
 * Counts a thread's heap allocations and mutex locks while it has a CountingScope open, and keeps
 * the call stacks of the first few allocations. The replaced functions count first and then
 * forward to glibc entry points that are not replaced, so a request neither recurses nor counts
 * twice; sanitizer builds register a callback instead. Scope depth and the re-entry flag belong to
 * each thread, but counts and stacks are shared by all threads. Call reset() before opening a
 * scope, and ask for whereAllocated() after closing it, because building its text allocates.
 */
#pragma once

// The counting hooks of AllocationCounter.h. Include in exactly one source file of a test
// program: it replaces that program's allocation functions (and, outside sanitizer builds,
// pthread_mutex_lock). A plug-in library the program loads resolves these functions to the
// program's own, so its allocations are counted too.

#include "AllocationCounter.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <new>
#include <pthread.h>
#include <string>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 // Defined as 1 or 0 in either case, because countsLocks() uses it as a value as well as the #if
 // below.
 #define POLYRA_COUNT_WITH_SANITIZER_HOOKS 1
#else
 #define POLYRA_COUNT_WITH_SANITIZER_HOOKS 0
#endif

namespace vn::test::allocations
{
namespace hooks
{
// A depth rather than a flag, so that closing an inner scope leaves the outer one counting.
thread_local int scopeDepth = 0;
thread_local bool insideHook = false;
std::atomic<std::int64_t> allocationCount { 0 };
std::atomic<std::int64_t> lockCount { 0 };

constexpr int maxStacks = 4;
constexpr int maxFrames = 32;
// Fixed storage, so that keeping a stack needs no allocation from within the allocator.
void* stacks[maxStacks][maxFrames];
int stackSizes[maxStacks];
// Runs on past maxStacks, so readers have to clamp it before using it as a number of filled rows.
std::atomic<int> stacksTaken { 0 };

inline void countAllocation() noexcept
{
    if (scopeDepth == 0 || insideHook)
        return;
    insideHook = true; // backtrace may allocate; those allocations are not the caller's
    allocationCount.fetch_add (1, std::memory_order_relaxed);
    // Each call claims its own slot, so two threads do not write the same row. Slots 0 to 3 are
    // stored; the fifth allocation gets slot 4 and is counted without a stack.
    const int slot = stacksTaken.fetch_add (1, std::memory_order_relaxed);
    if (slot < maxStacks)
        stackSizes[slot] = backtrace (stacks[slot], maxFrames);
    insideHook = false;
}

// Locks taken by backtrace are left out through insideHook. The flag is not set here, as an atomic
// add calls nothing that could come back in.
inline void countLock() noexcept
{
    if (scopeDepth > 0 && ! insideHook)
        lockCount.fetch_add (1, std::memory_order_relaxed);
}
} // namespace hooks

CountingScope::CountingScope() noexcept { ++hooks::scopeDepth; }
CountingScope::~CountingScope() { --hooks::scopeDepth; }

// The warm-up runs before the zeroing, so its own allocations do not stay in the counts even if a
// scope is open. Old stack rows are not erased; a zero stacksTaken puts them out of reach.
void reset()
{
    void* warmUp[4];
    backtrace (warmUp, 4); // the first call loads the unwinder, which allocates
    hooks::allocationCount = 0;
    hooks::lockCount = 0;
    hooks::stacksTaken = 0;
}

Counts counts() noexcept
{
    return { hooks::allocationCount.load(), hooks::lockCount.load() };
}

bool countsLocks() noexcept { return ! POLYRA_COUNT_WITH_SANITIZER_HOOKS; }

std::string whereAllocated()
{
    std::string text;
    const int taken = std::min (hooks::stacksTaken.load(), hooks::maxStacks);
    for (int s = 0; s < taken; ++s)
    {
        text += "allocation " + std::to_string (s + 1) + " (addr2line -Cfpe MODULE OFFSET names each frame):\n";
        for (int f = 0; f < hooks::stackSizes[s]; ++f)
        {
            Dl_info info {};
            std::string line = "  ?";
            // A frame that belongs to no loaded module keeps the question mark, so the frame count
            // still matches the stack.
            if (dladdr (hooks::stacks[s][f], &info) != 0)
            {
                // The offset from the module's load address does not change with where the module
                // was loaded: a frame at 0x7f0000001234 in a module based at 0x7f0000000000 prints
                // as +0x1234.
                const auto offset = static_cast<const char*> (hooks::stacks[s][f]) - static_cast<const char*> (info.dli_fbase);
                line = "  " + std::string (info.dli_fname != nullptr ? info.dli_fname : "?") + "+0x";
                char hex[32];
                std::snprintf (hex, sizeof (hex), "%lx", static_cast<unsigned long> (offset));
                line += hex;
                if (info.dli_sname != nullptr)
                {
                    int status = 0;
                    // Fails with a non-zero status on plain C names, which are then printed
                    // unchanged. The result is malloc memory owned here, and freeing null does
                    // nothing.
                    char* name = abi::__cxa_demangle (info.dli_sname, nullptr, nullptr, &status);
                    line += std::string (" ") + (status == 0 && name != nullptr ? name : info.dli_sname);
                    std::free (name);
                }
            }
            text += line + "\n";
        }
    }
    return text;
}
} // namespace vn::test::allocations

#if POLYRA_COUNT_WITH_SANITIZER_HOOKS
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*mallocHook) (const volatile void*, std::size_t),
                                                          void (*freeHook) (const volatile void*));
namespace vn::test::allocations::hooks
{
inline void onSanitizerMalloc (const volatile void*, std::size_t) { countAllocation(); }
inline void onSanitizerFree (const volatile void*) {}
// Exists for its initialiser, which registers the hooks during static initialisation; the value
// itself is not read.
inline const int installed = __sanitizer_install_malloc_and_free_hooks (onSanitizerMalloc, onSanitizerFree);
} // namespace vn::test::allocations::hooks
#else
// The C allocator, forwarded to glibc's own entry points.
extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
void __libc_free (void*);

void* malloc (std::size_t size) noexcept
{
    vn::test::allocations::hooks::countAllocation();
    return __libc_malloc (size);
}
void* calloc (std::size_t count, std::size_t size) noexcept
{
    vn::test::allocations::hooks::countAllocation();
    return __libc_calloc (count, size);
}
// Every call counts as one allocation, even if the block shrinks or grows in place.
void* realloc (void* p, std::size_t size) noexcept
{
    vn::test::allocations::hooks::countAllocation();
    return __libc_realloc (p, size);
}
void* memalign (std::size_t alignment, std::size_t size) noexcept
{
    vn::test::allocations::hooks::countAllocation();
    return __libc_memalign (alignment, size);
}
void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
{
    vn::test::allocations::hooks::countAllocation();
    return __libc_memalign (alignment, size);
}
int posix_memalign (void** out, std::size_t alignment, std::size_t size) noexcept
{
    // A power of two shares no bit with itself minus one: 64 & 63 is 0 and passes, 24 & 23 is 16
    // and is refused. Refused calls are not counted, and out is written only on success.
    if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    vn::test::allocations::hooks::countAllocation();
    void* p = __libc_memalign (alignment, size);
    if (p == nullptr)
        return ENOMEM;
    *out = p;
    return 0;
}
void free (void* p) noexcept { __libc_free (p); }

// pthread_mutex_lock under another name, so the replacement below can forward to it.
int polyraRealMutexLock (pthread_mutex_t*);
// Binds the name to glibc's versioned symbol. Calling pthread_mutex_lock by its usual name would
// reach the replacement below and recurse without end.
__asm__ (".symver polyraRealMutexLock, __pthread_mutex_lock@GLIBC_2.2.5");

int pthread_mutex_lock (pthread_mutex_t* mutex) noexcept
{
    vn::test::allocations::hooks::countLock();
    return polyraRealMutexLock (mutex);
}
}

// The C++ allocator: counted here, so it counts once even where libstdc++ reaches malloc directly.
namespace vn::test::allocations::hooks
{
// Zero bytes are raised to one because operator new must return a non-null pointer, while malloc
// may give null for size zero.
inline void* allocate (std::size_t size)
{
    countAllocation();
    if (void* p = __libc_malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
inline void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    countAllocation();
    if (void* p = __libc_memalign (static_cast<std::size_t> (alignment), size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace vn::test::allocations::hooks

void* operator new (std::size_t size) { return vn::test::allocations::hooks::allocate (size); }
void* operator new[] (std::size_t size) { return vn::test::allocations::hooks::allocate (size); }
// Reports failure by returning null, so it cannot share allocate(), which throws.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    vn::test::allocations::hooks::countAllocation();
    return __libc_malloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    vn::test::allocations::hooks::countAllocation();
    return __libc_malloc (size == 0 ? 1 : size);
}
void* operator new (std::size_t size, std::align_val_t a) { return vn::test::allocations::hooks::allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return vn::test::allocations::hooks::allocateAligned (size, a); }
// Every delete form ends in the same free: plain and aligned blocks both come from glibc, which
// needs neither size nor alignment to release them.
void operator delete (void* p) noexcept { __libc_free (p); }
void operator delete[] (void* p) noexcept { __libc_free (p); }
void operator delete (void* p, std::size_t) noexcept { __libc_free (p); }
void operator delete[] (void* p, std::size_t) noexcept { __libc_free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { __libc_free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { __libc_free (p); }
void operator delete (void* p, std::align_val_t) noexcept { __libc_free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { __libc_free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { __libc_free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { __libc_free (p); }
#endif
