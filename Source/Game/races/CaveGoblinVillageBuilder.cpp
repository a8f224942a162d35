// The cave goblin village builder: one cave area carved into a furnished village in one call.
#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/creatures/Creature.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/environment/Trees.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/races/CaveGoblinVillages.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/BlocksManager.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/World.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"
#include "core/WeightedPick.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace
{
// Turns one area into a village: it hollows out a room, digs tunnels from it, draws up a row of
// buildings and then places them with floor, trees and sheep. The order matters, since the tunnels
// find the walls by walking through the carved room, and the row is shuffled and measured before
// anything is placed. The layout list carries the plan from the choosing steps to the placing
// step. The village record is added only once the camp entity has been created.
constexpr int32_t kTunnels = 5;
constexpr int32_t kTunnelSteps = 6;
constexpr int32_t kSmallestRoom = 12;
constexpr int32_t kMainWidth = 4;
// The camp's width of 4 plus the one-cell gap that follows each entry of the row; it has to change
// together with kMainWidth.
constexpr int32_t kMainRoom = 5;
constexpr int32_t kChestWidth = 4;
// A hatch of width 1 plus its gap.
constexpr int32_t kHatchRoom = 2;
constexpr int32_t kHatchRounds = 3;

// One building of the row: a placed entity of the template, or a run of blocks of the type.
struct LayoutEntry
{
    // An entry with neither a block type nor an item still takes up its width and gets its floor,
    // but nothing is put on it.
    int32_t blockIndex = -1;
    Item* item = nullptr;
    int32_t width = 0;
    // The middle of the entry, counted from the left end of the row; filled in only after the
    // shuffle.
    int32_t position = 0;
};

// The floor block of a cell: the land list in equal bands of depth below the horizon, the first
// band nearest the surface; -1 without land types. It stands in for the level generator's layer
// pick, which the generator does not offer to the species.
int32_t PickLayerBlock(const World& world, int32_t y, const std::vector<int32_t>& land)
{
    if (land.empty())
        return -1;
    const int32_t horizon = world.GetHorizonRow();
    // At least 1, as it is the divisor below.
    const int32_t depth = std::max(1, world.GetHeight() - horizon);
    // With the horizon at 100, a height of 400 and three land types, row 250 gives 150 * 3 / 300 =
    // 1, the second type. Rows above the horizon count as depth 0, and the last index is the upper
    // bound for rows past the bottom.
    const int64_t band = static_cast<int64_t>(std::max(0, y - horizon)) * static_cast<int64_t>(land.size()) / depth;
    return land[static_cast<size_t>(std::min<int64_t>(band, static_cast<int64_t>(land.size()) - 1))];
}

bool Blocked(const World& world, int32_t x, int32_t y)
{
    // The same test with the same flags as the population scan, so what counts as open while
    // building also counts as open there.
    return world.IsCellBlocked(x, y, false, false, InvalidCellPosition);
}

void EmptyCell(World& world, int32_t x, int32_t y)
{
    if (!world.IsInside(x, y))
        return;
    world.SetFrontBlock(x, y, -1, false);
    // The neighbours' masks depend on this cell, so they are refreshed after each change.
    world.UpdateNeighbourMasks(x, y);
}

void BuildLadder(World& world, int32_t x, int32_t y, int32_t ladder)
{
    // A negative ladder type builds nothing, and the tunnels are then dug without ladders.
    if (ladder >= 0 && world.IsInside(x, y))
        world.BuildBlock(x, y, ladder, false, true);
}

void AnnouncePlaced(int32_t x, int32_t y, int32_t type)
{
    if (BlocksManager* blocks = BlocksManager::InstanceIfExists())
        blocks->OnBlockPlaced(CellPos{x, y}, type, false);
}

void DigTunnel(World& world, const vec2f& start, float angle, int32_t floorRow, int32_t ladder)
{
    // The angle gives a step of length one; rows grow downwards, so a positive dy leads down.
    const float dx = std::cos(angle);
    const float dy = std::sin(angle);
    float x = start.x;
    float y = start.y;
    // The walk through the open room ends on its wall, ceiling or floor in that direction.
    while (world.IsInside(static_cast<int32_t>(x), static_cast<int32_t>(y)) &&
           !Blocked(world, static_cast<int32_t>(x), static_cast<int32_t>(y)))
    {
        x += dx;
        y += dy;
    }
    // A ladder runs from the point where the wall was met down to the floor row, linking a high
    // tunnel mouth with the room's floor. It stops at the first unbreakable cell, and a start
    // below the floor row gets none.
    const auto column = static_cast<int32_t>(x);
    for (int32_t row = static_cast<int32_t>(y); row <= floorRow; ++row)
    {
        if (!world.IsInside(column, row) || world.FrontBlockHasProperty(column, row, Prop_no_break))
            break;
        BuildLadder(world, column, row, ladder);
    }
    // Starting from row 0 makes the first step count as a change of row, unless it lies in row 0
    // itself.
    int32_t previousRow = 0;
    for (int32_t step = 0; step < kTunnelSteps; ++step)
    {
        const CellPos rounded{static_cast<int32_t>(std::floor(x + 0.5f)), static_cast<int32_t>(std::floor(y + 0.5f))};
        if (!world.IsInside(rounded) || world.FrontBlockHasPropertyAt(rounded, Prop_no_break))
            break;
        const auto cx = static_cast<int32_t>(x);
        const auto cy = static_cast<int32_t>(y);
        EmptyCell(world, cx, cy);
        if (cy != previousRow)
        {
            // On a change of row the cell above is opened too, so that a slanting tunnel does not
            // pinch shut at the corner, and a ladder makes the climb possible.
            EmptyCell(world, cx, static_cast<int32_t>(y - 1.0f));
            BuildLadder(world, cx, cy, ladder);
        }
        x += dx;
        previousRow = rounded.y;
        y += dy;
    }
}

int32_t ChooseKind(const WorldArea& area, bool biome, bool pvp)
{
    // Outside a biome level, or with pvp, the area's name plays no part: the farm holds 3 of the 5
    // parts of the weight, the other two kinds one each.
    if (!biome || pvp)
        return PickWeightedIndex({{CaveGoblinVillage::kBarracks, 1.0f},
                                  {CaveGoblinVillage::kFarm, 3.0f},
                                  {CaveGoblinVillage::kGrave, 1.0f}});
    if (area.name == CaveGoblinVillages::kFarmArea)
        return CaveGoblinVillage::kFarm;
    if (area.name == CaveGoblinVillages::kGraveArea)
        return CaveGoblinVillage::kGrave;
    // Any other area name on a biome level means barracks.
    return CaveGoblinVillage::kBarracks;
}

void PlantTree(World& world, int32_t tx, int32_t foot)
{
    Trees* trees = world.GetTrees();
    if (!trees || trees->GetKinds().empty())
        return;
    const TreeKind& kind =
        trees->GetKinds()[static_cast<size_t>(Random::Int(static_cast<int>(trees->GetKinds().size())))];
    if (!world.GetBlockType(kind.blockIndex))
        return;
    const int32_t height = Random::Range(1, kind.maxHeight);
    // The whole height is tested before the first block is placed, so a tree that does not fit
    // leaves no stump behind. The trunk grows from the foot towards smaller rows.
    for (int32_t i = 0; i < height; ++i)
        if (!world.IsInside(tx, foot - i) || world.GetFrontBlockIndex(tx, foot - i) != -1)
            return;
    for (int32_t i = 0; i < height; ++i)
        world.PlaceBlock(tx, foot - i, kind.blockIndex, true);
    // Only the foot is announced; the record then tells the trees where the trunk stands and how
    // far it may grow.
    AnnouncePlaced(tx, foot, kind.blockIndex);
    TreeRec record;
    record.x = tx;
    record.y = foot;
    record.maxHeight = kind.maxHeight;
    record.height = height;
    record.blockIndex = kind.blockIndex;
    trees->RegisterTree(record);
}
} // namespace

