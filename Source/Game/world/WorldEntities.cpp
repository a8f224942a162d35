// The world's placed and dropped entities: making them from templates, placing them, and the
// world operations that carry them along (copying a world, the camera's start, the post-load pass).
#include "Source/Game/world/World.h"
#include "Source/Game/world/WorldCreatureSpawn.h"

#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/render/StaticLight.h"
#include "Source/Game/world/IRoomRegistry.h"
#include "Source/Game/world/WorldDefinitions.h"
#include "Source/Game/world/WorldEntityLists.h"
#include "Source/Game/world/WorldVisuals.h"
#include "core/NetNotifyFlag.h"
#include "core/PropertyEnum.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace
{
// The entity class of a template by its properties: the first listed property the template has
// chooses. The order decides between properties a template may carry together (a chest that is
// also a device is a chest).
struct EntityClassChoice
{
    PropertyEnum property;
    const char* className;
};
constexpr EntityClassChoice kEntityClasses[] = {
    {Prop_temple, "TempleEntity"},
    {Prop_fireworks, "FireworksEntity"},
    {Prop_new_year_tree, "NewYearTreeEntity"},
    {Prop_ancient_door, "AncientDoor"},
    {Prop_training_device, "TrainingDeviceEntity"},
    {Prop_mana_generator, "ManaGeneratorEntity"},
    {Prop_static_portal, "StaticPortalEntity"},
    {Prop_greate_portal, "GreatePortalEntity"},
    {Prop_portal_shard, "PortalShardEntity"},
    {Prop_spawn_cube, "SpawnCubeEntity"},
    {Prop_prison_door, "PrisonDoor"},
    {Prop_hearthlink_warehouse, "HLK_Warehouse"},
    {Prop_hell_portal, "HellPortalEntity"},
    {Prop_user_entity, "UserEntity"},
    {Prop_staging, "UserEntity"},
    {Prop_ladder_entity, "LadderEntity"},
    {Prop_catapult_tower, "CatapultTowerEntity"},
    {Prop_wine_barrel, "WineBarrelEntity"},
    {Prop_rat_nest, "RatNestEntity"},
    {Prop_pet_house, "PetHouseEntity"},
    {Prop_beetle_egg, "BeetleEgg"},
    {Prop_msg_controlled_v2, "MsgStateEntity"},
    {Prop_msg_controlled, "MsgControlledEntity"},
    {Prop_dwarf_spirit, "DwarfGhost"},
    {Prop_chest, "ChestEntity"},
    {Prop_std_building, "StandartEnemyBuilding"},
    {Prop_stay_tower, "StayTower"},
    {Prop_biome1_crystal, "Biome1CrystalEntity"},
    {Prop_magic_portal_biome, "MPortalBiome"},
    {Prop_magic_portal_biome_green, "MPortalBiome"},
    {Prop_god_altar, "GodAltarEntity"},
    {Prop_cave_god, "CaveGodEntity"},
    {Prop_octopus_nest, "OctopusNestBuildingEntity"},
    {Prop_animal_trap, "AnimalTrapEntity"},
    {Prop_magic_icearrow, "MIceArrow"},
    {Prop_trap, "TrapEntity"},
    {Prop_animated_entity, "AnimatedItemEntity"},
    {Prop_pyramid_spawner, "PyramidSpawnerEntity"},
    {Prop_arrow_tower, "ArrowTowerEntity"},
    {Prop_device, "DeviceEntity"},
    {Prop_magic_spark, "MSpark"},
    {Prop_main_portal, "MainWarehouseEntity"},
    {Prop_elevator, "ElevatorFunicularEntity"},
    {Prop_trolley_switch, "TrolleySwitchEntity"},
    {Prop_trolley, "TrolleyEntity"},
    {Prop_goblins_camp, "GoblinsCampEntity"},
    {Prop_cave_goblins_camp, "CaveGoblinsMainBuildingEntity"},
    {Prop_cave_goblins_hatch, "CaveGoblinsHatchEntity"},
    {Prop_frostling_camp, "FrostlingCampEntity"},
    {Prop_magic_portal, "MPortal"},
    {Prop_sign, "SignEntity"},
    {Prop_magic_light, "MLight"},
    {Prop_magic_fireball, "MFireball"},
    {Prop_magic_forest, "MForest"},
    {Prop_level_portal, "LevelPortal"},
    {Prop_tesla_tower, "TeslaTowerEntity"},
    {Prop_magic_compas, "MCompas"},
    {Prop_magic_horn, "MHorn"},
    {Prop_parcel, "ParcelEntity"},
    {Prop_magic_collect, "MCollect"},
    {Prop_magic_explosion, "MExplosion"},
    {Prop_dragon_egg, "DragonEgg"},
    {Prop_shop, "ShopEntity"},
    {Prop_totem, "TotemEntity"},
    {Prop_tornado, "TornadoEntity"},
};

// An object of the registered class when it is a placed entity; null otherwise (the object made
// is then deleted).
ItemEntity* CreateRegisteredEntity(const HashString& className)
{
    GameObject* object = GameObjectFactory::Instance()->Create(className);
    ItemEntity* entity = dynamic_cast<ItemEntity*>(object);
    if (!entity)
        delete object;
    return entity;
}
} // namespace

