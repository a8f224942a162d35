// The world's planet type with its backgrounds and parallax scenery, the background tiles at the
// edges of the background grid, and the background caves carved when a world is ready.
#include "Source/Game/world/World.h"

#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/render/Backgrounds.h"
#include "Source/Game/render/Borderer.h"
#include "Source/Game/render/Parallax.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/PlanetTypes.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"
#include "core/XmlLoader.h"
#include "core/XmlParam.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <limits>
#include <set>
#include <string>

namespace
{
// Each pop of a cave's queue opens a 2 x 2 block of background cells and the disc of walls in
// front of it: per row from 2 by - 1 down, the first and last column relative to 2 bx.
constexpr std::array<std::pair<int32_t, int32_t>, 6> kCaveWallRows = {
    {{1, 2}, {0, 3}, {-1, 4}, {-1, 4}, {0, 3}, {1, 2}}};

// The scaled value is truncated and then clamped: 0.5 gives 127, 1.5 gives 382 and is cut to 255,
// and a negative value gives 0.
int32_t ColourChannel(float value) { return std::clamp(static_cast<int32_t>(value * 255.0f), 0, 255); }
} // namespace

// Goes from the planet's name to its id by hash and from there to its base name. The answer is
// empty when there is no planet table, the name is empty or the planet is unknown.
String World::GetPlanetBackgroundName(const String& planetName) const
{
    const PlanetTypes* planets = PlanetTypes::InstanceIfExists();
    if (!planets || planetName.empty())
        return String();
    const int32_t id = planets->FindIdByName(HashString(planetName).Hash());
    return id < 0 ? String() : planets->GetBaseName(id);
}

void World::SetPlanetType(const HashString& name)
{
    // Setting the type the world already has returns at once, so backgrounds and scenery are not
    // loaded again.
    if (name.Hash() == m_level.planetTypeHash)
        return;
    m_level.planetTypeHash = name.Hash();
    m_level.planetTypeName = name.Text();
    // An editor world records the name and hash but loads neither backgrounds nor parallax.
    if (IsEditorWorld())
        return;
    Backgrounds::Instance()->Load(name.Text(), this);
    const String background = GetPlanetBackgroundName(name.Text());
    const XmlLoader* loader = XmlLoader::InstanceIfExists();
    const TiXmlElement* root = loader ? loader->templates.RootElement() : nullptr;
    const TiXmlElement* sets = nullptr;
    // Scenery under the planet's base name is preferred, with "parallax/all" as the fallback. If
    // neither is found, LoadSets is still called, with null.
    if (root && !background.empty())
        sets = XmlParam::FindByPath(root, ("parallax/" + std::string(background.c_str())).c_str());
    if (root && !sets)
        sets = XmlParam::FindByPath(root, "parallax/all");
    Parallax::Instance()->LoadSets(sets);
}

void World::ChooseBackgroundTile(int32_t bx, int32_t by)
{
    // A record that already has a tile is left alone, so this only fills gaps.
    if (HasBackgroundTile(bx, by))
        return;
    // The product is formed in 64 bits and halved last: with width 100, record (5, 3) is 5 + 300 /
    // 2 = 155.
    const int64_t index = static_cast<int64_t>(bx) + static_cast<int64_t>(m_grid.width) * by / 2;
    const int64_t count = static_cast<int64_t>(m_grid.width) * m_grid.height / 4;
    if (bx < 0 || by < 0 || index >= count || static_cast<size_t>(index) >= m_background.records.size())
        return;
    // Neighbours with a tile, from the upper left across and down to the lower right.
    static constexpr std::array<std::array<int32_t, 2>, 8> kNeighbours = {
        {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}}};
    // Bit i stands for neighbour i in the table: tiles only above and to the left set bits 1 and
    // 3, so the mask is 10.
    uint32_t mask = 0;
    for (size_t i = 0; i < kNeighbours.size(); ++i)
        if (HasBackgroundTile(bx + kNeighbours[i][0], by + kNeighbours[i][1]))
            mask |= 1u << i;
    for (const BackgroundSet& set : m_level.backgroundSets)
    {
        // A set fits when its required neighbours are all present and none of its excluded ones
        // is. With mask 10, required 10 and excluded 64 fit, while excluded 2 would not. A set
        // that requires nothing is passed over.
        if (set.required == 0 || (set.required & mask) != set.required || (set.excluded & mask) != 0)
            continue;
        if (!set.ids.empty())
            m_background.records[static_cast<size_t>(index)].backgroundId =
                set.ids[static_cast<size_t>(Random::Int(static_cast<int>(set.ids.size())))];
        // The first fitting set ends the search even if it has no ids, so the order of the sets
        // decides between overlapping rules.
        return;
    }
}

