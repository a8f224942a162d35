// The named timed world tasks.
// Stand-in: its per-frame update does nothing yet and only records that it ran for the frame's
// order; tasks and their saved record come with its subsystem.
#pragma once

#include "core/Singleton.h"

class TaskManager : public IInstance<TaskManager>
{
public:
    void Update(float dt);
};
