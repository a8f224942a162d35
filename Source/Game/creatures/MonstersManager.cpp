// The creature registry and factory.
#include "Source/Game/creatures/MonstersManager.h"

#include "Source/Game/objects/GameObjectFactory.h"
#include "core/UpdateTrace.h"

GameObject* MonstersManager::CreateCreature(const String& kind, const vec2f& position)
{
    return GameObjectFactory::Instance()->CreateMob(kind, position);
}

void MonstersManager::Update(float dt) { UpdateTrace::Record("MonstersManager", dt); }
