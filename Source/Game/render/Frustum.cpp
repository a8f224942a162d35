// The view tests against the world's camera, screen size and zoom.
#include "Source/Game/render/Frustum.h"

#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/ObjectServices.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/IRenderWorld.h"
#include "Source/Game/render/Scale.h"
#include "core/BBox.h"

#include <cmath>

namespace
{
// Entities ask the component framework whether they are in view; the answer is this one's.
[[maybe_unused]] const bool s_rectVisibleInstalled =
    (ObjectServices::SetRectVisible([](const BBox& box) { return Frustum::Instance()->IsRectVisible(box); }), true);
} // namespace

Frustum::Frustum() : m_world(nullptr), m_followsCurrent(true) {}

// A following frustum looks the world up on each call and so keeps no pointer to one that has
// gone; a frustum built for a given world returns that pointer, null included, and does not own
// it.
IRenderWorld* Frustum::GetWorld() const { return m_followsCurrent ? IRenderWorld::Current() : m_world; }

bool Frustum::IsPointVisibleIn(const IRenderWorld& world, const vec2f& point)
{
    return IsPointVisibleAt(world.GetRenderView(), Scale::GetZoom(), point);
}

bool Frustum::IsCellVisibleIn(const IRenderWorld& world, const vec2i& cell)
{
    return IsCellVisibleAt(world.GetRenderView(), Scale::GetZoom(), cell);
}

// Without a world the view and zoom keep their defaults, and the false flag stops IsCellVisible
// before it reads them. With one they are copies, so later camera or zoom changes do not show
// here.
Frustum::CellView::CellView(const IRenderWorld* world) : m_world(world != nullptr)
{
    if (world)
    {
        m_view = world->GetRenderView();
        m_zoom = Scale::GetZoom();
    }
}

bool Frustum::IsPointVisibleNow(const vec2f& point)
{
    const IRenderWorld* world = IRenderWorld::Current();
    return world && IsPointVisibleIn(*world, point);
}

bool Frustum::IsCellVisibleNow(const vec2i& cell)
{
    const IRenderWorld* world = IRenderWorld::Current();
    return world && IsCellVisibleIn(*world, cell);
}

bool Frustum::IsPointInViewNow(const vec2f& point, int32_t margin)
{
    const IRenderWorld* world = IRenderWorld::Current();
    return world && IsPointInViewIn(*world, point, margin);
}

bool Frustum::IsPointVisible(const vec2f& point) const
{
    const IRenderWorld* world = GetWorld();
    return world && IsPointVisibleIn(*world, point);
}

bool Frustum::IsCellVisible(const vec2i& cell) const
{
    const IRenderWorld* world = GetWorld();
    return world && IsCellVisibleIn(*world, cell);
}

bool Frustum::IsRectVisible(const BBox& box) const
{
    const IRenderWorld* world = GetWorld();
    if (!world)
        return false;
    const float zoom = Scale::GetZoom();
    const IRenderWorld::View view = world->GetRenderView();
    const vec2f& camera = view.cameraOffset;
    // Strict comparisons keep a box that only touches an edge. With zoom 2 and camera x -100, a
    // box whose right side is at 100 lands on 0 and passes; at 99 it lands on -2 and is rejected.
    return !((box.GetMax().x + camera.x) * zoom < 0.0f ||
             (box.GetMin().x + camera.x) * zoom > static_cast<float>(view.screenSize.x) ||
             (box.GetMax().y + camera.y) * zoom < 0.0f ||
             (box.GetMin().y + camera.y) * zoom > static_cast<float>(view.screenSize.y));
}

bool Frustum::IsObjectVisible(const GameObject* object) const
{
    if (!object)
        return false;
    // Children are asked first, so a parent whose own box is off screen still counts as visible
    // while a descendant is in view.
    for (const Transform* child : object->GetTransform()->GetChildren())
        if (child && IsObjectVisible(child->GetOwner()))
            return true;
    return IsRectVisible(object->GetSizeRect());
}

bool Frustum::IsPointInView(const vec2f& point, int32_t margin) const
{
    const IRenderWorld* world = GetWorld();
    return world && IsPointInViewIn(*world, point, margin);
}

bool Frustum::IsPointInViewIn(const IRenderWorld& world, const vec2f& point, int32_t margin)
{
    const IRenderWorld::View view = world.GetRenderView();
    const float m = static_cast<float>(margin);
    const float px = view.cameraOffset.x + point.x;
    const float py = view.cameraOffset.y + point.y;
    // The view size is already in world units, so no zoom is applied. With a view 800 wide and
    // margin 10, px must lie strictly between -10 and 810.
    return -m < px && px < view.viewSize.x + m && -m < py && py < view.viewSize.y + m;
}

bool Frustum::IsInsideWorld(const vec2f& point, float margin)
{
    const IGameWorld* world = IGameWorld::Of(CurrentWorld);
    if (!world)
        return false;
    const float cell = static_cast<float>(world->GetCellSize());
    // The margin is added after the cells become world units: 100 cells of 32 with margin 64 allow
    // x from -64 to 3264, both ends included.
    const float right = static_cast<float>(world->GetWidth()) * cell + margin;
    const float bottom = static_cast<float>(world->GetHeight()) * cell + margin;
    return point.x >= -margin && point.x <= right && point.y >= -margin && point.y <= bottom;
}

bool Frustum::IsPointVisibleToAnyPlayer(const vec2f& point, float factor) const
{
    const std::vector<PlayerView>* views = s_playerViews ? s_playerViews() : nullptr;
    // Only a null list falls back to the local view; an empty list skips the loop and answers
    // false.
    if (!views)
        return IsPointVisible(point);
    // The factor scales the full size but is measured from the centre, so 0.5 is exactly the view.
    // At 0.7 a view 1000 wide reaches 700 to each side, 200 past its edge.
    for (const PlayerView& view : *views)
        if (std::fabs(point.x - view.centreX) <= view.width * factor &&
            std::fabs(point.y - view.centreY) <= view.height * factor)
            return true;
    return false;
}
