// The timed loop of a drawing benchmark: frames of the real engine, after warm-up frames that
// bring every buffer to its working size, with allocations and draw batches reported per frame.
#pragma once

#include "Tarnex/src/LinuxEngine.h"
#include "bench/AllocationCount.h"
#include "bench/NullRenderSystem.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace benchsupport
{
// Answers the number of frames rendered in the timed loop.
inline int64_t RenderTimedFrames(benchmark::State& state, Tarnex::LinuxEngine& engine, NullRenderSystem& render,
                                 int warmFrames)
{
    for (int i = 0; i < warmFrames; ++i)
        engine.Render();
    render.submits = 0;
    const uint64_t allocationsBefore = g_allocations.load();
    int64_t frames = 0;
    for (auto _ : state)
    {
        engine.Render();
        ++frames;
    }
    state.counters["allocations_per_frame"] = double(g_allocations.load() - allocationsBefore) / double(frames);
    state.counters["batches_per_frame"] = double(render.submits) / double(frames);
    return frames;
}
} // namespace benchsupport
