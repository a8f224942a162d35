// The vein placer.
#include "Source/Game/worldgen/VeinPlacer.h"

#include "Source/Game/environment/Water.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/LevelPrism.h"
#include "Source/Game/world/World.h"
#include "core/CoreServices.h"
#include "core/HashString.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"
#include "core/XmlParam.h"
#include "framework/engXml.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace
{
// Changes ASCII letters only, so the result does not depend on the locale and other bytes pass
// unchanged.
std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Empty pieces are kept, so the text always gives one piece more than it has separators; empty
// text gives one empty piece.
std::vector<std::string> Split(std::string_view text, char sep)
{
    std::vector<std::string> parts;
    size_t begin = 0;
    while (true)
    {
        const size_t end = text.find(sep, begin);
        parts.emplace_back(text.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin));
        if (end == std::string_view::npos)
            return parts;
        begin = end + 1;
    }
}

// Returns the first match, or null when the attribute is absent, which callers can tell from an
// empty value. The pointer is into the entry and lives only as long as it does.
const std::string* Find(const VeinPlacer::Attributes& entry, const char* key)
{
    for (const auto& [name, value] : entry)
        if (name == key)
            return &value;
    return nullptr;
}

// A number of the description as an int, bounded far beyond any grid so that no sum overflows.
int32_t Bounded(double v)
{
    // NaN is handled first, since the clamp would let it through and its cast to int is undefined.
    // Other values lose their fraction toward zero: 2.9 becomes 2.
    if (std::isnan(v))
        return 0;
    return static_cast<int32_t>(std::clamp(v, -1.0e6, 1.0e6));
}

int32_t Number(const std::string& text) { return Bounded(XmlParam::TextToFloat(text.c_str())); }
} // namespace

// Must run before LoadVeins and ReadDefinitions, which look up block types in this world. It drops
// earlier definitions, reads the start points that veins keep away from, and lets the give-up
// warning be logged once more.
void VeinPlacer::Init(World& world)
{
    m_world = &world;
    m_definitions.clear();
    m_frontier.clear();
    m_cursor = 0;
    m_stone = world.FindBlockTypeIndex(HashString("stone"));
    m_startPoints = world.GetStartPoints();
    m_toldGiveUp = false;
}

// Copies the attributes of each "block" element into plain name and value pairs, so that
// ReadDefinitions needs no XML. Without a level, a readable file or a "blocks" node it adds no
// definitions and logs nothing.
void VeinPlacer::LoadVeins()
{
    const LevelConfig* level = LevelConfig::InstanceIfExists();
    if (!level || !m_world)
        return;
    engXml xml;
    if (!xml.LoadFile(level->GetLevelId().c_str()))
        return;
    engXmlNode levelNode = xml.GetRoot();
    // The level node may be the root itself or a child of the root.
    if (levelNode.IsValid() && std::string_view(levelNode.GetName()) != "level")
        levelNode = levelNode.GetChild("level");
    const engXmlNode blocks = levelNode.IsValid() ? levelNode.GetChild("blocks") : engXmlNode();
    if (!blocks.IsValid())
        return;
    std::vector<Attributes> entries;
    for (engXmlNode entry = blocks.GetChild("block"); entry.IsValid(); entry = entry.GetNextNamed("block"))
    {
        Attributes attributes;
        std::vector<String> names;
        entry.GetAttributeNames(names);
        for (const String& name : names)
        {
            const char* value = entry.GetAttributeText(name.c_str());
            attributes.emplace_back(name.c_str(), value ? value : "");
        }
        entries.push_back(std::move(attributes));
    }
    ReadDefinitions(entries);
}

