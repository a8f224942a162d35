// The rats' spawning hooks: reading their parameters, the nest check and the nest's placement; the
// rooms' rat timer reaches the parameters and the nests through the services installed here.
#include "Source/Game/races/RatSpawning.h"

#include "Source/Game/buildings/House.h"
#include "Source/Game/buildings/Houses.h"
#include "Source/Game/buildings/RoomRatServices.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/races/Rat.h"
#include "Source/Game/races/RatNestEntity.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/IRoomRegistry.h"
#include "Source/Game/world/WorldCell.h"
#include "core/HashString.h"
#include "core/PropertyEnum.h"
#include "core/XmlLoader.h"
#include "core/XmlParam.h"

#include <vector>

namespace
{
// The parameters come from the "rat" definition; the registry hands the reader the "rat" spawn
// element, whose presence switches the hooks on.
void ReadRatSpawn(const TiXmlElement* spawn)
{
    // The rat's own definition is preferred, and the spawn element serves only when the loader or
    // the definition is absent.
    const XmlLoader* loader = XmlLoader::InstanceIfExists();
    const TiXmlElement* definition =
        loader ? const_cast<XmlLoader*>(loader)->creatureIndex[HashString(Rat::kKind)] : nullptr;
    RatSpawning::LoadParams(definition ? definition : spawn);
}

// Registration happens during static initialization. The comma expression runs both calls and
// yields true, so the constant exists only for its side effects.
[[maybe_unused]] const bool s_ratReader =
    (MonstersManager::RegisterSpawnReader(Rat::kKind, &ReadRatSpawn),
     MonstersManager::RegisterSpawnHook(MonstersManager::SpawnGroup::Always, 90, &RatSpawning::Update), true);

// The lambda runs once at static initialization and fills in the function pointers, so the room
// code can call them without knowing the rat classes.
[[maybe_unused]] const bool s_roomServices = ([] {
    RoomRatServices& services = RoomRatServices::Get();
    services.minSpawnComfort = &RatSpawning::GetMinSpawnComfort;
    services.waitTimeForComfort = &RatSpawning::GetWaitTimeForComfort;
    services.nestWaitTime = &RatNestEntity::NestWaitTime;
    return true;
})();

// Blocks under a nest that no floor is.
constexpr int32_t kNoFloorProperties[] = {Prop_ladder, Prop_staging, Prop_predator_plant, Prop_creep_plant};
constexpr int32_t kWaterFifths = 3;

Houses* RoomsOf(World* world) { return dynamic_cast<Houses*>(IRoomRegistry::Of(world)); }

World* CurrentRatWorld()
{
    // The creature registry's world is the level's; a nest is placed in it.
    return CurrentWorld;
}
} // namespace

void RatSpawning::Reset()
{
    // A check timer of 0 makes the next Update check at once, unlike LoadParams, which first lets
    // a whole interval pass.
    s_minComfort = kDefaultMinComfort;
    s_waitTime = kDefaultWaitTime;
    s_checkTimer = 0.0f;
}

void RatSpawning::LoadParams(const TiXmlElement* definition)
{
    // Without a definition the two parameters keep their present values; with one, a missing key
    // falls back to its default.
    if (definition)
    {
        s_minComfort = XmlParam::ReadFloat(definition, "params/min_spawn_comfort", kDefaultMinComfort);
        s_waitTime = XmlParam::ReadFloat(definition, "params/wait_time_for_comfort", kDefaultWaitTime);
    }
    s_checkTimer = kCheckInterval;
}

void RatSpawning::Update(float dt)
{
    if (NetworkHelper::IsRemoteClient())
        return;
    s_checkTimer -= dt;
    if (s_checkTimer > 0.0f)
        return;
    // Restarted before the tests below, so a disabled rat or a missing room registry costs one
    // look per interval and not one per frame.
    s_checkTimer = kCheckInterval;
    const MonstersManager* creatures = MonstersManager::InstanceIfExists();
    if (!creatures || !creatures->IsCreatureEnabled(HashString(Rat::kKind)))
        return;
    Houses* houses = RoomsOf(CurrentRatWorld());
    if (!houses)
        return;
    for (const Ref<House>& room : houses->GetRooms())
    {
        // A positive timer is still running and exactly -1 marks a room that is not waiting; 0 or
        // another negative value means the wait is over.
        if (!room || room->ratTimer > 0.0f || room->ratTimer == -1.0f)
            continue;
        const BBox box = room->GetBox();
        PlaceNest(room->cells, box);
        // Taken after PlaceNest, so a nest just placed counts itself: with the default 600 s and
        // no other nest near, the room waits 1800 s. If no nest could be placed, it waits 600 s
        // and then tries again.
        room->ratTimer = RatNestEntity::NestWaitTime(box);
        // One room is served per check. A second room that is also due keeps its expired timer and
        // gets its turn 30 s later.
        return;
    }
}

