// Whether a cell can be entered, stood on, seen through or built against: the passability test
// of movement with doors and closed block sides, the passage between two neighbouring cells, and
// the small tests on a cell's layers and its background.
#include "Source/Game/world/World.h"

#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/CollisionManager.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/IWorldEnvironment.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/WorldCell.h"
#include "Source/Game/world/WorldCellGrid.h"
#include "Source/Game/world/WorldDefinitions.h"
#include "Source/Game/world/WorldEntityLists.h"
#include "Source/Game/world/WorldPassInfo.h"
#include "core/PropertyEnum.h"

#include <algorithm>
#include <bit>
#include <memory>
#include <vector>

namespace
{
// In these tests a cell's alternate flag stands for an open door; it sits on the cell, not the
// type, so two cells with the same door block can differ.
constexpr uint16_t kOpenDoor = CellFlags::kAlternate;

// The closed sides a type's property value lists; 0 without the property.
int32_t PropertySides(const BlockType& type, PropertyEnum property)
{
    // The mask keeps a value within one byte, so that PassInfo can pack two of them side by side
    // without the "door" sides running into the flag bits above them.
    return type.properties.HasFlag(property) ? (type.properties.GetFlags(property) & 0xFF) : 0;
}

// Exchanges the left and right bits and keeps the others: left with up becomes right with up, and
// a value holding both left and right stays as it is.
int32_t SwapLeftRight(int32_t bits)
{
    const int32_t swapped = ((bits & PropertyValue::DirLeft) ? PropertyValue::DirRight : 0) |
                            ((bits & PropertyValue::DirRight) ? PropertyValue::DirLeft : 0);
    return (bits & ~(PropertyValue::DirLeft | PropertyValue::DirRight)) | swapped;
}

// Whether a step from one cell to another crosses a closed side of either.
bool CrossesClosedSide(const CellPos& from, const CellPos& to, int32_t fromBits, int32_t toBits)
{
    // Rows grow downwards. A step right from (3, 5) to (4, 5) is stopped by a closed right side of
    // the first cell or a closed left side of the second. A diagonal step is tested on both axes,
    // so one closed side on either is enough; a step to the same cell crosses nothing.
    if (from.x < to.x && ((fromBits & PropertyValue::DirRight) || (toBits & PropertyValue::DirLeft)))
        return true;
    if (from.x > to.x && ((fromBits & PropertyValue::DirLeft) || (toBits & PropertyValue::DirRight)))
        return true;
    if (from.y < to.y && ((fromBits & PropertyValue::DirDown) || (toBits & PropertyValue::DirUp)))
        return true;
    if (from.y > to.y && ((fromBits & PropertyValue::DirUp) || (toBits & PropertyValue::DirDown)))
        return true;
    return false;
}

// A block type's entry in the movement table (WorldPassInfo.h).
constexpr uint32_t kPassSideMask = WorldPassInfo::kSideMask;
constexpr int kPassDoorSidesShift = WorldPassInfo::kDoorSidesShift;
constexpr uint32_t kPassDoor = WorldPassInfo::kDoor;
constexpr uint32_t kPassSolid = WorldPassInfo::kSolid;

// Packs a type into one number: "collide" sides in bits 0 to 7, "door" sides in bits 8 to 15, then
// the door and solid bits. The door bit is kept apart from the sides because a type may have the
// property with no side set. A "through" type with neither property gives 0, the same as no block,
// which the early exit in IsBlockedPastCommonCells relies on.
uint32_t PassInfo(const BlockType* type)
{
    if (!type)
        return 0;
    return static_cast<uint32_t>(PropertySides(*type, Prop_collide)) |
           (static_cast<uint32_t>(PropertySides(*type, Prop_door)) << kPassDoorSidesShift) |
           (type->properties.HasFlag(Prop_door) ? kPassDoor : 0) | (type->through ? 0 : kPassSolid);
}

// The closed sides that movement into or out of a cell meets: the "collide" value, else the
// "door" value unless the door is open and doors are not counted closed. A mirrored cell turns
// a one-sided value to the other side.
int32_t MovementSides(uint32_t info, uint16_t flags, bool doorsClosed)
{
    int32_t bits = static_cast<int32_t>(info & kPassSideMask);
    // An open door drops only its "door" sides; a "collide" value holds whatever the door's state.
    if (bits == 0)
        bits = (!doorsClosed && (flags & kOpenDoor))
                   ? 0
                   : static_cast<int32_t>((info >> kPassDoorSidesShift) & kPassSideMask);
    if (flags & CellFlags::kMirrored)
    {
        // The comparison is with the whole value, so a mirrored left with up stays unchanged here,
        // whereas SwapLeftRight would turn it into right with up.
        if (bits == PropertyValue::DirLeft)
            bits = PropertyValue::DirRight;
        else if (bits == PropertyValue::DirRight)
            bits = PropertyValue::DirLeft;
    }
    return bits;
}

bool YieldsClass(const BlockType& type, int32_t application)
{
    return type.firstDropResource && type.firstDropResource->application == application;
}

constexpr uint32_t kPassSidesBoth = WorldPassInfo::kSidesBoth;

uint32_t PassInfoAt(const std::vector<uint32_t>& table, int32_t index) { return WorldPassInfo::At(table, index); }

// The movement test past its common cases: doors by the two switches, a collider taking the cell,
// and the closed sides met coming from the source cell (null from: no source).
[[gnu::noinline]] bool IsBlockedByRules(const CellPos& at, const WorldCell* cell, uint32_t target, const CellPos* from,
                                        const WorldCell* source, uint32_t sourceInfo, bool doorsOpen, bool doorsClosed)
{
    const bool door = (target & kPassDoor) != 0;
    if (door)
    {
        // Without a source cell there is no side to test, so a door counted closed blocks
        // outright. This comes before the doorsOpen test and therefore wins when both switches are
        // set.
        if (doorsClosed && !from)
            return true;
        // Passes the door before colliders and closed sides are looked at, so neither can stop
        // movement under this switch.
        if (doorsOpen)
            return false;
    }
    else if (target & kPassSolid)
        return true;
    // Reached by doors and by cells that do not stop movement themselves, including ones outside
    // the grid; a collider can still take those.
    if (!CollisionManager::IsEmpty() && CollisionManager::Query(vec2i(at.x, at.y)).code == CollisionHit::kCellTaken)
        return true;
    if (from)
    {
        // A source outside the grid has no cell and so no closed sides, but the target's sides
        // still count against the step.
        const int32_t fromBits = source ? MovementSides(sourceInfo, source->flags, doorsClosed) : 0;
        const int32_t toBits = cell ? MovementSides(target, cell->flags, doorsClosed) : 0;
        if (CrossesClosedSide(*from, at, fromBits, toBits))
            return true;
        // With a known source the sides alone decide for a door: once none is crossed it lets the
        // step through, even if its type is solid and its open flag is not set.
        if (door)
            return false;
    }
    if (!(target & kPassSolid))
        return false;
    // Only a solid door asked about without a source gets this far, so its open flag gives the
    // answer. The cell cannot be null here, because a null cell has a target entry of 0 and has
    // already returned.
    return !(door && (cell->flags & kOpenDoor));
}
} // namespace

