// The farms of the world.
// Stand-in: its per-frame update does nothing yet and only records that it ran for the frame's
// order; the farms come with its subsystem.
#pragma once

#include "core/Singleton.h"

class FarmManager : public IInstance<FarmManager>
{
public:
    void Update(float dt);
};
