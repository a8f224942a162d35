// The visible part of the world and the tests of what lies in it.
// Stand-in: only the rectangle test that world entities ask; the point, cell, object and player
// view tests come with the rendering.
#pragma once

#include "core/Singleton.h"

class BBox;
class World;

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

    World* GetWorld() const { return m_world; }

private:
    World* m_world;
};
