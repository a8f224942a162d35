// Block water: the queries of any world, and the cells, lists and primitives of one world's
// simulation. The flow, the absorption and the update live in WaterFlow.cpp, WaterAbsorb.cpp and
// WaterUpdate.cpp, which reach the world only through the primitives here.
#include "Source/Game/environment/Water.h"

#include "Source/Game/environment/DynamicWater.h"
#include "Source/Game/environment/WaterBody.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/LevelWaterHooks.h"
#include "Source/Game/world/World.h"
#include "core/HashString.h"
#include "core/PropertyEnum.h"
#include "core/UpdateTrace.h"

#include <algorithm>
#include <array>
#include <bit>

namespace
{
// The filled fifths of each water byte's low five bits: looked up, since the drawing passes ask
// for every cell in view.
constexpr std::array<uint8_t, 32> kFilledFifths = [] {
    // Counts set bits wherever they lie, so 0b10011 gives 3 just as 0b00111 does: the water in a
    // cell may have gaps.
    std::array<uint8_t, 32> counts{};
    for (size_t bits = 0; bits < counts.size(); ++bits)
        counts[bits] = static_cast<uint8_t>(std::popcount(bits));
    return counts;
}();

// These bits cache block type properties in m_blockBits, one byte per type, so the simulation's
// tests need no property lookup.
constexpr uint8_t kPermeableBit = 0x1;
constexpr uint8_t kSeaWaterBit = 0x2;
constexpr uint8_t kLavaBit = 0x4;

int32_t s_activations = 0;
// Rounds toward minus infinity, so that a unit below the grid never maps into its bottom row.
int32_t FloorDiv5(int32_t u) { return u >= 0 ? u / 5 : -((-u + 4) / 5); }

// Units count up from the world's bottom, five to a cell, while rows count down from its top. With
// a height of 100, units 0 to 4 lie in row 99 and unit 7 in row 98; unit -1 gives row 100, outside
// the world.
int32_t RowOfUnit(const World& world, int32_t u) { return world.GetHeight() - 1 - FloorDiv5(u); }

// 0 for a cell that is not sea, 1 for sea on the horizon row, 2 for sea below it.
int32_t SeaKind(const World& world, int32_t x, int32_t row)
{
    const int32_t horizon = world.GetHorizonRow();
    if (row < horizon || LevelWaterHooks::IsLand(CellPos{x, row}))
        return 0;
    return row == horizon ? 1 : 2;
}

// The water byte also carries marks above its low five bits, so they are masked off here. A
// missing cell counts as dry.
uint8_t OwnFifths(const World& world, int32_t x, int32_t row)
{
    const WorldCell* c = world.GetCell(x, row);
    return c ? static_cast<uint8_t>(c->water & Water::kFifthsMask) : 0;
}

CellPos SourceCell(const World& world, const vec2i& source)
{
    if (source == Water::kNoUnit)
        return InvalidCellPosition;
    return CellPos{source.x, RowOfUnit(world, source.y)};
}

// Truncated toward zero; a value outside the integer range (or no number) becomes -1, a unit that
// lies in no cell.
int32_t ToWhole(float v)
{
    // The negated test also catches NaN. The bounds lie inside the int range, so the cast below is
    // always defined.
    if (!(v > -2.0e9f && v < 2.0e9f))
        return -1;
    return static_cast<int32_t>(v);
}
} // namespace

// ---- Queries of any world ----

int32_t Water::GetWaterLevel(const World& world, const CellPos& cell)
{
    if (!world.IsInside(cell))
        return 0;
    // Sea answers by its place alone, before the cell's own byte is looked at. The 2 of the
    // horizon row matches HasWaterUnit, where only the lower two units of such a cell are sea.
    if (const int32_t sea = SeaKind(world, cell.x, cell.y))
        return sea == 1 ? 2 : 5;
    return kFilledFifths[OwnFifths(world, cell.x, cell.y)];
}

int32_t Water::GetWaterDrawLevel(const World& world, const CellPos& cell)
{
    if (!world.IsInside(cell))
        return 0;
    // 6 and 7 lie beyond the five fifths, so a sea cell can be told from a full inland one, which
    // gives 5.
    if (const int32_t sea = SeaKind(world, cell.x, cell.y))
        return sea == 1 ? 6 : 7;
    return kFilledFifths[OwnFifths(world, cell.x, cell.y)];
}

int32_t Water::GetInlandWaterLevel(const World& world, const CellPos& cell)
{
    if (!world.IsInside(cell) || SeaKind(world, cell.x, cell.y))
        return 0;
    return kFilledFifths[OwnFifths(world, cell.x, cell.y)];
}

