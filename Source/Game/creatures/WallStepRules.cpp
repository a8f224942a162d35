// The step rules of the wall climbers.
#include "Source/Game/creatures/WallStepRules.h"

#include "Source/Game/ai/PathPoint.h"
#include "Source/Game/environment/Water.h"

namespace WallStepRules
{
namespace
{
// Whether the cell beside a column cell is blocked for the creature.
bool IsBlocked(const AI& creature, int32_t x, const vec2i& beside)
{
    return creature.IsCellBlocked(x, beside.y, false, beside);
}

// The stand test the search notes for a node: the creature can enter the cell and is held there.
bool CanStand(const AI& creature, const vec2i& cell) { return creature.CanEnterCell(cell.x, cell.y, true, true); }
} // namespace

bool IsStepPassable(const AI& creature, const vec2i& cell, const AI::SearchNode& node, bool basePasses)
{
    if (basePasses)
        return true;
    // A climb goes straight up or down a column, and sideways off it: a diagonal step keeps the
    // base rule (the climbing moves follow a column only).
    if (cell.x != node.node.x && cell.y != node.node.y)
        return false;
    if (creature.GetClimbSpeed() == 0)
        return false;
    // Climbing never takes it into a cell it cannot be in.
    if (!creature.CanStandAt(cell.x, cell.y, node.node))
        return false;
    const bool left = IsBlocked(creature, cell.x - 1, cell);
    const bool right = IsBlocked(creature, cell.x + 1, cell);
    const World* world = creature.GetMoveWorld();
    const bool deep = world && Water::GetWaterDepthAt(*world, CellPos{cell.x, cell.y}, 3) >= 3;
    if (node.standable || deep)
    {
        if (left || right)
            return true;
        if (node.standable)
            return false;
    }
    else if ((left && (node.moveFlags & PathPoint::kWallLeft)) || (right && (node.moveFlags & PathPoint::kWallRight)))
        return true;
    return node.parent && node.parent->x != node.node.x && CanStand(creature, *node.parent);
}

void RecordStep(const AI& creature, const vec2i& cell, const AI::SearchNode& node, PathPoint* made)
{
    if (!made)
        return;
    constexpr uint32_t kMarks = PathPoint::kWallLeft | PathPoint::kWallRight;
    const vec2i& a = node.node;
    if (cell.x != a.x)
    {
        made->moveFlags &= ~kMarks;
        made->chainCount2 = 0;
        return;
    }
    if (!made->parent)
        return;
    const bool left = IsBlocked(creature, a.x - 1, a);
    const bool right = IsBlocked(creature, a.x + 1, a);
    const bool sideways = node.parent && node.parent->x != a.x;
    // A mark only goes on along the wall the node was reached by.
    const uint32_t continued = (left && (node.moveFlags & PathPoint::kWallLeft) ? PathPoint::kWallLeft : 0u) |
                               (right && (node.moveFlags & PathPoint::kWallRight) ? PathPoint::kWallRight : 0u);
    uint32_t marks = continued;
    if (cell.y > a.y)
    {
        if (node.standable || (sideways && CanStand(creature, *node.parent)))
            marks = (left ? PathPoint::kWallLeft : 0u) | (right ? PathPoint::kWallRight : 0u);
        made->chainCount2 = 0;
    }
    else
    {
        if (sideways)
        {
            const bool fromLeft = node.parent->x < a.x;
            marks = (left && (fromLeft || right) ? PathPoint::kWallLeft : 0u) |
                    (right && (!fromLeft || left) ? PathPoint::kWallRight : 0u);
        }
        made->chainCount2 = node.upwardWallSteps == 0 && node.standable ? 0 : node.upwardWallSteps + 1;
    }
    made->moveFlags = (made->moveFlags & ~kMarks) | marks;
}
} // namespace WallStepRules
