// The registry of playing particle effects of the world, started by name at a position and layer.
// Stand-in: a per-world singleton whose update advances nothing yet (it records that it ran for
// the frame's order); starting, moving and stopping effects come with the rendering.
#pragma once

#include "core/Singleton.h"

class Effecter : public IInstance<Effecter>
{
public:
    void Update(float dt);
};
