// The generation of a level that names a room schema: the grid sized from the schema and the
// level's borders, the builder's terrain, the rooms, the snow and the trees, then the home and the
// shop where the rooms' markers propose them or on the highest ground, and the closing steps.
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/world/BackgroundBlocksRender.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/World.h"
#include "Source/Game/worldgen/LevelGenerator.h"
#include "Source/Game/worldgen/SchemeWorld.h"
#include "Source/Game/worldgen/SpawnMarkerBehaviour.h"
#include "Source/Game/worldgen/WorldBuilder.h"
#include "core/CoreServices.h"
#include "core/HashString.h"
#include "core/Random.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// The cells of the markers whose object carries the tag, in the manager's order; their objects
// are destroyed.
std::vector<CellPos> TakeMarkers(const char* tag)
{
    std::vector<CellPos> cells;
    GameObjectManager* objects = GameObjectManager::InstanceIfExists();
    if (!objects)
        return cells;
    const HashString name(tag);
    // A copy: destroying leaves the registry as it is until the next update, but the copy keeps
    // the walk safe whatever it does.
    const std::vector<GameBehaviour*> markers = objects->FindObjectsOfType(typeid(SpawnMarkerBehaviour));
    for (GameBehaviour* marker : markers)
    {
        GameObject* object = marker ? marker->GetOwner() : nullptr;
        if (!object || object->IsDestroyed() || !object->HasTag(name))
            continue;
        GameObject::Destroy(object);
        const vec2i cell = object->GetTransform()->GetCell();
        cells.push_back(CellPos{cell.x, cell.y});
    }
    return cells;
}

// The cells of the highest row that stand on ground, the columns tested by allowed.
template <class Allowed>
std::vector<CellPos> HighestGround(const World& world, Allowed allowed)
{
    std::vector<CellPos> cells;
    for (int32_t y = 0; y < world.GetHeight() && cells.empty(); ++y)
        for (int32_t x = 0; x < world.GetWidth(); ++x)
            if (allowed(x) && world.IsCellBlocked(x, y + 1, false, false, CellPos{x, y}))
                cells.push_back(CellPos{x, y});
    return cells;
}
} // namespace

void LevelGenerator::GenerateRooms(World& world, const std::string& path)
{
    const LevelConfig& level = *LevelConfig::InstanceIfExists();
    ReadLevelValues(level);
    // The rooms bring objects into the scene, and the markers are looked up there.
    GameObjectManager::Instance();
    const auto border = [&level](const char* key) {
        const vec2i pair = level.GetVec2i(key);
        return vec2i(std::clamp(pair.x, 0, kMaxSide), std::clamp(pair.y, 0, kMaxSide));
    };
    const vec2i horizontal = border("params/rooms_generator/horizontal_borders");
    const vec2i vertical = border("params/rooms_generator/vertical_borders");

    // Grid and terrain. The world stays within the largest grid a level has; rooms beyond it are
    // cut off at its edge.
    SchemeWorld scheme;
    scheme.Load(level.GetText("params/rooms_generator/schema").c_str());
    m_width = std::min(scheme.GetWidth() + horizontal.x + horizontal.y, kMaxSide);
    m_height = std::min(vertical.x + scheme.GetHeight() + vertical.y, kMaxSide);
    m_horizon = std::min(scheme.GetEntranceY() + vertical.x, std::max(m_height - 1, 0));
    m_startPoints.clear();
    m_shopPoint = CellPos{0, 0};
    world.Resize(m_width, m_height);
    world.SetHorizonRow(m_horizon);
    world.RebuildBlockRemap();
    WorldBuilder builder(world);
    builder.BuildPrism().ShapeSurface(2, 5).PlaceVeins();
    world.FillBackgroundBelowHorizon();
    std::vector<ItemEntity*> brought;
    scheme.PlaceRooms(world, horizontal.x, vertical.x, &brought);
    const int32_t roomFiles = scheme.GetFilesRead();
    scheme.Clear();
    builder.FinishSurface().PlantVegetation();
    m_plantedTrees = builder.GetPlantedTrees();

    // The rooms' entities make their templates' objects now, so that their markers are found.
    if (GameObjectManager* objects = GameObjectManager::InstanceIfExists())
        for (ItemEntity* entity : brought)
            objects->AwakeObject(entity);
    const std::vector<CellPos> warehouses = TakeMarkers("level_warehouse");
    const std::vector<CellPos> shops = TakeMarkers("level_shop");

    // The home.
    std::vector<CellPos> homes = warehouses;
    if (homes.empty())
        homes = HighestGround(world, [](int32_t) { return true; });
    if (!homes.empty())
    {
        const CellPos start = homes[static_cast<size_t>(Random::Int(static_cast<int>(homes.size())))];
        m_startPoints.assign(1, start);
        world.SetStartCell(start);
        world.GetStartPoints() = m_startPoints;
        if (ItemEntity* home = world.CreateItemEntity(world.FindItem(HashString("home")), start, nullptr, -1))
            world.SetStartObjectId(home->GetIdentifier());
        world.RevealCells(start, 5);
    }

    // The shop, one screen away from the home when no marker proposes its cell.
    std::vector<CellPos> shopCells = shops;
    if (shopCells.empty())
    {
        const int32_t homeColumn = world.GetStartCell().x;
        shopCells = HighestGround(world, [homeColumn](int32_t x) { return std::abs(x - homeColumn) >= 6; });
    }
    if (!shopCells.empty())
    {
        const CellPos shop = shopCells[static_cast<size_t>(Random::Int(static_cast<int>(shopCells.size())))];
        m_shopPoint = shop;
        world.SetShopCell(shop);
        const std::string name = !m_level.levelShopItem.empty() ? m_level.levelShopItem
                                 : m_level.underground          ? std::string("shop_goblin")
                                                                : std::string("shop");
        world.CreateItemEntity(world.FindItem(HashString(name.c_str())), shop, nullptr, -1);
        // The ground under the shop is made solid with the block below it.
        const int32_t ground = world.GetFrontBlockIndex(shop.x, shop.y + 1);
        if (ground >= 0)
            for (int32_t dy = 0; dy <= 3; ++dy)
                for (int32_t dx = -2; dx <= 2; ++dx)
                    if (world.IsInside(shop.x + dx, shop.y + 1 + dy) &&
                        world.GetFrontBlockIndex(shop.x + dx, shop.y + 1 + dy) < 0)
                        world.SetFrontBlock(shop.x + dx, shop.y + 1 + dy, ground, true);
    }

    // Closing.
    world.SetPlanetType(m_level.planet);
    if (ScriptHook hook = GenerateScriptHook())
        hook(world);
    world.OnWorldReady();
    GameObjectManager::Instance()->GetOrCreateSingleton(new BackgroundBlocksRender(), String(), false);
    world.CenterCameraOnStart();
    if (const EnemyManager* enemies = EnemyManager::InstanceIfExists())
        enemies->SortRegistry();
    CoreServices::Log(CoreServices::kInfo,
                      "LevelGenerator: a " + std::to_string(m_width) + " x " + std::to_string(m_height) +
                          " world of rooms from " + path + " with seed " + std::to_string(m_usedSeed) +
                          (m_seed ? "" : " (from the clock; -seed:N makes it again)") + ", horizon row " +
                          std::to_string(m_horizon) + ", " + std::to_string(roomFiles) + " room files, " +
                          std::to_string(warehouses.size()) + " home and " + std::to_string(shops.size()) +
                          " shop markers, " + std::to_string(m_plantedTrees) + " trees");
}
