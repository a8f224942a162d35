// The debug overlay's layers, queued after the application's drawing.
#include "Tarnex/src/Graphics/DebugOverlay.h"

#include "Tarnex/portable/Color.h"
#include "Tarnex/src/Graphics/GraphicsContext.h"
#include "Tarnex/src/Graphics/VideoMode.h"

namespace Tarnex
{
// Adds up to three layers of lines to the render queue, chosen by the bits of m_flags. The clip is
// cleared first so that a rectangle left by the application does not cut the overlay. Lines are
// given in logic coordinates, so clip rectangles read back from the queue are converted before
// they are outlined.
void DebugOverlay::DrawDebugOverlay()
{
    RenderQueue& queue = m_context.queue;
    queue.ClearClip();
    const uint16_t logicWidth = m_video.LogicWidth();
    const float w = logicWidth, h = m_video.LogicHeight();
    if ((m_flags & 1) && logicWidth > 0)
    {
        // The bar's length is the counter modulo the logic width, so it grows and starts over: at
        // width 800, frame 1650 gives 50. The width test above also keeps the modulo from dividing
        // by zero.
        queue.AddLine(m_context.colorProgram, 0, 3, float(m_renderedFrames % logicWidth), 3, Color(255, 0, 255, 255));
        queue.AddLine(m_context.colorProgram, 0, 5, float(m_updateFrames % logicWidth), 5, Color(255, 255, 0, 255));
    }
    if (m_flags & 4)
    {
        // The rectangles are gathered first: the lines below grow the batch list being read.
        m_clips.clear();
        for (const RenderBatch& batch : queue.Batches())
            if (batch.kind == kBatchSetClip)
                m_clips.push_back(batch.clip);
        const Color magenta(255, 0, 255, 255);
        for (const ClipRect& clip : m_clips)
        {
            float x0 = clip.x, y0 = clip.y, x1 = float(clip.x + clip.width), y1 = float(clip.y + clip.height);
            if (m_video.IsViewportActive())
            {
                // With a viewport active, Drawing::SetClipRect queued this rectangle in window
                // coordinates; this undoes that conversion.
                const Point2i a = m_video.GetViewport().WindowToLogic(x0, y0);
                const Point2i b = m_video.GetViewport().WindowToLogic(x1, y1);
                x0 = float(a.x), y0 = float(a.y), x1 = float(b.x), y1 = float(b.y);
            }
            queue.AddLine(m_context.colorProgram, x0, y0, x1, y0, magenta);
            queue.AddLine(m_context.colorProgram, x0, y1, x1, y1, magenta);
            queue.AddLine(m_context.colorProgram, x0, y0, x0, y1, magenta);
            queue.AddLine(m_context.colorProgram, x1, y0, x1, y1, magenta);
        }
    }
    if (m_flags & 2)
    {
        const Color green(0, 255, 0, 255);
        // Four edges, then both diagonals, which cross at the middle of the logic screen.
        queue.AddLine(m_context.colorProgram, 1, 1, w, 1, green);
        queue.AddLine(m_context.colorProgram, w, 1, w, h, green);
        queue.AddLine(m_context.colorProgram, w, h, 1, h, green);
        queue.AddLine(m_context.colorProgram, 1, h, 1, 1, green);
        queue.AddLine(m_context.colorProgram, 1, 1, w, h, green);
        queue.AddLine(m_context.colorProgram, w, 1, 1, h, green);
    }
}
} // namespace Tarnex