bool Water::HasWater(const World& world, const CellPos& cell, int32_t fifths)
{
    if (!world.IsInside(cell))
        return false;
    // Within the band of rows under the horizon a sea cell passes whatever amount is asked for;
    // deeper cells are judged by their own fifths.
    if (cell.y < world.GetHorizonRow() + kSeaBandRows && SeaKind(world, cell.x, cell.y))
        return true;
    const int32_t n = std::clamp(fifths, 0, 5);
    // For n = 3 the mask is 0x1F >> 2 = 7, the value of a cell filled three fifths from the
    // bottom. For n = 0 it is 0, so any cell inside the world passes.
    return OwnFifths(world, cell.x, cell.y) >= (kFifthsMask >> (5 - n));
}

bool Water::CellHasWater(const World& world, const CellPos& cell) { return OwnFifths(world, cell.x, cell.y) != 0; }

bool Water::IsLavaCell(const World& world, const CellPos& cell)
{
    const int32_t front = world.GetFrontBlockIndex(cell.x, cell.y);
    return front >= 0 && (front == world.GetLavaIndex() || world.FrontBlockHasProperty(cell.x, cell.y, Prop_lava));
}

int32_t Water::GetLavaLevel(const World& world, const CellPos& cell) { return IsLavaCell(world, cell) ? 5 : 0; }

// Measures the whole column through the cell, not just the cell: it climbs from the cell's lowest
// unit to the column's top and counts down from there, at most limit units. A cell whose lowest
// fifth is dry gives 0.
int32_t Water::GetWaterDepthAt(const World& world, const CellPos& cell, int32_t limit)
{
    const vec2i lowest = CellToUnit(world, cell);
    if (!world.IsInside(cell) || !HasWaterUnit(world, lowest.x, lowest.y, false))
        return 0;
    const vec2i top = ColumnTop(world, lowest);
    return CountColumnUnits(world, top, limit, -1, false);
}

bool Water::CanFallFrom(const World& world, const CellPos& cell)
{
    const CellPos below{cell.x, cell.y + 1};
    if (!world.IsInside(below.x, below.y) || world.IsCellBlocked(below, false, false, cell))
        return false;
    // Sea below the horizon row reports 5, so it counts as full; the horizon row reports 2 and
    // still has room.
    return GetWaterLevel(world, below) < 5;
}

// Bit u % 5 of the cell's byte is the unit, bit 0 being the lowest fifth. With includeSea a sea
// cell answers by place, all five units below the horizon row and the lower two on it; without it
// the same cell answers from its own byte.
bool Water::HasWaterUnit(const World& world, int32_t x, int32_t u, bool includeSea)
{
    if (u < 0)
        return false;
    const int32_t row = RowOfUnit(world, u);
    if (!world.IsInside(x, row))
        return false;
    if (includeSea)
        if (const int32_t sea = SeaKind(world, x, row))
            return sea == 2 || u % 5 < 2;
    return (OwnFifths(world, x, row) >> (u % 5)) & 1;
}

bool Water::HasWaterUnitAt(const World& world, const vec2i& unit, bool includeSea)
{
    return HasWaterUnit(world, unit.x, unit.y, includeSea);
}

int32_t Water::CountColumnUnits(const World& world, const vec2i& unit, int32_t limit, int32_t step, bool includeSea)
{
    // A step of 0 would test the same unit until the limit was reached, so the answer is given
    // without looping.
    if (step == 0)
        return HasWaterUnit(world, unit.x, unit.y, includeSea) ? std::max(limit, 0) : 0;
    int32_t count = 0;
    // The 64-bit counter lets a step run past either end of the int range without overflow. In a
    // column filled from the floor, unit 7 with step -1 and limit 100 counts units 7 down to 0,
    // which is 8.
    for (int64_t u = unit.y; count < limit && u >= 0 && u <= INT32_MAX; u += step)
    {
        if (!HasWaterUnit(world, unit.x, static_cast<int32_t>(u), includeSea))
            break;
        ++count;
    }
    return count;
}

// A dry start comes back unchanged, so the result alone doesn't tell whether there is water. The
// climb ends at the world's top at the latest, since units outside the world hold none.
vec2i Water::FindWaterTop(const World& world, const vec2i& unit, bool includeSea)
{
    vec2i p = unit;
    if (!HasWaterUnit(world, p.x, p.y, includeSea))
        return p;
    while (HasWaterUnit(world, p.x, p.y + 1, includeSea))
        ++p.y;
    return p;
}

vec2i Water::ColumnTop(const World& world, const vec2i& unit) { return FindWaterTop(world, unit, false); }

vec2i Water::ColumnBottom(const World& world, const vec2i& unit)
{
    vec2i p = unit;
    if (!HasWaterUnit(world, p.x, p.y, false))
        return p;
    while (HasWaterUnit(world, p.x, p.y - 1, false))
        --p.y;
    return p;
}

// Above the world's top row IsBlockedForWater answers true, so the highest unit of the world is
// never open.
bool Water::IsOpenAboveUnit(const World& world, int32_t x, int32_t u)
{
    return !HasWaterUnit(world, x, u + 1, false) && !IsBlockedForWater(world, x, u + 1, vec2i(x, u));
}

