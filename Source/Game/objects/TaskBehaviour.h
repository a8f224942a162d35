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

    // A delay of seconds cut to whole milliseconds toward zero; a negative or unreadable number
    // gives no delay, and a delay beyond any game's length is held at about 30 years so that the
    // scheduler's clock cannot overflow.
    static tsc::Duration DelayOfSeconds(double seconds);

private:
    tsc::TaskScheduler m_scheduler;
};
