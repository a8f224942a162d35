// The cave goblin village buildings: health, released creatures, drops and the main building's
// skin and store.
#include "Source/Game/races/CaveGoblinsBuildingEntity.h"

#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/races/CaveGoblinVillages.h"
#include "Source/Game/races/CaveGoblinsHatchEntity.h"
#include "Source/Game/races/CaveGoblinsMainBuildingEntity.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"

#include <cstdlib>
#include <string>

// Gives the village buildings their health, their reaction to blows and their drops. SetItem sets
// the health, ApplyDamage releases the waiting creatures, and OnCrash drops the contents through
// the CountDrops and KeepDropsFrom pair. The main building adds a skin and a store, both held by
// the village record it looks up by its own network id.
REGISTER_GAME_OBJECT(CaveGoblinsBuildingEntity)
REGISTER_GAME_OBJECT(CaveGoblinsMainBuildingEntity)
REGISTER_GAME_OBJECT(CaveGoblinsHatchEntity)

namespace
{
const HashString kHealthKey("healt");
} // namespace

void CaveGoblinsBuildingEntity::SetItem(Item* item)
{
    BattleEntity::SetItem(item);
    const float health = item ? item->properties.GetFloat(Prop_healt, 0.0f, kDefaultHealth) : kDefaultHealth;
    SetHealth(health);
    SetMaxHealth(health);
}

void CaveGoblinsBuildingEntity::Update(float dt)
{
    BattleEntity::Update(dt);
    UpdateMissileHits();
}

// The creatures come out before the damage is applied, so even a first blow that destroys the
// building releases them. Clearing the list keeps later blows from repeating it.
void CaveGoblinsBuildingEntity::ApplyDamage(IEnemyBase* attacker, float amount, int32_t kind)
{
    if (!m_creatureKinds.empty())
    {
        if (MonstersManager* creatures = MonstersManager::InstanceIfExists())
            for (const String& creature : m_creatureKinds)
                creatures->CreateCreature(creature, GetCellPos(), true, nullptr);
        m_creatureKinds.clear();
    }
    BattleEntity::ApplyDamage(attacker, amount, kind);
}

bool CaveGoblinsBuildingEntity::OnCrash()
{
    if (GetHealth() > 0.0f || IsRemoved())
        return true;
    // The count must precede CollectIntoStock, so that only this building's drops are changed and
    // not those already lying in the world.
    const size_t before = CaveGoblinVillages::CountDrops();
    CollectIntoStock(true);
    CaveGoblinVillages::KeepDropsFrom(before);
    return true;
}

vec2i CaveGoblinsBuildingEntity::GetTargetSize() const
{
    const Item* item = GetItem();
    return item ? vec2i(static_cast<int32_t>(item->size.x), 60) : vec2i(60, 60);
}

bool CaveGoblinsBuildingEntity::LoadState(IByteStream& stream)
{
    if (!BattleEntity::LoadState(stream))
        return false;
    // Only the maximum is set again; the current health is left as the base class loaded it.
    SetMaxHealth(GetParam(kHealthKey, kDefaultHealth));
    return true;
}

// ---- The main building ----

void CaveGoblinsMainBuildingEntity::Update(float dt)
{
    CaveGoblinsBuildingEntity::Update(dt);
    const Item* item = GetItem();
    SpineAniWrapper* skeleton = GetSkeleton();
    // While the item, skeleton or village is missing, m_skin stays -1 and the next frame tries
    // again.
    if (m_skin != -1 || !item || !skeleton)
        return;
    CaveGoblinVillage* village = CaveGoblinVillages::FindByMainBuilding(GetNetworkId());
    if (!village)
        return;
    if (village->skin == -1)
        village->skin = Random::Int(CaveGoblinVillages::SkinsCount(*item));
    // Skins count from 0 here but their names from 1, so index 0 shows skin "1".
    m_skin = village->skin;
    if (SpineAnimationEntity* instance = skeleton->GetInstance())
        instance->SetSkinByName(std::to_string(m_skin + 1));
}

bool CaveGoblinsMainBuildingEntity::OnCrash()
{
    if (GetHealth() <= 0.0f && !IsRemoved())
    {
        // The store falls before the base call, which takes its own drop count afterwards and so
        // handles only the building's contents.
        if (const CaveGoblinVillage* village = CaveGoblinVillages::FindByMainBuilding(GetNetworkId()))
            CaveGoblinVillages::DropStore(*village);
    }
    return CaveGoblinsBuildingEntity::OnCrash();
}
