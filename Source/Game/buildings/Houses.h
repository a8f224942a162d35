// The detection and rating of the colony's rooms (houses) in the block world.
// Stand-in: only made for a world by the world's services stage; the room scan, ratings and
// their effects come with the buildings.
#pragma once

#include "core/ReferenceCount.h"

class World;

class Houses : public ReferenceCount
{
public:
    explicit Houses(World* world) : m_world(world) {}
    World* GetWorld() const { return m_world; }
    // The world's frame update; nothing yet.
    void Update(float dt) { (void)dt; }

private:
    World* m_world;
};