const char* World::ChooseEntityClass(const Item& item)
{
    for (const EntityClassChoice& choice : kEntityClasses)
        if (item.HasProperty(choice.property))
            return choice.className;
    return "ItemEntity";
}

Ref<ItemEntity> World::NewEntityForTemplate(Item* item)
{
    if (!item)
        return nullptr;
    Ref<ItemEntity> entity;
    if (!item->gameObject.empty())
    {
        entity = CreateRegisteredEntity(HashString(item->gameObject));
        if (!entity)
            return nullptr;
    }
    else
    {
        // A class that is not registered yet stands in as a plain entity until its subsystem
        // registers it.
        const char* className = ChooseEntityClass(*item);
        if (std::string_view(className) != "ItemEntity")
            entity = CreateRegisteredEntity(HashString(className));
        if (!entity)
            entity = new ItemEntity();
    }
    entity->SetWorld(this);
    entity->SetItem(item);
    return entity;
}

namespace
{
// In a networked game the peers learn of a placed entity made here: a creation record joins the
// world's queue of entity changes, which the network layer sends as message 34.
void AnnounceCreatedEntity(World& world, const ItemEntity& entity, const Item& item, const CellPos& cell)
{
    // Entities the players make for themselves stay on their machine: on a biome level those
    // whose template says so, on a joined client of the second layer the ones it warns about.
    const bool joinedClient = !NetworkHelper::IsHost() && NetworkHelper::IsHLKClient();
    const bool ownEntity =
        joinedClient ? item.HasProperty(Prop_beware) : GameSession::IsBiome() && item.HasProperty(Prop_user_entity);
    // A joined client asks the server for the server's own entities (message 83, with the server
    // side): they are not announced as made here.
    if (joinedClient && item.HasProperty(Prop_server_entity))
        return;
    if (!GameSession::IsNetworkGame() || ownEntity || item.HasProperty(Prop_sign) || item.HasProperty(Prop_magic_horn))
        return;
    // The peers make the template's "_fake" copy for other players when there is one.
    const Item* fake = world.FindItem(HashString((std::string(item.name.Text().c_str()) + "_fake").c_str()));
    const float size = static_cast<float>(world.GetCellSize());
    WorldEntityChange change;
    change.id = entity.GetIdentifier();
    change.kind = WorldEntityChange::kCreated;
    change.owner = NetworkHelper::GetLocalPlayerIndex();
    change.templateHash = (fake ? fake->name : item.name).Hash();
    change.x = static_cast<float>(cell.x) * size;
    change.y = static_cast<float>(cell.y) * size;
    change.value = entity.GetBlockIndex();
    world.GetEntityChangeQueue().push_back(change);
}
} // namespace

ItemEntity* World::CreateItemEntity(Item* item, const CellPos& cell, ItemEntity* entity, int32_t blockIndex)
{
    if (!item)
        return nullptr;
    Ref<ItemEntity> placed = entity;
    if (!placed)
        placed = NewEntityForTemplate(item);
    if (!placed)
        return nullptr;
    placed->SetBlockIndex(blockIndex);
    const bool hasCell = !(cell == InvalidCellPosition);
    const float size = static_cast<float>(m_grid.cellSize);
    // An entity made without a cell is read from a file or copied, and placed afterwards: the
    // peers have their own (a record without a place would name an id the load replaces).
    if (NetNotifyFlag && hasCell)
        AnnounceCreatedEntity(*this, *placed, *item, cell);
    if (hasCell && placed->HasProperty(Prop_create_sound))
        if (Sounds* sounds = Sounds::InstanceIfExists())
            sounds->Play(item->properties.GetString(Prop_create_sound),
                         vec2f((static_cast<float>(cell.x) + 0.5f) * size, (static_cast<float>(cell.y) + 0.5f) * size),
                         vec2f(0.0f, 0.0f));
    placed->OnPlaced();
    placed->SetCellXY(cell.x, cell.y);
    if (hasCell && item->light > 0)
    {
        AddItemLight(cell, *item,
                     NetNotifyFlag || NetworkHelper::HasAuthority() ? StaticLight::kNormal : StaticLight::kUnowned);
        RebuildStaticLightsTree();
    }
    // A template that names a creature placed on a cell places the creature instead of itself.
    // An entity made without a cell (read from a file) stays itself: the world turns it into its
    // creature when it is set up for play, at the cell it was read with.
    if (hasCell && m_edits.creatureTemplates && !item->spawn.empty() && WorldCreatureSpawn::IsSet())
    {
        WorldCreatureSpawn::Spawn(item->spawn, cell);
        return nullptr;
    }
    m_entities->itemEntities.push_back(placed);
    return placed.Get();
}

