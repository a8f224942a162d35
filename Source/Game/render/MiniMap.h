// The minimap.
// Stand-in: its per-frame update does nothing yet and only records that it ran for the frame's
// order; drawing the map comes with its subsystem.
#pragma once

#include "core/Singleton.h"

class MiniMap : public IInstance<MiniMap>
{
public:
    void Update(float dt);
};
