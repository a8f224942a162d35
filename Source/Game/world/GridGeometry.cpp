// Geometric questions about the world grid.
#include "Source/Game/world/GridGeometry.h"

#include "Source/Game/ai/IndexQueue.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/IRoomRegistry.h"
#include "Source/Game/world/IWorldEnvironment.h"
#include "Source/Game/world/World.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace
{
// Blocked with no source cell.
bool Blocked(const World* world, const CellPos& cell)
{
    return world->IsCellBlocked(cell, false, false, InvalidCellPosition);
}

// Blocked when entered from a neighbour.
bool BlockedFrom(const World* world, const CellPos& cell, const CellPos& from)
{
    return world->IsCellBlocked(cell, false, false, from);
}

// The same with doors counted closed.
bool BlockedFromDoorsClosed(const World* world, const CellPos& cell, const CellPos& from)
{
    return world->IsCellBlocked(cell, false, true, from);
}

// Calls visit(n) for the in-grid neighbours of the cell that are not excluded, in the order of
// CollectFreeNeighbours, without making a list.
template <class Excluded, class Visit>
void ForEachFreeNeighbour(const World* world, const CellPos& cell, int32_t firstRowOffset, const Excluded& excluded,
                          Visit visit)
{
    // Goes row by row from the top, left to right. An offset of -1 takes in all eight neighbours,
    // 0 leaves out the row above and 1 keeps only the row below.
    for (int32_t dy = firstRowOffset; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx)
        {
            if (dx == 0 && dy == 0)
                continue;
            const CellPos n{cell.x + dx, cell.y + dy};
            // The bounds test comes first, so an index is formed only for cells inside the grid.
            // The exclusion is asked right before the visit, so it sees what earlier visits have
            // pushed.
            if (world->IsInside(n) && !excluded(world->CellToIndex(n.x, n.y)))
                visit(n);
        }
}

template <class Excluded>
std::vector<CellPos> CollectNeighbours(const World* world, const CellPos& cell, int32_t firstRowOffset,
                                       const Excluded& excluded)
{
    std::vector<CellPos> out;
    if (world)
        ForEachFreeNeighbour(world, cell, firstRowOffset, excluded, [&](const CellPos& n) { out.push_back(n); });
    return out;
}

// The stepping shared by the disc and the outline: calls visit(x, y) at every position of the
// first quadrant from (0, r) until y falls below 0.
template <class Visit>
void StepCircle(int32_t radius, Visit visit)
{
    int32_t x = 0;
    int32_t y = radius;
    // d is the squared distance of the diagonal next cell (x + 1, y - 1) from the centre, less the
    // squared radius: 1 + (r - 1)² - r² = 2 - 2r at the start. Below 0 that cell lies inside the
    // circle, above 0 outside. Radius 2 visits (0, 2), (1, 2), (2, 1) and (2, 0).
    int32_t d = 2 - 2 * radius;
    while (y >= 0)
    {
        visit(x, y);
        // The diagonal cell is inside; step right only when that stays closer to the circle than
        // the diagonal does. The update then uses the new x, so the increment has to come first;
        // the same holds for y in the other branches.
        if (d < 0 && 2 * (d + y) - 1 <= 0)
        {
            ++x;
            d += 2 * x + 1;
        }
        else if (d > 0 && 2 * (d - x) - 1 > 0)
        {
            --y;
            d += -2 * y + 1;
        }
        else
        {
            ++x;
            --y;
            d += 2 * x - 2 * y + 2;
        }
    }
}

// The breadth-first walk of the finders and the collector: goal(c) returns true to stop;
// admit(c, n) decides whether a collected neighbour is queued. Returns whether the goal stopped it.
template <class Goal, class Admit>
bool Search(const World* world, const CellPos& source, int32_t firstRowOffset, Goal goal, Admit admit)
{
    // A source outside the grid ends the search before goal is called, so the finders hand back
    // the source unchanged.
    if (!world || !world->IsInside(source))
        return false;
    IndexQueue queue;
    queue.Push(world->CellToIndex(source.x, source.y));
    while (!queue.Empty())
    {
        const CellPos c = world->IndexToCell(queue.Pop());
        // The goal is tested when a cell leaves the queue, so the source itself is tried first and
        // cells come in order of steps, a diagonal counting as one step.
        if (goal(c))
            return true;
        // Neighbours are distinct, so pushing one while walking them excludes no other.
        ForEachFreeNeighbour(
            world, c, firstRowOffset, [&](int32_t index) { return queue.WasPushed(index); },
            [&](const CellPos& n) {
                // A refused neighbour is not pushed and so not marked. It can still be admitted
                // later from another cell, which matters because blocking may depend on the side a
                // cell is entered from.
                if (admit(c, n))
                    queue.Push(world->CellToIndex(n.x, n.y));
            });
    }
    return false;
}

int32_t Sign(int32_t v) { return (v > 0) - (v < 0); }
} // namespace

