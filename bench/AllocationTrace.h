// The back traces of a benchmark's counted allocations: with QM_TRACE_ALLOCATIONS set in the
// environment, TraceAllocationsFromHere makes every later allocation of the calling thread print
// its size and back trace on the error stream, until StopTracingAllocations. Call it where the
// measured frames begin; llvm-symbolizer --obj=<bench program> <addresses> names the frames
// (addr2line -f -C -e does where the program has line tables). Include it after AllocationCount.h,
// in the one source file of a benchmark program.
#pragma once

#include "bench/AllocationCount.h"

#include <cstdio>
#include <cstdlib>
#include <execinfo.h>

namespace benchsupport
{
// Set on the thread whose allocations are traced.
inline thread_local bool t_traceThisThread = false;

inline void PrintTracedAllocation(size_t size)
{
    if (!t_traceThisThread)
        return;
    void* frames[40];
    const int count = backtrace(frames, 40);
    fprintf(stderr, "allocation of %zu bytes:\n", size);
    backtrace_symbols_fd(frames, count, 2);
}

// True when tracing started (QM_TRACE_ALLOCATIONS is set).
inline bool TraceAllocationsFromHere()
{
    if (!std::getenv("QM_TRACE_ALLOCATIONS"))
        return false;
    // The first back trace loads what it needs: before the hook is set.
    void* frames[4];
    backtrace(frames, 4);
    t_traceThisThread = true;
    g_allocationHook = &PrintTracedAllocation;
    return true;
}

inline void StopTracingAllocations() { t_traceThisThread = false; }
} // namespace benchsupport