// Each entry starts from a fresh definition, so a rejected one leaves nothing behind and the
// others are still read. Accepted ones are appended in their order, which is also the order of
// placing.
void VeinPlacer::ReadDefinitions(const std::vector<Attributes>& entries)
{
    for (const Attributes& entry : entries)
    {
        VeinDefinition vein;
        std::string why;
        if (ReadDefinition(entry, vein, why))
            m_definitions.push_back(std::move(vein));
        else
            CoreServices::Log(CoreServices::kWarning, "VeinPlacer: the vein '" + vein.name + "' is left out: " + why);
    }
}

// Fills v field by field and returns false, with the reason in why, when the block or the range
// cannot be resolved. The name is stored first so that the caller's warning can show it even then.
bool VeinPlacer::ReadDefinition(const Attributes& entry, VeinDefinition& v, std::string& why) const
{
    const World& world = *m_world;
    const int32_t width = world.GetWidth(), height = world.GetHeight(), horizon = world.GetHorizonRow();
    if (const std::string* name = Find(entry, "name"))
        v.name = *name;
    // An exact block name wins and leaves variants empty, which makes ChooseBlock use this one
    // block on every ground.
    v.block = v.name.empty() ? -1 : world.FindBlockTypeIndex(HashString(v.name.c_str()));
    if (v.block < 0 && !v.name.empty())
    {
        // A resource word: every block type named "..._word"; the variant of each ground type is
        // the last of them that imports from it.
        const std::vector<int32_t> candidates = world.FindBlockTypesContaining(String(("_" + v.name).c_str()));
        // The first candidate stands for the whole resource where PlaceVein asks for the vein's
        // own properties, such as falling or sand; the block written still comes from ChooseBlock.
        if (!candidates.empty())
            v.block = candidates.front();
        for (int32_t index : candidates)
        {
            const BlockType* type = world.GetBlockType(index);
            const BlockType* base = type ? type->GetBase() : nullptr;
            // Only types whose base has the dirt property count as ground variants, and types that
            // spawn a resource are kept out.
            if (!base || !base->HasProperty(Prop_dirt) || type->HasProperty(Prop_spawn_resource))
                continue;
            // variantSlot maps the id of a base block to a position in variants. A later candidate
            // with the same base replaces the entry in place, so the positions of the others stay
            // right.
            const auto slot = v.variantSlot.find(base->id);
            if (slot == v.variantSlot.end())
            {
                v.variantSlot[base->id] = v.variants.size();
                v.variants.push_back(index);
            }
            else
                v.variants[slot->second] = index;
        }
    }
    if (v.block < 0)
    {
        why = "no block type or resource variant has that name";
        return false;
    }
    // The counts are bounded by what the grid holds, so that a huge number cannot hang the run.
    const int32_t cells = std::max(width * height, 1);
    if (const std::string* points = Find(entry, "points"))
    {
        // A percentage is taken of the level's width: "50%" on a grid 200 wide asks for 100 veins.
        // A plain number is the count of veins itself.
        if (!points->empty() && points->back() == '%')
            v.points = Bounded(XmlParam::TextToFloat(points->substr(0, points->size() - 1).c_str()) *
                               static_cast<double>(width) / 100.0);
        else
            v.points = Number(*points);
    }
    v.points = std::clamp(v.points, 0, cells);
    if (const std::string* count = Find(entry, "count"))
    {
        // "20-40" sets both ends and "30" sets them equal. Any other number of pieces leaves the
        // defaults.
        const std::vector<std::string> parts = Split(*count, '-');
        if (parts.size() == 2)
            v.countMin = Number(parts[0]), v.countMax = Number(parts[1]);
        else if (parts.size() == 1)
            v.countMin = v.countMax = Number(parts[0]);
    }
    v.countMin = std::clamp(v.countMin, 0, cells);
    v.countMax = std::clamp(v.countMax, 0, cells);
    const std::string* rangeText = Find(entry, "range");
    const std::string range = rangeText ? Lower(*rangeText) : std::string();
    if (range == "surface")
        v.surface = true;
    else
    {
        // A missing range is rejected here as well, since empty text splits into one piece.
        const std::vector<std::string> parts = Split(range, ',');
        if (parts.size() != 2)
        {
            why = "its \"range\" is neither \"surface\" nor two values";
            return false;
        }
        // Depths are measured from the horizon, positive upward and negative downward, and a
        // percentage is taken of the rows on its own side. With the horizon at 100 and a height of
        // 400, "20%" is 20 and gives row 80, while "-50%" is -150 and gives row 250.
        const auto depth = [&](const std::string& part) {
            if (!part.empty() && part.back() == '%')
            {
                const double n = XmlParam::TextToFloat(part.substr(0, part.size() - 1).c_str());
                const double base = n >= 0 ? horizon : height - horizon;
                return Bounded(n * base / 100.0);
            }
            return Number(part);
        };
        // The first value gives the upper row and the second the lower one; both are held to the
        // grid's edges on their outer side.
        v.rowTop = std::max(0, horizon - depth(parts[0]));
        v.rowBottom = std::min(height, horizon - depth(parts[1]));
    }
    if (const std::string* dheight = Find(entry, "dheight"))
        v.dheight = Number(*dheight);
    if (const std::string* maxwidth = Find(entry, "maxwidth"))
        v.maxwidth = Number(*maxwidth);
    // The name is tried as written, then in lower case. An unknown name leaves -1, the same as no
    // attribute, so the vein is placed by the usual descent.
    if (const std::string* onblock = Find(entry, "onblock"); onblock && !onblock->empty())
    {
        v.onblock = world.FindBlockTypeIndex(HashString(onblock->c_str()));
        if (v.onblock < 0)
            v.onblock = world.FindBlockTypeIndex(HashString(Lower(*onblock).c_str()));
    }
    return true;
}

