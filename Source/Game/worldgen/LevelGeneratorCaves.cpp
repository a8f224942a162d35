// The level generator's caves: the list of planned caves (the named caves of the biome and
// underground levels, the start points' caves of a level without sky, dragon caves and the plain
// caves of the level's cave share), their places, their carving with ceilings, floors and water,
// and what each named cave holds.
#include "Source/Game/creatures/Creature.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/races/BeetleNest.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/World.h"
#include "Source/Game/world/WorldCell.h"
#include "Source/Game/worldgen/LevelGenerator.h"
#include "core/CoreServices.h"
#include "core/HashString.h"
#include "core/Random.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
// A flooded cave's cells carry kGenerator1000 in place of kCaveWall. The rail tunnels and obsidian
// streaks stop at kCaveWall, so the choice made here also decides which cave cells halt them.
constexpr uint16_t kFloodedCave = CellFlags::kGenerator1000;
constexpr uint16_t kDryCave = CellFlags::kCaveWall;
// Both marks together, for clearing a cell that becomes floor again whichever kind of cave it
// belonged to.
constexpr uint16_t kCaveFlags = CellFlags::kCaveWall | CellFlags::kGenerator1000;

bool CaveCellBlocks(const World& world, int32_t x, int32_t y)
{
    return world.IsCellBlocked(x, y, false, false, InvalidCellPosition);
}
} // namespace

// Without a world the result is -1, the same value the carving passes to SetFrontBlock and
// SetBackBlock to empty a cell.
int32_t LevelGenerator::BlockNamed(const char* name) const
{
    return m_world ? m_world->FindBlockTypeIndex(HashString(name)) : -1;
}

// Returns null when no monsters manager exists. FurnishDragonCave ignores the result, so such a
// level simply gets its dragon cave without a guard.
Creature* LevelGenerator::MakeCreature(const char* kind, const CellPos& cell) const
{
    MonstersManager* monsters = MonstersManager::InstanceIfExists();
    if (!monsters)
        return nullptr;
    return monsters->CreateCreature(String(kind), vec2i(cell.x, cell.y), true, nullptr);
}

// Null means that no item has the property. Unlike BlockNamed, this uses m_world without a test,
// so the world must exist before the call.
ItemEntity* LevelGenerator::MakeItemWithProperty(int32_t property, const CellPos& cell) const
{
    Item* item = m_world->FindItemWithProperty(property);
    return item ? m_world->CreateItemEntity(item, cell, nullptr, -1) : nullptr;
}

// Gives each piece a random start so that the pieces keep their order, don't overlap and, if they
// fit at all, end within length. An empty list gives an empty result.
std::vector<int32_t> LevelGenerator::DistributeAlong(int32_t length, const std::vector<int32_t>& pieces)
{
    const size_t n = pieces.size();
    std::vector<int32_t> latest(n, 0);
    int32_t end = length;
    // Going backwards finds the latest start that still leaves room for the pieces behind. With
    // length 10 and pieces 5 and 3, the second may start at 7 at the latest and the first at 2.
    for (size_t i = n; i-- > 0;)
    {
        end -= pieces[i];
        latest[i] = end;
    }
    std::vector<int32_t> offsets(n, 0);
    int32_t previousEnd = 0;
    for (size_t i = 0; i < n; ++i)
    {
        // With no slack left, the piece starts right behind its predecessor. Pieces 5 and 3 in
        // length 6 have latest starts -2 and 3, so they land at 0 and 5 and the second runs past
        // the end.
        offsets[i] = latest[i] > previousEnd ? Random::Range(previousEnd, latest[i]) : previousEnd;
        previousEnd = offsets[i] + pieces[i];
    }
    return offsets;
}