// Each block type drops its images before loading them again; the borders and the parallax scenery
// are reloaded after the blocks.
void World::ReloadVisuals()
{
    for (const std::shared_ptr<BlockType>& type : GetBlockTypes())
        if (type)
        {
            type->UnloadImages();
            type->LoadImages();
        }
    Borderer::Instance()->Reload();
    Parallax::Instance()->Load(this);
}

void World::FillBackgroundBelowHorizon()
{
    std::vector<BackgroundCell>& records = m_background.records;
    const size_t count = GetBackgroundRecordCount();
    if (!m_level.backgroundSets.empty() && !m_level.backgroundSets.front().ids.empty())
    {
        const std::vector<int16_t>& rock = m_level.backgroundSets.front().ids;
        // The horizon is given in cells and records cover two rows: with width 100 and horizon row
        // 40, filling starts at 50 * 40 / 2 = 1000, the first record of row 20. A negative horizon
        // fills from the top.
        const size_t first = static_cast<size_t>(std::max(0, m_grid.width / 2 * m_level.horizonRow / 2));
        for (size_t i = first; i < count && i < records.size(); ++i)
        {
            // Each record draws its own tile from the first set, is marked closed and gets opaque
            // black.
            records[i].backgroundId = rock[static_cast<size_t>(Random::Int(static_cast<int>(rock.size())))];
            records[i].open = 0;
            records[i].colour = 0xFF000000u;
        }
    }
}

