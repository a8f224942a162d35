// The grid of the world: addressing, cell flags with their network queue, block and property
// queries, revealing hidden cells, the tile pattern table and whole-grid copies.
#include "Source/Game/world/World.h"

#include "Source/Game/net/GameSession.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/GridGeometry.h"
#include "Source/Game/world/IWorldJobHooks.h"
#include "Source/Game/world/WorldDefinitions.h"
#include "Source/Game/world/WorldEntityLists.h"
#include "core/GlobalEvents.h"
#include "core/IArguments.h"
#include "core/NetNotifyFlag.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace
{
// {required bits, tile group, quarter turns, allowed bits, corner bits}, matched in order against
// a cell's neighbour mask.
struct GridTilePattern
{
    // In this file only required and allowed decide a match. The draw pass keeps group, turns and
    // corners again as kEdgeShades, row for row, so the two tables must stay in the same order.
    uint8_t required, group, turns, allowed, corners;
};
// The first 15 rows match one mask exactly. In the others, the corner bits beside a set side bit
// may be on or off: 0x08 sits between 0x01 and 0x20, hence its allowed mask 0x29. Together the
// rows cover each non-zero mask exactly once.
constexpr GridTilePattern kGridTilePatterns[46] = {
    {0x04, 0, 0, 0x04, 0},  {0x80, 0, 1, 0x80, 0},   {0x20, 0, 2, 0x20, 0},  {0x01, 0, 3, 0x01, 0},
    {0x05, 1, 0, 0x05, 0},  {0x84, 1, 1, 0x84, 0},   {0xA0, 1, 2, 0xA0, 0},  {0x21, 1, 3, 0x21, 0},
    {0x81, 2, 0, 0x81, 0},  {0x24, 2, 1, 0x24, 0},   {0x25, 3, 0, 0x25, 0},  {0x85, 3, 1, 0x85, 0},
    {0xA4, 3, 2, 0xA4, 0},  {0xA1, 3, 3, 0xA1, 0},   {0xA5, 4, 0, 0xA5, 0},  {0x08, 5, 0, 0x29, 0},
    {0x02, 5, 1, 0x07, 0},  {0x10, 5, 2, 0x94, 0},   {0x40, 5, 3, 0xE0, 0},  {0x48, 6, 0, 0xE9, 4},
    {0x0A, 6, 1, 0x2F, 1},  {0x12, 6, 2, 0x97, 2},   {0x50, 6, 3, 0xF4, 8},  {0x4C, 7, 0, 0xED, 4},
    {0x8A, 7, 1, 0xAF, 1},  {0x32, 7, 2, 0xB7, 2},   {0x51, 7, 3, 0xF5, 8},  {0x18, 8, 0, 0xBD, 0},
    {0x42, 8, 1, 0xE7, 0},  {0x52, 9, 0, 0xF7, 10},  {0x58, 9, 1, 0xFD, 12}, {0x4A, 9, 2, 0xEF, 5},
    {0x1A, 9, 3, 0xBF, 3},  {0x5A, 10, 0, 0xFF, 15}, {0x8C, 11, 0, 0xAD, 0}, {0xA2, 11, 1, 0xA7, 0},
    {0x31, 11, 2, 0xB5, 0}, {0x45, 11, 3, 0xE5, 0},  {0x0C, 12, 0, 0x2D, 0}, {0x82, 12, 1, 0x87, 0},
    {0x30, 12, 2, 0xB4, 0}, {0x41, 12, 3, 0xE1, 0},  {0x88, 13, 0, 0xA9, 0}, {0x22, 13, 1, 0x27, 0},
    {0x11, 13, 2, 0x95, 0}, {0x44, 13, 3, 0xE4, 0},
};

bool GridTypeHas(const BlockType* type, int32_t property, bool includeBase)
{
    return includeBase ? type->HasPropertyOrBase(property) : type->HasProperty(property);
}
} // namespace

// ---- Addressing ----

CellPos World::IndexToCell(int32_t index) const
{
    // An empty grid would divide by zero below. The index itself is not range-checked; cells are
    // numbered row by row, so with a width of 10 index 25 is column 5, row 2.
    if (m_grid.width == 0 || m_grid.height == 0)
        return InvalidCellPosition;
    return CellPos{index % m_grid.width, index / m_grid.width};
}

