// The level generator's islands and tunnels: floating islands of earth with hanging roots in the
// sky, winding tunnels through the ground, rail tunnels with timber or ice pieces and the
// obsidian streaks of the frozen planet.
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/LevelPrism.h"
#include "Source/Game/world/World.h"
#include "Source/Game/world/WorldCell.h"
#include "Source/Game/worldgen/LevelGenerator.h"
#include "core/CoreServices.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace
{
bool IslandCellBlocks(const World& world, int32_t x, int32_t y)
{
    return world.IsCellBlocked(x, y, false, false, InvalidCellPosition);
}

// Both ends belong to the row. Without a prism the whole width counts.
std::pair<int32_t, int32_t> RowRange(int32_t row, int32_t width)
{
    const LevelPrism* prism = LevelPrism::InstanceIfExists();
    return prism ? prism->GetRowRange(row) : std::pair<int32_t, int32_t>{0, width - 1};
}

// Looks at the type and its direct base, no further. A null type has no property.
bool HasOrBase(const BlockType* type, int32_t property)
{
    return type && (type->HasProperty(property) || (type->GetBase() && type->GetBase()->HasProperty(property)));
}
} // namespace

void LevelGenerator::BuildIslandsAndTunnels()
{
    BuildIslands();
    DigTunnels();
}

// Works in three passes: sizes, then places, then shapes. An island that finds no free place
// within its tries is left out.
void LevelGenerator::BuildIslands()
{
    World& world = *m_world;
    const LevelValues& v = m_level;
    // flyIslandsArea is a percentage of the grid. At 200 by 100 cells a value of 3 asks for 600
    // cells, which at a mean size of 120 makes 5 islands.
    const float area = static_cast<float>(m_width) * v.flyIslandsArea * static_cast<float>(m_height) / 100.0f;
    const int64_t meanSize =
        int64_t{v.flyIslandsWidth.x + v.flyIslandsWidth.y} * (v.flyIslandsHeight.x + v.flyIslandsHeight.y) / 4;
    if (meanSize <= 0)
    {
        // Sizes of zero matter only when islands are wanted; otherwise the level leaves nothing
        // out and nothing is reported.
        if (area > 0.0f)
            LeaveOut("floating islands");
        return;
    }
    // Like the caves, at most one island per hundred cells of the grid.
    const int32_t count =
        std::clamp(static_cast<int32_t>(area / static_cast<float>(meanSize)), 0, m_width * m_height / kCellsPerCave);
    std::vector<vec2i> sizes;
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t h = Random::Range(v.flyIslandsHeight.x, v.flyIslandsHeight.y);
        sizes.emplace_back(std::min(Random::Range(v.flyIslandsWidth.x, v.flyIslandsWidth.y), m_width),
                           std::min(h, m_height));
    }
    world.ComputeUsedBounds();

    const CellPos start = m_startPoints.empty() ? CellPos{m_width / 2, 0} : m_startPoints.front();
    std::vector<GenBox> placed;
    std::vector<std::pair<CellPos, vec2i>> islands;
    for (const vec2i& size : sizes)
    {
        const int32_t hw = size.x / 2, hh = size.y / 2;
        // The middle row keeps at least the island's full height below the top and stays 15 rows
        // above the horizon.
        const int32_t y = Random::Range(size.y, m_horizon - 15);
        for (int32_t tries = 0; tries < kIslandTries; ++tries)
        {
            const auto [left, right] = RowRange(y, m_width);
            (void)right;
            // The draw is 2 * hw + 10 columns short of the free width, which leaves room for the
            // shift below. With width 200, left 0 and hw 10, x is 10 to 159 and a shifted x at
            // most 189, so the right edge still fits at 199. The right margin is taken to equal
            // the left one.
            int32_t x = Random::Int(m_width - 2 * left - 4 * hw - 10) + hw + left;
            // Keeps the space over the first start point open. With start column 100 and hw 10,
            // the columns 86 to 114 move to 116 to 144, so the island begins at 106 or later.
            if (std::abs(x - start.x) < hw + 5)
                x += 2 * hw + 10;
            const GenBox box{x, y, 2 * hw, 2 * hh};
            if (std::any_of(placed.begin(), placed.end(), [&](const GenBox& p) { return box.Overlaps(p); }))
                continue;
            placed.push_back(box);
            islands.emplace_back(CellPos{x, y}, size);
            break;
        }
    }

    const int32_t dirt = m_blocks.dirt, rootsDown = BlockNamed("dirt_roots_down");
    const int32_t roots[] = {BlockNamed("down_roots1"), BlockNamed("down_roots2"), BlockNamed("down_roots3")};
    // Island edges and hanging roots may reach outside the grid; such cells are skipped here, so
    // the callers need no test.
    const auto set = [&world](int32_t x, int32_t y, int32_t block, bool both) {
        if (!world.IsInside(x, y))
            return;
        world.SetFrontBlock(x, y, block, false);
        if (both)
            world.SetBackBlock(x, y, block);
    };
    for (const auto& [c, size] : islands)
    {
        const int32_t w = size.x, h = size.y;
        // base is the row at which the island's rim lies, and each column grows up and down from
        // it. With c.y = 50 and h = 20 it is 43. The middle column then reaches from 40 to 53, so
        // its top meets the upper edge of the island's box.
        const int32_t base = c.y - h / 2 + h * 30 / 200;
        const float a0 = -static_cast<float>(h) * 0.5f;
        const int32_t halfW = std::max(w / 2, 1);
        // Scales the parabola so that it climbs from -h/2 in the middle to 0 at both ends. With h
        // = 20 and halfW = 10, k is 0.1 and a column 5 off the middle gets 2.5 - 10, cut to -7
        // before the random step.
        const float k = static_cast<float>(h) * 0.5f / static_cast<float>(halfW * halfW);
        // Drawn once per island, two rows above to two rows below base. It caps off at -2 to 2, so
        // some islands keep a thick rim while others run out thin.
        const int32_t limit = base - 2 + Random::Int(5);
        bool first = true;
        int32_t previous = 0;
        for (int32_t x = c.x - w / 2; x <= c.x + w / 2; ++x)
        {
            const float dx = static_cast<float>(x - c.x);
            int32_t off = static_cast<int32_t>(dx * dx * k + a0) + Random::Int(3) - 1;
            // Neighbouring columns differ by at most two rows, whatever the random step does. The
            // first column has no neighbour to follow.
            if (!first)
                off = std::clamp(off, previous - 2, previous + 2);
            first = false;
            if (base + off >= limit)
                off = limit - base;
            previous = off;
            const int32_t bottom = base - off;
            // The part above base is three tenths of the part below: an off of -10 gives 3 rows up
            // and 10 down.
            int32_t up = (-30 * off) / 100;
            if (up < 0)
                up = off;
            const int32_t top = base - up;
            if (bottom >= top)
            {
                // The dirt goes in first, as the root piece then replaces the front of the lowest
                // cell. The back stays dirt there, and the loose root hangs one row lower without
                // a back.
                for (int32_t y = bottom; y >= top; --y)
                    set(x, y, dirt, true);
                set(x, bottom, rootsDown, false);
                set(x, bottom + 1, roots[Random::Int(3)], false);
            }
            else
                set(x, bottom, rootsDown, false);
        }
    }
}

