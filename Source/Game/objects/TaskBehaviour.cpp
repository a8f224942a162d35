// Advancing a behaviour's task scheduler.
#include "Source/Game/objects/TaskBehaviour.h"

#include <chrono>

void TaskBehaviour::Update(float dt)
{
    m_scheduler.Advance(std::chrono::milliseconds(static_cast<int64_t>(dt * 1000.0f)));
    m_scheduler.Update([] {});
}