// Returns null for an index outside the grid. The pointer leads into the cell vector, so it must
// not be kept across CenterContent, which replaces that storage.
WorldCell* World::GetCellByIndex(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_grid.cells.size())
        return nullptr;
    return &m_grid.cells[static_cast<size_t>(index)];
}

BackgroundCell* World::GetBackgroundCell(int32_t x, int32_t y)
{
    if (!IsInside(x, y))
        return nullptr;
    // One record covers 2 x 2 cells: with a width of 100, cell (7, 5) uses record 2 * 50 + 3 =
    // 103.
    const size_t index =
        static_cast<size_t>(y / 2) * static_cast<size_t>(m_grid.width / 2) + static_cast<size_t>(x / 2);
    return index < m_background.records.size() ? &m_background.records[index] : nullptr;
}

// -1 means either that the cell has no front block or that it lies outside the grid; callers that
// must tell these apart need IsInside.
int32_t World::GetFrontBlockIndex(int32_t x, int32_t y) const
{
    const WorldCell* cell = GetCell(x, y);
    return cell ? cell->front : -1;
}

int32_t World::GetBackBlockIndex(int32_t x, int32_t y) const
{
    const WorldCell* cell = GetCell(x, y);
    return cell ? cell->back : -1;
}

int32_t World::GetThirdBlockIndex(int32_t x, int32_t y) const
{
    const WorldCell* cell = GetCell(x, y);
    return cell ? cell->third : -1;
}

// The front block wins whenever its index is set; the back is consulted only when the front is -1,
// not when the front's type cannot be found.
BlockType* World::GetBlockAt(int32_t x, int32_t y) const
{
    const WorldCell* cell = GetCell(x, y);
    if (!cell)
        return nullptr;
    return cell->front != -1 ? GetBlockType(cell->front) : GetBlockType(cell->back);
}

bool World::HasAnyBlock(int32_t x, int32_t y) const
{
    const WorldCell* cell = GetCell(x, y);
    return cell && (cell->front != -1 || cell->back != -1);
}

bool World::HasBackOnly(int32_t x, int32_t y) const
{
    const WorldCell* cell = GetCell(x, y);
    return cell && cell->front == -1 && cell->back != -1;
}

// ---- Cell flags ----

bool World::TestCellFlags(int32_t x, int32_t y, uint16_t mask) const
{
    // One shared bit is enough: a mask of several flags asks for any of them, not for all.
    const WorldCell* cell = GetCell(x, y);
    return cell && (cell->flags & mask) != 0;
}

void World::SetCellFlags(int32_t x, int32_t y, uint16_t bits)
{
    WorldCell* cell = GetCell(x, y);
    if (!cell)
        return;
    // The queue gets the complete new flag word rather than the added bits, and only if the word
    // really changes, so setting a flag again causes no traffic.
    const uint16_t value = static_cast<uint16_t>(cell->flags | bits);
    if (value != cell->flags && NetNotifyFlag && GameSession::IsNetworkGame())
        QueueCellFlagsChange(CellPos{x, y}, value);
    cell->flags = value;
}

// Does nothing at all when none of the given bits is set: no network entry, no hook call, and the
// order's extra bits stay.
void World::ClearCellFlags(int32_t x, int32_t y, uint16_t bits)
{
    WorldCell* cell = GetCell(x, y);
    if (!cell || (cell->flags & bits) == 0)
        return;
    // Only the bits that were really set are reported to the hook, which may be fewer than the
    // caller asked for.
    const uint16_t cleared = static_cast<uint16_t>(cell->flags & bits);
    const uint16_t value = static_cast<uint16_t>(cell->flags & ~bits);
    if (NetNotifyFlag && GameSession::IsNetworkGame())
        QueueCellFlagsChange(CellPos{x, y}, value);
    // Written before the hook runs, so that code called from there already sees the flags cleared.
    cell->flags = value;
    // Clearing the order mark also clears the order's extra bits.
    if (bits & CellFlags::kOrdered)
        cell->extraFlags = static_cast<uint8_t>(cell->extraFlags & ~0x1C);
    // The mask 0x1C above takes out bits 2 to 4 only; the top three bits of extraFlags hold the
    // plant stage that DrawCellFront reads and must survive.
    if (IWorldJobHooks* hooks = IWorldJobHooks::Get())
        hooks->OnCellFlagsCleared(CellPos{x, y}, cleared);
}

