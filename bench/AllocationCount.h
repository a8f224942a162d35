// Counts every allocation of a benchmark program, so that a frame can be shown to allocate
// nothing. The replaced operators are defined here, not inline: include this header in exactly
// one source file of a program (each benchmark program is one file). Where all the benchmarks
// make one program (the sanitizer test build, which only builds them), QM_BENCH_SHARED_OPERATORS
// leaves them out and bench/support/AllocationOperators.cpp defines them once.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace benchsupport
{
inline std::atomic<uint64_t> g_allocations{0};
inline thread_local long long t_allocations = 0;

// Allocations since the program started, by every thread.
inline long long AllocationCount() { return static_cast<long long>(g_allocations.load()); }
// Allocations of the calling thread since it started: a frame's own, without what the engine's
// other threads (sound, loading) allocate meanwhile.
inline long long ThreadAllocationCount() { return t_allocations; }

// Called with the size of every allocation while set (from any thread), outside allocations it
// makes itself.
inline std::atomic<void (*)(size_t)> g_allocationHook{nullptr};
inline thread_local bool t_inHook = false;

// Kept out of line so that the compiler does not pair the replaced operators with malloc and
// free by itself.
[[gnu::noinline]] inline void* TakeBlock(size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    ++t_allocations;
    if (void (*hook)(size_t) = g_allocationHook.load(std::memory_order_relaxed); hook && !t_inHook)
    {
        t_inHook = true;
        hook(size);
        t_inHook = false;
    }
    return std::malloc(size ? size : 1);
}
[[gnu::noinline]] inline void GiveBlock(void* p) { std::free(p); }
} // namespace benchsupport

#ifndef QM_BENCH_SHARED_OPERATORS
void* operator new(size_t size)
{
    if (void* p = benchsupport::TakeBlock(size))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { benchsupport::GiveBlock(p); }
void operator delete(void* p, size_t) noexcept { benchsupport::GiveBlock(p); }
#endif