bool Water::IsOpenAbove(const World& world, const CellPos& cell)
{
    const vec2i lowest = CellToUnit(world, cell);
    // The fourth unit above the lowest is the cell's top fifth, so what is tested is the lowest
    // fifth of the cell above.
    return IsOpenAboveUnit(world, lowest.x, lowest.y + 4);
}

// Follows connected water to the left as far as it goes, then to the right, and returns the first
// column top with free space above it. kNoUnit means that both ways ended at a dry unit first.
vec2i Water::FindOpenSurfaceBeside(const World& world, const vec2i& unit)
{
    for (const int32_t direction : {-1, 1})
    {
        vec2i at = unit;
        for (;;)
        {
            const vec2i next(at.x + direction, at.y);
            if (!HasWaterUnit(world, next.x, next.y, false))
                break;
            const vec2i top = ColumnTop(world, next);
            if (!IsBlockedForWater(world, top.x, top.y + 1, top))
                return top;
            // The walk goes on at the height of the capped top, not the starting height. From (10,
            // 3), if column 9 is filled up to unit 6 under a block, the next unit asked about is
            // (8, 6).
            at = top;
        }
    }
    return kNoUnit;
}

int32_t Water::GetSurfaceMark(const World& world, const vec2i& unit)
{
    if (unit.y < 0)
        return 0;
    // Marks are kept per cell, so all five units of a cell give the same answer. The falling mark
    // wins when both are set.
    const uint8_t marks = world.GetCellExtraFlags(unit.x, RowOfUnit(world, unit.y));
    if (marks & kFallingMark)
        return -1;
    return (marks & kRisingMark) ? 1 : 0;
}

bool Water::IsSeaWaterCell(const World& world, const CellPos& cell)
{
    return world.FrontBlockHasProperty(cell.x, cell.y, Prop_sea_water);
}

bool Water::IsSeaWaterUnit(const World& world, int32_t x, int32_t u)
{
    if (u < 0)
        return false;
    const int32_t row = RowOfUnit(world, u);
    if (!world.FrontBlockHasProperty(x, row, Prop_sea_water))
        return false;
    // Sea fills only the lower two fifths of the horizon row. Unlike SeaKind, this method goes by
    // the front block's property and not by the level's land.
    return row != world.GetHorizonRow() || u % 5 < 2;
}

bool Water::IsCellBlockedForWater(const World& world, int32_t x, int32_t row, const CellPos& source)
{
    if (!world.IsInside(x, row))
        return true;
    // Asked before IsCellBlocked, so a permeable block lets water through even where the world
    // counts the cell as blocked. Cells outside the world are walls, which keeps water in.
    if (world.FrontBlockHasProperty(x, row, Prop_water_permeable))
        return false;
    return world.IsCellBlocked(x, row, false, false, source);
}

bool Water::IsBlockedForWater(const World& world, int32_t x, int32_t u, const vec2i& source)
{
    if (u < 0)
        return true;
    return IsCellBlockedForWater(world, x, RowOfUnit(world, u), SourceCell(world, source));
}

bool Water::CanFlowInto(const World& world, int32_t x, int32_t u, const vec2i& source)
{
    // The sea is left out of the filled test, so a sea cell is not refused for its place alone.
    // Lava is tested separately below, because a lava cell need not be blocked.
    if (u < 0 || !world.IsInside(x, RowOfUnit(world, u)) || HasWaterUnit(world, x, u, false))
        return false;
    return !IsBlockedForWater(world, x, u, source) && !IsLavaCell(world, CellPos{x, RowOfUnit(world, u)});
}

// Gives the lowest of the cell's five units: with a height of 100, row 97 gives (100 - 1 - 97) * 5
// = 10. The cell is not checked, so callers test IsInside themselves.
vec2i Water::CellToUnit(const World& world, const CellPos& cell)
{
    return vec2i(cell.x, (world.GetHeight() - 1 - cell.y) * 5);
}

vec2i Water::PointToUnit(const World& world, const vec2f& point)
{
    // Computed in floating point and then truncated toward zero: for a point on whole world units
    // this is the integer division of the cut coordinates, and the callers' answers for points
    // between them stay what they were.
    const float size = static_cast<float>(world.GetCellSize());
    if (size <= 0.0f)
        return vec2i(-1, -1);
    const float bottom = size * static_cast<float>(world.GetHeight());
    // With cells of 20 and a height of 100, the point (50, 1990) gives column 2.5, cut to 2, and
    // unit 10 / 4 = 2.5, cut to 2.
    return vec2i(ToWhole(point.x / size), ToWhole((bottom - point.y) / (size / 5.0f)));
}

// Gives the left end of the unit's upper edge, since y grows downward. With cells of 20 and a
// height of 100, unit (2, 2) gives (40, 2000 - 3 * 4) = (40, 1988).
vec2f Water::UnitToPoint(const World& world, const vec2i& unit)
{
    const int32_t size = world.GetCellSize();
    return vec2f(static_cast<float>(unit.x * size),
                 static_cast<float>(world.GetHeight() * size - (unit.y + 1) * (size / 5)));
}