std::vector<CellPos> CollectFreeNeighbours(const World* world, const CellPos& cell,
                                           const std::vector<int32_t>& exclusion, int32_t firstRowOffset)
{
    return CollectNeighbours(world, cell, firstRowOffset, [&](int32_t index) {
        return std::find(exclusion.begin(), exclusion.end(), index) != exclusion.end();
    });
}

std::vector<CellPos> CollectFreeNeighbours(const World* world, const CellPos& cell, const IndexQueue& queue,
                                           int32_t firstRowOffset)
{
    return CollectNeighbours(world, cell, firstRowOffset, [&](int32_t index) { return queue.WasPushed(index); });
}

// Plain arithmetic on row-by-row indexes: with width 10, index 25 gives 14, 15, 16, 24, 26, 34, 35
// and 36. No grid is consulted, so results for a border cell can lie outside the grid or on an
// adjoining row, and the caller has to allow for that.
void CollectNeighbourIndexes(int32_t index, int32_t width, const std::vector<int32_t>& exclusion,
                             std::vector<int32_t>& out)
{
    for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx)
        {
            if (dx == 0 && dy == 0)
                continue;
            const int32_t value = index + dy * width + dx;
            if (std::find(exclusion.begin(), exclusion.end(), value) == exclusion.end())
                out.push_back(value);
        }
}

bool IsStandableCell(const World* world, const CellPos& cell)
{
    if (!world || IWorldEnvironment::Get().HasWater(*world, cell, 3) || Blocked(world, cell))
        return false;
    // The floor is tested as entered from the cell above, so a block that stops movement only from
    // that side counts as floor.
    return BlockedFrom(world, CellPos{cell.x, cell.y + 1}, cell);
}

bool IsSurfaceStandCell(const World* world, const CellPos& cell)
{
    // Rows grow downward: with the horizon at row 50, row 51 still passes and row 52 does not.
    if (!world || cell.y > world->GetHorizonRow() + 1)
        return false;
    bool open = false;
    for (int32_t dy = -1; dy <= 1 && !open; ++dy)
        for (int32_t dx = -1; dx <= 1 && !open; ++dx)
        {
            if (dx == 0 && dy == 0)
                continue;
            const CellPos n{cell.x + dx, cell.y + dy};
            // The cell must touch the open: at least one of its eight neighbours is unblocked and
            // has no back block. The loops end at the first one found.
            open = !Blocked(world, n) && world->GetBackBlockIndex(n.x, n.y) == -1;
        }
    if (!open)
        return false;
    // Asked before the blocking and floor tests, so a ladder cell passes with nothing solid under
    // it.
    if (world->FrontBlockHasProperty(cell.x, cell.y, Prop_ladder))
        return true;
    if (Blocked(world, cell))
        return false;
    const BlockType* below = world->GetFrontBlock(cell.x, cell.y + 1);
    // A block type with stayon carries a walker even if it does not block the cell.
    if (below && below->stayon)
        return true;
    return Blocked(world, CellPos{cell.x, cell.y + 1});
}

