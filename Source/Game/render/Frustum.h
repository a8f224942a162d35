// The visible part of the world and the tests of what lies in it.
// Stand-in: the rectangle, point and cell tests; the object and player view tests come with the
// rendering.
#pragma once

#include "core/Singleton.h"

#include "core/Vec2.h"

#include <cstdint>

class BBox;
class IGameWorld;
class World;
struct CellPos;

class Frustum : public IInstance<Frustum>
{
public:
    // Tests against the world in use when it is made (the world makes a new one whenever it
    // allocates its grid).
    Frustum();

    // False when the box lies wholly left of, right of, above or below the screen once moved by
    // the camera offset and scaled by the zoom; touching an edge counts as visible. False without
    // a world.
    bool IsRectVisible(const BBox& box) const;
    // Whether the world point lies on the screen (edges included); false without a world.
    bool IsPointVisible(const vec2f& point) const;
    // Whether the centre of the cell lies on the screen.
    bool IsCellVisible(const CellPos& cell) const;
    // The same tests against a given world's view.
    static bool IsPointVisibleIn(const IGameWorld& world, const vec2f& point);
    static bool IsCellVisibleIn(const IGameWorld& world, const CellPos& cell);

    World* GetWorld() const { return m_world; }

private:
    World* m_world;
    // The same world as the base sees it.
    const IGameWorld* m_view;
};