// Replaces the whole flag word. Unlike ClearCellFlags it calls no job hook and leaves extraFlags
// alone, even if the order mark disappears.
void World::AssignCellFlags(int32_t x, int32_t y, uint16_t value)
{
    WorldCell* cell = GetCell(x, y);
    if (!cell)
        return;
    if (value != cell->flags && NetNotifyFlag && GameSession::IsNetworkGame())
        QueueCellFlagsChange(CellPos{x, y}, value);
    cell->flags = value;
}

// Only adds bits, and does not queue the change for the network as the cell flags do.
void World::SetCellExtraFlags(int32_t x, int32_t y, uint8_t bits)
{
    if (WorldCell* cell = GetCell(x, y))
        cell->extraFlags = static_cast<uint8_t>(cell->extraFlags | bits);
}

// Keeps at most one entry per cell, holding its latest value, so several changes to a cell between
// two sends collapse into one.
void World::QueueCellFlagsChange(const CellPos& cell, uint16_t value)
{
    for (CellFlagsChange& change : m_edits.flagsQueue)
    {
        if (change.x != cell.x || change.y != cell.y)
            continue;
        // A new value must go out again, so the sent mark is reset; an equal value leaves the
        // entry as it is.
        if (change.value != value)
        {
            change.value = value;
            change.sent = 0;
        }
        return;
    }
    m_edits.flagsQueue.push_back(CellFlagsChange{cell.x, cell.y, value, 0});
}

// ---- Reveal ----

void RevealCell(World& world, const CellPos& c)
{
    // Leaving early for a cell already visible makes repeated reveals cheap and keeps the event,
    // the note and the hook to one per hidden cell.
    WorldCell* cell = world.GetCell(c);
    if (!cell || (cell->flags & CellFlags::kHidden) == 0)
        return;
    const uint16_t old = cell->flags;
    // Made once: a moving dwarf reveals cells every few frames.
    static const HashString s_removeBlockOption("RemoveBlockOption");
    // Sent while the cell is still hidden, with the flags as they were before the reveal; the hook
    // below runs after the flag is gone.
    SendGlobalEvent(s_removeBlockOption, Arguments2<vec2i, uint16_t>(vec2i(c.x, c.y), old));
    // Written directly rather than through ClearCellFlags, so a reveal neither enters the network
    // queue nor calls OnCellFlagsCleared.
    cell->flags = static_cast<uint16_t>(old & ~CellFlags::kHidden);
    world.NoteCellRevealed();
    // What the colony finds in sight (the lava of the deep founds the little dragons).
    if (IWorldJobHooks* hooks = IWorldJobHooks::Get())
        hooks->OnCellRevealed(c);
}

void RevealCellsInRadius(const CellPos& centre, int32_t radius, World& world)
{
    if (radius < 0)
        return;
    // A radius of 1 means the centre cell alone and needs no list; 0 and anything above 1 go
    // through RasterizeCircle.
    if (radius == 1)
    {
        RevealCell(world, centre);
        return;
    }
    // The cell list's storage is kept from call to call; a reveal that a revealed cell's event
    // starts meanwhile finds it taken and makes its own.
    thread_local std::vector<CellPos> t_spare;
    std::vector<CellPos> cells = std::move(t_spare);
    // The spare list comes back still holding the cells of the last call on this thread.
    cells.clear();
    RasterizeCircle(centre, radius, cells);
    for (const CellPos& cell : cells)
        RevealCell(world, cell);
    t_spare = std::move(cells);
}

// With a radius of 1 this clears the flag quietly: no global event and no job hook, only the note
// of a revealed cell. Other radii take the full path through RevealCell.
void World::RevealCells(const CellPos& centre, int32_t radius)
{
    if (radius == 1)
    {
        if (WorldCell* cell = GetCell(centre); cell && (cell->flags & CellFlags::kHidden))
        {
            cell->flags = static_cast<uint16_t>(cell->flags & ~CellFlags::kHidden);
            NoteCellRevealed();
        }
        return;
    }
    RevealCellsInRadius(centre, radius, *this);
}

