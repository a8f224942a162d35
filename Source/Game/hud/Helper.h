// The tutorial hint arrows and texts by integer id.
// Stand-in: its per-frame update does nothing yet and only records that it ran for the frame's
// order; the hints come with its subsystem.
#pragma once

#include "core/Singleton.h"

class Helper : public IInstance<Helper>
{
public:
    void Update(float dt);
};
