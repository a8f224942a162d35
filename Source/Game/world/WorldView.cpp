// The camera of the game view: the offset, its clamping to the world's edges, and the values
// derived from the zoom once a frame.
#include "Source/Game/world/World.h"

#include "Source/Game/render/Scale.h"

#include <cmath>

void World::UpdateView()
{
    const float zoom = Scale::GetZoom();
    if (m_previousCameraOffset.x == kUnsetOffset && m_previousCameraOffset.y == kUnsetOffset)
        m_previousCameraOffset = m_cameraOffset;
    m_cellSizeZoomed = static_cast<float>(m_cellSize) * zoom;
    m_cameraOffsetZoomed = vec2f(m_cameraOffset.x * zoom, m_cameraOffset.y * zoom);
    m_viewSize = vec2f(static_cast<float>(m_screenWidth) / zoom, static_cast<float>(m_screenHeight) / zoom);
}

void World::SetCameraOffset(float x, float y)
{
    m_cameraOffset = vec2f(x, y);
    if (!IsGameWorld())
        return;
    const float zoom = Scale::GetZoom();
    if (m_cameraOffset.x > 0.0f)
        m_cameraOffset.x = 0.0f;
    if (m_cameraOffset.y > 0.0f)
        m_cameraOffset.y = 0.0f;
    const int32_t visibleWidth = static_cast<int32_t>(std::floor(static_cast<float>(m_screenWidth) / zoom + 0.5f));
    const int32_t visibleHeight = static_cast<int32_t>(std::floor(static_cast<float>(m_screenHeight) / zoom + 0.5f));
    // The lower limit last: a world narrower than the view keeps its right (bottom) edge at the
    // view's right (bottom) edge.
    const float minX = -static_cast<float>(m_cellSize * m_width - visibleWidth);
    const float minY = -static_cast<float>(m_cellSize * m_height - visibleHeight);
    if (m_cameraOffset.x < minX)
        m_cameraOffset.x = minX;
    if (m_cameraOffset.y < minY)
        m_cameraOffset.y = minY;
}

void World::CenterCameraAt(const vec2f& point)
{
    SetCameraOffset(m_viewSize.x * 0.5f - point.x, m_viewSize.y * 0.5f - point.y);
}

void World::ScrollBy(float dx, float dy)
{
    m_pendingScroll.x += dx;
    m_pendingScroll.y += dy;
}
