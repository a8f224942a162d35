// The hives' frame: the egg raising of awake hives every frame, and once a second the raid cycle
// and the wake of sleeping hives that a dwarf has come near.
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/races/BeetleBiomeWorld.h"
#include "Source/Game/races/BeetleBoss.h"
#include "Source/Game/races/BeetleEgg.h"
#include "Source/Game/races/BeetleHiveRegistry.h"
#include "Source/Game/races/BeetleQueen.h"
#include "Source/Game/world/WorldCell.h"
#include "Source/Game/world/WorldLevelState.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/HashString.h"
#include "core/Random.h"

#include <string>

namespace
{
// The hives' frame hook, with the other spawners while spawning is on (the beetle-biome place).
[[maybe_unused]] const bool s_hiveHook =
    (MonstersManager::RegisterSpawnHook(MonstersManager::SpawnGroup::Spawning, 60, &BeetleHiveRegistry::Update), true);

// The dwarf in its three forms.
constexpr int32_t kHiveDwarfTypes[] = {1, 35874, 41};

// The growth state names, made once so that steady frames allocate nothing.
const HashString& HiveGrowthState(int32_t stage)
{
    static const HashString s_states[] = {HashString("stage1"), HashString("stage2"), HashString("stage3"),
                                          HashString("stage4")};
    // LoadState takes growthStage from the file unchecked, so the clamp keeps the index inside the
    // table: stage 0 or below gives "stage1", stage 9 gives "stage4".
    return s_states[std::clamp(stage, 1, BeetleHiveRegistry::kLastGrowthStage) - 1];
}

const HashString& HiveHatchState()
{
    static const HashString s_hatch(BeetleEgg::kHatchState);
    return s_hatch;
}

// Takes the front blocks out of every cell the creature's body covers, the box placed at its
// position lifted by a share of its height.
void MakeHiveRoomFor(AI& creature, World* world)
{
    BBox body = creature.GetBounds();
    body.SetPosition(creature.GetPosition().x,
                     creature.GetPosition().y + static_cast<float>(creature.GetHeight()) * 0.175f);
    // The covered cells are collected first and cleared afterwards, so a body that spans several
    // cells gets room in all of them, not just in the cell it was placed at.
    std::vector<vec2i> cells;
    body.GetCells(cells);
    for (const vec2i& cell : cells)
        BeetleBiomeWorld::ClearFrontBlock(world, cell, false);
}

// A queen at the hive cell with the hive's id and room for its body; null when none is made.
BeetleQueen* MakeHiveQueen(const BeetleHive& hive, World* world)
{
    MonstersManager* registry = MonstersManager::InstanceIfExists();
    auto* queen = registry ? dynamic_cast<BeetleQueen*>(registry->CreateCreature(String(BeetleHiveRegistry::kQueenKind),
                                                                                 hive.cell, true, nullptr))
                           : nullptr;
    // Also the way out when there is no registry or the created object is not a BeetleQueen, since
    // both leave the cast result null.
    if (!queen)
        return nullptr;
    // The id ties the queen to its record: on a load the registry keeps the queen link only if the
    // queen's hive id equals the hive's.
    queen->SetHiveId(hive.id);
    MakeHiveRoomFor(*queen, world);
    return queen;
}
} // namespace

bool BeetleHiveRegistry::IsOpenSky(const IGameWorld& world, const vec2i& cell)
{
    // A cell outside the world counts as closed, so a caller looking for sky needs its own stop at
    // the world's edge, as PocketTop has with row 0.
    const WorldCell* c = world.IsInside(cell.x, cell.y) ? world.GetCell(cell.x, cell.y) : nullptr;
    return c && c->third == -1 && c->back == -1;
}