namespace
{
// The movement test of every other cell; fills the movement table first when the block types
// changed.
[[gnu::noinline]] bool IsBlockedPastCommonCells(std::vector<uint32_t>& table,
                                                const std::vector<std::shared_ptr<BlockType>>& types,
                                                const WorldCellGrid& grid, int32_t x, int32_t y, bool doorsOpen,
                                                bool doorsClosed, const CellPos& from)
{
    // A differing count is what triggers the refill, so emptying the table forces one as long as
    // there are block types. An empty slot in the type list becomes 0, like no block.
    if (table.size() != types.size())
    {
        table.resize(types.size());
        for (size_t i = 0; i < table.size(); ++i)
            table[i] = PassInfo(types[i].get());
    }
    const auto inside = [&grid](int32_t cx, int32_t cy) {
        return cx >= 0 && cy >= 0 && cx < grid.width && cy < grid.height;
    };
    // A target outside the grid gets entry 0 and so counts as having no block: it stays open
    // unless a collider or a closed side of the source stops the step.
    const WorldCell* cell = inside(x, y) ? &grid.cells[static_cast<size_t>(x + y * grid.width)] : nullptr;
    const uint32_t target = cell ? PassInfoAt(table, cell->front) : 0;
    // For a solid block that is no door, neither the switches, colliders nor sides can change the
    // answer, so the source is not looked up.
    if ((target & (kPassSolid | kPassDoor)) == kPassSolid)
        return true;
    // InvalidCellPosition means that the caller gave no source; the rules receive it as a null
    // pointer. A source that is merely outside the grid still gives the direction of the step.
    const bool hasFrom = !(from == InvalidCellPosition);
    const WorldCell* source =
        hasFrom && inside(from.x, from.y) ? &grid.cells[static_cast<size_t>(from.x + from.y * grid.width)] : nullptr;
    const uint32_t sourceInfo = source ? PassInfoAt(table, source->front) : 0;
    // No block rule at either end and no collider: open. Without side values neither cell has a
    // closed side, whatever its flags.
    if (target == 0 && (sourceInfo & kPassSidesBoth) == 0 && CollisionManager::IsEmpty())
        return false;
    return IsBlockedByRules(CellPos{x, y}, cell, target, hasFrom ? &from : nullptr, source, sourceInfo, doorsOpen,
                            doorsClosed);
}
} // namespace