// Fills the disc from the centre column and the row spans given by StepCircle. Radius 2 gives 21
// cells. Cells can repeat when the stepping visits one row twice: radius 4 visits (2, 3) and (3,
// 3), which adds the inner cells of those rows again. Nothing is clipped to a grid.
void RasterizeCircle(const CellPos& centre, int32_t radius, std::vector<CellPos>& out)
{
    if (radius < 0)
        return;
    if (radius == 0)
    {
        out.push_back(centre);
        return;
    }
    const int32_t cx = centre.x, cy = centre.y;
    // The spans below start one column away from the centre, so the centre column is added here.
    for (int32_t i = -radius; i <= radius; ++i)
        out.push_back(CellPos{cx, cy + i});
    StepCircle(radius, [&](int32_t x, int32_t y) {
        const int32_t w = std::min(x, radius);
        for (int32_t i = 1; i <= w; ++i)
        {
            out.push_back(CellPos{cx + i, cy + y});
            out.push_back(CellPos{cx - i, cy + y});
            // The middle row mirrors onto itself; without this test its cells would be added
            // twice.
            if (y != 0)
            {
                out.push_back(CellPos{cx - i, cy - y});
                out.push_back(CellPos{cx + i, cy - y});
            }
        }
    });
}

// Tests the true distance, border included, so its disc is slimmer than that of RasterizeCircle:
// for radius 2, (1, 1) passes with 2 <= 4 and (2, 1) fails with 5, leaving 13 cells. A negative
// radius calls nothing.
void ForEachCellInCircle(const CellPos& centre, int32_t radius, const std::function<void(const CellPos&)>& callback)
{
    const float limit = static_cast<float>(radius) * static_cast<float>(radius);
    for (int32_t y = centre.y - radius; y <= centre.y + radius; ++y)
        for (int32_t x = centre.x - radius; x <= centre.x + radius; ++x)
        {
            const float dx = static_cast<float>(x - centre.x);
            const float dy = static_cast<float>(y - centre.y);
            if (dx * dx + dy * dy <= limit)
                callback(CellPos{x, y});
        }
}

// Mirrors the stepped positions into four quadrants without filling between them. Positions on an
// axis mirror onto each other, so radius 2 appends 16 entries for 12 different cells. Radius 1
// gives the centre alone.
void RasterizeCircleOutline(const CellPos& centre, int32_t radius, std::vector<CellPos>& out)
{
    if (radius == 1)
    {
        out.push_back(centre);
        return;
    }
    const int32_t cx = centre.x, cy = centre.y;
    StepCircle(radius, [&](int32_t x, int32_t y) {
        const int32_t w = std::min(x, radius);
        out.push_back(CellPos{cx + w, cy + y});
        out.push_back(CellPos{cx + w, cy - y});
        out.push_back(CellPos{cx - w, cy + y});
        out.push_back(CellPos{cx - w, cy - y});
    });
}

void CollectSpawnCells(const World* world, std::vector<CellPos>& out, int32_t distance)
{
    if (!world)
        return;
    const CellPos& start = world->GetStartCell();
    std::vector<IRoomRegistry::Circle> rooms;
    if (const IRoomRegistry* registry = world->GetRoomRegistry())
        registry->CollectRoomCircles(rooms);
    for (int32_t y = 0; y < world->GetHeight(); ++y)
        for (int32_t x = 0; x < world->GetWidth(); ++x)
        {
            const CellPos c{x, y};
            // Cells in view are left out along with those that are no surface to stand on.
            if (!IsSurfaceStandCell(world, c) || Frustum::IsCellVisibleIn(*world, vec2i(c.x, c.y)))
                continue;
            // Away from every room by the distance beyond its radius.
            const bool nearRoom = std::any_of(rooms.begin(), rooms.end(), [&](const IRoomRegistry::Circle& room) {
                // The comparison adds squares, not lengths: a room radius of 3 and a distance of 4
                // refuse cells nearer than 5 to the room's centre, as 9 + 16 = 25. The products
                // are taken in 64 bits so that they cannot overflow.
                const int64_t rx = room.centre.x - x, ry = room.centre.y - y;
                return ry * ry + rx * rx - static_cast<int64_t>(room.radius) * room.radius <
                       static_cast<int64_t>(distance) * distance;
            });
            if (nearRoom)
                continue;
            const int32_t dx = x - start.x, dy = y - start.y;
            // Only the start cell counts here, not the list of start points; a cell exactly at the
            // distance is kept.
            if (std::sqrt(static_cast<float>(dy * dy + dx * dx)) < static_cast<float>(distance))
                continue;
            out.push_back(c);
        }
}

