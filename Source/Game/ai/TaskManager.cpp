// The named timed world tasks.
#include "Source/Game/ai/TaskManager.h"

#include "core/UpdateTrace.h"

void TaskManager::Update(float dt) { UpdateTrace::Record("TaskManager", dt); }