// Counts the cells with neither a front nor a back block from the given row down to the first
// filled one: rows 5 and 6 open and 7 filled give 2 from row 5. The result is -1 when nothing is
// met before the last row, even if that row is filled.
int32_t VeinPlacer::DropIn(int32_t column, int32_t row) const
{
    const World& world = *m_world;
    const int32_t last = world.GetHeight() - 1;
    int32_t open = 0;
    for (int32_t y = row; y <= last; ++y)
    {
        if (world.GetFrontBlockIndex(column, y) >= 0 || world.GetBackBlockIndex(column, y) >= 0)
            return y == last ? -1 : open;
        ++open;
    }
    return -1;
}

// Offers the four neighbours of a cell to the frontier. Only marks are checked, not the frontier
// itself, so a cell can be queued twice; PlaceVein writes it just once.
bool VeinPlacer::Grow(const CellPos& cell, const std::vector<uint8_t>& marks, int32_t dheight)
{
    const World& world = *m_world;
    static constexpr CellPos kSteps[4] = {{0, -1}, {-1, 0}, {1, 0}, {0, 1}};
    bool added = false;
    for (const CellPos& step : kSteps)
    {
        const CellPos n{cell.x + step.x, cell.y + step.y};
        if (!world.IsInside(n) || marks[static_cast<size_t>(world.CellToIndex(n.x, n.y))])
            continue;
        if (m_rules.keepOut && m_rules.keepOut(n.x, n.y))
            continue;
        // The deeper of the two drops beside the neighbour decides, and -1 counts as no drop. With
        // dheight 2, a neighbour next to a drop of 3 is refused, which keeps the vein away from
        // higher ledges.
        const int32_t drop = std::max({DropIn(n.x - 1, n.y), DropIn(n.x + 1, n.y), 0});
        if (drop > dheight)
            continue;
        // Six of the ten values pass, and this chance gives the vein its ragged outline.
        if (Random::Int(10) + 1 <= 6)
        {
            m_frontier.push_back(n);
            added = true;
        }
    }
    return added;
}