// Sends out random walks until the wanted number of cells is reached. Each walk moves right one
// column at a time and slants steadily up or down, opening two or three cells per column.
void LevelGenerator::DigTunnels()
{
    World& world = *m_world;
    const LevelValues& v = m_level;
    // movesArea is a percentage of the grid: 5 on 200 by 100 cells asks for 1000 opened cells.
    const int64_t target = int64_t{v.movesArea} * m_height * m_width / 100;
    if (target <= 0)
        return;
    const int32_t stalactite = BlockNamed("dirt_stalactite"), liana = BlockNamed("biome1_liana"),
                  frozenLiana = BlockNamed("biome1_liana_frozen"), slime = BlockNamed("beetle_biome_slime"),
                  slimeUp = BlockNamed("beetle_biome_slime_up");
    const auto setFront = [&world](int32_t x, int32_t y, int32_t block) {
        if (world.IsInside(x, y))
            world.SetFrontBlock(x, y, block, false);
    };
    int64_t opened = 0;
    int32_t idleWalks = 0;
    while (opened < target)
    {
        // Ground with nothing left to dig would keep this loop running forever. The idle walks are
        // counted over the whole run and not reset by a successful one.
        if (idleWalks >= kMaxIdleTunnelWalks)
        {
            CoreServices::Log(CoreServices::kWarning, "LevelGenerator: the tunnels stop at " + std::to_string(opened) +
                                                          " of " + std::to_string(target) + " cells after " +
                                                          std::to_string(kMaxIdleTunnelWalks) +
                                                          " walks that opened nothing");
            return;
        }
        const int64_t before = opened;
        int32_t y = Random::Range(m_horizon, m_height - 4);
        const auto [left, right] = RowRange(y, m_width);
        int32_t x = Random::Range(left, right);
        // Gives -1 or 1: the tunnel climbs or descends, since smaller rows lie higher.
        const int32_t dir = 2 * Random::Int(2) - 1;
        const int32_t length = Random::Range(v.movesLength.x, v.movesLength.y);
        int32_t drift = 0;
        bool walking = true;
        for (int32_t step = 0; step < length && walking; ++step, ++x)
        {
            int32_t h = Random::Range(2, 3);
            // Keeps neighbouring columns connected. Climbing, the current column must reach the
            // row where the next begins, so h = 2 with drift 2 grows to 3. Descending, the new
            // column must reach back up to the last one, so the previous drift sets the least
            // height before a new drift is drawn.
            if (dir == -1 || drift < h)
            {
                drift = Random::Int(3);
                if (dir == -1 && drift >= h)
                    h = drift + 1;
            }
            else
            {
                h = drift + 1;
                drift = Random::Int(3);
            }
            bool abandoned = false;
            for (int32_t i = 0; i < h; ++i)
            {
                const int32_t cy = y - i, ay = cy - 1;
                // Cells close to a start point stay closed. If that holds for the column's top
                // cell, the walk ends after this column.
                if (IsNearStartCell(x, ay, 3))
                {
                    if (i == h - 1)
                        walking = false;
                    continue;
                }
                const BlockType* above = world.GetFrontBlock(x, ay);
                const BlockType* cell = world.GetFrontBlock(x, cy);
                // The walk stops at open cells, protected blocks and trees, and beneath a tree or
                // a cell that fails the placement check. Cells already opened in this column stay
                // open but are not counted, so a walk that fails in its first column is idle.
                if (HasOrBase(above, Prop_tree) || !cell || cell->HasProperty(Prop_no_break) ||
                    cell->HasProperty(Prop_gen_priority) || HasOrBase(cell, Prop_tree) ||
                    world.CheckPlacement(CellPos{x, ay}, true, false) == World::kJobInvalid)
                {
                    abandoned = true;
                    break;
                }
                // A falling block would drop into the opening below it, so ordinary land takes its
                // place before the cell is emptied.
                if (above && above->HasProperty(Prop_can_fall))
                    world.SetFrontBlock(x, ay, LandBlockAt(x, ay), false);
                world.SetFrontBlock(x, cy, -1, false);
                if (v.movesEmpty)
                    world.SetBackBlock(x, cy, -1);
                world.SetCellFlags(x, cy, CellFlags::kGenerator2000);
            }
            if (abandoned)
                break;

            // ty is the cell right above the opening. The stalactite replaces that ceiling cell,
            // while lianas and slime hang in the opened cell below it.
            const int32_t ty = y - h;
            if (!v.movesNoStalactites && Random::Int(100) + 1 < 30)
                setFront(x, ty, stalactite);
            if (v.planetId == 5)
            {
                if (IslandCellBlocks(world, x, ty) && Random::Float() < 0.7f)
                    setFront(x, ty + 1, IsInFrozenZone(x, ty + 1) ? frozenLiana : liana);
            }
            else if (v.biomeBeetles)
            {
                // Three in ten columns get slime whether or not the ceiling holds. Of the rest,
                // seven in ten get the other piece, and only under a blocking cell.
                if (Random::Float() < 0.3f)
                    setFront(x, ty + 1, slime);
                else if (IslandCellBlocks(world, x, ty) && Random::Float() < 0.7f)
                    setFront(x, ty + 1, slimeUp);
            }
            opened += h;
            if (opened >= target)
                break;
            y += drift * dir;
        }
        if (opened == before)
            ++idleWalks;
    }
}