void World::CarveBackgroundCaves()
{
    // A joined world holds the host's background cells and caves (their walls already gone in
    // the received grid): filling and carving again would lose them and open other caves here.
    if (m_level.backgroundsReceived)
    {
        // The mark is used up here, so a later call on the same world fills and carves as usual.
        m_level.backgroundsReceived = 0;
        return;
    }
    // Filling comes first because it closes the records the caves then open. The region lists are
    // emptied before carving so that the new caves are numbered from 0.
    FillBackgroundBelowHorizon();
    m_level.parallaxRegions.clear();
    m_level.parallaxRegionSets.clear();

    const LevelConfig* level = LevelConfig::InstanceIfExists();
    // "params/pvp" is a key a level has or not: its value is not read.
    const bool pvp = level && level->Has("params/pvp");
    // Rounds to a whole cell, then halves to a background record: 7.6 becomes 8 and then 4.
    auto half = [](float v) { return static_cast<int32_t>(std::floor(v + 0.5f)) / 2; };
    for (const WorldArea& area : m_level.areas)
    {
        const float x = area.box.GetPosition().x, y = area.box.GetPosition().y;
        const std::string name = area.name.c_str();
        if (name == "iceCave" || name == "pvpCave")
        {
            const CellPos start{half(x), half(y)};
            // A level with the pvp key gets three smaller caves, 12 records or 24 cells apart,
            // each moved up or down by at most 3 records; other levels get one larger cave.
            if (pvp)
                for (int32_t dx : {-12, 0, 12})
                    CarveBackgroundCave(CellPos{start.x + dx, start.y + Random::Int(7) - 3}, Random::Range(10, 15),
                                        40.0f, false, false);
            else
                CarveBackgroundCave(start, Random::Range(15, 20), 50.0f, false, false);
        }
        else if (name == "beetles_queen_main")
            CarveBackgroundCave(CellPos{half(x), half(y)}, Random::Range(10, 15), 100.0f, false, false);
        else if (Random::Float() >= 0.3f)
        {
            // The start is drawn from the middle 80 percent of the area, with the position taken
            // as its centre: a width of 20 gives tw 16 and a start from 8 cells left to 7 right.
            const int32_t tw = static_cast<int32_t>(std::floor(area.box.GetWidth() * 0.8f + 0.5f));
            const int32_t th = static_cast<int32_t>(std::floor(area.box.GetHeight() * 0.8f + 0.5f));
            const float cx = x - static_cast<float>(tw / 2) + static_cast<float>(Random::Int(tw));
            const float cy = y - static_cast<float>(th / 2) + static_cast<float>(Random::Int(th));
            CarveBackgroundCave(CellPos{half(cx), half(cy)}, Random::Range(4, 6), 50.0f, false, false);
        }
    }
    if (const ItemEntity* portal = FindItemEntity(Prop_greate_portal))
    {
        // The cave starts three cells above the portal's cell, and walls of area cells are opened
        // as well: a portal at (50, 43) starts it at record (25, 20).
        const vec2i cell = portal->GetCellPos();
        CarveBackgroundCave(CellPos{cell.x / 2, (cell.y - 3) / 2}, 8, 80.0f, true, false);
    }
}

