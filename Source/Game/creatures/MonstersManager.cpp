// The creature registry and factory.
#include "Source/Game/creatures/MonstersManager.h"

#include "Source/Game/creatures/MobFactory.h"
#include "core/UpdateTrace.h"

GameObject* MonstersManager::CreateCreature(const String& kind, const vec2f& position)
{
    return MobFactory::CreateMob(kind, position);
}

void MonstersManager::Update(float dt) { UpdateTrace::Record("MonstersManager", dt); }
