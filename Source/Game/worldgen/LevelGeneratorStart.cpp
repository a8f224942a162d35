// The level generator's start and its finds: the players' start points and the shop point, the
// boost niches, the temples and shrines, the pyramids' corridors, traps and treasury, and the
// home, the enemy home and the shop placed at the end of the run.
#include "Source/Game/buildings/TempleEntity.h"
#include "Source/Game/creatures/Creature.h"
#include "Source/Game/creatures/PyramidSpawnerEntity.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/world/LevelPrism.h"
#include "Source/Game/world/World.h"
#include "Source/Game/world/WorldCell.h"
#include "Source/Game/worldgen/AreaLoader.h"
#include "Source/Game/worldgen/LevelGenerator.h"
#include "core/CoreServices.h"
#include "core/HashString.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"
#include "framework/engFileSys.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
bool StartCellBlocks(const World& world, int32_t x, int32_t y)
{
    return world.IsCellBlocked(x, y, false, false, InvalidCellPosition);
}

// The result stays squared, so callers compare it with squared limits: below 121 means closer than
// 11 cells, below 100 closer than 10. The differences are widened to 64 bits before they are
// multiplied, which keeps the products from overflowing.
int64_t Distance2(const CellPos& a, const CellPos& b)
{
    const int64_t dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}
} // namespace

// The kind is the name's position in the list, so reordering the names changes every kind. An
// unknown or empty name gives 0, the same result as "weapon".
int32_t LevelGenerator::BoostKind(const std::string& type)
{
    static const char* const kKinds[] = {"weapon", "armor", "magic", "defend", "resource"};
    for (int32_t i = 0; i < 5; ++i)
        if (type == kKinds[i])
            return i;
    return 0;
}

// Most points get row 0 here, which stands for a row not yet known; ShapeSurface replaces it when
// the relief reaches their columns. It must therefore run before the terrain is built. The start
// points' order matters too: PlaceStartObjects puts the home at the front one and the enemy home
// at the back one.
void LevelGenerator::PlaceStartPoints()
{
    m_startPoints.clear();
    const int32_t middle = m_width / 2;
    if (m_level.networkMode == 1)
    {
        const int32_t half = (m_bandRight - m_bandLeft) / 2;
        // Gives -1 or 1, so the front point falls left or right of the middle by chance.
        const int32_t side = 2 * Random::Int(2) - 1;
        if (m_level.coopOneSide)
        {
            // The inner maximum keeps the range in order on low worlds: a height of 30 gives 7 to
            // 11, a height of 60 gives 7 to 16. These rows are not 0, so ShapeSurface leaves them
            // as they are.
            const int32_t y1 = Random::Range(7, std::max(m_height / 3, 15) - 4);
            const int32_t x = middle + side * half;
            m_startPoints.push_back(CellPos{x, y1});
            m_startPoints.push_back(CellPos{x, y1 + 8 + Random::Int(5)});
            // Without the shuffle the upper point would be the front one in every such world, and
            // the home would stand there each time.
            ShuffleList(m_startPoints);
        }
        else
        {
            m_startPoints.push_back(CellPos{middle + side * half, 0});
            m_startPoints.push_back(CellPos{middle - side * half, 0});
        }
        m_shopPoint = CellPos{middle, 0};
        return;
    }
    const int32_t x = Random::Range(m_bandLeft, m_bandRight);
    m_startPoints.push_back(CellPos{x, 0});
    // The shop lies one screen away from the home, on the side that stays in the grid.
    const int32_t cellSize = m_world->GetCellSize();
    // A cell size of zero gives no offset, and the shop point then shares the home's column
    // instead of dividing by zero.
    const int32_t columns = cellSize > 0 ? m_world->GetScreenWidth() / cellSize : 0;
    int32_t d = 1 - 2 * Random::Int(2);
    // With x at 20 and 60 columns to a screen, a draw to the left gives -40, so the direction
    // flips and the shop goes to column 80.
    if (x + d * columns < 0 || x + d * columns >= m_width)
        d = -d;
    m_shopPoint = CellPos{x + d * columns, 0};
}