// ---- Block and property queries ----

bool World::FrontBlockHasProperty(int32_t x, int32_t y, int32_t property) const
{
    const BlockType* type = GetFrontBlock(x, y);
    return type && type->HasProperty(property);
}

bool World::FrontBlockHasAnyOf(int32_t x, int32_t y, std::initializer_list<int32_t> properties, bool includeBase) const
{
    const BlockType* type = GetFrontBlock(x, y);
    if (!type)
        return false;
    // An empty property list gives false here.
    return std::any_of(properties.begin(), properties.end(),
                       [&](int32_t p) { return GridTypeHas(type, p, includeBase); });
}

bool World::BlockHasAnyProperty(int32_t x, int32_t y, bool includeBase, std::initializer_list<int32_t> properties) const
{
    const BlockType* type = GetBlockAt(x, y);
    if (!type)
        return false;
    return std::any_of(properties.begin(), properties.end(),
                       [&](int32_t p) { return GridTypeHas(type, p, includeBase); });
}

bool World::BlockHasAllProperties(int32_t x, int32_t y, bool includeBase,
                                  std::initializer_list<int32_t> properties) const
{
    const BlockType* type = GetBlockAt(x, y);
    if (!type)
        return false;
    // An empty list gives true as long as the cell has a block, the opposite of the any-of
    // queries.
    return std::all_of(properties.begin(), properties.end(),
                       [&](int32_t p) { return GridTypeHas(type, p, includeBase); });
}

bool World::FrontBlockIs(int32_t x, int32_t y, uint32_t nameHash) const
{
    const BlockType* type = GetFrontBlock(x, y);
    return type && type->name.Hash() == nameHash;
}

bool World::CellMatchesPlacement(int32_t x, int32_t y, int32_t typeIndex, int32_t shapeKind) const
{
    const BlockType* front = GetFrontBlock(x, y);
    if (!front)
        return false;
    // Outside the editor a block counts only if its cell carries the built flag, so a matching
    // block without that flag is refused.
    if (!IsEditorWorld() && !TestCellFlags(x, y, CellFlags::kBuilt))
        return false;
    // A typeIndex without a type skips the identity test, and the shape alone decides.
    if (const BlockType* placed = GetBlockType(typeIndex))
    {
        // Comparing by the root lets variants stand for each other: if the placed type's base has
        // id 7, a front block with id 7 or parentId 7 matches.
        const BlockType* root = placed->GetBase() ? placed->GetBase() : placed;
        if (root->id != front->id && root->id != front->parentId)
            return false;
    }
    // The shape may come from the front block itself or from its base.
    const BlockType* base = front->GetBase();
    return front->shapeKind == shapeKind || (base && base->shapeKind == shapeKind);
}

bool World::CellHasBlockId(const CellPos& c, int32_t id) const
{
    const WorldCell* cell = GetCell(c);
    if (!cell)
        return false;
    // Water is an amount in the low five bits of the cell's water value, not a block index, so it
    // is tested apart. An id of -1 is never taken for water, even if waterBlockId is -1 too.
    if (id == m_level.waterBlockId && id != -1 && (cell->water & 0x1F) != 0)
        return true;
    // A front block that does not match falls through to the back block; in both, a type also
    // counts as its parent's id.
    if (const BlockType* front = GetBlockType(cell->front))
        if (front->id == id || front->parentId == id)
            return true;
    if (const BlockType* back = GetBlockType(cell->back))
        return back->id == id || back->parentId == id;
    return false;
}

bool World::HasCellMark(const CellPos& c) const
{
    // The inside test must come first: beyond the right edge, row-by-row numbering would run on
    // into the next row and find another cell's mark.
    return IsInside(c) && m_level.cellMarks.count(CellToIndex(c.x, c.y)) != 0;
}

