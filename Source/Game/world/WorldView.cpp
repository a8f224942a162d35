// The camera of the game view: the offset, its clamping to the world's edges, and the values
// derived from the zoom once a frame.
#include "Source/Game/world/World.h"

#include "Source/Game/render/Scale.h"

#include <cmath>

void World::UpdateView()
{
    const float zoom = Scale::GetZoom();
    if (m_view.previousCameraOffset.x == kUnsetOffset && m_view.previousCameraOffset.y == kUnsetOffset)
        m_view.previousCameraOffset = m_view.cameraOffset;
    m_view.cellSizeZoomed = static_cast<float>(m_grid.cellSize) * zoom;
    m_view.cameraOffsetZoomed = vec2f(m_view.cameraOffset.x * zoom, m_view.cameraOffset.y * zoom);
    m_view.viewSize =
        vec2f(static_cast<float>(m_view.screenWidth) / zoom, static_cast<float>(m_view.screenHeight) / zoom);
}

void World::SetCameraOffset(float x, float y)
{
    m_view.cameraOffset = vec2f(x, y);
    if (!IsGameWorld())
        return;
    const float zoom = Scale::GetZoom();
    if (m_view.cameraOffset.x > 0.0f)
        m_view.cameraOffset.x = 0.0f;
    if (m_view.cameraOffset.y > 0.0f)
        m_view.cameraOffset.y = 0.0f;
    const int32_t visibleWidth = static_cast<int32_t>(std::floor(static_cast<float>(m_view.screenWidth) / zoom + 0.5f));
    const int32_t visibleHeight =
        static_cast<int32_t>(std::floor(static_cast<float>(m_view.screenHeight) / zoom + 0.5f));
    // The lower limit last: a world narrower than the view keeps its right (bottom) edge at the
    // view's right (bottom) edge.
    const float minX = -static_cast<float>(m_grid.cellSize * m_grid.width - visibleWidth);
    const float minY = -static_cast<float>(m_grid.cellSize * m_grid.height - visibleHeight);
    if (m_view.cameraOffset.x < minX)
        m_view.cameraOffset.x = minX;
    if (m_view.cameraOffset.y < minY)
        m_view.cameraOffset.y = minY;
}

void World::CenterCameraAt(const vec2f& point)
{
    SetCameraOffset(m_view.viewSize.x * 0.5f - point.x, m_view.viewSize.y * 0.5f - point.y);
}

void World::ScrollBy(float dx, float dy)
{
    m_view.pendingScroll.x += dx;
    m_view.pendingScroll.y += dy;
}
