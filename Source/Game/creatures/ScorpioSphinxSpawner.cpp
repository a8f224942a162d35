// The sphinx spawner's search for a place, the levelling and the altar with its boss.
#include "Source/Game/creatures/ScorpioSphinxSpawner.h"

#include "Source/Game/buildings/MainWarehouseEntity.h"
#include "Source/Game/creatures/MobFactory.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/World.h"
#include "core/PropertyEnum.h"
#include "core/QuadTree.h"
#include "core/RecordIo.h"
#include "core/XmlParam.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

// Scans the level's columns for a stretch of sand that can carry the altar, fills the dips under
// it and puts the altar there with the boss as its child. Spawn drives the work: FindSpawnPlace
// hands it a cell, or (0, 0) as the sign to stop with nothing changed. Rows count downwards, so a
// smaller row lies higher. Calls to the dwarfs and the camera go through the pointers in Services,
// which may be null and are tested first.
REGISTER_GAME_BEHAVIOUR(ScorpioSphinxSpawner)

namespace
{
// Less than 3 fifths of water leave a cell dry enough.
constexpr int32_t kWetFifths = 3;
constexpr float kEntityReachCells = 3.0f;
} // namespace

ScorpioSphinxSpawner::Services& ScorpioSphinxSpawner::GetServices()
{
    static Services services;
    return services;
}

void ScorpioSphinxSpawner::Awake()
{
    // With 0 every column passes the distance test in FindSpawnPlace.
    m_warehouseDistance = XmlParam::TextToInt(GetParam(HashString("distance_to_warehouse")).c_str());
}

// Goes from left to right and keeps the length of the current run with its highest and lowest
// surface row. With step 3 and run 5, surface rows 40, 41, 40, 42, 41 in columns 20 to 24 span 2
// rows, so column 24 completes the run and the result is (22, 40).
CellPos ScorpioSphinxSpawner::FindSpawnPlace(int32_t first, int32_t last, int32_t step, int32_t run, int32_t rows) const
{
    const World* world = GetOwner() ? GetOwner()->GetWorld() : nullptr;
    if (!world)
        return CellPos{0, 0};
    const MainWarehouseEntity* warehouse = MainWarehouseEntity::GetMain();
    QuadTrees::QuadTree* tree = GameObjectManager::GetQuadTree();
    const float cell = static_cast<float>(world->GetCellSize());
    int32_t length = 0, smallest = 0, largest = 0;
    QuadTrees::QuadTree::PointList near;
    for (int32_t a = first; a <= last; ++a)
    {
        // Walks down to the first blocked cell r; f is the free cell above it. A column with no
        // blocked cell ends with r at the world's height, gets no ground and fails.
        int32_t r = 0;
        while (r < world->GetHeight() && !world->IsCellBlockedAt(a, r))
            ++r;
        const int32_t f = r - 1;
        const BlockType* ground = r < world->GetHeight() ? world->GetFrontBlock(a, r) : nullptr;
        const BlockType* above = world->GetFrontBlock(a, f);
        // A column whose top row is solid has no cell above its surface to stand on.
        const bool qualifies = f >= 0 && ground && ground->HasPropertyOrBase(Prop_sand) &&
                               (!above || above->HasPropertyOrBase(Prop_tree)) &&
                               !Water::HasWater(*world, CellPos{a, f}, kWetFifths);
        if (!qualifies)
        {
            length = 0;
            continue;
        }
        near.clear();
        if (tree)
            tree->QueryRadius(vec2f((static_cast<float>(a) + 0.5f) * cell, (static_cast<float>(f) + 0.5f) * cell),
                              kEntityReachCells * cell, near, kEntityMask);
        if (!near.empty())
        {
            length = 0;
            continue;
        }
        const bool farFromWarehouse = !warehouse || std::abs(a - warehouse->GetCellPos().x) >= m_warehouseDistance;
        if (f >= world->GetHorizonRow() - rows && farFromWarehouse && length > 0)
        {
            smallest = std::min(smallest, f);
            largest = std::max(largest, f);
            // A column that makes the run too uneven is not counted itself; the next qualifying
            // one starts a new run with its own row.
            length = largest - smallest <= step ? length + 1 : 0;
        }
        else
        {
            length = 1;
            smallest = largest = f;
        }
        // The smallest row is the run's highest surface, so Spawn can level the run by filling
        // alone.
        if (length >= run)
            return CellPos{a - run / 2, smallest};
    }
    return CellPos{0, 0};
}