// Each entry gets up to 100 tries in the left half and then 100 in the right, so it can end up in
// the world twice, once or not at all. A try that fails a test changes nothing, because the cells
// are written only after the last test has passed.
void LevelGenerator::PlaceBoosts()
{
    World& world = *m_world;
    const LevelPrism* prism = LevelPrism::InstanceIfExists();
    const int32_t granite = m_blocks.granite;
    // The block names are looked up once, before the tries. An entry without a name holds -1,
    // which later leaves that layer of the chest cell empty.
    struct Resolved
    {
        int32_t kind, back, chest;
    };
    std::vector<Resolved> entries;
    for (const BoostEntry& e : m_boostEntries)
        entries.push_back(Resolved{e.kind, e.back.empty() ? -1 : BlockNamed(e.back.c_str()),
                                   e.chest.empty() ? -1 : BlockNamed(e.chest.c_str())});
    for (int32_t pass = 0; pass < 2; ++pass)
        for (const Resolved& entry : entries)
        {
            bool placed = false;
            for (int32_t tries = 0; tries < 100 && !placed; ++tries)
            {
                // The frame reaches three rows above y, so starting four rows under the horizon
                // keeps its roof below the horizon row.
                const int32_t y = Random::Range(m_horizon + 4, m_height - 10);
                const auto [left, right] = prism ? prism->GetRowRange(y) : std::pair<int32_t, int32_t>{0, m_width - 1};
                // The frame is two columns wide on each side of x. The margin of three keeps it
                // inside the row's outline and off the middle column, so niches of the two passes
                // cannot overlap.
                const int32_t x =
                    pass == 0 ? Random::Range(left + 3, m_width / 2 - 3) : Random::Range(m_width / 2 + 3, right - 3);
                const CellPos at{x, y};
                if (std::any_of(m_startPoints.begin(), m_startPoints.end(),
                                [&](const CellPos& s) { return Distance2(s, at) < 121; }))
                    continue;
                // The frame is five columns by four rows. Its 14 outer cells must all block, while
                // the six inner ones are not tested because they get emptied anyway. This stops a
                // niche from opening into a cave.
                bool frameSolid = true;
                for (int32_t cy = y - 3; cy <= y && frameSolid; ++cy)
                    for (int32_t cx = x - 2; cx <= x + 2 && frameSolid; ++cx)
                    {
                        const bool open = cy > y - 3 && cy < y && cx > x - 2 && cx < x + 2;
                        if (!open && !StartCellBlocks(world, cx, cy))
                            frameSolid = false;
                    }
                if (!frameSolid)
                    continue;
                // The list already holds the niches placed earlier in this call, so the distance
                // of ten cells applies among them as well.
                if (std::any_of(world.GetBoosts().begin(), world.GetBoosts().end(),
                                [&](const WorldBoost& b) { return Distance2(b.cell, at) < 100; }))
                    continue;
                for (int32_t cy = y - 2; cy <= y - 1; ++cy)
                    for (int32_t cx = x - 1; cx <= x + 1; ++cx)
                    {
                        world.SetFrontBlock(cx, cy, -1, false);
                        world.SetBackBlock(cx, cy, -1);
                    }
                // The whole bottom row becomes granite in both layers, so the chest stands on a
                // floor that does not depend on the ground found there.
                for (int32_t cx = x - 2; cx <= x + 2; ++cx)
                {
                    world.SetFrontBlock(cx, y, granite, false);
                    world.SetBackBlock(cx, y, granite);
                }
                // The boost is recorded at the middle cell just above the granite floor. The two
                // blocks go in after the clearing above, which would otherwise wipe them out.
                world.GetBoosts().push_back(WorldBoost{CellPos{x, y - 1}, entry.kind, -1, 1});
                world.SetBackBlock(x, y - 1, entry.back);
                world.SetFrontBlock(x, y - 1, entry.chest, false);
                placed = true;
            }
        }
}

