// The monster's rock-climbing tests, shared by the species that climb rock faces with their own
// movement: whether the path may be climbed up a wall or down over a ledge on one side, and the
// wall sides a vertical path step leaves to climb on.
#include "Source/Game/creatures/Monster.h"

#include "Source/Game/ai/PathContainer.h"
#include "Source/Game/ai/PathPoint.h"

// Tells from the mob's path whether it can climb up a wall or down past a ledge on one side, with
// direction -1 for left and 1 for right, and marks path nodes with the walls beside them. Both
// climb tests need a non-zero climb speed and share one walk along the points of a single column.
// The marking handles one node at a time and follows its parent links instead of the mob's path.
bool Monster::IsBlockedHere(int32_t x, int32_t y) const { return IsCellBlocked(x, y, false, GetCell()); }

bool Monster::WallGoesOnBesideColumnRun(const PathContainer& path, int32_t column, int32_t direction,
                                        int32_t& index) const
{
    for (const PathPoint* point = path.GetPointAt(index); point && point->x == column; ++index)
    {
        const PathPoint* next = path.GetPointAt(index + 1);
        // The last point of the run needs no wall, as the path turns off or ends there. For column
        // 5 and direction 1, the points (5,8), (5,7), (6,7) need a wall at (6,8) only, and index
        // ends on (6,7).
        if (next && next->x == column && !IsBlockedHere(point->x + direction, point->y))
            return false;
        point = next;
    }
    return true;
}

bool Monster::CanClimbColumn(int32_t direction) const
{
    if (GetClimbSpeed() == 0)
        return false;
    const PathContainer* path = GetPath();
    const int32_t index = GetPathIndex();
    const PathPoint* first = path->GetPointAt(index);
    if (!first)
        return false;
    const vec2i own = GetCell();
    if (!IsBlockedHere(own.x + direction, own.y))
        return false;
    // The run of points in the mob's column: the wall must go on beside each but the last.
    int32_t i = index;
    if (!WallGoesOnBesideColumnRun(*path, own.x, direction, i))
        return false;
    // From x 5, a next point at x 6 passes for direction 1 and fails for -1. A path that ends
    // inside the column fails too.
    const PathPoint* beyond = path->GetPointAt(i);
    return beyond && (beyond->x - own.x) * direction > 0;
}

bool Monster::CanClimbDownColumn(int32_t direction) const
{
    if (GetClimbSpeed() == 0)
        return false;
    const PathContainer* path = GetPath();
    const int32_t index = GetPathIndex();
    const PathPoint* next = path->GetPointAt(index);
    if (!next)
        return false;
    if (IsBlockedHere(next->x, next->y + 1))
        return false;
    if (!IsBlockedHere(next->x + direction, next->y + 1))
        return false;
    const PathPoint* after = path->GetPointAt(index + 1);
    if (!after)
        return true;
    // The run is measured in the column of the point after next, and unlike the upward test it may
    // simply end there.
    int32_t i = index + 1;
    return WallGoesOnBesideColumnRun(*path, after->x, direction, i);
}

void Monster::ClassifyClimbStep(const vec2i& cell, const vec2i& from, PathPoint* node) const
{
    if (!node)
        return;
    if (cell.x != from.x || cell == from)
    {
        node->moveFlags &= ~(kClimbWallLeft | kClimbWallRight);
        return;
    }
    const bool left = IsCellBlocked(cell.x - 1, cell.y, false, cell);
    const bool right = IsCellBlocked(cell.x + 1, cell.y, false, cell);
    const PathPoint* before = node->parent;
    uint32_t flags = node->moveFlags & ~(kClimbWallLeft | kClimbWallRight);
    const uint32_t old = node->moveFlags;
    if (cell.y < from.y)
    {
        const bool parentEnterable = CanEnterCell(from.x, from.y, false, false);
        // A node that is its own parent ends the chain and gives no grandparent.
        const PathPoint* grand = before && before->parent != before ? before->parent : nullptr;
        const bool grandSideways = grand && grand->x != cell.x && CanEnterCell(grand->x, grand->y, false, false);
        if (parentEnterable || grandSideways)
        {
            node->moveFlags = flags | (left ? kClimbWallLeft : 0u) | (right ? kClimbWallRight : 0u);
            return;
        }
    }
    else if (before && before->parent && before->parent != before && before->parent->x != cell.x)
    {
        const PathPoint* pred = before->parent;
        // With the predecessor at x 4 and the cell at x 5, a lone left wall is marked and a lone
        // right wall is not; walls on both sides mark both.
        const bool leftFlag = left && (pred->x < cell.x || right);
        const bool rightFlag = right && (pred->x > cell.x || left);
        node->moveFlags = flags | (leftFlag ? kClimbWallLeft : 0u) | (rightFlag ? kClimbWallRight : 0u);
        return;
    }
    // No side is gained here: a mark already on the node stays only while its wall still stands.
    node->moveFlags = flags | ((old & kClimbWallLeft) && left ? kClimbWallLeft : 0u) |
                      ((old & kClimbWallRight) && right ? kClimbWallRight : 0u);
}
