// The dwarf's stand, block and enter tests, which the walk and the path search share (deep water
// and diving helmets, the sea and lava, the home area in siege mode, path-permeable blocks and
// remembered attackers), the climbing-path tests built on them, and the answers the dwarves' path
// strategies ask of the dwarf.
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/dwarves/WorkerLinks.h"

#include "Source/Game/ai/PathContainer.h"
#include "Source/Game/buildings/VehicleRegistry.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/GridGeometry.h"
#include "Source/Game/world/World.h"
#include "Source/Game/world/WorldCell.h"
#include "core/PropertyEnum.h"

#include <cstdlib>

namespace
{
constexpr int32_t kPassDeepWater = 3;

CellPos PassPos(const vec2i& c) { return CellPos{c.x, c.y}; }

bool PassFrontHas(const World& world, int32_t x, int32_t y, int32_t property)
{
    return world.FrontBlockHasProperty(x, y, property);
}

// Only siege mode keeps a dwarf in its home area: the cells that give shelter.
bool PassCellAllowed(const vec2i& cell)
{
    const AIManager* manager = AIManager::Instance();
    return !manager->IsSiegeMode() || manager->IsShelterCell(PassPos(cell));
}

int32_t PassSign(int32_t v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }
} // namespace

// ---- The three tests ----

// The stand, block and enter tests of the walk and the path search: cells outside the grid are
// blocked and never entered.
bool Worker::CanStandAt(int32_t x, int32_t y, const vec2i& from) const
{
    const World* world = GetMoveWorld();
    // The neighbour rules let the column and row just past the grid through; nobody stands there.
    if (!world || !world->IsInside(x, y))
        return false;
    const vec2i here = GetOccupiedCell();
    if (PassCellAllowed(here))
    {
        const PathContainer* path = GetPath();
        const bool pathMayLeave = path && (path->arrival & PathContainer::kBesideGoal) && PassCellAllowed(from);
        if (!PassCellAllowed(vec2i(x, y)) && !pathMayLeave)
            return false;
    }
    if (world->TestCellFlags(x, y, CellFlags::kHidden))
        return false;
    if (PassFrontHas(*world, x, y, Prop_sea_water))
    {
        if (y > world->GetHorizonRow() + 1)
            return false;
        if (y <= world->GetHorizonRow() && !PassFrontHas(*world, from.x, from.y, Prop_sea_water))
            return false;
    }
    if (y >= world->GetHeight() - 8 && PassFrontHas(*world, x, y, Prop_lava) &&
        !PassFrontHas(*world, from.x, from.y, Prop_lava))
        return false;
    if (GetActivity() != kActivityFleeing && !IsSheltering() && HasLivingAttackerNear(vec2i(x, y), 10))
        return false;
    return AI::CanStandAt(x, y, from);
}

bool Worker::IsCellBlocked(int32_t x, int32_t y, bool pathSearch, const vec2i& from) const
{
    const World* world = GetMoveWorld();
    if (!world || !world->IsInside(x, y))
        return true;
    if (pathSearch && PassFrontHas(*world, x, y, Prop_path_permeable) && GetActivity() != kActivityFleeing &&
        Water::GetWaterLevel(*world, PassPos(from)) < kPassDeepWater)
    {
        if (y >= from.y || CanEnterCell(from.x, from.y, pathSearch, true))
            return false;
    }
    return AI::IsCellBlocked(x, y, pathSearch, from);
}

bool Worker::CanEnterCell(int32_t x, int32_t y, bool pathSearch, bool second) const
{
    const World* world = GetMoveWorld();
    if (!world || !world->IsInside(x, y))
        return false;
    const bool deep = Water::GetWaterLevel(*world, CellPos{x, y}) >= kPassDeepWater;
    const int32_t activity = GetActivity();
    const bool calm = activity != kActivityFleeing && activity != kActivityFight;
    const auto vehicleHere = [&]() { return VehicleRegistry::FindVehicleAt(vec2i(x, y)) != nullptr; };
    if (activity == kActivityWalkToJob && GetState() == kStateWaitingForPath && m_record.assignment &&
        !(m_record.assignment->goal == CellPos{0, 0}))
    {
        if (GetHealth() < GetEscapeAloneHealth() && deep)
            return false;
        if (pathSearch && calm && vehicleHere())
            return true;
    }
    if (deep)
    {
        if (pathSearch)
        {
            const bool charged = m_record.breathFull != 0;
            const bool able = IsWaterImmune() ? (IsDivingHelmetAvailable() || charged) : charged;
            if (!able)
                return false;
            if (calm && vehicleHere())
                return true;
        }
        else if (!WearsDivingHelmet() && !m_record.breathFull)
            return false;
    }
    else if (pathSearch && calm && vehicleHere())
        return true;
    return AI::CanEnterCell(x, y, pathSearch, second);
}

// ---- Helmets ----

bool Worker::WearsDivingHelmet() const
{
    return IsWaterImmune() && m_record.headgear >= 0 && VoduvResource::HasProperty(m_record.headgear, Prop_diver_helm);
}

