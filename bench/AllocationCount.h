// Counts every allocation of a benchmark program, so that a benchmark can report its own. Included
// by exactly one source file of each program: it replaces the global operator new and delete.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

namespace benchsupport
{
inline std::atomic<long long> g_allocations{0};

// Allocations since the program started.
inline long long AllocationCount() { return g_allocations.load(); }
} // namespace benchsupport

void* operator new(std::size_t size)
{
    ++benchsupport::g_allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// The compiler cannot see that this pair replaces the standard one and warns about the match.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop
