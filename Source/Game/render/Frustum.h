// The visible part of the world and the tests of what lies in it: points, cells, boxes, game
// objects, and in a networked game the other players' views.
#pragma once

#include "Source/Game/render/IRenderWorld.h"
#include "core/BlockPool.h"
#include "core/Singleton.h"
#include "core/Vec2.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class BBox;
class GameObject;

class Frustum : public IInstance<Frustum>
{
public:
    // A test made on the stack takes the current instance's place and ends it, so the next
    // Instance() makes one again (behind the menus every frame): the instances keep their storage.
    static constexpr size_t kKeptBlocks = 2;
    static void* operator new(size_t size) { return BlockPool<Frustum, kKeptBlocks>::Take(size); }
    static void operator delete(void* block, size_t size) { BlockPool<Frustum, kKeptBlocks>::Give(block, size); }

    // One player's view in a networked game: its owner, its centre and its size in world units.
    struct PlayerView
    {
        int32_t owner = 0;
        float centreX = 0.0f;
        float centreY = 0.0f;
        float width = 0.0f;
        float height = 0.0f;
    };
    // The players' views while the game is networked, null while it is not. The network layer
    // names the source; without one the game counts as not networked.
    using PlayerViewSource = const std::vector<PlayerView>* (*)();
    static void SetPlayerViewSource(PlayerViewSource source) { s_playerViews = source; }

    // Tests against the world the game shows at the time of each test (so that a world that goes
    // leaves nothing behind), or against the given world. Every test reads the world's current
    // camera offset, screen size and view size, and the current zoom. Without a world every test
    // answers false.
    Frustum();
    explicit Frustum(IRenderWorld* world) : m_world(world), m_followsCurrent(false) {}

    // With s = (camera offset + point) x zoom: -m <= s <= screen size + m on both axes, m being
    // the cell size (a margin in world units, not zoomed).
    bool IsPointVisible(const vec2f& point) const;
    // IsPointVisible of the cell's centre.
    bool IsCellVisible(const vec2i& cell) const;
    // False when the box, moved by the camera offset and zoomed, lies wholly left of, right of,
    // above or below the screen; touching an edge counts as visible.
    bool IsRectVisible(const BBox& box) const;
    // Visible when one of its transform's children is (recursively, in order), else by its own
    // box. False for null.
    bool IsObjectVisible(const GameObject* object) const;
    // With p = camera offset + point (no zoom): -margin < p < view size + margin on both axes.
    bool IsPointInView(const vec2f& point, int32_t margin) const;
    // In a networked game: within factor x the size of one player's view around its centre (the
    // callers use 0.7); otherwise IsPointVisible.
    bool IsPointVisibleToAnyPlayer(const vec2f& point, float factor) const;

    // Whether the world point lies inside the world's pixel bounds (0 to width or height times the
    // cell size) grown by the margin (world units) on every side; false while there is no world.
    static bool IsInsideWorld(const vec2f& point, float margin);

    // The point and cell tests against a given world.
    static bool IsPointVisibleIn(const IRenderWorld& world, const vec2f& point);
    static bool IsCellVisibleIn(const IRenderWorld& world, const vec2i& cell);
    static bool IsPointInViewIn(const IRenderWorld& world, const vec2f& point, int32_t margin);
    // The same tests against the world the game shows now, false without one. Callers that test
    // without the shared instance use these: a Frustum made on the spot becomes the shared
    // instance and deletes the one before it, under whoever still holds it.
    static bool IsPointVisibleNow(const vec2f& point);
    static bool IsCellVisibleNow(const vec2i& cell);
    static bool IsPointInViewNow(const vec2f& point, int32_t margin);

    IRenderWorld* GetWorld() const;

    // IsCellVisible with the world's view and the zoom read once, for a pass that tests many
    // cells while neither changes (the job marks of a frame: thousands of cells, each test asking
    // the world for its view twice otherwise). The same answers as IsCellVisibleIn at the time it
    // was made; without a world every cell answers false.
    class CellView
    {
    public:
        explicit CellView(const IRenderWorld* world);
        bool IsCellVisible(const vec2i& cell) const { return m_world && IsCellVisibleAt(m_view, m_zoom, cell); }

    private:
        bool m_world = false;
        IRenderWorld::View m_view;
        float m_zoom = 1.0f;
    };

private:
    // The point and cell tests of the view at the zoom: the one place of their arithmetic.
    static bool IsPointVisibleAt(const IRenderWorld::View& view, float zoom, const vec2f& point)
    {
        const float margin = static_cast<float>(view.cellSize);
        const float sx = (point.x + view.cameraOffset.x) * zoom;
        const float sy = (point.y + view.cameraOffset.y) * zoom;
        return sx >= -margin && sy >= -margin && sx <= static_cast<float>(view.screenSize.x) + margin &&
               sy <= static_cast<float>(view.screenSize.y) + margin;
    }
    static bool IsCellVisibleAt(const IRenderWorld::View& view, float zoom, const vec2i& cell)
    {
        const float size = static_cast<float>(view.cellSize);
        return IsPointVisibleAt(
            view, zoom,
            vec2f(static_cast<float>(cell.x) * size + size * 0.5f, static_cast<float>(cell.y) * size + size * 0.5f));
    }

    IRenderWorld* m_world;
    bool m_followsCurrent;
    static inline PlayerViewSource s_playerViews = nullptr;
};