// Grows a cave outwards from the start through a first-in, first-out queue. Each record taken from
// it opens background and walls, then may add neighbours by chance. It ends when the budget is
// spent or the queue runs dry, and returns false if nothing was opened.
bool World::CarveBackgroundCave(const CellPos& start, int32_t budget, float chance, bool alsoRoomCells,
                                bool clearAllWalls)
{
    const int32_t rowLength = m_grid.width / 2;
    const int64_t cells = static_cast<int64_t>(rowLength) * (m_grid.height / 2);
    // The saved records never exceed what memory holds.
    const int64_t limit = std::min<int64_t>(cells, static_cast<int64_t>(m_background.records.size()));
    if (rowLength <= 0 || limit <= 0)
        return false;
    const float cs = static_cast<float>(m_grid.cellSize);
    // One colour, sampled at the middle of the start record's upper left cell, serves the whole
    // cave.
    const Color4f parallax = Parallax::Instance()->GetColor(
        vec2f(static_cast<float>(start.x) * 2.0f * cs + cs / 2.0f, static_cast<float>(start.y) * 2.0f * cs + cs / 2.0f),
        this);
    // The channels are packed as alpha, red, green, blue from the top byte down: 1.0, 0.5 and 0.0
    // give 0xFFFF7F00.
    const uint32_t colour = 0xFF000000u + static_cast<uint32_t>(ColourChannel(parallax.r)) * 65536u +
                            static_cast<uint32_t>(ColourChannel(parallax.g)) * 256u +
                            static_cast<uint32_t>(ColourChannel(parallax.b));

    // The set beside the queue stops a record from being queued twice. The list of changed records
    // keeps the order in which they were opened, and its set keeps out repeats from overlapping
    // blocks.
    std::deque<int64_t> queue;
    std::set<int64_t> pushed;
    std::vector<int64_t> changed;
    std::set<int64_t> changedSet;
    const int64_t first = static_cast<int64_t>(start.y) * rowLength + start.x;
    queue.push_back(first);
    pushed.insert(first);
    bool carved = false;
    // The limits start at opposite extremes so that the first opened block sets all four.
    int32_t left = std::numeric_limits<int32_t>::max(), top = left;
    int32_t right = std::numeric_limits<int32_t>::min(), bottom = right;
    while (budget > 0 && !queue.empty())
    {
        const int64_t i = queue.front();
        queue.pop_front();
        // Neighbours are checked before they are queued, so only a start outside the grid is
        // dropped here. It costs no budget and leaves the queue empty.
        if (i < 0 || i >= limit)
            continue;
        --budget;
        carved = true;
        const int32_t bx = static_cast<int32_t>(i % rowLength), by = static_cast<int32_t>(i / rowLength);
        for (const int64_t j : {i, i + 1, i + rowLength, i + rowLength + 1})
            if (j >= 0 && j < limit)
            {
                BackgroundCell& record = m_background.records[static_cast<size_t>(j)];
                record.backgroundId = -1;
                record.open = 1;
                record.colour = colour;
                if (changedSet.insert(j).second)
                    changed.push_back(j);
            }
        // The region is kept in cells, not records, and reaches past the opened walls: for bx 10
        // it spans columns 16 to 26, while walls open from 19 to 24.
        left = std::min(left, 2 * bx - 4), top = std::min(top, 2 * by - 4);
        right = std::max(right, 2 * bx + 6), bottom = std::max(bottom, 2 * by + 6);
        for (size_t r = 0; r < kCaveWallRows.size(); ++r)
        {
            const int32_t y = 2 * by - 1 + static_cast<int32_t>(r);
            for (int32_t x = 2 * bx + kCaveWallRows[r].first; x <= 2 * bx + kCaveWallRows[r].second; ++x)
            {
                const bool inside = IsInside(x, y);
                // Flags are read only for cells inside the grid. Even with clearAllWalls, a cell
                // outside is never written, because the test below asks for both.
                const bool opens =
                    clearAllWalls || (inside && (TestCellFlags(x, y, CellFlags::kCaveWall) ||
                                                 (alsoRoomCells && TestCellFlags(x, y, CellFlags::kAreaCell))));
                if (opens && inside)
                    SetBackBlock(x, y, -1);
            }
        }
        // Eight slots suffice, as the centre is left out of the 3 by 3 block. The order after the
        // shuffle matters: neighbours queued first are opened before the budget can run out.
        std::array<int64_t, 8> around{};
        size_t n = 0;
        for (const int64_t row : {i - rowLength, i, i + rowLength})
            for (const int64_t column : {-1, 0, 1})
                if (row + column != i && !pushed.count(row + column))
                    around[n++] = row + column;
        // A uniform shuffle of the neighbours not yet pushed. Only a pushed one is remembered: one
        // that loses its roll may still be reached from another cell.
        for (size_t k = n; k > 1; --k)
            std::swap(around[k - 1], around[static_cast<size_t>(Random::Int(static_cast<int>(k)))]);
        // The chance is a percentage, so 50 lets a neighbour in when the roll is below 0.5.
        for (size_t k = 0; k < n; ++k)
            if (around[k] >= 0 && around[k] < limit && Random::Float() < chance / 100.0f)
            {
                pushed.insert(around[k]);
                queue.push_back(around[k]);
            }
    }
    // Without an opened record the limits still hold their extremes, so no region may be made from
    // them.
    if (!carved)
        return false;
    BBox box;
    box.SetMinMax(vec2f(static_cast<float>(left), static_cast<float>(top)),
                  vec2f(static_cast<float>(right), static_cast<float>(bottom)));
    // The second argument is the number of regions present before this one is added: 0 for the
    // first cave after the lists were cleared.
    AddParallaxRegion(box, static_cast<int32_t>(m_level.parallaxRegions.size()));
    // Edge tiles wait until carving is over, so the neighbour masks see the finished shape. A tile
    // placed here counts for the records after it, which makes the order of the list part of the
    // result.
    for (const int64_t j : changed)
        ChooseBackgroundTile(static_cast<int32_t>(j % rowLength), static_cast<int32_t>(j / rowLength));
    return true;
}