// Every turn draws a kind, looks for a site and then either pastes one of the temple maps or
// creates the shrine item. A turn that finds no site or has no map to paste is dropped, so the
// world may get fewer temples than the count drawn.
void LevelGenerator::PlaceTemples()
{
    World& world = *m_world;
    m_temples.clear();
    const int32_t count = Random::Range(5, 6);

    // The temple maps: the area files that say they are one.
    std::vector<std::unique_ptr<World>> maps;
    if (engFileSys* files = engFileSys::Instance())
        for (const std::string& file : files->FindFiles("levels/*.map", 0))
        {
            if (!AreaLoader::IsAreaFileName(file))
                continue;
            auto map = std::make_unique<World>();
            map->Reset();
            map->SetGameWorld(false);
            const std::string path = "levels/" + file;
            // The header is enough to tell whether a map is a temple, so the full load is spent
            // only on the maps that pass.
            if (!map->ReadAreaHeader(path))
                continue;
            if (map->GetVariables().Size() == 0)
                map->ResetAreaProperties();
            const SimpleVariant& temple = map->GetVariables().Get(HashString("temple"));
            // The variable has to be a boolean that is true; a number or a text under the same
            // name does not count.
            if (!(temple.type == SimpleVariant::Bool && temple.AsBool(false)))
                continue;
            // A map that fails to load is logged and skipped, and the remaining ones can still be
            // used.
            if (!map->LoadFromFile(path, &world))
            {
                CoreServices::Log(CoreServices::kError, "error load room: " + path);
                continue;
            }
            map->StretchByRegionMarks();
            maps.push_back(std::move(map));
        }

    Item* shrineItem = world.FindItemWithProperty(Prop_temple);
    bool used[TempleEntity::kElementCount] = {};
    for (int32_t turn = 0; turn < count; ++turn)
    {
        int32_t kind = Random::Int(4);
        // A kind already used is drawn again with a chance of 60 percent, so repeats are rarer but
        // possible. They have to be: with four kinds and five or more turns the loop would
        // otherwise never end.
        while (used[kind] && RandomChance(0.6f))
            kind = Random::Int(4);
        used[kind] = true;
        // Cell 0,0 means that no site was found, both here and in the result of FindTempleSite.
        CellPos site{0, 0};
        for (int32_t tries = 0; tries < 200; ++tries)
        {
            const CellPos candidate = FindTempleSite(kind, m_temples);
            if (candidate == CellPos{0, 0})
                continue;
            if (std::any_of(m_areaBoxes.begin(), m_areaBoxes.end(), [&](const GenBox& b) {
                    return Distance2(CellPos{b.x, b.y}, candidate) < 100;
                }))
                continue;
            site = candidate;
            break;
        }
        if (site == CellPos{0, 0})
            continue;
        // The cast gives null for entities that are not temples, so the other things a pasted map
        // brings along are passed over. The element is set before the guardians are raised. The
        // recorded site is handed to FindTempleSite on later turns.
        const auto raise = [this, kind, &site](ItemEntity* entity) {
            if (auto* temple = dynamic_cast<TempleEntity*>(entity))
            {
                temple->SetElement(kind);
                temple->RaiseInitialGuardians();
                m_temples.push_back(site);
            }
        };
        // Kinds 1 and 2 come from a map in every case. The other two use the shrine item and fall
        // back to a map only when the world has no such item.
        if (!shrineItem || kind == 1 || kind == 2)
        {
            if (maps.empty())
                continue;
            const World& map = *maps[static_cast<size_t>(Random::Int(static_cast<int32_t>(maps.size())))];
            for (ItemEntity* entity : world.PasteArea(site.x, site.y, map, false, -1))
                raise(entity);
            continue;
        }
        // The ground has to be ready before the shrine is created, since the clearing would
        // otherwise go through the cells it stands in.
        PrepareShrineSite(site);
        raise(world.CreateItemEntity(shrineItem, site, nullptr, -1));
    }
}

// Works on three columns around the site in three steps: trees are felled, the floor row is
// filled, and the four rows from the site upwards are emptied.
void LevelGenerator::PrepareShrineSite(const CellPos& site)
{
    World& world = *m_world;
    const int32_t stone = BlockNamed("stone");
    const int32_t floorBlock = BlockNamed(site.y + 1 < m_horizon ? "stone_dirt" : "stone_china");
    // Trees are looked for one row higher than the clearing and down to the floor row, and they
    // are crashed before their cells are overwritten below.
    for (int32_t y = site.y - 4; y <= site.y + 1; ++y)
        for (int32_t x = site.x - 1; x <= site.x + 1; ++x)
            if (world.IsInside(x, y) && world.GetFrontBlock(x, y) && world.GetFrontBlock(x, y)->HasProperty(Prop_tree))
                world.CrashBlock(x, y, -1, 0, 0, false, false);
    // Without its floor block the row keeps its ground: writing the missing block would empty
    // the stone floor the shrine stands on.
    if (floorBlock >= 0)
        for (int32_t x = site.x - 1; x <= site.x + 1; ++x)
        {
            if (!world.IsInside(x, site.y + 1))
                continue;
            // Only empty cells and plain stone are replaced; other ground keeps its block.
            const int32_t front = world.GetFrontBlockIndex(x, site.y + 1);
            if (front < 0 || front == stone)
            {
                world.SetFrontBlock(x, site.y + 1, floorBlock, false);
                world.SetBackBlock(x, site.y + 1, floorBlock);
            }
        }
    for (int32_t y = site.y - 3; y <= site.y; ++y)
        for (int32_t x = site.x - 1; x <= site.x + 1; ++x)
            if (world.IsInside(x, y))
            {
                world.SetFrontBlock(x, y, -1, false);
                // Below the horizon the back layer stays, so an underground shrine keeps a wall
                // behind it instead of a hole.
                if (y < m_horizon)
                    world.SetBackBlock(x, y, -1);
            }
}