// Tests a circle around the grid's middle, cut off near the bottom. The cut is drawn anew on each
// call, so the same cell can get different answers: at height 100, rows up to 90 pass the row
// test, 91 and 92 only sometimes.
bool LevelGenerator::IsInFrozenZone(int32_t x, int32_t y) const
{
    if (m_level.planetId != 5)
        return false;
    const int32_t r = Random::Int(3);
    // The squares are taken in 64 bits so that a large grid or radius can't overflow them.
    const int64_t dx = x - m_width / 2, dy = y - m_height / 2;
    const int64_t radius = m_level.frozenRadius;
    return y < m_height - r - 7 && dx * dx + dy * dy < radius * radius;
}

// The order of the list matters, because PlaceCaveBoxes gives out room from front to back: special
// caves come before the plain ones that fill up the count. Position {0, 0} means that a place is
// still to be found. Some start points also get their row here, which CarveCaves relies on.
std::vector<LevelGenerator::CaveRequest> LevelGenerator::PlanCaves()
{
    const LevelValues& v = m_level;
    std::vector<CaveRequest> caves;
    // Height comes before width here, while size holds width first. The returned reference points
    // into the vector and is valid only until the next add, so callers set their extra field at
    // once. They draw the height into a local first because C++ leaves the order of argument
    // evaluation open, and two draws in one call could swap.
    const auto add = [&caves, this](CellPos position, int32_t height, int32_t width, const char* name) -> CaveRequest& {
        CaveRequest cave;
        cave.position = position;
        // No cave is larger than the grid.
        cave.size = vec2i(std::min(width, m_width), std::min(height, m_height));
        cave.name = name ? name : "";
        caves.push_back(cave);
        return caves.back();
    };

    // The plain caves' count: the cave share of the grid over the mean cave's size.
    int32_t count = 0;
    // Mean width times mean height, with both halvings joined in the division by 4. Widths 10 and
    // 20 with heights 6 and 10 give 30 * 16 / 4 = 120 cells.
    const int64_t meanSize = int64_t{v.caveWidth.x + v.caveWidth.y} * (v.caveHeight.x + v.caveHeight.y) / 4;
    if (meanSize <= 0)
        LeaveOut("plain caves");
    else
    {
        // A share beyond the whole ground, or more caves than one per hundred cells, would only
        // make the placement try without end.
        const int64_t share = std::clamp(v.caveArea, 0, 100);
        // On a grid 200 wide and 100 high, a share of 10 makes 2000 cells; at a mean of 120 cells
        // that is 16 caves. The share is 64 bits wide, which keeps the product from overflowing.
        count =
            static_cast<int32_t>(static_cast<float>(share * m_height * m_width / 100) / static_cast<float>(meanSize));
        if (count > m_width * m_height / kCellsPerCave)
        {
            count = m_width * m_height / kCellsPerCave;
            LeaveOut("plain caves beyond one per hundred cells");
        }
    }

    // These caves take their size from around the upper bounds of the plain caves, so they are
    // among the largest of the level.
    const auto goblinSize = [&](CellPos at, const char* name) {
        const int32_t w = Random::Range(v.caveWidth.y - 2, v.caveWidth.y + 2);
        const int32_t h = Random::Range(v.caveHeight.y - 2, v.caveHeight.y + 2);
        add(at, h, w, name);
    };
    if (v.underground && !v.isBiome)
    {
        for (const char* name : {"cave_goblin_barrac", "cave_goblin_farm", "cave_goblin_grave"})
            goblinSize(CellPos{0, 0}, name);
        const int32_t h = Random::Range(10, v.caveHeight.y);
        add(CellPos{0, 0}, h, Random::Range(16, v.caveWidth.y), nullptr);
    }
    else if (v.underground && v.isBiome && !v.pvp)
    {
        // Only this one of the three has a fixed place, halfway between the horizon and the
        // bottom. The other two are searched for like plain caves.
        goblinSize(CellPos{m_width / 2, m_horizon + (m_height - m_horizon) / 2}, "cave_goblin_barrac");
        goblinSize(CellPos{0, 0}, "cave_goblin_farm");
        goblinSize(CellPos{0, 0}, "cave_goblin_grave");
    }

    if (m_horizon < 1)
    {
        // Without sky, everything planned so far is dropped, the goblin caves included. The caves
        // added further down are not affected, and the plain ones still fill up to the count.
        caves.clear();
        if (!v.pvp)
            for (CellPos& start : m_startPoints)
            {
                // Row 0 stands for a start without a row yet. The loop holds a reference, so the
                // drawn row is stored in m_startPoints too; CarveCaves later finds a player's cave
                // by comparing these positions. At height 200 the row lies between 10 and 70.
                if (start.y == 0)
                    start.y = Random::Range(10, m_height * 30 / 100 + 10);
                const int32_t h = Random::Range(4, 8);
                add(start, h, Random::Range(7, 12), nullptr);
            }
    }

    if (v.planetId == 5)
    {
        if (v.pvp)
        {
            const int32_t h = Random::Range(7, 9);
            // The arena spans nearly the whole width: at width 100 it is 86 to 90 cells wide.
            // openBack makes the carving remove the back blocks as well.
            add(CellPos{m_width / 2, m_height / 2 - 14}, h, m_width - Random::Range(10, 14), "iceCave").openBack = true;
            for (int32_t n = Random::Range(5, 6); n > 0; --n)
            {
                const int32_t eh = Random::Range(5, 6);
                add(CellPos{0, 0}, eh, Random::Range(8, 9), "elfCave");
            }
        }
        else
        {
            const int32_t h = Random::Range(33, 35);
            // CarveCaves recognises this cave by its position in the exact middle when it places
            // the ice platforms, so both places must use the same expression.
            add(CellPos{m_width / 2, m_height / 2}, h, Random::Range(26, 28), "iceCave");
        }
    }

    if (v.biomeBeetles)
    {
        if (v.pvp)
        {
            const int32_t h = Random::Range(7, 9);
            add(CellPos{m_width / 2, m_height / 2 - 14}, h, m_width - Random::Range(10, 14), "pvpCave").openBack = true;
        }
        else
        {
            // The queen's cave goes to the side away from the first start point. Without start
            // points it goes to the left.
            const bool startLeft = !m_startPoints.empty() && m_startPoints.front().x < m_width / 2;
            add(CellPos{startLeft ? m_width - 15 : 15, m_height - 15}, 13, Random::Range(24, 26), "beetles_queen_main");
        }
        for (int32_t n = Random::Range(5, 7); n > 0; --n)
        {
            const int32_t h = Random::Range(6, 8);
            add(CellPos{0, 0}, h, Random::Range(13, 15), "beetles_queen");
        }
    }

    if (v.underground)
        for (int32_t n = Random::Range(5, 7); n > 0; --n)
        {
            const int32_t h = Random::Range(9, 12);
            add(CellPos{0, 0}, h, Random::Range(10, 12), nullptr).dragon = true;
        }

    // The plain caves fill up to the count; those planned before count too.
    while (static_cast<int32_t>(caves.size()) < count)
    {
        const int32_t h = Random::Range(v.caveHeight.x, v.caveHeight.y);
        CaveRequest& cave = add(CellPos{0, 0}, h, Random::Range(v.caveWidth.x, v.caveWidth.y), nullptr);
        // A draw up to the ratio floods the cave, so a higher ratio means more water. Only these
        // plain caves are given the flooded mark.
        cave.flooded = !(Random::Float() > v.caveWithStoneRatio);
    }
    return caves;
}

