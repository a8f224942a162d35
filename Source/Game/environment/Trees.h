// The trees of the block world: growth, new trees and their state in the save.
// Stand-in: only made for a world by the world's services stage; growing, planting and saving
// come with the environment.
#pragma once

#include "core/ReferenceCount.h"

class World;

class Trees : public ReferenceCount
{
public:
    explicit Trees(World* world) : m_world(world) {}
    World* GetWorld() const { return m_world; }
    // The world's frame update; nothing yet.
    void Update(float dt) { (void)dt; }

private:
    World* m_world;
};
