// The cave god's entity: its messages and its answer to the altar.
#include "Source/Game/races/CaveGodEntity.h"

#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/creatures/Creature.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/net/BaseIdentifierItem.h"
#include "Source/Game/objects/GameObjectFactory.h"

REGISTER_GAME_OBJECT(CaveGodEntity)

void CaveGodEntity::OnMessage(const String& message, const SimpleVariant& value)
{
    (void)value;
    if (message == "ready")
    {
        m_ready = true;
        return;
    }
    if (message != "spawn" || IsGodAlive())
        return;
    MonstersManager* creatures = MonstersManager::InstanceIfExists();
    if (!creatures)
        return;
    const Item* item = GetItem();
    String kind = item ? item->GetParam(HashString("creature")) : String();
    if (kind.empty())
        kind = String(kDefaultCreature);
    GameObject* made = nullptr;
    creatures->CreateCreature(kind, GetCellPos(), true, &made);
    if (!made)
        return;
    const BaseIdentifierItem* identity = made->GetIdentity();
    m_godId = identity ? identity->GetIdentifier() : 0;
    m_ready = false;
    ++m_spawns;
}

SimpleVariant CaveGodEntity::Query(const String& message)
{
    if (message == "can_arrive")
        return SimpleVariant(!IsGodAlive());
    return SimpleVariant();
}

bool CaveGodEntity::IsGodAlive() const
{
    if (m_godId == 0)
        return false;
    // The god is one of the registry's living creatures, found by its network id; a behaviour-based
    // god is one of the attackable objects.
    if (const MonstersManager* creatures = MonstersManager::InstanceIfExists())
        for (const Creature* creature : creatures->GetCreatures())
            if (const BaseIdentifierItem* identity = creature ? creature->GetIdentity() : nullptr;
                identity && identity->GetIdentifier() == m_godId)
                return creature->IsAlive();
    const EnemyManager* registry = EnemyManager::InstanceIfExists();
    const IEnemyBase* god = registry ? registry->FindByIdRef(m_godId) : nullptr;
    return god && god->IsAlive();
}