// Replaces the list by the caves that have a place, in the same order. Boxes include the border on
// each side, which keeps the searched caves apart from those placed before them.
void LevelGenerator::PlaceCaveBoxes(std::vector<CaveRequest>& caves)
{
    const int32_t border = m_level.caveBorder;
    std::vector<GenBox> placed;
    std::vector<CaveRequest> kept;
    kept.reserve(caves.size());
    for (CaveRequest& cave : caves)
    {
        const int32_t a = cave.size.x / 2 + border, b = cave.size.y / 2 + border;
        // A cave with a fixed position is kept without an overlap test, but its box is recorded so
        // that the caves searched for afterwards avoid it.
        if (!(cave.position == CellPos{0, 0}))
        {
            placed.push_back(GenBox{cave.position.x, cave.position.y, 2 * a, 2 * b});
            kept.push_back(cave);
            continue;
        }
        bool found = false;
        for (int32_t tries = 0; tries < kCavePlaceTries && !found; ++tries)
        {
            // The row leaves half the cave's height and caveUpBorder below the horizon, and 11
            // rows beyond the cave's lower half at the bottom.
            const int32_t y =
                Random::Range(m_horizon + cave.size.y / 2 + m_level.caveUpBorder, m_height - cave.size.y / 2 - 11);
            // The box covers many rows but the margin is read for one: its upper edge when
            // coastline.x is less than coastline.y, otherwise its lower edge.
            const int32_t margin = CoastMargin(m_level.coastline.x < m_level.coastline.y ? y - b : y + b);
            // The box keeps margin + 1 columns free on both sides. With width 200, a = 8 and
            // margin 10, the draw is 0 to 161, x is 19 to 180 and the box reaches from column 11
            // to 188.
            const int32_t x = Random::Int(m_width - 2 * a - 2 * margin - 2) + margin + a + 1;
            const GenBox box{x, y, 2 * a, 2 * b};
            if (std::any_of(placed.begin(), placed.end(), [&](const GenBox& p) { return box.Overlaps(p); }))
                continue;
            placed.push_back(box);
            cave.position = CellPos{x, y};
            found = true;
        }
        // A cave that found no room within its tries is dropped, so the level can end up with
        // fewer caves than planned.
        if (found)
            kept.push_back(cave);
    }
    caves = std::move(kept);
}