void BeetleHiveRegistry::Update(float dt)
{
    // A remote client leaves the hive records alone; raising, raids and waking run where the game
    // is hosted or played alone.
    if (NetworkHelper::IsRemoteClient())
        return;
    MonstersManager* registry = MonstersManager::InstanceIfExists();
    // With the queen kind switched off the hives stand still entirely: no egg grows, no raid
    // counts down and the wake timer keeps its value.
    if (!registry || !registry->IsCreatureEnabled(HashString(kQueenKind)))
        return;
    for (BeetleHive& hive : s_hives)
        if (hive.active)
            RaiseEggs(hive, dt);
    // The frame that brings the timer to zero still returns, and the pass runs in the next one.
    // With dt 0.25 a pass sets 1.0, four frames use it up and the fifth makes the next pass. After
    // Reset the timer is 0, so the first frame makes a pass at once.
    if (s_wakeTimer > 0.0f)
    {
        s_wakeTimer -= dt;
        return;
    }
    s_wakeTimer = kWakeCheckPeriod;
    // Waking makes creatures, which never adds hives, so the list holds still during the pass.
    for (BeetleHive& hive : s_hives)
    {
        // Sleeping hives go through the raid check too. A hive from AddHive has a limit of at
        // least 10 and no children, so the child threshold turns it away. A hive woken below meets
        // its first raid check in the next pass.
        UpdateRaid(hive);
        if (!hive.active)
            TryWake(hive);
    }
}

// Runs one egg at a time through two timers: hatchTimer decides when the selected egg hatches,
// growthTimer moves it through its stages meanwhile. A frame either handles the expired hatch
// timer or counts both timers down, not both.
void BeetleHiveRegistry::RaiseEggs(BeetleHive& hive, float dt)
{
    const auto eggCount = static_cast<int32_t>(hive.eggs.size());
    // Covers both no selection (-1) and an index past the end, which arises when the selected egg
    // was the last in the list and RemoveEgg took it out. Without eggs the old index stays, and
    // the checks further down keep it from being used.
    if ((hive.selectedEgg < 0 || hive.selectedEgg >= eggCount) && eggCount > 0)
    {
        hive.selectedEgg = Random::Int(eggCount);
        hive.growthStage = 1;
    }
    if (hive.hatchTimer <= 0.0f)
    {
        // Full, or nothing to hatch: the expired timer waits for a child's death or an egg.
        if (hive.livingChildren >= hive.eggLimit || hive.selectedEgg == -1)
            return;
        if (hive.selectedEgg >= 0 && hive.selectedEgg < eggCount)
        {
            // The pointer is copied before the erase, which shifts the later entries down. The egg
            // leaves the list before it changes state, so a hatching egg can't be selected again.
            BeetleEgg* egg = hive.eggs[static_cast<size_t>(hive.selectedEgg)];
            hive.eggs.erase(hive.eggs.begin() + hive.selectedEgg);
            // The child is counted as soon as its egg starts to hatch, before the animation has
            // played, so the limit check and the share below already include it.
            ++hive.livingChildren;
            egg->SetState(HiveHatchState());
        }
        hive.growthStage = 1;
        hive.selectedEgg = -1;
        const float share =
            hive.eggLimit != 0 ? static_cast<float>(hive.livingChildren) / static_cast<float>(hive.eggLimit) : 0.0f;
        // The fuller the hive, the longer the next wait, from 20 s towards 40 s. With 10 living
        // children and a limit of 40 the share is 0.25 and the wait 25 s.
        hive.hatchTimer = (share + 1.0f) * BeetleHive::kFirstHatchWait;
        return;
    }
    // Both timers also run while the hive has no egg, and the stage may rise with them; selecting
    // an egg later puts the stage back to 1.
    hive.hatchTimer -= dt;
    hive.growthTimer -= dt;
    // With the starting values, stage 2 comes after about 5 s, stage 3 after 10 and stage 4 after
    // 15, and the egg hatches at about 20. At stage 4 the timer is no longer refilled.
    if (hive.growthTimer <= 0.0f && hive.growthStage < kLastGrowthStage)
    {
        hive.growthTimer = hive.growthPeriod;
        ++hive.growthStage;
        if (hive.selectedEgg >= 0 && hive.selectedEgg < static_cast<int32_t>(hive.eggs.size()))
            hive.eggs[static_cast<size_t>(hive.selectedEgg)]->SetState(HiveGrowthState(hive.growthStage));
    }
}

