// The quest dispatcher.
#include "Source/Game/quests/QuestsManager.h"

#include "core/UpdateTrace.h"

void QuestsManager::Update(float dt) { UpdateTrace::Record("QuestsManager", dt); }
