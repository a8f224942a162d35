// Counts the allocations one thread makes while the probe is armed, for tests that show a steady
// step allocates nothing. A test program has one replaced operator new (in one of its source
// files) that calls Note; every test of the program may then arm the probe. Plain globals rather
// than thread-local ones: a thread-local block in a large test program made the linker lay out a
// protected segment the loader could not apply.
#pragma once

#include <atomic>

#include <pthread.h>

namespace testsupport::allocprobe
{
inline std::atomic<bool> g_armed{false};
inline std::atomic<int> g_count{0};
inline pthread_t g_thread{};

// Called by the replaced operator new for every allocation.
inline void Note()
{
    if (g_armed.load(std::memory_order_relaxed) && pthread_equal(pthread_self(), g_thread))
        g_count.fetch_add(1, std::memory_order_relaxed);
}

// Counts the calling thread's allocations from here.
inline void Arm()
{
    g_thread = pthread_self();
    g_count = 0;
    g_armed = true;
}

// Stops counting and answers the count since Arm.
inline int Disarm()
{
    g_armed = false;
    return g_count.load();
}
} // namespace testsupport::allocprobe