// Although const, this may fill the movement table held in m_data, so a call can write shared
// state.
bool World::IsCellBlockedPastCommonCells(int32_t x, int32_t y, bool doorsOpen, bool doorsClosed,
                                         const CellPos& from) const
{
    return IsBlockedPastCommonCells(m_data->passInfo, m_data->blockTypes, m_grid, x, y, doorsOpen, doorsClosed, from);
}

// Judges closed sides only: a solid block without side values does not stop the step here, nor do
// colliders. Use the blocked test where those matter.
bool World::CanMoveBetween(const CellPos& from, const CellPos& to, bool openTargetPasses, bool closedDoors) const
{
    const BlockType* target = GetFrontBlock(to.x, to.y);
    const BlockType* source = GetFrontBlock(from.x, from.y);
    const uint16_t toFlags = GetCellFlags(to.x, to.y);
    const uint16_t fromFlags = GetCellFlags(from.x, from.y);

    int32_t toBits = target ? PropertySides(*target, Prop_collide) : 0;
    // As in MovementSides, "collide" sides outrank "door" sides and hold for an open door too.
    // With openTargetPasses, a target left without any closed side passes at once, before the
    // source's sides are tested; otherwise a closed side of the source can still refuse the step.
    if (toBits == 0)
    {
        if (!target || (!closedDoors && (toFlags & kOpenDoor)))
        {
            if (openTargetPasses)
                return true;
        }
        else
        {
            toBits = PropertySides(*target, Prop_door);
            if (toBits == 0 && openTargetPasses)
                return true;
        }
    }
    if (toFlags & CellFlags::kMirrored)
        toBits = SwapLeftRight(toBits);

    int32_t fromBits = source ? PropertySides(*source, Prop_collide) : 0;
    // The source follows the same order as the target, "collide" first and then "door" unless
    // open, but has no early pass.
    if (fromBits == 0 && source && !(!closedDoors && (fromFlags & kOpenDoor)))
        fromBits = PropertySides(*source, Prop_door);
    if (fromFlags & CellFlags::kMirrored)
        fromBits = SwapLeftRight(fromBits);

    return !CrossesClosedSide(from, to, fromBits, toBits);
}

// Tests the raw index, so an index without a block type still counts as a block.
bool World::HasFrontBlock(int32_t x, int32_t y) const { return GetFrontBlockIndex(x, y) != -1; }

// True when the cell has a back block that its front block does not cover: the front is empty,
// "through" or, unless doors count closed, flagged open.
bool World::HasOpenWall(int32_t x, int32_t y, bool doorsCountClosed) const
{
    const WorldCell* cell = GetCell(x, y);
    if (!cell || cell->back == -1)
        return false;
    // Decided before the back index is looked up, so behind an empty front even an index without a
    // block type counts.
    if (cell->front == -1)
        return true;
    if (!GetBlockType(cell->back))
        return false;
    const BlockType* front = GetBlockType(cell->front);
    if (front && front->through)
        return true;
    return !doorsCountClosed && (cell->flags & kOpenDoor) != 0;
}