// Takes the distance already squared and compares strictly: with 25, a cell 5 away from a start
// point is not near.
bool IsNearPlayerStart(const World* world, const CellPos& cell, int64_t distanceSq)
{
    if (!world)
        return false;
    for (const CellPos& start : world->GetStartPoints())
    {
        const int64_t dx = cell.x - start.x, dy = cell.y - start.y;
        if (dx * dx + dy * dy < distanceSq)
            return true;
    }
    return false;
}

// Walks through blocked cells too, since only the distance limits the spread, so the result may
// lie behind a wall. The source comes back both when it is free itself and when nothing is found,
// so callers that care must test the cell again.
CellPos FindNearestFreeCell(const World* world, const CellPos& source, float maxDistance)
{
    CellPos found = source;
    Search(
        world, source, -1,
        [&](const CellPos& c) {
            if (Blocked(world, c) || IWorldEnvironment::Get().GetWaterLevel(*world, c) >= 3)
                return false;
            found = c;
            return true;
        },
        [&](const CellPos&, const CellPos& n) {
            const int32_t dx = n.x - source.x, dy = n.y - source.y;
            return std::sqrt(static_cast<float>(dx * dx + dy * dy)) <= maxDistance;
        });
    return found;
}

// Spreads only into cells that can be entered from the one before, with doors counted closed, so
// the result is reachable on that condition. Returns the source when there is none.
CellPos FindNearestStandableCell(const World* world, const CellPos& source)
{
    CellPos found = source;
    Search(
        world, source, -1,
        [&](const CellPos& c) {
            if (!IsStandableCell(world, c) || IWorldEnvironment::Get().GetWaterLevel(*world, c) >= 3)
                return false;
            found = c;
            return true;
        },
        [&](const CellPos& c, const CellPos& n) { return !BlockedFromDoorsClosed(world, n, c); });
    return found;
}

// The row offset of 0 keeps the walk from going up, so cells come from the start's row and below,
// and blocked cells do not stop it. Entries already in the list count towards maxCount.
void CollectStandableCells(const World* world, const CellPos& start, int32_t maxCount, std::vector<CellPos>& out)
{
    Search(
        world, start, 0,
        [&](const CellPos& c) {
            if (IsStandableCell(world, c))
                out.push_back(c);
            // Tested after the append, so a list that is already full can still gain the start
            // cell.
            return static_cast<int64_t>(out.size()) >= maxCount;
        },
        [](const CellPos&, const CellPos&) { return true; });
}

CellPos FindStandableCellAway(const World* world, const CellPos& source, int32_t minDistance, int32_t firstRowOffset,
                              int32_t side)
{
    CellPos found = source;
    const int64_t minSquared = static_cast<int64_t>(minDistance) * minDistance;
    Search(
        world, source, firstRowOffset,
        [&](const CellPos& c) {
            const int64_t dx = source.x - c.x, dy = source.y - c.y;
            // A cell exactly at the minimum distance passes: for 3, a cell three columns away
            // gives 9, which is not below 9. Nearer cells are still walked through.
            if (dx * dx + dy * dy < minSquared || !IsStandableCell(world, c))
                return false;
            found = c;
            return true;
        },
        [&](const CellPos& c, const CellPos& n) {
            // With a side given, the source's own column has sign 0 and is refused as well, so the
            // first step must already go to that side. A side of 0 allows both directions.
            if (side != 0 && Sign(n.x - source.x) != Sign(side))
                return false;
            return !BlockedFrom(world, n, c);
        });
    return found;
}

// One step of a walk whose queue belongs to the caller. The cell itself is neither popped nor
// pushed; its neighbours are queued if they can be entered with doors counted closed.
void ExpandFrontier(const World* world, const CellPos& cell, IndexQueue& queue)
{
    if (!world)
        return;
    ForEachFreeNeighbour(
        world, cell, -1, [&](int32_t index) { return queue.WasPushed(index); },
        [&](const CellPos& n) {
            if (!BlockedFromDoorsClosed(world, n, cell))
                queue.Push(world->CellToIndex(n.x, n.y));
        });
}