// Does not test m_spawned: a second call would search again and place another altar. The caller
// has to hold it to one call, as the temple does with m_bossCalled.
void ScorpioSphinxSpawner::Spawn()
{
    World* world = GetOwner() ? GetOwner()->GetWorld() : nullptr;
    if (!world)
        return;
    const LevelConfig* level = LevelConfig::InstanceIfExists();
    const int32_t border = level ? level->GetVec2i("params/coastline").x : 0;
    const CellPos place = FindSpawnPlace(border + kCoastMargin, world->GetWidth() - border - kCoastMargin, kMaxStep,
                                         kRunLength, kRowsAboveHorizon);
    // With a border of 0 the leftmost run covers columns 5 to 9 and gives x = 7, so (0, 0) cannot
    // be mistaken for a place.
    if (place == CellPos{0, 0})
        return;

    // The ground under the altar is filled with sand down to solid ground.
    const int32_t sand = world->FindBlockTypeIndex(HashString("sand"));
    QuadTrees::QuadTree* tree = GameObjectManager::GetQuadTree();
    QuadTrees::QuadTree::PointList found;
    // With the place at row 40, a column whose surface cell is 42 gets sand in rows 41 and 42; one
    // whose surface cell is 40 is already blocked at 41 and stays as it is.
    for (int32_t i = place.x - kLevelReach; i <= place.x + kLevelReach; ++i)
        for (int32_t y = place.y + 1;
             y < world->GetHeight() && i >= 0 && i < world->GetWidth() && !world->IsCellBlockedAt(i, y); ++y)
        {
            if (y == place.y + 1)
                world->CrashBlock(i, place.y, -1, 0, 0, false, false);
            world->SetBackBlock(i, y, sand);
            world->SetFrontBlock(i, y, sand, false);
            // Dwarfs are gathered here because their cells turn to sand; they are sent off after
            // the loop.
            if (tree)
                tree->QueryCell(vec2i(i, y), found, kDwarfMask);
        }
    const MainWarehouseEntity* warehouse = MainWarehouseEntity::GetMain();
    const Services& services = GetServices();
    if (warehouse && services.sendDwarfToWarehouse)
    {
        const CellPos home{warehouse->GetCellPos().x, warehouse->GetCellPos().y};
        for (QuadTrees::IQuadTreePoint* point : found)
            if (auto* transform = dynamic_cast<Transform*>(point); transform && transform->GetOwner())
                services.sendDwarfToWarehouse(transform->GetOwner(), home);
    }

    Item* altarItem = world->FindItem(HashString(GetParam(HashString("altar"))));
    ItemEntity* altar = altarItem ? world->CreateItemEntity(altarItem, place, nullptr, -1) : nullptr;
    if (altar)
    {
        const float cell = static_cast<float>(world->GetCellSize());
        const vec2f centre((static_cast<float>(place.x) + 0.5f) * cell, (static_cast<float>(place.y) + 0.5f) * cell);
        if (GameObject* boss = MobFactory::CreateMob(GetParam(HashString("boss")), centre))
            altar->GetTransform()->AddChild(boss->GetTransform());
    }
    // The place is captured by value, since the task runs after Spawn has returned.
    GetScheduler().Schedule([] { return DelayOfSeconds(kCameraDelay); },
                            [place](tsc::TaskContext) {
                                if (const Services& hooks = GetServices(); hooks.scrollCameraToCell)
                                    hooks.scrollCameraToCell(place);
                            });
    m_spawned = 1;
}

void ScorpioSphinxSpawner::SaveState(IByteStream& stream)
{
    bool spawned = m_spawned != 0;
    RecordIo::Writer(stream).Flag(spawned);
}

bool ScorpioSphinxSpawner::LoadState(IByteStream& stream)
{
    // Read into a local, so that a failed read leaves m_spawned as it was.
    bool spawned = false;
    if (!RecordIo::Reader(stream).Flag(spawned).Ok())
        return false;
    m_spawned = spawned ? 1 : 0;
    return true;
}