// Works column by column: outline, opening, ceiling, floor, then water or a floor cover. Besides
// left and right it reports through area: box and second cover the opened cells, and first
// receives the mean floor row that the furnishing goes by.
void LevelGenerator::CarveCave(const CaveRequest& cave, WorldArea& area, int32_t& left, int32_t& right)
{
    World& world = *m_world;
    const LevelValues& v = m_level;
    const int32_t cx = cave.position.x, cy = cave.position.y;
    const int32_t w = cave.size.x, h = cave.size.y;
    const int32_t halfW = w / 2;
    left = cx - halfW;
    right = cx + halfW;
    // Drawn once for the whole cave: below 1, a dry cave keeps its bare stone floor in every
    // column.
    const int32_t floorValue = Random::Range(v.caveDirtFloor.x, v.caveDirtFloor.y);
    const int32_t stone = BlockNamed("stone");
    const int32_t sand = m_blocks.sand;
    const bool named = !cave.name.empty();
    const bool beetleCave = cave.name == "beetles_queen" || cave.name == "beetles_queen_main";
    int64_t floorSum = 0;
    int32_t columns = 0;
    for (int32_t x = left; x <= right; ++x)
    {
        const double t = halfW > 0 ? static_cast<double>(x - cx) / halfW : 0.0;
        // The sine of the arc cosine turns the column's distance from the middle into an ellipse's
        // half height. For width 20 and height 10, a column 5 off the middle has t = 0.5 and 5 *
        // 0.866, cut to 4 rows. The clamp keeps acos within its domain.
        const int32_t half = static_cast<int32_t>(h / 2 * std::sin(std::acos(std::clamp(t, -1.0, 1.0))));
        int32_t top = cy - half;
        // A dragon cave has a level floor two rows below its middle. Its mean floor is therefore
        // exactly cy + 2 and the furnishings stand in one even row.
        int32_t bottom = cave.dragon ? cy + 2 : cy + half;
        const int32_t topMove = Random::Int(3) - 1;
        // The ceiling is roughened only where the result stays within two rows of its highest row,
        // so the steep sides keep their curve. With cy = 50 and h = 10, the moved top must lie in
        // rows 43 to 47.
        if (std::abs(top + topMove - (cy - h / 2)) <= 2)
            top += topMove;
        const int32_t bottomMove = Random::Int(3) - 1;
        if (!cave.dragon && std::abs(bottom + bottomMove - (cy + h / 2)) <= 1)
            bottom += bottomMove;
        floorSum += bottom;
        ++columns;

        for (int32_t y = top; y <= bottom; ++y)
        {
            if (!world.IsInside(x, y))
                continue;
            // Water left in the cell is removed before it opens, so a dry cave starts out dry and
            // a flooded one gets only the water added below.
            Water::SetCellWater(world, CellPos{x, y}, 0);
            world.SetFrontBlock(x, y, -1, false);
            if (cave.openBack)
                world.SetBackBlock(x, y, -1);
            uint16_t flags = cave.flooded ? kFloodedCave : kDryCave;
            if (cave.dragon || named)
                flags |= CellFlags::kAreaCell;
            world.SetCellFlags(x, y, flags);
            area.box.Expand(vec2f(static_cast<float>(x), static_cast<float>(y)));
            ++area.second;
        }

        // The ceiling: lianas, beetle remains or a stalactite under the ground layer.
        const int32_t p = Random::Int(100) + 1;
        // One draw p serves both ceiling and floor. With caveStalactite at 30, values 1 to 29 give
        // a stalactite here and allow a stalagmite below, so the two stand in the same column.
        if (p >= v.caveStalactite || v.planetId == 5 || v.planetId == 8)
        {
            // Hanging pieces need a blocking cell above to hang from.
            if (world.IsInside(x, top) && CaveCellBlocks(world, x, top - 1))
            {
                if (v.planetId == 5)
                    world.SetFrontBlock(
                        x, top, BlockNamed(IsInFrozenZone(x, top) ? "biome1_liana_frozen" : "biome1_liana"), false);
                else if (v.biomeBeetles && beetleCave && Random::Float() < 0.4f)
                    world.SetFrontBlock(
                        x, top, BlockNamed(Random::Int(2) == 0 ? "beetle_biome_corpse1" : "beetle_biome_corpse2"),
                        false);
            }
        }
        else if (world.IsInside(x, top - 1))
        {
            // The row above the opening gets the land's own block at the back, and that block
            // type's "stalactite" parameter picks the piece in front. Types without one use the
            // dirt stalactite.
            const int32_t ground = world.RemapBlock(LandBlockAt(x, top - 1));
            world.SetBackBlock(x, top - 1, ground);
            const BlockType* type = world.GetBlockType(ground);
            const String* own = type ? type->params.Find(HashString("stalactite")) : nullptr;
            const int32_t stalactite =
                own && !own->empty() ? world.FindBlockTypeIndex(HashString(*own)) : BlockNamed("dirt_stalactite");
            world.SetFrontBlock(x, top - 1, stalactite, false);
        }

        // The floor.
        for (int32_t y = bottom, last = bottom + Random::Int(3); y <= last; ++y)
            if (world.IsInside(x, y))
            {
                // One to three rows of stone, starting with the lowest opened row, which becomes
                // solid again and must lose its cave marks.
                world.SetFrontBlock(x, y, stone, false);
                world.SetBackBlock(x, y, stone);
                world.ClearCellFlags(x, y, kCaveFlags);
            }

        if (cave.flooded)
        {
            if (world.IsInside(x, cy))
            {
                Water& water = Water::For(world);
                // Water is set from the cave's middle row upwards until a blocked unit or the top
                // of the grid. The ceiling must be finished first, since it is what ends this
                // loop.
                for (int32_t u = Water::CellToUnit(world, CellPos{x, cy}).y + 3;
                     u >= 0 && !Water::IsBlockedForWater(world, x, u, Water::kNoUnit); --u)
                    water.SetUnit(x, u);
            }
        }
        else if (floorValue >= 1 && world.IsInside(x, bottom))
        {
            // Replaces the upper stone row by sand or the local land in even parts; planet 5 gets
            // land only.
            int32_t block = v.planetId != 5 && Random::Int(2) == 1 ? sand : LandBlockAt(x, bottom);
            world.SetBackBlock(x, bottom, block);
            // The back keeps the ground while the front becomes the stalagmite. Sand never carries
            // one.
            if (p < v.caveStalactite && block != sand && v.planetId != 5 && v.planetId != 8)
                block = BlockNamed("dirt_stalagmite");
            world.SetFrontBlock(x, bottom, block, false);
            world.ClearCellFlags(x, bottom, kCaveFlags);
        }
    }
    // A whole-number mean over all columns, including those outside the grid: floors 54, 55 and 55
    // give 54. Single columns can therefore differ from it by some rows.
    area.first = columns > 0 ? static_cast<int32_t>(floorSum / columns) : cy;
}