// Takes out the first entry equal to the cell and keeps m_cursor on the entry that was due next.
// With the cursor at 2 and entry 1 erased, the old entry 2 moves to 1 and the cursor follows it. A
// cursor past the end returns to 0, so it is valid whenever the frontier is not empty.
void VeinPlacer::RemoveFromFrontier(const CellPos& cell)
{
    const auto it = std::find(m_frontier.begin(), m_frontier.end(), cell);
    if (it == m_frontier.end())
        return;
    const int32_t index = static_cast<int32_t>(it - m_frontier.begin());
    m_frontier.erase(it);
    if (m_cursor > 0 && m_cursor > index)
        --m_cursor;
    if (m_cursor >= static_cast<int32_t>(m_frontier.size()))
        m_cursor = 0;
}

// Picks the block that fits the ground in the cell, or -1 when the vein may not be written there.
int32_t VeinPlacer::ChooseBlock(const VeinDefinition& vein, int32_t x, int32_t y) const
{
    const BlockType* front = m_world->GetFrontBlock(x, y);
    const auto variantOf = [&](int32_t id) {
        const auto slot = vein.variantSlot.find(id);
        return slot == vein.variantSlot.end() ? -1 : vein.variants[slot->second];
    };
    // A variant made for the front block itself comes first. After that, a vein without variants
    // uses its one block, even in an empty cell.
    if (front)
        if (const int32_t v = variantOf(front->id); v >= 0)
            return v;
    if (vein.variants.empty())
        return vein.block;
    // A front block that is itself derived from a ground type takes the variant of that ground.
    // With variants, a cell without a front block ends at -1.
    if (front && front->GetBase())
        return variantOf(front->GetBase()->id);
    return -1;
}

// Makes a small pocket of water under the vein's last block. The back wall takes the type next in
// the block table, if there is one.
void VeinPlacer::MakeSpring(int32_t x, int32_t y, int32_t block)
{
    World& world = *m_world;
    if (world.GetBlockType(block + 1))
        world.SetBackBlock(x, y, block + 1);
    // The pocket is three cells wide in the row below and one cell deeper in the middle. Each
    // front block is removed before its cell gets water.
    for (const CellPos& c : {CellPos{x - 1, y + 1}, CellPos{x + 1, y + 1}, CellPos{x, y + 1}, CellPos{x, y + 2}})
        if (world.IsInside(c))
        {
            world.SetFrontBlock(c.x, c.y, -1, false);
            Water::SetCellWater(world, c, 5);
        }
    // One stone under each of the three columns gives the water a floor, lower in the middle where
    // the pocket is deeper.
    for (const CellPos& c : {CellPos{x - 1, y + 2}, CellPos{x, y + 3}, CellPos{x + 1, y + 2}})
        if (world.IsInside(c))
            world.SetFrontBlock(c.x, c.y, m_stone, false);
}

