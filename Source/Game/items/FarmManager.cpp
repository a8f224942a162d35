// The farms of the world.
#include "Source/Game/items/FarmManager.h"

#include "core/UpdateTrace.h"

void FarmManager::Update(float dt) { UpdateTrace::Record("FarmManager", dt); }