int32_t Water::GetUnitCounter(const World& world, const vec2i& unit) { return GetSurfaceMark(world, unit); }

int32_t Water::GetWaterBodyAt(const World& world, const CellPos& cell)
{
    // FindFor never creates a simulation, so a world without one answers 0. It doesn't refresh the
    // tables either, hence the EnsureTables call before the body is built.
    Water* water = FindFor(world);
    const vec2i lowest = CellToUnit(world, cell);
    if (!water || !world.IsInside(cell) || !HasWaterUnit(world, lowest.x, lowest.y, false))
        return 0;
    water->EnsureTables();
    WaterBody body(*water);
    water->BuildBody(body, lowest, false);
    return static_cast<int32_t>(body.units.size());
}

// ---- Changes through the simulation ----

void Water::SetCellWater(World& world, const CellPos& cell, int32_t fifths)
{
    if (world.IsInside(cell))
        For(world).SetCellWater(cell, fifths, true);
}

void Water::RaiseCellWater(World& world, const CellPos& cell)
{
    if (!world.IsInside(cell))
        return;
    const uint8_t fifths = OwnFifths(world, cell.x, cell.y);
    // A full cell must stop here: the count of trailing ones would be 5, which names the lowest
    // unit of the cell above.
    if (fifths == kFifthsMask)
        return;
    // The lowest empty fifth: 0b01011 has two ones from the bottom, so the unit two above the
    // cell's lowest is queued. The byte itself is not written here.
    const int32_t bit = std::countr_one(static_cast<unsigned>(fifths));
    const vec2i lowest = CellToUnit(world, cell);
    For(world).QueueUnit(vec2i(lowest.x, lowest.y + bit));
}

void Water::ActivateCell(World& world, const CellPos& cell)
{
    if (!world.IsInside(cell))
        return;
    // One count for the whole process, raised for cells inside the world even if the simulation
    // then ignores the call, as it does on a remote client.
    ++s_activations;
    For(world).ActivateCell(cell);
}

int32_t Water::GetActivationCount() { return s_activations; }

void Water::SplashAllWater(const vec2f& point, float strength, float width)
{
    const GameObjectManager* objects = GameObjectManager::InstanceIfExists();
    if (!objects)
        return;
    // The downcast relies on the search by typeid returning nothing but DynamicWater objects.
    for (GameBehaviour* behaviour : objects->FindObjectsOfType(typeid(DynamicWater)))
        static_cast<DynamicWater*>(behaviour)->Splash(point, strength, width);
}

void Water::Update(float dt)
{
    UpdateTrace::Record("Water", dt);
    if (CurrentWorld && CurrentWorld->GetWidth() > 0 && CurrentWorld->GetHeight() > 0)
        For(*CurrentWorld).UpdateFrame(dt);
}

// ---- The simulation of one world ----

Water* Water::FindFor(const World& world)
{
    Water* water = InstanceIfExists();
    // There is one instance, tied to one world; for any other world it counts as absent.
    return water && water->m_world == &world ? water : nullptr;
}

Water& Water::For(World& world)
{
    if (Water* water = FindFor(world))
    {
        water->EnsureTables();
        return *water;
    }
    // The constructor fills the tables itself, so this path needs no EnsureTables call.
    return *new Water(world);
}

// The simulation keeps a plain pointer to its world, so this has to run before the world is
// destroyed. An instance that belongs to another world is left alone.
void Water::ForgetWorld(const World& world)
{
    if (FindFor(world))
        ReleaseInstance();
}

// The block and resource indices are looked up once here; EnsureTables does not refresh them.
Water::Water(World& world) : m_world(&world)
{
    m_stoneIndex = world.FindBlockTypeIndex(HashString("stone"));
    m_dirtIndex = world.FindBlockTypeIndex(HashString("dirt"));
    m_sandIndex = world.FindBlockTypeIndex(HashString("sand"));
    m_waterIndex = world.FindBlockTypeIndex(HashString("water"));
    m_seaUpIndex = world.FindBlockTypeIndex(HashString("sea_up"));
    m_seaIndex = world.FindBlockTypeIndex(HashString("sea"));
    m_seaDownIndex = world.FindBlockTypeIndex(HashString("sea_down"));
    m_waterResourceIndex = world.FindResourceIndex(HashString("water"));
    EnsureTables();
}

Water::~Water()
{
    if (Sounds* sounds = Sounds::InstanceIfExists())
        for (Splash& splash : m_splashes)
            if (splash.sound)
                sounds->StopInstance(splash.sound.Get());
}