// Expects the carved cave and its floor row. Everything stands in the row above the floor, and the
// later pieces replace the skeletons laid first.
void LevelGenerator::FurnishDragonCave(const CaveRequest& cave, int32_t averageFloor)
{
    World& world = *m_world;
    const int32_t left = cave.position.x - cave.size.x / 2, right = cave.position.x + cave.size.x / 2;
    world.GetLairs().push_back(cave.position);
    const int32_t skeleton = BlockNamed("dragon_cave_skeleton");
    for (int32_t x = left + 1; x <= right - 1; ++x)
        if (world.IsInside(x, averageFloor - 1))
            world.SetFrontBlock(x, averageFloor - 1, skeleton, false);
    // The nest and, now and then, a toad: pieces along the floor in shuffled order.
    struct Piece
    {
        bool nest;
        int32_t length;
    };
    // The lengths include free space: the nest fills the first three of its five cells, the toad
    // the middle one of its three.
    std::vector<Piece> pieces{{true, 5}};
    if (Random::Float() < 0.3f)
        pieces.push_back({false, 3});
    // DistributeAlong keeps the order it is given, so the shuffle decides which piece stands
    // further left.
    ShuffleList(pieces);
    std::vector<int32_t> lengths;
    for (const Piece& piece : pieces)
        lengths.push_back(piece.length);
    // The length is the number of columns between the two edge columns. With left 45 and right 55
    // that is 9, enough for 5 + 3.
    const std::vector<int32_t> offsets = DistributeAlong(right - left - 1, lengths);
    const int32_t row = averageFloor - 1;
    for (size_t i = 0; i < pieces.size(); ++i)
    {
        if (pieces[i].nest)
        {
            for (int32_t k = 0; k < 3; ++k)
                if (world.IsInside(left + 1 + offsets[i] + k, row))
                    world.PlaceBlock(left + 1 + offsets[i] + k, row, BlockNamed("dragon_cave_nest"), false);
        }
        else if (world.IsInside(left + 2 + offsets[i], row))
            world.PlaceBlock(left + 2 + offsets[i], row, BlockNamed("tricky_toki"), false);
    }
    MakeCreature("dragon_guard", CellPos{cave.position.x, averageFloor - 2});
}