void BeetleHiveRegistry::UpdateRaid(BeetleHive& hive)
{
    // Integer arithmetic rounds the threshold down: a limit of 29 gives 1450 / 100, so 14 children
    // are enough. Below the threshold a raid already begun is paused, since its timer is not
    // touched either.
    if (hive.livingChildren < hive.eggLimit * kRaidPercent / 100)
        return;
    if (hive.raid)
    {
        // Takes off the check period rather than a frame time because this runs once per pass.
        // From 120 the timer reaches 0 after 120 passes and falls below -30 after 151; the pass
        // after that can start a new countdown.
        hive.raidTimer -= kWakeCheckPeriod;
        if (hive.raidTimer < kRaidEnd)
            hive.raid = false;
        return;
    }
    hive.raidTimer = kRaidCountdown;
    hive.raid = true;
}

bool BeetleHiveRegistry::TryWake(BeetleHive& hive)
{
    const EnemyManager* enemies = EnemyManager::InstanceIfExists();
    if (!enemies)
        return false;
    // The comparison is strict: a dwarf 19 cells away in a straight line (361) wakes the hive, one
    // at exactly 20 (400) does not.
    for (const IEnemyBase* object : enemies->GetActive())
        if (object->IsAnyType({kHiveDwarfTypes[0], kHiveDwarfTypes[1], kHiveDwarfTypes[2]}) &&
            object->CellDistanceSqTo(hive.cell) < kWakeDistanceSq)
        {
            Wake(hive);
            // Leaves the loop right after Wake, which creates creatures and may thereby change the
            // list being walked.
            return true;
        }
    return false;
}

int32_t BeetleHiveRegistry::PocketTop(const vec2i& hiveCell)
{
    const IGameWorld* world = IGameWorld::Of(CurrentWorld);
    if (!world)
        return 0;
    // Climbs from the row above the hive, rows counting down towards the top of the world, until
    // it meets open sky. Row 0 ends the search whether or not it is open.
    int32_t top = hiveCell.y - 1;
    while (top > 0 && !IsOpenSky(*world, vec2i(hiveCell.x, top)))
        --top;
    for (const WorldArea& area : BeetleBiomeWorld::Areas(CurrentWorld))
        if (!area.name.empty() &&
            area.box.Contains(vec2f(static_cast<float>(hiveCell.x), static_cast<float>(hiveCell.y))))
        {
            // For an area row value of 40, a top of 35 is moved up to 31, while a top of 20 is
            // already far enough above and stays. The first named area that holds the hive
            // decides, even when it changes nothing.
            if (top + kPocketAreaMargin >= area.first)
                top = area.first - kPocketAreaMargin;
            break;
        }
    return top;
}

void BeetleHiveRegistry::Wake(BeetleHive& hive)
{
    World* world = CurrentWorld;
    const IGameWorld* view = IGameWorld::Of(world);
    if (view)
    {
        hive.queen = MakeHiveQueen(hive, world);
        if (hive.main)
        {
            // The second queen carries the hive's id but isn't stored in the record, whose queen
            // link stays with the first.
            MakeHiveQueen(hive, world);
            // The pocket, 5 columns by 6 rows, is cleared before the boss is made, so the boss
            // appears in open space.
            const int32_t top = PocketTop(hive.cell);
            for (int32_t y = top; y < top + kPocketRows; ++y)
                for (int32_t x = hive.cell.x - kPocketHalfWidth; x <= hive.cell.x + kPocketHalfWidth; ++x)
                    BeetleBiomeWorld::ClearFrontBlock(world, vec2i(x, y), true);
            MonstersManager* registry = MonstersManager::InstanceIfExists();
            auto* boss = registry ? dynamic_cast<BeetleBoss*>(registry->CreateCreature(
                                        String(kBossKind), vec2i(hive.cell.x, top), true, nullptr))
                                  : nullptr;
            if (boss)
            {
                const float size = static_cast<float>(view->GetCellSize());
                // The boss is created at the pocket's top row and then set down to its bottom row,
                // keeping its x. With a top of 31 and a cell size of 10, y becomes 36 * 10 = 360.
                boss->SetPosition(vec2f(boss->GetPosition().x, static_cast<float>(top + kPocketRows - 1) * size));
                boss->SetHiveId(hive.id);
            }
        }
    }
    // Set even when there was no world or a creature could not be made, so a hive gets one waking
    // and TryWake is not called for it again.
    hive.active = true;
}
