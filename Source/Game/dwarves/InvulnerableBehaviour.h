// Keeps its dwarf from taking damage for a while, then removes itself.
#pragma once

#include "Source/Game/objects/IInvulnerable.h"
#include "Source/Game/objects/TaskBehaviour.h"

class InvulnerableBehaviour : public TaskBehaviour, public IInvulnerable
{
public:
    // Schedules its own removal after "duration" seconds (0 when absent).
    void Start() override;
};