// Brings the tables in line with the world and costs little when nothing has changed. A new grid
// size resets the per-unit and per-cell tables with their lists, and a new number of block types
// rebuilds the property bits. The cell pointer and cell size are read again on each call.
void Water::EnsureTables()
{
    World& world = *m_world;
    const int32_t width = world.GetWidth();
    const int32_t height = world.GetHeight();
    WorldCell* cells = width > 0 && height > 0 ? world.GetCell(0, 0) : nullptr;
    m_cellSize = world.GetCellSize();
    if (width != m_width || height != m_height)
    {
        // A new grid: what the lists name belongs to the old one.
        m_width = width;
        m_height = height;
        m_unitHeight = height * 5;
        // Unit tables hold five entries per cell: a grid of 200 by 100 has 20,000 cells and
        // 100,000 units.
        const size_t units = static_cast<size_t>(width) * static_cast<size_t>(m_unitHeight);
        const size_t cellCount = static_cast<size_t>(width) * static_cast<size_t>(height);
        m_unitBits.assign(units, 0);
        m_visited.assign(units, 0);
        // Stamps and counter start equal at 0, but NextVisit raises the counter before handing it
        // out, so no unit looks visited in the first pass.
        m_visit = 0;
        m_bottomStamp.assign(units, 0);
        m_bottomGeneration = 0;
        m_bottomOf.assign(units, 0);
        m_bottomOfStamp.assign(units, 0);
        m_columnStamp.assign(units, 0);
        m_columnGeneration = 0;
        // -1 means that the unit or cell is not listed; any other value is its position in the
        // matching list. The index tables must therefore be reset together with their lists.
        m_workIndex.assign(units, -1);
        m_work.clear();
        m_transitionIndex.assign(cellCount, -1);
        m_syncIndex.assign(cellCount, -1);
        m_cellBits.assign(cellCount, 0);
        m_active.clear();
        m_queued.clear();
        m_transitions.clear();
        m_cellSyncs.clear();
        m_sources.clear();
        m_records.clear();
        m_recordsByColumn.assign(static_cast<size_t>(width), {});
        // Room for a few absorption records in every column, made with the grid: water that
        // spreads over the land in play gives its columns records without growing the lists.
        m_records.reserve(static_cast<size_t>(width) * kRecordsRoomPerColumn);
        m_touchedRecords.reserve(static_cast<size_t>(width) * kRecordsRoomPerColumn);
        for (std::vector<int32_t>& listed : m_recordsByColumn)
            listed.reserve(kRecordsRoomPerColumn);
        // The floor cells of the grouped water, one a column under a flat pool.
        m_bottomCells.reserve(static_cast<size_t>(width));
        m_bottomCells.clear();
        KeepScratchRoom(width);
    }
    m_cells = cells;
    const auto& types = world.GetBlockTypes();
    if (types.size() != m_blockCount)
    {
        m_blockCount = types.size();
        m_blockBits.assign(m_blockCount, 0);
        const int32_t lava = world.GetLavaIndex();
        for (size_t i = 0; i < m_blockCount; ++i)
        {
            const BlockType* type = types[i].get();
            // An empty slot keeps its zero byte, so positions in m_blockBits still match block
            // indices.
            if (!type)
                continue;
            uint8_t bits = 0;
            if (type->HasProperty(Prop_water_permeable))
                bits |= kPermeableBit;
            if (type->HasProperty(Prop_sea_water))
                bits |= kSeaWaterBit;
            if (static_cast<int32_t>(i) == lava || type->HasProperty(Prop_lava))
                bits |= kLavaBit;
            m_blockBits[i] = bits;
        }
    }
}

// Reserves the working lists ahead of time, in proportion to the width, so that they seldom have
// to grow during play. The max keeps a negative width from turning into a huge size_t.
void Water::KeepScratchRoom(int32_t width)
{
    const size_t room = static_cast<size_t>(std::max(width, 0)) * kScratchRoomPerColumn;
    m_active.reserve(room);
    m_stepActive.reserve(room);
    m_queued.reserve(room);
    m_work.reserve(room);
    m_transitions.reserve(room);
    m_queue.reserve(room);
    m_falling.reserve(room);
    m_resting.reserve(room);
    m_columns.reserve(room);
    m_bodies.reserve(kKeptBodies);
    // Only tops up to kKeptBodies: a later call for another width makes no further bodies but
    // still widens the room of those kept.
    while (m_bodies.size() < kKeptBodies)
        m_bodies.push_back(std::make_unique<WaterBody>(*this));
    for (const std::unique_ptr<WaterBody>& body : m_bodies)
    {
        body->units.reserve(room);
        body->surfaceUnits.reserve(room);
        body->cappedUnits.reserve(room);
    }
}

// Indexes straight from cell (0, 0), so it relies on the world storing its cells row by row in one
// block and on EnsureTables having refreshed m_cells. Outside the grid, or with no cells, it gives
// null.
WorldCell* Water::CellAt(int32_t x, int32_t row) const
{
    if (!m_cells || x < 0 || row < 0 || x >= m_width || row >= m_height)
        return nullptr;
    return m_cells + (static_cast<size_t>(row) * static_cast<size_t>(m_width) + static_cast<size_t>(x));
}