// Works on the mean floor row, which need not match each column's own floor: it opens that row,
// lays obsidian beneath and strews eggs. The nest is created last, two rows above the mean floor.
void LevelGenerator::FurnishBeetleCave(const CaveRequest& cave, int32_t averageFloor, bool queen)
{
    World& world = *m_world;
    const int32_t left = cave.position.x - cave.size.x / 2, right = cave.position.x + cave.size.x / 2;
    const int32_t obsidian = BlockNamed("obsidian_ground");
    for (int32_t x = left; x <= right; ++x)
    {
        if (!world.IsInside(x, averageFloor))
            continue;
        // Three columns at each side keep their floor block: from 10 to 24, only 13 to 21 are
        // emptied.
        if (x - left > 2 && right - x > 2)
            world.SetFrontBlock(x, averageFloor, -1, false);
        if (world.IsInside(x, averageFloor + 1))
            world.SetFrontBlock(x, averageFloor + 1, obsidian, false);
        if (queen)
        {
            // The second draw happens only when the first fails, so small eggs come to 0.95 *
            // 0.08, about 7.6 percent of the columns.
            if (Random::Float() < 0.05f)
                world.SetFrontBlock(x, averageFloor, BlockNamed("beetle_biome_egg_big"), false);
            else if (Random::Float() < 0.08f)
                world.SetFrontBlock(x, averageFloor, BlockNamed("beetle_biome_egg"), false);
        }
        else if (Random::Float() < 0.1f)
            world.SetFrontBlock(x, averageFloor, BlockNamed("beetle_biome_egg"), false);
    }
    BeetleNest::Create(vec2i(cave.position.x, averageFloor - 2), queen);
}

