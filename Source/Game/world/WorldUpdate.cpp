// The world's per-frame update.
#include "Source/Game/world/World.h"

#include "core/UpdateTrace.h"

void World::Update(float dt) { UpdateTrace::Record("World", dt); }
