// Kills its creature after a life time.
#pragma once

#include "Source/Game/objects/TaskBehaviour.h"

class KillMobBehaviour : public TaskBehaviour
{
public:
    // Schedules the death after the whole seconds of "life_time" (2.9 gives 2 s).
    void Start() override;
};
