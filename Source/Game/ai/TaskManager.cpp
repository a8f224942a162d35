// The named timed world tasks.
#include "Source/Game/ai/TaskManager.h"

#include "core/FileUtils.h"
#include "core/UpdateTrace.h"

void TaskManager::Update(float dt) { UpdateTrace::Record("TaskManager", dt); }

bool TaskManager::Save(IByteStream& stream) const { return FileUtils::WriteInt(stream, 0); }