// Draws a start cell until one is accepted, then spreads from it through the frontier until the
// drawn size is written or no cell is left. k is the vein's number within its definition, and
// marks is shared by the whole run of PlaceVeins.
void VeinPlacer::PlaceVein(const VeinDefinition& vein, int32_t k, int32_t special, int32_t wallChance,
                           std::vector<uint8_t>& marks)
{
    World& world = *m_world;
    const int32_t height = world.GetHeight(), horizon = world.GetHorizonRow();
    const BlockType* veinType = world.GetBlockType(vein.block);
    for (int32_t draw = 0;; ++draw)
    {
        if (draw >= kMaxStartDraws)
        {
            // The warning is given once per Init; later veins that find no start are dropped
            // silently.
            if (!m_toldGiveUp)
                CoreServices::Log(CoreServices::kWarning, "VeinPlacer: no start cell for the vein '" + vein.name +
                                                              "' in " + std::to_string(kMaxStartDraws) +
                                                              " draws; the vein is left out");
            m_toldGiveUp = true;
            return;
        }
        // Only the cells the last vein marked are cleared: a start drawn again marks nothing, and
        // a level with many small veins costs what they write, not a pass over the grid each.
        for (const size_t index : m_marked)
            marks[index] = 0;
        m_marked.clear();
        // A surface vein begins ten rows above the horizon so that the descent below can meet the
        // ground from above.
        int32_t y = vein.surface ? horizon - 10 : Random::Range(vein.rowTop, vein.rowBottom);
        // Keeps twelve rows to the grid's bottom: at height 100, row 90 becomes 88.
        if (y + 12 >= height)
            y = height - 12;
        const LevelPrism* prism = LevelPrism::InstanceIfExists();
        auto [left, right] = prism ? prism->GetRowRange(y) : std::pair<int32_t, int32_t>{0, world.GetWidth() - 1};
        left += 4;
        right -= 4;
        const bool falls = veinType && veinType->HasProperty(Prop_can_fall);
        // Falling blocks near or above the horizon use a fixed distance from the start points
        // instead of the one in the rules.
        const int32_t spacing = y < horizon + 8 && falls ? 10 : m_rules.spacing;
        const int32_t n = static_cast<int32_t>(m_startPoints.size());
        // The draw leaves out 2 * spacing columns per start point, and the shifts below put them
        // back as gaps. With left 4, right 195, spacing 20 and a point at column 100, a draw of 80
        // stays while 81 becomes 121, so no vein starts between them.
        int32_t x = left + Random::Int(right - left - 2 * spacing * n);
        // The points by column, so that each shift past one also clears the points it reaches.
        for (const CellPos& start : m_startsByColumn)
            if (start.x - spacing < x)
                x += 2 * spacing;
        int32_t size = vein.countMin + Random::Int(vein.countMax - vein.countMin);
        // With an onblock block found, the drawn cell is the start as it is: the descent and the
        // checks that lead to a new draw are both skipped.
        if (vein.onblock < 0)
        {
            // The rows above the grid hold no block: the descent starts at its top row.
            y = std::max(y, 0);
            // The descent stops at the first front or back block, or at the last row.
            while (y < height - 1 && world.GetFrontBlockIndex(x, y) < 0 && world.GetBackBlockIndex(x, y) < 0)
                ++y;
            if (Water::GetWaterLevel(world, CellPos{x, y}) > 0 ||
                world.FrontBlockHasProperty(x, y, Prop_gen_priority) ||
                (m_rules.rejectStart && m_rules.rejectStart(x, y)))
                continue;
        }
        const CellPos start{x, y};
        m_frontier.assign(1, start);
        m_cursor = 0;
        // A frontier that runs dry ends the vein early, so the drawn size is an upper limit.
        while (size > 0 && !m_frontier.empty())
        {
            // The cursor moves on before the cell is handled and wraps at the end. Frontier cells
            // thus take turns, and the vein spreads to all sides rather than along one branch.
            const CellPos cell = m_frontier[static_cast<size_t>(m_cursor)];
            m_cursor = m_cursor + 1 >= static_cast<int32_t>(m_frontier.size()) ? 0 : m_cursor + 1;
            const int32_t chosen = world.IsInside(cell) ? ChooseBlock(vein, cell.x, cell.y) : -1;
            const BlockType* front = world.GetFrontBlock(cell.x, cell.y);
            const bool writable =
                chosen >= 0 && world.IsInside(cell) && Water::GetWaterLevel(world, cell) <= 0 &&
                !(front && (front->HasProperty(Prop_gen_priority) || front->HasProperty(Prop_no_break))) &&
                !(m_rules.forbidden && m_rules.forbidden(cell.x, cell.y));
            // A refused cell leaves the frontier without using up size; without the removal the
            // loop would keep returning to it.
            if (!writable)
            {
                RemoveFromFrontier(cell);
                continue;
            }
            const size_t markIndex = static_cast<size_t>(world.CellToIndex(cell.x, cell.y));
            // The reference stays valid through Grow, since marks is not resized while veins are
            // placed.
            uint8_t& mark = marks[markIndex];
            const BlockType* chosenType = world.GetBlockType(chosen);
            if (cell == start && NetworkHelper::IsHLKClient())
            {
                const LevelConfig* level = LevelConfig::InstanceIfExists();
                const int32_t step = level ? level->GetInt("params/resourceSpawnerStep") : 250;
                const float ratio = step > 0 ? static_cast<float>(size) / static_cast<float>(step) : 0.0f;
                // The vein numbered special always tries for a spawner. For the others the chance
                // grows with size: 50 blocks at a step of 250 give a ratio of 0.2.
                if (k == special || ratio == 1.0f || ratio >= Random::Float())
                {
                    const BlockType* base = chosenType->GetBase();
                    const std::string name = std::string(base ? base->name.Text().c_str() : "") + "_" +
                                             chosenType->properties.GetString(Prop_spawner_name).c_str();
                    // The spawner's name joins the base block's name and the spawner name with
                    // "_". If no such type exists, the cell gets the ordinary block below. A
                    // spawner marks its cell, so it is not overwritten there and does not count
                    // toward size.
                    if (const int32_t spawner = world.FindBlockTypeIndex(HashString(name.c_str())); spawner >= 0)
                    {
                        world.SetFrontBlock(cell.x, cell.y, spawner, false);
                        mark = 1;
                        m_marked.push_back(markIndex);
                    }
                }
            }
            // A cell queued twice arrives here marked and is not written or counted again, but it
            // still offers its neighbours another chance to grow.
            if (!mark)
            {
                if (veinType && veinType->ontop == 0 &&
                    (Random::Int(100) < wallChance || veinType->HasProperty(Prop_sand) ||
                     veinType->HasProperty(Prop_stone)))
                    world.SetBackBlock(cell.x, cell.y, chosen);
                world.SetFrontBlock(cell.x, cell.y, chosen, false);
                // Size 1 means that this is the last block, so a vein makes at most one spring,
                // and nothing grows into it afterwards.
                if (size == 1 && chosenType->HasProperty(Prop_spawn_water))
                    MakeSpring(cell.x, cell.y, chosen);
                mark = 1;
                m_marked.push_back(markIndex);
                --size;
            }
            if (size > 0)
            {
                Grow(cell, marks, vein.dheight);
                RemoveFromFrontier(cell);
            }
        }
        // An accepted start is final: only a rejected one leads to another draw.
        return;
    }
}