int32_t CellToGridIndex(const World* world, const CellPos& cell)
{
    // Without a world the answer is 0, not an error value, so callers cannot tell this case from
    // the number alone.
    return world ? world->CellToIndex(cell.x, cell.y) : 0;
}

CellPos GridIndexToCell(const World* world, int32_t index)
{
    return world ? world->IndexToCell(index) : InvalidCellPosition;
}

// Fills over the four sides only, not diagonally. With blockIndex -1 it gathers unblocked cells,
// otherwise cells whose front block has that index. A start cell that does not match gives
// nothing.
void FloodFillCells(const World* world, const CellPos& start, std::vector<CellPos>& out, int32_t maxCount,
                    int32_t blockIndex)
{
    if (!world || !world->IsInside(start))
        return;
    IndexQueue queue;
    queue.Push(world->CellToIndex(start.x, start.y));
    while (true)
    {
        // Entries already in the list count towards the limit; -1 means no limit.
        if (maxCount != -1 && static_cast<int64_t>(out.size()) >= maxCount)
            return;
        if (queue.Empty())
            return;
        const CellPos c = world->IndexToCell(queue.Pop());
        // A cell that does not match is dropped without queuing its neighbours, which is what
        // bounds the fill.
        if (blockIndex == -1 ? Blocked(world, c) : world->GetFrontBlockIndex(c.x, c.y) != blockIndex)
            continue;
        out.push_back(c);
        const CellPos around[] = {{c.x, c.y - 1}, {c.x, c.y + 1}, {c.x - 1, c.y}, {c.x + 1, c.y}};
        for (const CellPos& n : around)
            if (world->IsInside(n) && !queue.WasPushed(world->CellToIndex(n.x, n.y)))
                queue.Push(world->CellToIndex(n.x, n.y));
    }
}

bool HasCellLineOfSight(const World* world, const CellPos& from, const CellPos& to)
{
    if (!world)
        return false;
    // Comes before the bounds test, so a cell sees itself even when it is blocked or outside the
    // grid.
    if (from == to)
        return true;
    if (!world->IsInside(from) || !world->IsInside(to))
        return false;
    const int32_t dx = std::abs(to.x - from.x);
    const int32_t dy = std::abs(to.y - from.y);
    const int32_t sx = from.x < to.x ? 1 : -1;
    const int32_t sy = from.y < to.y ? 1 : -1;
    // An integer line walk with the error kept doubled, so no fractions are needed. From (0, 0) to
    // (2, 1) it starts at 2, steps to (1, 0) and then diagonally to (2, 1).
    int32_t error = 2 * (dx - dy);
    CellPos previous = from;
    int32_t x = from.x, y = from.y;
    while (true)
    {
        const int32_t e = error;
        bool stepX = false, stepY = false;
        if (e > -dy)
        {
            error -= 2 * dy;
            x += sx;
            stepX = true;
        }
        if (e < dx)
        {
            error += 2 * dx;
            y += sy;
            stepY = true;
        }
        CellPos corner = InvalidCellPosition;
        // The line passes close to a second cell in the new column, which must be open too. In the
        // walk from (0, 0) to (2, 1), the first step has e = 2 and dx = 2, so (1, 1) is tested as
        // well.
        if (stepX && std::abs(e - dx) <= dy)
            corner = CellPos{x, stepY ? previous.y : previous.y + sy};
        const CellPos current{x, y};
        // On a diagonal step these are the two cells beside it, and sight is lost only if both are
        // blocked. On a straight step they are the current and the previous cell.
        if (Blocked(world, CellPos{x, previous.y}) && Blocked(world, CellPos{previous.x, y}))
            return false;
        if (BlockedFrom(world, current, previous))
            return false;
        if (!(corner == InvalidCellPosition) && BlockedFrom(world, corner, current))
            return false;
        previous = current;
        if (current == to)
            return true;
    }
}

