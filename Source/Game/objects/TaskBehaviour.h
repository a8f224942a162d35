// A behaviour that carries its own task scheduler, advanced by its update; behaviour-tree
// creatures and timed behaviours derive from it.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"
#include "core/TaskScheduler.h"

class TaskBehaviour : public GameBehaviour
{
public:
    // Pending tasks are dropped, never run, when the behaviour dies.
    ~TaskBehaviour() override = default;

    // Advances the scheduler's clock by the frame time in whole milliseconds (truncated) and runs
    // every task that became due. A task repeating with no delay runs once per update.
    void Update(float dt) override;

    tsc::TaskScheduler& GetScheduler() { return m_scheduler; }

private:
    tsc::TaskScheduler m_scheduler;
};
