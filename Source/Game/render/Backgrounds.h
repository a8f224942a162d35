// The parallax background layers of the world.
// Stand-in: a per-world singleton whose update draws and advances nothing yet (it records that
// it ran for the frame's order); the layers and their skeletal animations come with the rendering.
#pragma once

#include "core/Singleton.h"

class Backgrounds : public IInstance<Backgrounds>
{
public:
    void Update(float dt);
};