// A point counts as standable where the dwarf can enter it (something holds it up there): the
// creature's own stand test only asks whether the cell is free, which every path point is.
namespace
{
int32_t PassSideOf(int32_t side) { return static_cast<int8_t>(side & 0xFF) < 0 ? -1 : 1; }
} // namespace

// Whether the path ahead is a wall climb down (CanClimbWallPath: up) on the side (the sign of
// the low byte).
bool Worker::CanClimbDownPath(int32_t side) const
{
    const int32_t dx = PassSideOf(side);
    const vec2i step = GetTargetCell() == kNoCell ? GetOccupiedCell() : GetTargetCell();
    const vec2i below(step.x, step.y + 1);
    if (IsCellBlocked(below.x, below.y, false, step) || VehicleRegistry::FindVehicleAt(below))
        return false;
    // The wall beside the step's column, one row below the dwarf's cell: the cell below the edge
    // the dwarf lowers itself over.
    const vec2i here = GetOccupiedCell();
    bool wall = IsCellBlocked(step.x + dx, here.y + 1, false, vec2i(step.x, here.y + 1));
    bool standable = true;
    const std::vector<Ref<PathPoint>>& points = GetPath()->GetPoints();
    const int32_t first = GetPathIndex() + 1;
    vec2i last = kNoCell;
    for (int32_t i = first; i >= 0 && i < static_cast<int32_t>(points.size()); ++i)
    {
        const vec2i c = points[static_cast<size_t>(i)]->Cell();
        if (c.x != step.x)
            break;
        standable = standable && CanEnterCell(c.x, c.y, false, true);
        wall = wall && IsCellBlocked(c.x + dx, c.y, false, c);
        last = c;
    }
    return !standable && wall && !(last == kNoCell) && CanEnterCell(last.x, last.y, false, true);
}

bool Worker::CanClimbWallPath(int32_t side) const
{
    const int32_t dx = PassSideOf(side);
    const std::vector<Ref<PathPoint>>& points = GetPath()->GetPoints();
    const vec2i reached = GetOccupiedCell();
    bool standable = true;
    bool wall = true;
    bool stoppedAtJump = false;
    vec2i previous = reached;
    vec2i last = kNoCell;
    int32_t i = GetPathIndex();
    for (; i >= 0 && i < static_cast<int32_t>(points.size()); ++i)
    {
        const PathPoint& p = *points[static_cast<size_t>(i)];
        if (p.x != reached.x)
            break;
        if (p.moveFlags & PathPoint::kThroughPortal)
        {
            stoppedAtJump = true;
            break;
        }
        standable = standable && CanEnterCell(p.x, p.y, false, true);
        wall = wall && IsCellBlocked(previous.x + dx, previous.y, false, previous);
        previous = p.Cell();
        last = p.Cell();
    }
    if (wall && stoppedAtJump)
        return true;
    if (standable || !wall || last == kNoCell)
        return false;
    if (i >= 0 && i < static_cast<int32_t>(points.size()))
    {
        const vec2i following = points[static_cast<size_t>(i)]->Cell();
        if (PassSign(following.x - reached.x) == dx)
            return true;
        if (!IsCellBlocked(last.x + dx, last.y, false, last))
            return false;
        return CanEnterCell(following.x, following.y, false, true);
    }
    return CanEnterCell(last.x, last.y, false, true);
}

// ---- What the dwarves' path strategies ask ----

// Whether an equipped item has the property.
bool Worker::HasEquippedProperty(int32_t property) const
{
    for (int32_t item : m_record.slotItems)
        if (item >= 0 && VoduvResource::HasProperty(item, property))
            return true;
    return false;
}

bool Worker::IsFleeing() const { return GetActivity() == kActivityFleeing; }

// ---- What the movement tests ask of the world (the dwarf's answers, WorkerLinks.h) ----

bool WorkerLinks::HasMoveWorld() const { return m_dwarf.GetMoveWorld() != nullptr; }

bool WorkerLinks::IsWorldCellBlocked(const vec2i& cell, const vec2i& from) const
{
    const World* world = m_dwarf.GetMoveWorld();
    return !world || world->IsCellBlocked(CellPos{cell.x, cell.y}, false, false, CellPos{from.x, from.y});
}

bool WorkerLinks::HasCellLineOfSight(const vec2i& from, const vec2i& to) const
{
    return ::HasCellLineOfSight(m_dwarf.GetMoveWorld(), CellPos{from.x, from.y}, CellPos{to.x, to.y});
}

bool WorkerLinks::IsDeepLiquidAt(const vec2i& cell) const
{
    const World* world = m_dwarf.GetMoveWorld();
    const CellPos at{cell.x, cell.y};
    return world && (Water::GetWaterLevel(*world, at) >= 2 || Water::IsLavaCell(*world, at));
}

bool Worker::IsColumnClear(const vec2i& from, const vec2i& to, int32_t steps) const
{
    return m_move.IsColumnClear(from, to, steps);
}

bool Worker::HasLineOfSightTo(const vec2i& from, const vec2i& target) const
{
    return m_move.HasLineOfSightTo(from, target);
}

bool Worker::IsInColumnReach(const vec2i& entityCell, const vec2i& dwarfCell, float radius) const
{
    return m_move.IsInColumnReach(entityCell, dwarfCell, radius);
}
