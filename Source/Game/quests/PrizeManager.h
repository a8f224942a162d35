// The
// Stand-in: its per-frame update does nothing yet and only records that it ran for the frame's
// order; prizes come with its subsystem.
#pragma once

#include "core/Singleton.h"

class PrizeManager : public IInstance<PrizeManager>
{
public:
    void Update(float dt);
};
