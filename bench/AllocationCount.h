// Counts every allocation of a benchmark program, so that a frame can be shown to allocate
// nothing. The replaced operators are defined here, not inline: include this header in exactly
// one source file of a program (each benchmark program is one file).
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace benchsupport
{
inline std::atomic<uint64_t> g_allocations{0};

// Allocations since the program started.
inline long long AllocationCount() { return static_cast<long long>(g_allocations.load()); }

// Kept out of line so that the compiler does not pair the replaced operators with malloc and
// free by itself.
[[gnu::noinline]] inline void* TakeBlock(size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
[[gnu::noinline]] inline void GiveBlock(void* p) { std::free(p); }
} // namespace benchsupport

void* operator new(size_t size)
{
    if (void* p = benchsupport::TakeBlock(size))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { benchsupport::GiveBlock(p); }
void operator delete(void* p, size_t) noexcept { benchsupport::GiveBlock(p); }
