// The burning cells of the world.
#include "Source/Game/environment/FireManager.h"

#include "core/UpdateTrace.h"

void FireManager::Update(float dt) { UpdateTrace::Record("FireManager", dt); }