// Digs straight level tunnels, one cell high, and fills each column with a post, a cart or a piece
// of rail. With icePieces, cells inside the frozen circle take the ice variants, so one tunnel can
// change from timber to ice.
void LevelGenerator::BuildRailTunnels(bool icePieces)
{
    World& world = *m_world;
    const auto named = [this](const char* name) { return BlockNamed(name); };
    const int32_t trunk = named("biome1_lesa_trunk"), trunkLeft = named("biome1_lesa_left"),
                  trunkRight = named("biome1_lesa_right"), rail = named("biome1_lesa_trunk_rail"),
                  railLeft = named("biome1_lesa_trunk_rail_left"), railRight = named("biome1_lesa_trunk_rail_right"),
                  cart = named("biome1_lesa_trunk_vagonetka"), icePost = named("biome1_ice_stolb"),
                  iceRail = named("biome1_ice_stolb_rail"), iceRailLeft = named("biome1_ice_stolb_rail_left"),
                  iceRailRight = named("biome1_ice_stolb_rail_right"), iceCart = named("biome1_ice_stolb_vagonetka");
    const int32_t count = Random::Int(10) + m_height * m_width / 300;
    const int64_t radius = m_level.frozenRadius;
    for (int32_t tunnel = 0; tunnel < count; ++tunnel)
    {
        const int32_t y = Random::Int(m_height);
        const auto [left, right] = RowRange(y, m_width);
        const int32_t x0 = Random::Range(left + 3, right - 3);
        const int32_t length = Random::Range(8, 15);
        int32_t run = 0, runLength = 0;
        for (int32_t i = 0; i < length; ++i)
        {
            const int32_t x = x0 + i;
            // Every column needs solid ground above and below. The tunnel ends at the first that
            // lacks it, at an unbreakable block or at a dry cave, which keeps its shape.
            if (!world.IsInside(x, y) || world.FrontBlockHasProperty(x, y, Prop_no_break) ||
                world.TestCellFlags(x, y, CellFlags::kCaveWall) || !IslandCellBlocks(world, x, y - 1) ||
                !IslandCellBlocks(world, x, y + 1))
                break;
            bool frozen = false;
            if (icePieces)
            {
                const int64_t dx = x - m_width / 2, dy = y - m_height / 2;
                frozen = y < m_height - Random::Int(3) - 7 && dx * dx + dy * dy < radius * radius;
            }
            world.SetFrontBlock(x, y, -1, false);
            world.SetBackBlock(x, y, -1);
            // A rail run never covers the tunnel's last column, which is kept for the end piece.
            // In a tunnel of 10, a run begun at column 7 has at most 2 pieces, and at column 9 the
            // length is 0 and no run starts.
            if (run <= 0 && Random::Float() < 0.2f)
                run = runLength = std::min(Random::Range(2, 5), length - i - 1);
            if (run > 0)
            {
                // runLength remembers the full length, so the first piece is the left end, the
                // last the right end. A run of one piece counts as a left end.
                const int32_t piece = run == runLength ? (frozen ? iceRailLeft : railLeft)
                                      : run == 1       ? (frozen ? iceRailRight : railRight)
                                                       : (frozen ? iceRail : rail);
                world.PlaceBlock(x, y, piece, false);
            }
            else if (frozen)
                world.SetFrontBlock(x, y, i > 0 && i < length - 1 && Random::Float() < 0.1f ? iceCart : icePost, false);
            else
            {
                int32_t piece = trunk;
                if (i == 0)
                    piece = trunkLeft;
                else if (i == length - 1)
                    piece = trunkRight;
                else if (Random::Float() < 0.1f)
                    piece = cart;
                world.SetFrontBlock(x, y, piece, false);
            }
            // Also counts down outside a run and goes below zero, which is why a new run is
            // allowed at zero or less.
            --run;
        }
    }
}