Ref<ItemEntity> World::TakeItemEntity(ItemEntity* entity)
{
    std::vector<Ref<ItemEntity>>& placed = m_entities->itemEntities;
    const auto at = std::find_if(placed.begin(), placed.end(),
                                 [entity](const Ref<ItemEntity>& held) { return held.Get() == entity; });
    if (!entity || at == placed.end())
        return nullptr;
    Ref<ItemEntity> taken = *at;
    // In order: the entity pass walks the list by position.
    placed.erase(at);
    return taken;
}

void World::ReturnItemEntity(ItemEntity* entity)
{
    if (entity)
        m_entities->itemEntities.push_back(entity);
}

void World::AddDroppedEntity(DynamicEntity* entity)
{
    if (!entity)
        return;
    m_entities->droppedEntities.push_back(entity);
    DynamicEntity::MarkGlowsChanged();
}

ItemEntity* World::FindItemEntityByGuid(uint64_t id) const
{
    if (id == 0)
        return nullptr;
    for (const Ref<ItemEntity>& entity : m_entities->itemEntities)
        if (entity->GetIdentifier() == id)
            return entity.Get();
    return nullptr;
}

void World::CopyFrom(const World& other)
{
    ClearContents();
    Resize(other.m_grid.width, other.m_grid.height);
    // The same block types, owned by both worlds together.
    m_data->blockTypes = other.m_data->blockTypes;
    m_data->passInfo.clear();
    m_data->resources = other.m_data->resources;
    m_level.regionMarks = other.m_level.regionMarks;
    ReleaseMaskImages();
    m_visuals->masks = other.m_visuals->masks;
    for (Mask& mask : m_visuals->masks)
        mask.ownsImage = false;
    m_data->items = other.m_data->items;
    for (size_t i = 0; i < m_grid.cells.size() && i < other.m_grid.cells.size(); ++i)
    {
        CopyCellContents(other.m_grid.cells[i], m_grid.cells[i]);
    }
    for (const Ref<ItemEntity>& entity : other.m_entities->itemEntities)
    {
        const auto at = std::find_if(other.m_data->items.begin(), other.m_data->items.end(),
                                     [&](const Ref<Item>& item) { return item.Get() == entity->GetItem(); });
        if (at == other.m_data->items.end())
            continue;
        const size_t k = static_cast<size_t>(at - other.m_data->items.begin());
        if (k >= m_data->items.size())
            continue;
        const vec2i cell = entity->GetCellPos();
        if (ItemEntity* copy = CreateItemEntity(m_data->items[k].Get(), InvalidCellPosition, nullptr, -1))
            copy->SetCellXY(cell.x, cell.y);
    }
}

void World::CenterCameraOnStart()
{
    const float zoom = Scale::GetZoom();
    const float viewWidth = static_cast<float>(m_view.screenWidth) / zoom;
    const float viewHeight = static_cast<float>(m_view.screenHeight) / zoom;
    const float cellSize = static_cast<float>(m_grid.cellSize);
    if (const ItemEntity* start = FindItemEntityByGuid(m_level.startObjectId))
    {
        const vec2i cell = start->GetCellPos();
        m_view.cameraOffset = vec2f(std::floor(viewWidth * 0.5f + 0.5f) - static_cast<float>(cell.x) * cellSize,
                                    std::floor(viewHeight * 0.5f + 0.5f) - static_cast<float>(cell.y) * cellSize);
        return;
    }
    const int32_t centreX = (m_grid.usedBounds[0] + m_grid.usedBounds[2]) / 2;
    const int32_t centreY = (m_grid.usedBounds[1] + m_grid.usedBounds[3]) / 2;
    vec2f offset(viewWidth * 0.5f - (static_cast<float>(centreX) * cellSize + cellSize * 0.5f),
                 viewHeight * 0.5f - (static_cast<float>(centreY) * cellSize + cellSize * 0.5f));
    if (m_level.fogOfWar)
    {
        // At most 0, then at least the offset that shows the last cell at the view's far edge.
        const auto clamp = [&](float value, int32_t cells, int32_t screen) {
            const float lower =
                -(cellSize * static_cast<float>(cells) - std::floor(static_cast<float>(screen) / zoom + 0.5f));
            return std::max(std::min(value, 0.0f), lower);
        };
        offset = vec2f(clamp(offset.x, m_grid.width, m_view.screenWidth),
                       clamp(offset.y, m_grid.height, m_view.screenHeight));
    }
    m_view.cameraOffset = offset;
}

void World::AfterLoad()
{
    // Dropped entities find their carriers once the job manager keeps its dwarves.
    for (const Ref<ItemEntity>& entity : m_entities->itemEntities)
    {
        if (entity->HasProperty(Prop_remove_after_load))
            entity->MarkRemoved();
        else
            entity->OnWorldLoaded();
    }
    if (IRoomRegistry* rooms = GetRoomRegistry())
        rooms->SearchFromRoomObjects();
}