// The simulation's counterpart of IsBlockedForWater, with the same order of tests: outside is
// blocked, permeable is open, and the world decides the rest. The size check keeps a front index
// past the cached types from reading beyond m_blockBits.
bool Water::Blocked(int32_t x, int32_t u, const vec2i& source) const
{
    if (!InGrid(x, u))
        return true;
    const int32_t row = RowOf(u);
    const int32_t front = CellAt(x, row)->front;
    if (front >= 0 && static_cast<size_t>(front) < m_blockBits.size() && (m_blockBits[front] & kPermeableBit))
        return false;
    return m_world->IsCellBlocked(x, row, false, false, SourceCell(*m_world, source));
}

bool Water::IsLavaAt(int32_t x, int32_t row) const
{
    const WorldCell* c = CellAt(x, row);
    if (!c || c->front < 0)
        return false;
    return static_cast<size_t>(c->front) < m_blockBits.size() && (m_blockBits[c->front] & kLavaBit);
}

bool Water::IsSeaUnit(int32_t x, int32_t u) const
{
    if (!InGrid(x, u))
        return false;
    const int32_t row = RowOf(u);
    const int32_t front = CellAt(x, row)->front;
    if (front < 0 || static_cast<size_t>(front) >= m_blockBits.size() || !(m_blockBits[front] & kSeaWaterBit))
        return false;
    return row != m_world->GetHorizonRow() || u % 5 < 2;
}

// Mirrors CanFlowInto on the simulation's own tables, so a change to what may take water belongs
// in both.
bool Water::CanReceive(int32_t x, int32_t u, const vec2i& source) const
{
    return InGrid(x, u) && !Filled(x, u) && !Blocked(x, u, source) && !IsLavaAt(x, RowOf(u));
}

int32_t Water::ColumnTopHeight(int32_t x, int32_t u) const
{
    if (!Filled(x, u))
        return u;
    while (Filled(x, u + 1))
        ++u;
    return u;
}

int32_t Water::ColumnBottomHeight(int32_t x, int32_t u) const
{
    if (!Filled(x, u))
        return u;
    while (Filled(x, u - 1))
        --u;
    return u;
}

uint8_t Water::GetMarks(int32_t x, int32_t u) const
{
    const WorldCell* c = InGrid(x, u) ? CellAt(x, RowOf(u)) : nullptr;
    return c ? static_cast<uint8_t>(c->extraFlags & (kRisingMark | kFallingMark)) : 0;
}

void Water::SetMarks(int32_t x, int32_t u, uint8_t marks)
{
    // Replaces both marks and keeps the cell's other extra flags; passing 0 clears them. The new
    // marks are not masked, so they may hold only the two mark bits.
    if (WorldCell* c = InGrid(x, u) ? CellAt(x, RowOf(u)) : nullptr)
        c->extraFlags = static_cast<uint8_t>((c->extraFlags & ~(kRisingMark | kFallingMark)) | marks);
}

// A new number makes all earlier stamps stale at once, without clearing the table for each pass.
// When the counter wraps to 0 the old stamps could match again, so the table is wiped and counting
// restarts at 1; 0 is never handed out.
uint32_t Water::NextVisit()
{
    if (++m_visit == 0)
    {
        std::fill(m_visited.begin(), m_visited.end(), 0);
        m_visit = 1;
    }
    return m_visit;
}

bool Water::IsHost() const { return GameSession::IsNetworkPeerWithLobby(); }

bool Water::IsClient() const { return GameSession::IsNetworkPeerWithoutLobby(); }

void Water::Activate(const vec2i& unit)
{
    if (!InGrid(unit.x, unit.y))
        return;
    // Bit 1 says that the unit is in m_active, which keeps the list free of duplicates. Code that
    // takes units off the list must clear the bit too, or they can't be activated again. Queue
    // does the same for m_queued with bit 2, so a unit may be in both lists.
    uint8_t& bits = m_unitBits[static_cast<size_t>(UnitKey(unit.x, unit.y))];
    if (bits & 1)
        return;
    bits |= 1;
    m_active.push_back(unit);
}

void Water::Queue(const vec2i& unit)
{
    if (!InGrid(unit.x, unit.y))
        return;
    uint8_t& bits = m_unitBits[static_cast<size_t>(UnitKey(unit.x, unit.y))];
    if (bits & 2)
        return;
    bits |= 2;
    m_queued.push_back(unit);
}

// ---- Mutations ----

void Water::RecordTransition(int32_t x, int32_t row, uint8_t before, uint8_t after)
{
    const size_t cell = static_cast<size_t>(row) * static_cast<size_t>(m_width) + static_cast<size_t>(x);
    if (const int32_t at = m_transitionIndex[cell]; at >= 0)
    {
        Transition& t = m_transitions[static_cast<size_t>(at)];
        // A cell has at most one transition. A further change keeps the first before, takes the
        // new after and restarts the time: 0b00001 to 0b00011 and then to 0b00111 leaves one entry
        // from 0b00001 to 0b00111.
        t.after = after;
        t.time = kStepSeconds;
        return;
    }
    m_transitionIndex[cell] = static_cast<int32_t>(m_transitions.size());
    m_transitions.push_back(Transition{x, row, before, after, kStepSeconds});
}