void LevelGenerator::BuildPyramidInteriors()
{
    for (const SurfaceFeature& feature : m_features)
        if (feature.kind == kPyramid)
            BuildPyramidInterior(feature);
}

// Relies on the base row that ShapeSurface stores and on the pyramid it has drawn above ground.
// The buried part is added first; corridors, shafts and the treasury are then cut into the
// finished body, each step using the rows gathered by the one before.
void LevelGenerator::BuildPyramidInterior(const SurfaceFeature& pyramid)
{
    World& world = *m_world;
    const int32_t c = pyramid.centre, l = pyramid.left, b = pyramid.baseRow, W = pyramid.width, S = pyramid.height;
    const int32_t block = m_blocks.pyramid;
    struct Row
    {
        int32_t left, row;
    };
    std::vector<Row> rows;
    // The list runs from the tip downwards without gaps. With W at 24, entry 0 is the centre
    // column 12 rows above the base and entry 12 is the base row, starting at the left edge.
    for (int32_t i = 0; i <= W / 2; ++i)
        rows.push_back(Row{l + W / 2 - i, b - W / 2 + i});

    PyramidSpawnerEntity::Area area{l, b - W / 2, 0, 0};
    const auto takeIn = [&area](int32_t x, int32_t y) {
        // The right and bottom ends are worked out first because they need the old corner, which
        // the next two lines may move. Adding 1 makes the cell itself part of the area.
        const int32_t right = std::max(area.x + area.width, x + 1), bottom = std::max(area.y + area.height, y + 1);
        area.x = std::min(area.x, x);
        area.y = std::min(area.y, y);
        area.width = right - area.x;
        area.height = bottom - area.y;
    };
    const auto bury = [&](int32_t left, int32_t row, int32_t width) {
        // The row is listed even if some of its cells lie outside the world, so an index in the
        // list keeps matching the depth below the tip.
        rows.push_back(Row{left, row});
        for (int32_t x = left; x < left + width; ++x)
        {
            if (!world.IsInside(x, row))
                continue;
            world.SetFrontBlock(x, row, block, false);
            world.SetBackBlock(x, row, block);
            world.ClearCellFlags(x, row, CellFlags::kCaveWall);
            Water::SetCellWater(world, CellPos{x, row}, 0);
            takeIn(x, row);
        }
    };
    // The buried rows widen below the base as far as the slot allows, then narrow to a point.
    int32_t left = l - 1, row = b + 1, width = W + 4;
    // These defaults let the narrowing part start from the base row if the slot is too small for
    // even one wider row.
    int32_t lastLeft = l, lastRow = b, lastWidth = W;
    for (; width <= S && row < m_height; ++row, --left, width += 2)
    {
        bury(left, row, width);
        lastLeft = left, lastRow = row, lastWidth = width;
    }
    // With W at 24 and S at 36 there are 13 rows above ground and five widening ones of 28 to 36
    // cells, so narrowing begins at index 18. It adds seven rows of 32 down to 8 cells.
    const size_t firstNarrowing = rows.size();
    for (left = lastLeft + 2, row = lastRow + 1, width = lastWidth - 4; width > S / 5 && row < m_height;
         left += 2, ++row, width -= 4)
        bury(left, row, width);
    const int32_t rowCount = static_cast<int32_t>(rows.size());
    const int32_t T = static_cast<int32_t>(static_cast<float>(S) * 0.3f);

    // Corridors every five rows, with sand, the dead and vases at their ends.
    struct Corridor
    {
        int32_t index, row, first, last;
    };
    std::vector<Corridor> corridors;
    const int32_t sand = m_blocks.sand, vase = BlockNamed("pyramid_vase");
    // The last four rows get no corridor. With 25 rows the corridors lie at indexes 4, 9, 14 and
    // 19.
    for (int32_t index = 4; index < rowCount - 4; index += 5)
    {
        const Row& r = rows[static_cast<size_t>(index)];
        // These are the cells left solid at the left and right ends. In the narrowing part each
        // row loses two cells per side, so the walls get one cell more.
        int32_t a = Random::Range(3, 5), e = Random::Range(3, 5);
        if (static_cast<size_t>(index) >= firstNarrowing)
            ++a, ++e;
        // The top corridor loses one of its end walls at random and so opens to the outside.
        if (index == 4)
        {
            if (Random::Int(2) == 1)
                e = 0;
            else
                a = 0;
        }
        // A row holds twice the distance from its left end to the centre, plus 2. At index 4 that
        // is 10 cells, so walls of 4 and 0 leave a corridor of 6.
        const int32_t length = (c - r.left) * 2 + 2 - a - e;
        const int32_t first = r.left + a;
        for (int32_t i = 0; i < length; ++i)
        {
            const int32_t x = first + i;
            if (!world.IsInside(x, r.row))
                continue;
            if (Random::Float() < 0.8f)
                world.SetFrontBlock(x, r.row, sand, false);
            else
            {
                world.SetFrontBlock(x, r.row, -1, false);
                if (Creature* dead = MakeCreature(Random::Int(2) == 0 ? "skeleton" : "zombie", CellPos{x, r.row}))
                    dead->SetLifeTime(-1.0f);
            }
        }
        if (length > 0)
        {
            // A vase goes only to a walled end, so the open end of the top corridor has none.
            if (a > 0 && world.IsInside(first, r.row))
                world.SetFrontBlock(first, r.row, vase, false);
            if (e > 0 && world.IsInside(first + length - 1, r.row))
                world.SetFrontBlock(first + length - 1, r.row, vase, false);
        }
        corridors.push_back(Corridor{index, r.row, first, first + length - 1});
    }

    // Trap shafts between each corridor and the next, away from the treasury's columns.
    const int32_t trapTop = BlockNamed("pyramid_trap_rec"), trap = BlockNamed("pyramid_trap");
    // Corridors within the last ten rows are split in two, leaving out the treasury's columns, so
    // that no shaft is cut there. With T at 10 the parts end at c - 6 and start again at c + 6.
    const auto spans = [&](const Corridor& k) {
        std::vector<std::pair<int32_t, int32_t>> out;
        if (k.index >= rowCount - 10)
        {
            out.emplace_back(k.first + 1, c - T / 2 - 1);
            out.emplace_back(c + T / 2 + 1, k.last);
        }
        else
            out.emplace_back(k.first + 1, k.last);
        return out;
    };
    for (size_t k = 0; k + 1 < corridors.size(); ++k)
    {
        std::vector<std::pair<int32_t, int32_t>> overlaps;
        for (const auto& s1 : spans(corridors[k]))
            for (const auto& s2 : spans(corridors[k + 1]))
                if (std::max(s1.first, s2.first) <= std::min(s1.second, s2.second))
                    overlaps.emplace_back(std::max(s1.first, s2.first), std::min(s1.second, s2.second));
        if (overlaps.empty())
            continue;
        int32_t total = 0;
        for (const auto& o : overlaps)
            total += o.second - o.first;
        // Offsets count along the overlaps as if they were joined into one line. With a total of
        // 20, a base of 5 and q at 2, a shaft goes to 7; a draw of 4 then moves the base to 10.
        // The base grows by at least 5 a round, so the loop ends.
        std::vector<int32_t> offsets{Random::Int(std::min(total, 6))};
        for (int32_t base = std::max(offsets.front(), Random::Range(4, 6));;)
        {
            const int32_t q = Random::Int(6);
            if (base + q >= total)
                break;
            offsets.push_back(base + q);
            base += std::max(q, Random::Range(4, 6)) + 1;
        }
        const size_t tall = static_cast<size_t>(Random::Int(static_cast<int32_t>(offsets.size())));
        for (size_t i = 0; i < offsets.size(); ++i)
        {
            // Turns an offset back into a column by jumping the gaps. With overlaps 10 to 20 and
            // 40 to 50, offset 14 gives 24, which lies past 20, so 20 is added and the shaft goes
            // to column 44.
            int32_t x = overlaps.front().first + offsets[i];
            for (size_t j = 0; j + 1 < overlaps.size(); ++j)
                if (x > overlaps[j].second)
                    x += overlaps[j + 1].first - overlaps[j].second;
            // The next corridor lies five rows lower, with four rows between. The one shaft of
            // depth 4 reaches it; the others stop one block short.
            const int32_t depth = i == tall ? 4 : 3;
            for (int32_t d = 1; d <= depth; ++d)
                if (world.IsInside(x, corridors[k].row + d))
                    world.SetFrontBlock(x, corridors[k].row + d, d == 1 ? trapTop : trap, false);
        }
    }

    // The treasury on the last corridor's row: the spawner with the pyramid's guards, the
    // treasure and columns.
    if (corridors.empty())
        return;
    const int32_t r = corridors.back().row;
    std::vector<CellPos> spots;
    for (int32_t k = 0; k < T; ++k)
    {
        const int32_t x = c - T / 2 + k;
        for (int32_t y : {r, r - 1, r - 2})
            if (world.IsInside(x, y))
                world.SetFrontBlock(x, y, -1, false);
        // The floor is sunk by one row except under the two outermost columns, which keep a rim.
        if (k > 0 && k < T - 1 && world.IsInside(x, r + 1))
            world.SetFrontBlock(x, r + 1, -1, false);
        // With T at 10 the spawner goes to k = 6 and the treasure to k = 3, both in the sunken
        // row. Columns may then stand only at k = 1 and 8, clear of both.
        if (k == T / 2 + 1)
        {
            if (auto* spawner =
                    dynamic_cast<PyramidSpawnerEntity*>(MakeItemWithProperty(Prop_pyramid_spawner, CellPos{x, r + 1})))
            {
                spawner->SetGuardianCount(T);
                spawner->SetArea(area);
            }
        }
        else if (k == T / 2 - 2)
            world.CreateItemEntity(world.FindItem(HashString("pyramid_treasury")), CellPos{x, r + 1}, nullptr, -1);
        else if (k > 0 && k < T - 1 && (k < T / 2 - 3 || k > T / 2 + 2))
            spots.push_back(CellPos{x, r});
    }
    const int32_t n = static_cast<int32_t>(spots.size());
    // A treasury of 8 columns, as a slot of 28 gives, has no spot left beside the spawner and the
    // treasure.
    if (n == 0)
        return;
    const int32_t column = BlockNamed("collumn_pyramid");
    // The same spot can be drawn more than once, so fewer columns may stand than were drawn.
    for (int32_t i = Random::Range(std::min(2, n), std::min(4, n)); i > 0; --i)
    {
        const CellPos spot = spots[static_cast<size_t>(Random::Int(n))];
        for (int32_t y : {r, r - 1, r - 2, r + 1})
            if (world.IsInside(spot.x, y))
                world.PlaceBlock(spot.x, y, column, false);
    }
}

