// The block instances of the running world, keyed by grid index.
// Stand-in: its per-frame update does nothing yet and only records that it ran for the frame's
// order; the instances come with its subsystem.
#pragma once

#include "core/Singleton.h"

class BlocksManager : public IInstance<BlocksManager>
{
public:
    void Update(float dt);
};
