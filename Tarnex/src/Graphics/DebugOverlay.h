// The engine's debug overlay, drawn over each frame: frame and update bars, the clip rectangles
// of the frame and the outline of the logic screen, each switched by a bit of the debug flags.
#pragma once

#include "Tarnex/src/Graphics/RenderBatch.h"

#include <cstdint>
#include <vector>

namespace Tarnex
{
class VideoMode;
struct GraphicsContext;

class DebugOverlay
{
public:
    DebugOverlay(GraphicsContext& context, const VideoMode& video) : m_context(context), m_video(video) {}

    // Bit 0 the frame bars, bit 1 the logic screen's outline, bit 2 the clip rectangles.
    void SetDebugDrawFlags(uint32_t flags) { m_flags = flags; }
    // Counters of the frame loop shown by the frame bars.
    void SetFrameCounters(uint64_t renderedFrames, uint64_t updateFrames)
    {
        m_renderedFrames = renderedFrames;
        m_updateFrames = updateFrames;
    }
    // Queues the switched-on layers after the application's drawing.
    void DrawDebugOverlay();

private:
    GraphicsContext& m_context;
    const VideoMode& m_video;
    uint32_t m_flags = 0;
    uint64_t m_renderedFrames = 0;
    uint64_t m_updateFrames = 0;
    // The frame's clip rectangles, gathered without allocating once it has grown.
    std::vector<ClipRect> m_clips;
};
} // namespace Tarnex