bool RatSpawning::FindNestCell(const std::vector<CellPos>& cells, CellPos& out)
{
    World* worldObject = CurrentRatWorld();
    const IGameWorld* world = IGameWorld::Of(worldObject);
    if (!world)
        return false;
    bool found = false;
    float oldest = 0.0f;
    for (const CellPos& cell : cells)
    {
        const WorldCell* data = world->GetCell(cell);
        // A visit time of 0 means no footstep was recorded, so such a cell is no candidate.
        // Without this test it would always win as the oldest.
        if (!data || world->GetFrontBlock(cell.x, cell.y) || data->visitTime == 0.0f)
            continue;
        if (Water::HasWater(*worldObject, cell, kWaterFifths))
            continue;
        // Rows grow downward, so y + 1 is the cell below, which has to hold the nest up.
        if (!world->IsCellBlocked(cell.x, cell.y + 1, false, false, cell))
            continue;
        // A blocked cell below is not enough: a block with even one of the listed properties rules
        // the cell out.
        bool floor = true;
        for (const int32_t property : kNoFloorProperties)
            floor = floor && !world->FrontBlockHasProperty(cell.x, cell.y + 1, property);
        if (!floor)
            continue;
        bool covered = false;
        // Tests the whole area an entity covers and not just its own cell, so a nest is not put
        // inside a large object.
        for (const Ref<ItemEntity>& entity : world->GetItemEntities())
            if (entity && entity->ContainsCell(vec2i(cell.x, cell.y)))
            {
                covered = true;
                break;
            }
        if (covered)
            continue;
        // The oldest footstep wins; the first of equals stays.
        if (!found || data->visitTime < oldest)
        {
            out = cell;
            oldest = data->visitTime;
            found = true;
        }
    }
    return found;
}

int32_t RatSpawning::PlaceNest(const std::vector<CellPos>& cells, const BBox& box)
{
    CellPos cell;
    // Nothing has been created yet at this point, so a room without a fitting cell is left as it
    // was.
    if (!FindNestCell(cells, cell))
        return 0;
    IGameWorld* world = IGameWorld::OfMutable(CurrentRatWorld());
    Item* nestItem = nullptr;
    // The nest item is recognized by its property and not by a name; the first match in the item
    // list is used.
    for (const Ref<Item>& item : world->GetItems())
        if (item && item->HasProperty(Prop_rat_nest))
        {
            nestItem = item.Get();
            break;
        }
    if (!nestItem)
        return 0;
    auto* nest = dynamic_cast<RatNestEntity*>(world->CreateItemEntity(nestItem, cell, nullptr, -1));
    if (!nest)
        return 0;
    if (Sounds* sounds = Sounds::InstanceIfExists())
        sounds->Play(String("rat_spawn"), nest->GetTransform()->GetPosition(), vec2f(0.0f, 0.0f));
    // The box must be set before the caller asks for NestWaitTime, or the new nest would not be
    // counted for its own room. The limit must be set before BreedWait below divides by it.
    nest->SetRoomBox(box);
    nest->SetRatLimit(RatNestEntity::kPlacedLimit);
    int32_t made = 0;
    // SpawnRat ignores the limit, but five rats stay under the placed limit of 7 and leave room
    // for two to be bred. Failed attempts are not counted or repeated.
    for (int32_t i = 0; i < kPlacedRats; ++i)
        if (nest->SpawnRat())
            ++made;
    // Five rats under a limit of 7 give 5 / 7 + 1 = 1 step, so the sixth comes after 30 s. Left at
    // 0, the timer would breed a rat on the nest's first frame.
    nest->SetSpawnTimer(nest->BreedWait());
    return made;
}
