// The burning cells of the world.
// Stand-in: its per-frame update does nothing yet and only records that it ran for the frame's
// order; the spreading fire comes with its subsystem.
#pragma once

#include "core/Singleton.h"

class FireManager : public IInstance<FireManager>
{
public:
    void Update(float dt);
};