void Water::RemoveTransitionAt(size_t index)
{
    const Transition& gone = m_transitions[index];
    // Has to come before the slot is overwritten, because gone refers to that slot.
    m_transitionIndex[static_cast<size_t>(gone.row) * static_cast<size_t>(m_width) + static_cast<size_t>(gone.x)] = -1;
    if (index + 1 != m_transitions.size())
    {
        // The last entry fills the hole and its index is corrected, so removal takes constant time
        // but changes the order. A loop that removes while going forward must look at the same
        // index again.
        m_transitions[index] = m_transitions.back();
        const Transition& moved = m_transitions[index];
        m_transitionIndex[static_cast<size_t>(moved.row) * static_cast<size_t>(m_width) +
                          static_cast<size_t>(moved.x)] = static_cast<int32_t>(index);
    }
    m_transitions.pop_back();
}

void Water::RecordCellSync(int32_t gridIndex)
{
    // Only a host collects cells for its peers; elsewhere the list stays empty.
    if (gridIndex < 0 || gridIndex >= m_width * m_height || !m_cells || !IsHost())
        return;
    // Read from the grid, so the byte must be written before this call, as StoreByte does. A cell
    // changed several times keeps one entry with its latest byte.
    const uint8_t water = m_cells[gridIndex].water;
    if (const int32_t at = m_syncIndex[static_cast<size_t>(gridIndex)]; at >= 0)
    {
        m_cellSyncs[static_cast<size_t>(at)].water = water;
        return;
    }
    m_syncIndex[static_cast<size_t>(gridIndex)] = static_cast<int32_t>(m_cellSyncs.size());
    m_cellSyncs.push_back(CellSync{gridIndex, water});
}

void Water::ClearCellSyncs()
{
    // The list tells which index entries to reset, so this loop must run before the clear. Only
    // cells that were recorded are touched.
    for (const CellSync& sync : m_cellSyncs)
        m_syncIndex[static_cast<size_t>(sync.index)] = -1;
    m_cellSyncs.clear();
}

// SetUnit, ClearUnit, SetCellWater and AddWaterToCell all write through here, which keeps the
// write count and the host's sync list complete. The cell must exist, since the pointer is not
// checked.
void Water::StoreByte(int32_t x, int32_t row, uint8_t byte)
{
    CellAt(x, row)->water = byte;
    ++m_writes;
    RecordCellSync(x + row * m_width);
}

void Water::SetUnit(int32_t x, int32_t u)
{
    if (!InGrid(x, u))
        return;
    const int32_t row = RowOf(u);
    const uint8_t old = CellAt(x, row)->water;
    const uint8_t now = static_cast<uint8_t>(old | (1u << (u % 5)) | kChangedMark);
    RecordTransition(x, row, static_cast<uint8_t>(old & kFifthsMask), static_cast<uint8_t>(now & kFifthsMask));
    StoreByte(x, row, now);
    const int32_t fifth = u % 5;
    // Filling the third or fourth fifth of a switchable light that is not a door reports its cell
    // to s_floodedLight, if one is set. The byte is stored by then, so the callee sees the new
    // water.
    if ((fifth == 2 || fifth == 3) && s_floodedLight && m_world->FrontBlockHasProperty(x, row, Prop_light) &&
        m_world->FrontBlockHasProperty(x, row, Prop_switch) && !m_world->FrontBlockHasProperty(x, row, Prop_door))
        s_floodedLight(vec2i(x, row));
}

void Water::ClearUnit(int32_t x, int32_t u)
{
    if (!InGrid(x, u))
        return;
    const int32_t row = RowOf(u);
    const uint8_t old = CellAt(x, row)->water;
    // Drops only this unit's bit; unlike SetUnit, it does not add the changed mark.
    const uint8_t now = static_cast<uint8_t>(old & ~(1u << (u % 5)));
    RecordTransition(x, row, static_cast<uint8_t>(old & kFifthsMask), static_cast<uint8_t>(now & kFifthsMask));
    StoreByte(x, row, now);
}

void Water::SetCellWater(const CellPos& cell, int32_t count, bool fromBottom)
{
    if (!CellAt(cell.x, cell.y))
        return;
    const int32_t lowest = (m_height - cell.y - 1) * 5;
    // A cell whose lowest unit is at or below m_deadline is left as it is; QueueUnit holds to the
    // same limit.
    if (m_deadline >= lowest)
        return;
    const int32_t n = std::clamp(count, 0, 5);
    // A count of 2 gives 0b00011 from the bottom and (0x1F << 3) & 0x1F = 0b11000 from the top.
    // The whole byte is replaced, so earlier fifths and marks do not survive.
    const uint32_t bits = fromBottom ? (1u << n) - 1u : (kFifthsMask << (5 - n)) & kFifthsMask;
    StoreByte(cell.x, cell.y, static_cast<uint8_t>(bits | kChangedMark));
}