void CaveGoblinVillages::BuildVillage(const WorldArea& area)
{
    World* world = CurrentWorld;
    if (!world)
        return;
    // Without a level configuration both flags are false, and the kind is drawn by weight.
    const LevelConfig* level = LevelConfig::InstanceIfExists();
    const bool biome = level && level->Has("params/isBiome");
    // "params/pvp" is a key a level has or not: its value is not read.
    const bool pvp = level && level->Has("params/pvp");

    // ---- Floor blocks ----
    std::vector<int32_t> land = world->FindBlockTypesWithProperty(Prop_land);
    // The size test keeps at least one type in the list, so dropping the first cannot leave the
    // floor without a block.
    if (land.size() >= 2 && level && level->GetPlanetIndex() == 1)
        land.erase(land.begin());
    auto floorBlock = [&](int32_t y) { return PickLayerBlock(*world, y, land); };

    // ---- Room bounds ----
    const vec2f position = area.box.GetPosition();
    int32_t x0 = static_cast<int32_t>(std::floor(area.box.GetMin().x + 0.5f));
    int32_t x1 = static_cast<int32_t>(std::floor(area.box.GetMax().x + 0.5f));
    const auto bottom = static_cast<int32_t>(std::floor(area.box.GetMax().y + 0.5f));
    // Carving begins at the row of the box's position, not at its upper edge; the edges are
    // rounded to the nearest cell, this row is cut off.
    const auto top = static_cast<int32_t>(position.y);
    const int32_t floorRow = area.first;
    if (x1 - x0 < kSmallestRoom)
    {
        // The shortfall is halved and rounded up, then added on both sides: a width of 7 gives d =
        // 3 and a width of 13, a width of 8 gives d = 2 and exactly 12.
        const int32_t d = (kSmallestRoom - (x1 - x0) + 1) / 2;
        x0 -= d;
        x1 += d;
    }

    // ---- Carving ----
    for (int32_t r = top; r <= bottom; ++r)
        for (int32_t c = x0 - 1; c <= x1 + 1; ++c)
        {
            // The two side columns keep whatever stands in the row just above the floor, while the
            // columns one further out are carved.
            if (!world->IsInside(c, r) || ((c == x0 || c == x1) && r == floorRow - 1))
                continue;
            if (r < floorRow)
                world->SetFrontBlock(c, r, -1, false);
            else if (!Blocked(*world, c, r))
                world->SetFrontBlock(c, r, floorBlock(r), false);
            world->UpdateNeighbourMasks(c, r);
        }

    // ---- Tunnels ----
    const int32_t ladder = world->FindBlockTypeIndex(HashString("cave_ladder"));
    // One random turn for the whole star, whose five tunnels then lie 72 degrees apart.
    const float a0 = Random::Float() * 2.0f * std::numbers::pi_v<float>;
    for (int32_t k = 0; k < kTunnels; ++k)
        DigTunnel(*world, position, a0 + static_cast<float>(k) * 2.0f * std::numbers::pi_v<float> / kTunnels, floorRow,
                  ladder);

    // ---- Kind and layout ----
    const int32_t kind = ChooseKind(area, biome, pvp);
    const int32_t roomWidth = x1 - x0;
    std::vector<LayoutEntry> layout;
    layout.push_back({-1, world->FindItemWithProperty(Prop_cave_goblins_camp), kMainWidth, 0});
    // The cells of the row already spoken for; only the hatches below are measured against it.
    int32_t used = kMainRoom;
    if (kind == CaveGoblinVillage::kBarracks && biome && !pvp)
        layout.push_back({-1, world->FindItem(HashString("goblin_chest")), kChestWidth, 0});
    const char* rowBlock = kind == CaveGoblinVillage::kFarm    ? "goblins_farm_fence"
                           : kind == CaveGoblinVillage::kGrave ? "cave_gravestone"
                                                               : nullptr;
    const int32_t rowType = rowBlock ? world->FindBlockTypeIndex(HashString(rowBlock)) : -1;
    if (rowType >= 0)
    {
        int32_t n = Random::Range(1, 2);
        // Each run needs at least 5 cells beside the camp. A room of 12 leaves 7, so two runs
        // become one.
        while (n > 0 && roomWidth - kMainRoom < 5 * n)
            --n;
        if (n >= 1)
        {
            // The gaps are taken off before the split: 7 cells and one run give a segment of 6, 10
            // cells and two runs give 4. The segment is thus never under 4, the lower end of the
            // range drawn from.
            const int32_t segment = ((roomWidth - kMainRoom) - n) / n;
            for (int32_t i = 0; i < n; ++i)
            {
                const int32_t width = Random::Range(4, std::min(segment, 5));
                if (width <= 3)
                    continue;
                layout.push_back({rowType, nullptr, width, 0});
                // Graves need no entry here, because a grave village gets no hatches.
                if (kind == CaveGoblinVillage::kFarm)
                    used += width + 1;
            }
        }
    }
    if (kind != CaveGoblinVillage::kGrave)
        for (int32_t round = 0; round < kHatchRounds; ++round)
        {
            // In a room of 12, barracks go from 5 to 7, 9 and 11 and get all three hatches. A farm
            // with a run of 4 stands at 10 and gets one; with a run of 5 it stands at 11 and gets
            // none.
            if (used + kHatchRoom > roomWidth)
                continue;
            const std::string name = "cave_goblins_hatch" + std::to_string(Random::Int(3) + 1);
            layout.push_back({-1, world->FindItem(HashString(name.c_str())), 1, 0});
            used += kHatchRoom;
        }

    // ---- Shuffle and row positions ----
    for (size_t i = 1; i < layout.size(); ++i)
    {
        // Each entry swaps with one at or before its own place, so the camp can end up anywhere in
        // the row.
        const auto j = static_cast<size_t>(Random::Int(static_cast<int>(i) + 1));
        if (j != i)
            std::swap(layout[i], layout[j]);
    }
    int32_t running = 0;
    for (LayoutEntry& entry : layout)
    {
        // Widths 4, 5 and 1 get the middles 2, 7 and 11 and a total of 13. The centre is then 6,
        // and the offsets from the area's position are -4, 1 and 5.
        entry.position = running + entry.width / 2;
        running += entry.width + 1;
    }
    const int32_t centre = running / 2;

    // ---- Placement ----
    const int32_t row = floorRow - 1;
    for (const LayoutEntry& entry : layout)
    {
        const float offset = static_cast<float>(entry.position - centre) + position.x;
        const auto x = static_cast<int32_t>(offset);
        const int32_t first = x - entry.width / 2;
        // One cell more than the width, so the floor also runs under the gap and joins that of the
        // next entry.
        for (int32_t k = 0; k <= entry.width; ++k)
            if (world->IsInside(first + k, floorRow))
                world->SetFrontBlock(first + k, floorRow, floorBlock(floorRow), false);
        if (entry.item)
        {
            ItemEntity* made = world->CreateItemEntity(entry.item, CellPos{x, row}, nullptr, -1);
            // The chest and the hatches are entities too, but only the camp makes a village.
            if (made && entry.item->HasProperty(Prop_cave_goblins_camp))
            {
                CaveGoblinVillage village;
                village.id = MakeVillageId();
                const auto* attackable = dynamic_cast<const IEnemyBase*>(made);
                // An entity that is an enemy base is known by its network id, any other by its
                // identifier.
                village.mainBuildingId = attackable ? attackable->GetNetworkId() : made->GetIdentifier();
                // The camp's own cell becomes the start of the population scan. Count and limit
                // keep their defaults until the village is stepped.
                village.centre = vec2i(x, row);
                village.kind = kind;
                village.warriorChance = CaveGoblinVillage::WarriorChanceOf(kind);
                // The area's box as given, not the bounds widened for a small room.
                village.box = area.box;
                village.skin = Random::Int(CaveGoblinVillages::SkinsCount(*entry.item));
                s_villages.push_back(std::move(village));
            }
        }
        else if (entry.blockIndex >= 0)
        {
            // Exactly the width this time, which leaves the gap cell free.
            for (int32_t k = 0; k < entry.width; ++k)
            {
                if (!world->IsInside(first + k, row))
                    continue;
                world->PlaceBlock(first + k, row, entry.blockIndex, true);
                AnnouncePlaced(first + k, row, entry.blockIndex);
            }
            const BlockType* type = world->GetBlockType(entry.blockIndex);
            MonstersManager* creatures = MonstersManager::InstanceIfExists();
            if (type && type->HasProperty(Prop_farm_fence) && entry.width >= 3 && creatures)
                for (int32_t i = 0; i < entry.width - 2; ++i)
                    if (Creature* sheep = creatures->CreateCreature(String("sheep"), vec2i(x, row), true, nullptr))
                        sheep->SetCaughtByFarm(true);
        }
        // The column just left of the entry, which is the gap after the previous one. If a ladder
        // or block already stands there, no tree is planted.
        PlantTree(*world, static_cast<int32_t>(offset - static_cast<float>(entry.width / 2) - 1.0f), row);
    }
}