void LevelGenerator::PlaceStartObjects()
{
    // The home stands at the first start point with three columns by two rows cleared around it,
    // even in a cave; its identity becomes the world's start object.
    World& world = *m_world;
    // Reads the rows that ShapeSurface has filled in, so it has to run after the terrain is built.
    // Without start points the home goes to the middle of the top row.
    const CellPos start = m_startPoints.empty() ? CellPos{m_width / 2, 0} : m_startPoints.front();
    world.SetStartCell(start);
    world.GetStartPoints() = m_startPoints;
    if (ItemEntity* home = world.CreateItemEntity(world.FindItem(HashString(String("home"))), start, nullptr, -1))
        world.SetStartObjectId(home->GetIdentifier());
    for (int32_t y = start.y - 1; y <= start.y; ++y)
        for (int32_t x = start.x - 1; x <= start.x + 1; ++x)
            if (world.GetCell(x, y))
            {
                world.SetFrontBlock(x, y, -1, false);
                world.SetBackBlock(x, y, -1);
            }
    if (m_startPoints.size() >= 2)
        world.CreateItemEntity(world.FindItem(HashString("home_enemy")), m_startPoints.back(), nullptr, -1);

    if (m_level.isBiome)
    {
        // The horn takes the shop's place, so it must be made before the point is reset. Cell 0,0
        // then tells the world that there is no shop.
        if (m_level.pvp && m_level.planetId == 7)
            MakeItemWithProperty(Prop_goblin_horn, m_shopPoint);
        m_shopPoint = CellPos{0, 0};
    }
    else if (!(m_shopPoint == CellPos{0, 0}))
    {
        // The level's own shop item comes first; only without one does being underground decide
        // between the two standard shops.
        const std::string name = !m_level.levelShopItem.empty() ? m_level.levelShopItem
                                 : m_level.underground          ? std::string("shop_goblin")
                                                                : std::string("shop");
        world.CreateItemEntity(world.FindItem(HashString(name.c_str())), m_shopPoint, nullptr, -1);
    }
    world.SetShopCell(m_shopPoint);
}