void Water::AddWaterToCell(const CellPos& cell, int32_t count, bool fromBottom)
{
    WorldCell* c = CellAt(cell.x, cell.y);
    if (count <= 0 || !c || !LevelWaterHooks::IsLand(cell))
        return;
    const uint8_t old = c->water;
    const uint32_t fifths = old & kFifthsMask;
    if (fifths == kFifthsMask)
        return;
    uint32_t add = 0;
    if (fromBottom)
    {
        // Starts at the lowest empty fifth: 0b00001 with a count of 2 gains bits 1 and 2 and
        // becomes 0b00111. What doesn't fit in the cell is dropped, not passed to the next one.
        const int32_t first = std::countr_one(fifths);
        for (int32_t bit = first; bit < 5 && bit < first + count; ++bit)
            add |= 1u << bit;
    }
    else
    {
        // Starts at the highest empty fifth and goes down: 0b10000 with a count of 2 gains bits 3
        // and 2 and becomes 0b11100. The full cell was turned away above, so an empty fifth is
        // always found.
        int32_t first = 4;
        while (first >= 0 && ((fifths >> first) & 1))
            --first;
        for (int32_t bit = first; bit >= 0 && bit > first - count; --bit)
            add |= 1u << bit;
    }
    const uint8_t now = static_cast<uint8_t>(old | add | kChangedMark);
    if (count == 1)
        RecordTransition(cell.x, cell.y, static_cast<uint8_t>(fifths), static_cast<uint8_t>(now & kFifthsMask));
    StoreByte(cell.x, cell.y, now);
}

void Water::ActivateCell(const CellPos& cell)
{
    const WorldCell* c = CellAt(cell.x, cell.y);
    // A remote client activates nothing itself.
    if (!c || NetworkHelper::IsRemoteClient())
        return;
    const int32_t lowest = (m_height - cell.y - 1) * 5;
    for (int32_t bit = 0; bit < 5; ++bit)
        if ((c->water >> bit) & 1)
            Activate(vec2i(cell.x, lowest + bit));
}

int32_t Water::QueueUnit(const vec2i& unit)
{
    // Only units above m_deadline are queued, and the answer is then 0, also when the unit was
    // already queued. Otherwise nothing is queued and the unit's own height comes back: with a
    // deadline of 9, unit 10 gives 0 and unit 9 gives 9.
    if (unit.y > m_deadline)
    {
        Queue(unit);
        return 0;
    }
    return unit.y;
}

void Water::TakeFromBody(const CellPos& cell)
{
    if (!CellAt(cell.x, cell.y))
        return;
    const vec2i lowest(cell.x, (m_height - cell.y - 1) * 5);
    BodyLease lease(*this);
    WaterBody& body = lease.Get();
    // The body is built from the spread top found for the cell's lowest unit, so the water that
    // goes need not come from this cell. A body without surface units is left as it is.
    BuildBody(body, FindSpreadTop(lowest), false);
    if (!body.surfaceUnits.empty())
        body.Lower(1);
}

void Water::AddSource(const CellPos& cell, int32_t count)
{
    // Sources outside the grid are dropped here. The same cell may be added more than once, each
    // time as an entry of its own.
    if (CellAt(cell.x, cell.y))
        m_sources.push_back(Source{cell.x, cell.y, count});
}

const std::vector<CellPos>& Water::GetBottomCells() const { return m_bottomCells; }

void Water::AddBottomCell(int32_t x, int32_t row)
{
    const size_t cell = static_cast<size_t>(row) * static_cast<size_t>(m_width) + static_cast<size_t>(x);
    // Bit 1 marks a cell already listed, so each cell appears once however many columns report it.
    // The index is not checked, so the cell must lie in the grid.
    if (m_cellBits[cell] & 1)
        return;
    m_cellBits[cell] |= 1;
    m_bottomCells.push_back(CellPos{x, row});
}

int32_t Water::FloorKind(int32_t x, int32_t bottom) const
{
    // The row just under the column's lowest unit: with a height of 100, unit 10 lies in row 97
    // and this gives 100 - 2 = 98.
    const int32_t row = m_height - bottom / 5;
    const BlockType* type = m_world->GetFrontBlock(x, row);
    if (!type)
        return 0;
    // Tested before sand, so a sand block that also can't be broken or doesn't absorb water gives
    // 2. No block at all gives 0, like any other ordinary floor.
    if (type->HasProperty(Prop_stone) || type->HasProperty(Prop_no_break) || type->HasProperty(Prop_water_no_absorb))
        return 2;
    return type->HasPropertyOrBase(Prop_sand) ? 1 : 0;
}

bool Water::IsCellBlockedAt(int32_t x, int32_t row, int32_t fromX, int32_t fromRow, bool forWater) const
{
    // The water variant differs in letting permeable blocks through and in treating cells outside
    // the world as blocked before the world is asked.
    if (forWater)
        return IsCellBlockedForWater(*m_world, x, row, CellPos{fromX, fromRow});
    return m_world->IsCellBlocked(x, row, false, false, CellPos{fromX, fromRow});
}