uint8_t World::MatchNeighbourPattern(uint8_t mask)
{
    // 255 stands for no neighbour bits. It cannot be 0, which is a valid row, and ShadeOf rejects
    // it as it does any code from 46 up.
    if (mask == 0)
        return 255;
    for (uint8_t row = 0; row < 46; ++row)
    {
        const GridTilePattern& p = kGridTilePatterns[row];
        // All required bits must be present and no bit may lie outside allowed. Mask 0x0D fails
        // row 15 (0x08, allowed 0x29) because of its 0x04 bit, and fits row 38 (0x0C, allowed
        // 0x2D).
        if ((mask & p.required) == p.required && (mask | p.allowed) == p.allowed)
            return row;
    }
    return 0;
}

// ---- Whole-grid operations ----

void World::CopyCellRect(const std::array<int32_t, 4>& rect, const CellPos& dest)
{
    // Only the offsets whose source and destination both lie in the grid, so that a rectangle
    // read from a file costs no more than the grid.
    const auto range = [](int32_t from, int32_t to, int32_t count, int32_t size) {
        // The rectangle is x, y, width, height. With from -2, to 3, count 5 and size 10 the
        // offsets run from 2 up to but not including 5: source 0 to 2, destination 5 to 7. The
        // sums are 64-bit because extreme file values would overflow 32 bits.
        const int64_t first = std::max<int64_t>({0, -int64_t{from}, -int64_t{to}});
        const int64_t last = std::min<int64_t>({count, int64_t{size} - from, int64_t{size} - to});
        // Raising the end to at least the start yields an empty range when nothing overlaps or the
        // count is negative.
        return std::pair<int32_t, int32_t>(static_cast<int32_t>(first), static_cast<int32_t>(std::max(first, last)));
    };
    const auto [i0, i1] = range(rect[0], dest.x, rect[2], m_grid.width);
    const auto [j0, j1] = range(rect[1], dest.y, rect[3], m_grid.height);
    // An overlapping copy reads every cell before it is overwritten: rows from the bottom when
    // the copy moves down, cells from the right when it moves right along the same rows.
    const bool rowsBackward = dest.y > rect[1];
    const bool cellsBackward = dest.y == rect[1] && dest.x > rect[0];
    for (int32_t jj = j0; jj < j1; ++jj)
    {
        // The counter always rises and the row is mirrored from it: for offsets 0 to 2, a backward
        // copy visits 2, 1, 0.
        const int32_t j = rowsBackward ? j1 - 1 - (jj - j0) : jj;
        for (int32_t ii = i0; ii < i1; ++ii)
        {
            const int32_t i = cellsBackward ? i1 - 1 - (ii - i0) : ii;
            const WorldCell* from = GetCell(rect[0] + i, rect[1] + j);
            WorldCell* to = GetCell(dest.x + i, dest.y + j);
            // Copies the whole cell record, flags included, and queues nothing for the network.
            if (from && to && from != to)
                *to = *from;
        }
    }
}

