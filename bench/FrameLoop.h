// The timed loop of a drawing benchmark: frames of the real engine, after warm-up frames that
// bring every buffer to its working size, with allocations and draw batches reported per frame.
#pragma once

#include "Tarnex/src/LinuxEngine.h"
#include "bench/AllocationCount.h"
#include "bench/NullRenderSystem.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>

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

// The drawing of the frames the engine renders while it is set: the render callback that
// UseFrameDrawing installs calls it.
inline const std::function<void()>*& CurrentFrameDrawing()
{
    static const std::function<void()>* s_drawing = nullptr;
    return s_drawing;
}

inline void DrawCurrentFrame()
{
    if (const std::function<void()>* drawing = CurrentFrameDrawing())
        (*drawing)();
}

// Points the engine's render callback at the current frame drawing (once, when a scene starts).
inline void UseFrameDrawing(Tarnex::LinuxEngine& engine) { engine.SetState(ENG_CALLBACK_RENDER, &DrawCurrentFrame); }

// The timed loop above with draw as the frames' drawing.
inline int64_t RenderTimedFrames(benchmark::State& state, Tarnex::LinuxEngine& engine, NullRenderSystem& render,
                                 int warmFrames, const std::function<void()>& draw)
{
    CurrentFrameDrawing() = &draw;
    const int64_t frames = RenderTimedFrames(state, engine, render, warmFrames);
    CurrentFrameDrawing() = nullptr;
    return frames;
}
} // namespace benchsupport
