#pragma once

// Counts the heap allocations (operator new, malloc, calloc, realloc, aligned allocations) and
// mutex locks that one thread makes while it is inside a CountingScope, for tests that show the
// audio path allocates nothing and takes no lock.
//
// The counting hooks replace the program's allocation functions, so exactly one source file of a
// test program includes "AllocationCounterHooks.h" (which defines them); every other file only
// includes this header. In builds under AddressSanitizer or ThreadSanitizer the sanitizer's own
// allocator hooks count instead, and locks are not counted (the sanitizers own those functions).

#include <atomic>
#include <cstdint>
#include <string>

namespace vn::test::allocations
{
struct Counts
{
    std::int64_t allocations = 0; // every counted allocation call
    std::int64_t locks = 0;       // pthread_mutex_lock calls (0 where locks are not counted)
};

// While one exists on a thread, that thread's allocations and locks are counted. Nestable.
class CountingScope
{
public:
    CountingScope() noexcept;
    ~CountingScope();
    CountingScope (const CountingScope&) = delete;
    CountingScope& operator= (const CountingScope&) = delete;
};

// Clears the counts and the recorded call stacks.
void reset();
Counts counts() noexcept;

// True when locks are counted in this build.
bool countsLocks() noexcept;

// The call stacks of the first few counted allocations, symbolised, for a failure message.
std::string whereAllocated();
} // namespace vn::test::allocations