// Lays short straight lines of obsidian in both layers, along a row or a column. At 200 by 100
// cells there are 200 to 229 of them.
void LevelGenerator::PlaceObsidianStreaks()
{
    World& world = *m_world;
    const int32_t obsidian = BlockNamed("obsidian_ground");
    const int32_t count = Random::Int(30) + m_height * m_width / 100;
    for (int32_t streak = 0; streak < count; ++streak)
    {
        const int32_t row = Random::Int(m_height);
        const auto [left, right] = RowRange(row, m_width);
        const int32_t x = Random::Range(left + 3, right - 3);
        const bool horizontal = Random::Int(2) == 1;
        const int32_t dir = 2 * Random::Int(2) - 1;
        const int32_t length = Random::Range(4, 10);
        for (int32_t k = 0; k < length; ++k)
        {
            const int32_t cx = horizontal ? x + k * dir : x, cy = horizontal ? row : row + k * dir;
            // The streak breaks off at the first cell it may not change instead of skipping it, so
            // it never goes on behind a dry cave or an unbreakable block.
            if (!world.IsInside(cx, cy) || world.FrontBlockHasProperty(cx, cy, Prop_no_break) ||
                world.TestCellFlags(cx, cy, CellFlags::kCaveWall))
                break;
            world.SetFrontBlock(cx, cy, obsidian, false);
            world.SetBackBlock(cx, cy, obsidian);
        }
    }
}