// A cell that cannot be found counts as backed, as does one with a third layer or whose background
// record is closed or absent. The back block is not consulted.
bool World::IsCellBacked(int32_t x, int32_t y) const
{
    const WorldCell* cell = GetCell(x, y);
    if (!cell || cell->third != -1)
        return true;
    const BackgroundCell* background = const_cast<World*>(this)->GetBackgroundCell(x, y);
    return !background || background->open == 0;
}

bool World::HasBackgroundTile(int32_t bx, int32_t by) const
{
    // A background tile spans two cells each way, so 2 * by is its top cell row. With the horizon
    // at row 21, tile row 10 (cell row 20) has none, while tile row 11 (cell row 22) goes on to
    // the record. This runs before the bounds test, so places above the horizon are false even
    // outside the grid, and the rest outside it are true.
    if (2 * by < m_level.horizonRow)
        return false;
    if (bx < 0 || by < 0 || bx >= GetBackgroundWidth() || by >= GetBackgroundHeight())
        return true;
    const size_t index = static_cast<size_t>(bx) + static_cast<size_t>(by) * static_cast<size_t>(m_grid.width / 2);
    return index >= m_background.records.size() || m_background.records[index].open == 0;
}

// A back block fills the cell whatever its type. A front block does so only if it stops movement
// and its first drop has an application other than kAppBlock; one that drops nothing leaves the
// cell unfilled.
bool World::IsCellFilled(int32_t x, int32_t y) const
{
    const WorldCell* cell = GetCell(x, y);
    if (!cell)
        return false;
    if (cell->back != -1)
        return true;
    const BlockType* front = GetBlockType(cell->front);
    return front && !front->through && front->firstDropResource && !YieldsClass(*front, VoduvResource::kAppBlock);
}

bool World::IsGrassCell(int32_t x, int32_t y) const
{
    const LevelConfig* level = LevelConfig::InstanceIfExists();
    const int32_t grassDeep = level ? level->GetInt("params/grassDeep") : 0;
    // With the horizon at row 20 and a grassDeep of 3, row 24 is the last that can be grass;
    // without a level configuration it would be row 21.
    if (!IsInside(x, y) || y > m_level.horizonRow + grassDeep + 1)
        return false;
    const BlockType* front = GetFrontBlock(x, y);
    const BlockType* back = GetBackBlock(x, y);
    // Dirt in the back layer counts only while the cell itself is open, since a blocking front
    // would cover it.
    const bool dirt =
        (front && front->HasProperty(Prop_dirt)) || (back && back->HasProperty(Prop_dirt) && !IsCellBlockedAt(x, y));
    return dirt && !IsCellFilled(x, y - 1);
}

bool World::IsFrozenSurfaceCell(int32_t x, int32_t y) const
{
    const LevelConfig* level = LevelConfig::InstanceIfExists();
    const int32_t frozenLine = level ? level->GetFrozenLine() : 0;
    // With the horizon at row 20 and a frozen line of 5, rows down to 15 qualify. Water in the
    // cell above rules the surface out.
    if (!IsInside(x, y) || y > m_level.horizonRow - frozenLine ||
        IWorldEnvironment::Get().GetWaterLevel(*this, CellPos{x, y - 1}) > 0)
        return false;
    // Passing the cell above as the source lets a closed top side make a surface even of a
    // "through" block.
    if (HasFrontBlock(x, y))
        return !IsCellBlockedAt(x, y - 1) && IsCellBlocked(x, y, false, false, CellPos{x, y - 1});
    return GetBackBlockIndex(x, y) != -1 && !IsCellBlockedAt(x, y - 1) && !IsCellFilled(x, y - 1);
}

bool World::LetsWeatherThrough(int32_t x, int32_t y) const
{
    if (!IsInside(x, y))
        return false;
    // A "stayon" block is refused first, even if it is "through", unless it has the weather
    // property. A "through" block whose step upwards meets a closed side still gets the door test,
    // which looks at the listed sides and not at whether the door is open. A cell without a front
    // block type goes on to the lift test: for row 10, a car in that column at row 9 or any
    // greater row stops the weather, one at row 8 does not.
    if (const BlockType* front = GetFrontBlock(x, y))
    {
        if (front->stayon && !front->HasProperty(Prop_weather_through))
            return false;
        if (front->through && CanMoveBetween(CellPos{x, y}, CellPos{x, y - 1}, false, false))
            return true;
        if (!front->HasProperty(Prop_door))
            return false;
        return (PropertySides(*front, Prop_door) & (PropertyValue::DirDown | PropertyValue::DirUp)) == 0;
    }
    // A lift car (a placed entity with "elevator") keeps the weather out of its column above it.
    for (const Ref<ItemEntity>& entity : m_entities->itemEntities)
        if (entity && entity->HasProperty(Prop_elevator) && entity->GetCellPos().x == x &&
            entity->GetCellPos().y > y - 2)
            return false;
    return true;
}