void World::ComputeUsedBounds()
{
    // The bounds start inside out, so that the first cell with a block sets all four sides; right
    // stays -1 if there is none.
    int32_t left = m_grid.width, top = m_grid.height, right = -1, bottom = -1;
    for (int32_t y = 0; y < m_grid.height; ++y)
        for (int32_t x = 0; x < m_grid.width; ++x)
        {
            const WorldCell& cell = m_grid.cells[static_cast<size_t>(CellToIndex(x, y))];
            if (cell.front == -1 && cell.back == -1)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    // A grid without blocks reports its full size. Otherwise right and bottom are the last used
    // column and row, inclusive.
    if (right < 0)
        m_grid.usedBounds = {0, 0, m_grid.width, m_grid.height};
    else
        m_grid.usedBounds = {left, top, right, bottom};
}

void World::CenterContent()
{
    ComputeUsedBounds();
    const auto [left, top, right, bottom] = m_grid.usedBounds;
    // With a width of 100 and content in columns 10 to 29, dx is 50 - 10 - 10 = 30, which moves it
    // to columns 40 to 59.
    const int32_t dx = m_grid.width / 2 - (right - left + 1) / 2 - left;
    const int32_t dy = m_grid.height / 2 - (bottom - top + 1) / 2 - top;
    // Built in a second grid because old and new places may overlap. Cells that receive no content
    // keep the default WorldCell values.
    std::vector<WorldCell> fresh(m_grid.cells.size());
    for (int32_t y = top; y <= bottom; ++y)
        for (int32_t x = left; x <= right; ++x)
        {
            const int32_t tx = x + dx, ty = y + dy;
            // Also guards against the bounds of an empty grid, whose right and bottom lie one past
            // the last cell.
            if (!IsInside(x, y) || !IsInside(tx, ty))
                continue;
            const WorldCell& from = m_grid.cells[static_cast<size_t>(CellToIndex(x, y))];
            WorldCell& to = fresh[static_cast<size_t>(CellToIndex(tx, ty))];
            CopyCellContents(from, to);
        }
    // The old storage dies with fresh at the end of the method, and with it any cell pointer taken
    // earlier.
    m_grid.cells.swap(fresh);
    // Item entities are stored apart from the cells, so they need the same shift to stay with the
    // blocks they belong to.
    m_entities->MoveItemEntities([&](const vec2i& cell) { return vec2i(cell.x + dx, cell.y + dy); });
    // The stamp points name cells of the content and move with it.
    for (CellPos& point : m_level.stampPoints)
    {
        point.x += dx;
        point.y += dy;
    }
    // Shifting the bounds saves a second scan of the grid.
    m_grid.usedBounds = {left + dx, top + dy, right + dx, bottom + dy};
}

void World::SetColumnStopRow(int32_t column, int32_t row)
{
    // The list is made on first use. When the grid's width no longer fits, it is rebuilt and all
    // earlier rows are forgotten.
    if (m_grid.columnStopRows.size() != static_cast<size_t>(m_grid.width))
        m_grid.columnStopRows.assign(static_cast<size_t>(m_grid.width), -1);
    if (column >= 0 && column < m_grid.width)
        m_grid.columnStopRows[static_cast<size_t>(column)] = row;
}

int32_t World::GetColumnStopRow(int32_t column) const
{
    // -1 is also the answer for a column never set, and before the list exists.
    if (column < 0 || static_cast<size_t>(column) >= m_grid.columnStopRows.size())
        return -1;
    return m_grid.columnStopRows[static_cast<size_t>(column)];
}

CellPos World::ScreenToCellClamped(float screenX, float screenY) const
{
    const float zoom = Scale::GetZoom();
    const float size = static_cast<float>(m_grid.cellSize);
    // Undoes the drawing transform: zoom first, then camera, then cell size. With zoom 2, camera
    // offset -100 and cells of 50, screen x 300 gives (150 + 100) / 50 = column 5.
    CellPos c{static_cast<int32_t>((screenX / zoom - m_view.cameraOffset.x) / size),
              static_cast<int32_t>((screenY / zoom - m_view.cameraOffset.y) / size)};
    // A point past the right or lower end is brought back to the last column or row.
    if (c.x >= m_grid.width)
        c.x = m_grid.width - 1;
    if (c.y >= m_grid.height)
        c.y = m_grid.height - 1;
    return c;
}

// The grid keeps its width, so the last column's contents are lost; a column outside the grid
// changes nothing.
void World::InsertColumn(int32_t column)
{
    if (column < 0 || column >= m_grid.width)
        return;
    for (int32_t y = 0; y < m_grid.height; ++y)
    {
        // Runs from the right so that each cell is read before it is overwritten: with a width of
        // 10 and column 4, 8 goes to 9 first and 4 to 5 last.
        for (int32_t x = m_grid.width - 1; x > column; --x)
            m_grid.cells[static_cast<size_t>(CellToIndex(x, y))] =
                m_grid.cells[static_cast<size_t>(CellToIndex(x - 1, y))];
        // After the shift this column still holds its old cells, now also found one to the right,
        // so its blocks are taken out.
        WorldCell& cell = m_grid.cells[static_cast<size_t>(CellToIndex(column, y))];
        cell.front = -1;
        cell.back = -1;
    }
    // Region marks and item entities use the same test, x at or beyond the column, so that both
    // follow the cells that moved.
    for (RegionMark& mark : m_level.regionMarks)
        if (mark.x >= column)
            ++mark.x;
    m_entities->MoveItemEntities(
        [&](const vec2i& cell) { return cell.x >= column ? vec2i(cell.x + 1, cell.y) : cell; });
}
