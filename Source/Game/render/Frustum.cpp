// The view tests against the world's camera, screen size and zoom.
#include "Source/Game/render/Frustum.h"

#include "Source/Game/render/Scale.h"
#include "Source/Game/world/World.h"
#include "core/BBox.h"

Frustum::Frustum() : m_world(CurrentWorld) {}

bool Frustum::IsRectVisible(const BBox& box) const
{
    if (!m_world)
        return false;
    const float zoom = Scale::GetZoom();
    const vec2f& camera = m_world->GetCameraOffset();
    const float width = static_cast<float>(m_world->GetScreenWidth());
    const float height = static_cast<float>(m_world->GetScreenHeight());
    return !((box.GetMax().x + camera.x) * zoom < 0.0f || (box.GetMin().x + camera.x) * zoom > width ||
             (box.GetMax().y + camera.y) * zoom < 0.0f || (box.GetMin().y + camera.y) * zoom > height);
}