bool World::IsStandable(int32_t x, int32_t y) const
{
    if (!IsInside(x, y))
        return false;
    // The step is tested from above, so a passable block with a closed top side can be stood on.
    if (IsCellBlocked(x, y, false, false, CellPos{x, y - 1}))
        return true;
    const BlockType* front = GetFrontBlock(x, y);
    if (front && front->stayon)
        return true;
    for (const Ref<ItemEntity>& entity : m_entities->itemEntities)
        if (entity && entity->HasProperty(Prop_stayon) && entity->GetCellPos() == vec2i(x, y))
            return true;
    return false;
}

bool World::CanReplaceBlock(int32_t x, int32_t y, int32_t blockIndex, bool front) const
{
    if (!IsInside(x, y))
        return false;
    const BlockType* given = GetBlockType(blockIndex);
    const BlockType* current = front ? GetFrontBlock(x, y) : GetBackBlock(x, y);
    // Both types must exist, so an empty layer is not replaced but has to be built on by other
    // means.
    if (!given || !current || given == current)
        return false;
    if (!given->HasProperty(Prop_can_replace) || !current->HasProperty(Prop_can_replace))
        return false;
    // Two different dirt types both marked replaceable still may not replace each other.
    if (given->HasProperty(Prop_dirt) && current->HasProperty(Prop_dirt))
        return false;
    // A type with the crash_back property can replace only in the back layer.
    return !(front && given->HasProperty(Prop_crash_back));
}

bool World::FindOpenNeighbour(const CellPos& c, CellPos& out) const
{
    // Without a grid the answer is true but out is left untouched, so the caller must have set it
    // beforehand.
    if (m_grid.width == 0 || m_grid.height == 0)
        return true;
    for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx)
        {
            if (dx == 0 && dy == 0)
                continue;
            // Clamping can bring the place back onto the cell itself: from (0, 5) the left
            // neighbour becomes (0, 5). The scan runs row by row from above, left to right, and
            // the first match wins.
            const CellPos n{std::clamp(c.x + dx, 0, m_grid.width - 1), std::clamp(c.y + dy, 0, m_grid.height - 1)};
            const WorldCell& cell = m_grid.cells[static_cast<size_t>(CellToIndex(n.x, n.y))];
            const BlockType* front = GetBlockType(cell.front);
            // An index without a block type counts as closed here.
            if (cell.front != -1 && !(front && front->through))
                continue;
            if (IWorldEnvironment::Get().GetWaterLevel(*this, n) >= 5 || cell.back != -1 || cell.third != -1)
                continue;
            out = n;
            return true;
        }
    return false;
}

bool World::CanHoldSnow(int32_t x, int32_t y) const
{
    if (!IsInside(x, y))
        return false;
    const LevelConfig* level = LevelConfig::InstanceIfExists();
    const int32_t frozenLine = level ? level->GetFrozenLine() : 0;
    if (y > GetHorizonRow() - frozenLine)
        return false;
    const CellPos above{x, y - 1};
    // Counts the set bits among the low five, not their value: 0x07 has three and refuses snow,
    // 0x10 has one and does not.
    if (const WorldCell* cell = GetCell(above); cell && std::popcount(static_cast<unsigned>(cell->water & 0x1F)) >= 3)
        return false;
    // At the top edge there is no cell above, which counts as nothing blocking.
    const bool aboveBlocks = IsInside(above) && IsCellBlockedAt(above.x, above.y);
    if (HasFrontBlock(x, y))
        return !aboveBlocks && IsCellBlocked(x, y, false, false, above);
    const WorldCell* cell = GetCell(x, y);
    // Without a front block, a back block can carry the snow, provided the cell above has no front
    // block at all, not even a passable one.
    return cell && cell->back >= 0 && !aboveBlocks && !HasFrontBlock(above.x, above.y);
}