// Each cave is carved and then furnished before the next one, because the furnishing needs the
// floor row that CarveCave reports. The world's old area list is thrown away first.
void LevelGenerator::CarveCaves()
{
    World& world = *m_world;
    const LevelValues& v = m_level;
    std::vector<CaveRequest> caves = PlanCaves();
    PlaceCaveBoxes(caves);
    world.GetAreas().clear();
    const int32_t stone = BlockNamed("stone");
    for (const CaveRequest& cave : caves)
    {
        WorldArea area;
        area.name = String(cave.name.c_str());
        area.flag = cave.flooded ? 1 : 0;
        int32_t left = 0, right = 0;
        CarveCave(cave, area, left, right);
        const int32_t floor = area.first;

        if (cave.dragon)
            FurnishDragonCave(cave, floor);
        if (v.planetId == 5 && !v.pvp && cave.position == (CellPos{m_width / 2, m_height / 2}))
            PlaceIcePlatforms(CellPos{left, cave.position.y - cave.size.y / 2},
                              CellPos{right, cave.position.y + cave.size.y / 2});
        const bool arena = v.pvp && (cave.name == "iceCave" || cave.name == "pvpCave");
        if (arena)
            for (int32_t x = left; x <= right; x += 4)
                world.RevealCells(CellPos{x, cave.position.y + Random::Int(3) - 1}, 4);
        if (v.pvp && cave.name == "elfCave")
            PlaceSettlement(vec2f(static_cast<float>(cave.position.x), static_cast<float>(cave.position.y)),
                            vec2f(static_cast<float>(cave.size.x), static_cast<float>(cave.size.y)), floor);
        if (cave.name == "beetles_queen")
            FurnishBeetleCave(cave, floor, false);
        else if (cave.name == "beetles_queen_main")
            FurnishBeetleCave(cave, floor, true);

        // The arena puts every player on its floor; a start point's own cave puts that player on
        // the cave's floor and becomes the home cave.
        const auto standOn = [&](CellPos& start, bool clearAbove) {
            // The mean floor can lie inside the ground of a single column. Five columns are
            // therefore opened at the start's row and get stone beneath: with floor 55, row 55 is
            // emptied and row 56 becomes stone. This comes after the furnishing, so nothing placed
            // there remains in the way.
            start.y = floor;
            for (int32_t x = start.x - 2; x <= start.x + 2; ++x)
            {
                if (clearAbove && world.IsInside(x, floor - 1))
                    world.SetFrontBlock(x, floor - 1, -1, false);
                if (world.IsInside(x, floor))
                    world.SetFrontBlock(x, floor, -1, false);
                if (world.IsInside(x, floor + 1))
                    world.SetFrontBlock(x, floor + 1, stone, false);
            }
        };
        if (arena)
            for (CellPos& start : m_startPoints)
                standOn(start, true);
        // Dragon caves are never listed as areas; they were entered as lairs instead. Of the start
        // caves only the first player's is listed, while the others are carved but not recorded.
        bool keep = !cave.dragon;
        for (size_t i = 0; i < m_startPoints.size(); ++i)
            if (cave.position == m_startPoints[i])
            {
                // This changes the start's row, so the comparison with cave.position would no
                // longer hold afterwards. A cave serves one start point, and the loop ends here.
                standOn(m_startPoints[i], false);
                area.name = String("Sweet Home");
                keep = keep && i == 0;
                break;
            }
        if (keep)
            world.GetAreas().push_back(area);
    }
}
