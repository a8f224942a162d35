// The base of the monster tasks that drive one creature.
#pragma once

#include "Source/Game/ai/AI_TaskInterface.h"

class AI;

class AI_TaskBaseCommon : public AI_TaskInterface
{
public:
    explicit AI_TaskBaseCommon(AI* taskOwner) : owner(taskOwner) {}

    // The creature the task drives (not owned); most tasks end at once without it.
    AI* owner = nullptr;
};