bool HasPointLineOfSight(const World* world, const vec2f& from, const vec2f& to, float stepLength)
{
    if (!world)
        return false;
    const float ex = to.x - from.x, ey = to.y - from.y;
    const float length = std::sqrt(ex * ex + ey * ey);
    if (!(stepLength > 0.0f))
        return true;
    // Truncated toward zero; a ratio beyond the int range (a step far too small for the distance)
    // is cut to the range instead of overflowing the conversion.
    const float ratio = std::min(length / stepLength, static_cast<float>(std::numeric_limits<int32_t>::max() / 2));
    const int32_t n = static_cast<int32_t>(ratio);
    // Points closer together than one step count as seeing each other without a test; this also
    // keeps the divisions below away from a length of 0.
    if (n <= 0)
        return true;
    // Stretched so that the last sample lands on the target: length 100 with step 30 gives 3
    // samples 33.3 apart. Cells between samples are not looked at, so the step should be small
    // against the cell size.
    const float stepLengthUsed = length / static_cast<float>(n);
    const float stepX = ex / length * stepLengthUsed, stepY = ey / length * stepLengthUsed;
    const int32_t size = world->GetCellSize() > 0 ? world->GetCellSize() : 1;
    const auto cellOf = [size](float px, float py) {
        return CellPos{static_cast<int32_t>(px) / size, static_cast<int32_t>(py) / size};
    };
    CellPos previous = cellOf(from.x, from.y);
    float px = from.x, py = from.y;
    for (int32_t k = 1; k <= n; ++k)
    {
        px += stepX;
        py += stepY;
        const CellPos c = cellOf(px, py);
        if (c == previous)
            continue;
        if (BlockedFrom(world, c, previous))
            return false;
        // Stricter than HasCellLineOfSight: when the sample moves diagonally, one blocked side
        // cell is enough to lose sight.
        if (c.x != previous.x && c.y != previous.y &&
            (BlockedFrom(world, CellPos{c.x, previous.y}, previous) ||
             BlockedFrom(world, CellPos{previous.x, c.y}, previous)))
            return false;
        previous = c;
    }
    return true;
}

namespace
{
// Columns within one of the start column or of the shop column (when there is a shop) give no
// surface cells.
bool NearStartOrShop(const World* world, int32_t column)
{
    if (std::abs(column - world->GetStartCell().x) <= 1)
        return true;
    const CellPos& shop = world->GetShopCell();
    return !(shop == InvalidCellPosition) && std::abs(column - shop.x) <= 1;
}

// The first row from the used bounds' top - 1 downward whose cell is filled; the height when none.
template <class Filled>
int32_t FirstFilledRow(const World* world, int32_t column, Filled filled)
{
    // Starts one row above the used bounds, so the scan skips the empty rows higher up.
    int32_t row = world->GetUsedBounds()[1] - 1;
    while (row < world->GetHeight() && !filled(column, row))
        ++row;
    return row;
}
} // namespace

