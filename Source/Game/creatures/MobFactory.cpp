// Creating creatures from their definitions.
#include "Source/Game/creatures/MobFactory.h"

#include "Source/Game/ai/AI.h"
#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/creatures/CreatureGameObject.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "core/XmlLoader.h"
#include "core/XmlParam.h"

GameObject* MobFactory::CreateMob(const String& name, const vec2f& position)
{
    const HashString creature(name);
    MonstersManager* monsters = MonstersManager::Instance();
    if (!monsters->IsCreatureEnabled(monsters->FindBinding(creature)))
        return nullptr;

    TiXmlElement* const* found = XmlLoader::Instance()->creatureIndex.Find(creature);
    const TiXmlElement* definition = found ? *found : nullptr;
    if (XmlParam::HasChild(definition, "disabled"))
        return nullptr;
    return CreateFromDefinition(name, definition, position);
}

GameObject* MobFactory::CreateFromDefinition(const String& name, const TiXmlElement* definition, const vec2f& position)
{
    const HashString creature(name);
    // A mob is a game object: the manager that runs and saves it is made first when none exists
    // yet (the level generator places creatures before the first frame), else the mob would
    // belong to no manager and never run.
    GameObjectManager::Instance();
    GameObject* object =
        GameObjectFactory::Instance()->Create(HashString(XmlParam::ReadString(definition, "params/ai", String())));
    if (!object)
        return nullptr;
    if (auto* creatureObject = dynamic_cast<CreatureGameObject*>(object))
        creatureObject->SetCreatureName(name);
    else if (auto* ai = dynamic_cast<AI*>(object))
    {
        ai->SetCreatureName(creature);
        ai->PlaceAtPoint(position);
    }
    if (auto* enemy = dynamic_cast<IEnemyBase*>(object))
    {
        if (GameSession::IsNetworkGame())
            enemy->SetOwnerPlayerIndex(NetworkHelper::GetLocalPlayerIndex());
    }
    object->GetTransform()->SetPosition(position);
    return object;
}

GameObject* MobFactory::CreateMob(const String& name, const vec2f& position, int8_t facing)
{
    GameObject* object = CreateMob(name, position);
    if (auto* ai = dynamic_cast<AI*>(object))
        ai->SetFacing(facing);
    return object;
}