void VeinPlacer::PlaceVeins()
{
    if (!m_world || m_world->GetWidth() <= 0 || m_world->GetHeight() <= 0)
        return;
    // One mark per cell; each vein clears the marks the one before it set.
    std::vector<uint8_t> marks(static_cast<size_t>(m_world->GetWidth()) * static_cast<size_t>(m_world->GetHeight()));
    // The list holds indexes into marks, so none may remain from an earlier run, whose grid could
    // have been larger.
    m_marked.clear();
    // The sorted copy serves the column shifts in PlaceVein, which are right only from left to
    // right; m_startPoints keeps its own order.
    m_startsByColumn = m_startPoints;
    std::stable_sort(m_startsByColumn.begin(), m_startsByColumn.end(),
                     [](const CellPos& a, const CellPos& b) { return a.x < b.x; });
    // Drawn once, so all veins of the run share the same chance of a back wall.
    const int32_t wallChance = Random::Range(25, 35);
    for (const VeinDefinition& vein : m_definitions)
    {
        // One vein of each definition is chosen in advance to try for a spawner whatever its size.
        const int32_t special = Random::Int(vein.points);
        for (int32_t k = 0; k < vein.points; ++k)
            PlaceVein(vein, k, special, wallChance, marks);
    }
    // The working lists are emptied and asked to give back their memory, as they are needed only
    // while veins are placed.
    m_frontier.clear();
    m_frontier.shrink_to_fit();
    m_marked.clear();
    m_marked.shrink_to_fit();
}