void FindSurfaceCells(const World* world, std::vector<CellPos>& out, int32_t blockId, bool aboveHorizonOnly,
                      int32_t maxCount, const SurfaceSearchOptions* options)
{
    if (!world)
        return;
    const auto filled = [&](int32_t x, int32_t y) {
        return (options && options->surfaceByBlocking) ? Blocked(world, CellPos{x, y}) : world->HasAnyBlock(x, y);
    };
    std::vector<CellPos> candidates;
    for (int32_t i = 0; i < world->GetWidth(); ++i)
    {
        if (NearStartOrShop(world, i))
            continue;
        if (options && options->useColumnRange)
        {
            const bool inside = i >= options->firstColumn && i <= options->lastColumn;
            // Both ends belong to the range; excludeColumnRange turns the test round and keeps the
            // columns outside it.
            if (options->excludeColumnRange ? inside : !inside)
                continue;
        }
        const int32_t j = FirstFilledRow(world, i, filled);
        // The range applies to the filled row j, while the cell handed out is the one above it.
        if (options && options->useRowRange && (j < options->firstRow || j > options->lastRow))
            continue;
        const BlockType* type = world->GetFrontBlock(i, j);
        if (blockId != -1)
        {
            // Matches the block or a type whose parent it is. A given blockId takes precedence, so
            // the property list is then not looked at.
            if (!type || (type->id != blockId && type->parentId != blockId))
                continue;
        }
        else if (options && !options->properties.empty())
        {
            const bool any = type && std::any_of(options->properties.begin(), options->properties.end(),
                                                 [type](int32_t p) { return type->HasPropertyOrBase(p); });
            if (!any)
                continue;
        }
        if (options && options->excludeRoomCells)
            if (const IRoomRegistry* rooms = world->GetRoomRegistry(); rooms && rooms->IsRoomCell(CellPos{i, j - 1}))
                continue;
        candidates.push_back(CellPos{i, j - 1});
    }
    const int64_t limit = std::min<int64_t>(static_cast<int64_t>(candidates.size()), maxCount);
    int64_t counted = 0;
    while (counted < limit && !candidates.empty())
    {
        // Draws without repetition: the chosen entry is overwritten by the last one, which is then
        // dropped. That is cheap, and the order of the candidates no longer matters.
        const size_t k = static_cast<size_t>(Random::Int(static_cast<int>(candidates.size())));
        const CellPos c = candidates[k];
        candidates[k] = candidates.back();
        candidates.pop_back();
        // Skipped before counting, so a cell below the horizon does not use up one of the draws.
        if (aboveHorizonOnly && c.y > world->GetHorizonRow())
            continue;
        // Counted before the avoid test, so a cell near an avoid point does use up a draw: with
        // maxCount 5 and two such cells, 3 come out even if candidates remain.
        ++counted;
        if (options && options->useAvoidPoints && options->avoidPoints)
        {
            const int64_t r2 = static_cast<int64_t>(options->avoidRadius) * options->avoidRadius;
            const bool near =
                std::any_of(options->avoidPoints->begin(), options->avoidPoints->end(), [&](const CellPos& p) {
                    const int64_t dx = p.x - c.x, dy = p.y - c.y;
                    return dx * dx + dy * dy < r2;
                });
            if (near)
                continue;
        }
        out.push_back(c);
    }
}

void FindFlatSurfaceRuns(const World* world, std::vector<std::vector<CellPos>>& out, int32_t blockIndex,
                         int32_t minRunLength)
{
    if (!world)
        return;
    std::vector<CellPos> run;
    int32_t length = 0;
    int32_t remembered = 0;
    for (int32_t i = 0; i < world->GetWidth(); ++i)
    {
        if (NearStartOrShop(world, i))
        {
            // Breaks the run at the gap: the next column whose surface is not row 0 differs from
            // this value and starts afresh.
            remembered = 0;
            continue;
        }
        const int32_t j = FirstFilledRow(world, i, [world](int32_t x, int32_t y) { return world->HasAnyBlock(x, y); });
        if (i == 0)
            remembered = j;
        if (blockIndex != -1 && world->GetFrontBlockIndex(i, j) != blockIndex)
        {
            run.clear();
            length = 0;
            // The row is still remembered, so a matching column next to this one at the same
            // height begins a run of length 1.
            remembered = j;
            continue;
        }
        if (j == remembered)
        {
            run.push_back(CellPos{i, j - 1});
            ++length;
        }
        else
        {
            // A change of height starts a new run with this column as its first cell.
            run.assign(1, CellPos{i, j - 1});
            length = 1;
            remembered = j;
        }
        if (length >= minRunLength)
        {
            out.push_back(run);
            run.clear();
            length = 0;
            // Together with the loop's own step this leaves one column free between runs. With a
            // length of 3, flat columns 10 to 16 give 10 to 12 and 14 to 16.
            ++i;
        }
    }
}

bool IsUnderRoof(const World* world, const CellPos& cell)
{
    if (!world || !world->IsInside(cell.x, cell.y))
        return false;
    // Looks from the row above up to row 0 with no limit on height; the cell itself is not tested,
    // and a cell in row 0 has no roof.
    for (int32_t y = cell.y - 1; y >= 0; --y)
        if (world->IsCellBlocked(cell.x, y, false, false, InvalidCellPosition))
            return true;
    return false;
}
