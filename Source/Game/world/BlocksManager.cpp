// The block instances of the running world, keyed by grid index.
#include "Source/Game/world/BlocksManager.h"

#include "core/UpdateTrace.h"

void BlocksManager::Update(float dt) { UpdateTrace::Record("BlocksManager", dt); }
