// The rider's path-search move tests and the leap it takes up a climb.
#include "Source/Game/races/RiderMoveRules.h"

#include "Source/Game/ai/Activities.h"
#include "Source/Game/ai/PathContainer.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/world/BlockType.h"
#include "core/PropertyEnum.h"

#include <algorithm>
#include <cmath>

namespace RiderMoveRules
{
namespace
{
// The cell flag of a block the colony built.
constexpr uint16_t kBuiltFlag = 0x8;
} // namespace

bool CountsAsOpen(const AI& mover, int32_t x, int32_t y, bool digging)
{
    // Speaks only for cells that hold a block, and only while digging. False for an empty cell
    // therefore does not mean it is closed, just that this rule adds nothing.
    if (!digging)
        return false;
    const IGameWorld* world = IGameWorld::Of(mover.GetMoveWorld());
    if (!world || !world->IsInside(x, y))
        return false;
    const BlockType* front = world->GetFrontBlock(x, y);
    if (!front)
        return false;
    if (front->HasProperty(Prop_path_permeable))
        return true;
    // Doors count as open only where the colony built them, and not while the mover is attacking.
    return mover.GetActivity() != Activities::kActivityAttack && world->TestCellFlags(x, y, kBuiltFlag) &&
           front->HasProperty(Prop_door);
}

bool CanMoveBetween(const AI& mover, const vec2i& neighbour, const AI::SearchNode& node)
{
    // A mover at least one cell tall also needs the cell above the neighbour free.
    if (static_cast<float>(mover.GetHeight()) >= mover.CellSize() && !mover.IsCellAboveFree(neighbour))
        return false;
    const World* world = mover.GetMoveWorld();
    if (world && !mover.IsWaterImmune() && node.waterLevel > 0)
    {
        // A mover that water affects may pass without footing where it can fall, if there is water
        // in the cell below or the level here is above 2. This comes before the standing test,
        // which would otherwise decide alone.
        const CellPos at{node.node.x, node.node.y};
        if (Water::CanFallFrom(*world, at) &&
            (Water::GetWaterLevel(*world, CellPos{at.x, at.y + 1}) > 0 || node.waterLevel > 2))
            return true;
    }
    return node.standable || mover.CanEnterCell(neighbour.x, neighbour.y, true, true);
}

bool CanMoveUp(const AI& mover, const vec2i& neighbour, const AI::SearchNode& node)
{
    const vec2i& n = node.node;
    // Fewer than two open cells in the column, or a node marked free vertically, allows the move
    // without looking for a hold.
    if (mover.CountOpenCellsInColumn(n, 2) < 2 || node.freeVertical)
        return true;
    if (node.standable && mover.CanEnterCell(neighbour.x, neighbour.y, true, true))
        return true;
    // The path reached this node along the same row, and the cell above the previous one is not
    // blocked.
    const bool cameSideways = node.parent && node.parent->y == n.y && node.parent->x != n.x &&
                              !mover.IsCellBlocked(node.parent->x, node.parent->y - 1, false, *node.parent);
    if (!(cameSideways || node.standable || node.climbable || node.ladder))
        return false;
    // Without firm footing at the node, the climb has to lead somewhere: a cell to the left or
    // right of the neighbour must be enterable.
    return mover.CanEnterCell(neighbour.x - 1, neighbour.y, true, true) ||
           mover.CanEnterCell(neighbour.x + 1, neighbour.y, true, true);
}

// Counts the path's upward steps in the mover's own column, valid only if the path then turns to
// the given side at the top row. From (5,10), the points (5,9), (5,8), (6,8) give 2 for side 1 and
// 0 for side -1.
int32_t CountClimbSteps(const AI& mover, int32_t side)
{
    const PathContainer* path = mover.GetPath();
    if (!path)
        return 0;
    const vec2i own = mover.GetCell();
    const std::vector<Ref<PathPoint>>& points = path->GetPoints();
    int32_t count = 0;
    int32_t row = own.y;
    for (int32_t i = std::max(mover.GetPathIndex(), 0); i < static_cast<int32_t>(points.size()); ++i)
    {
        const PathPoint* point = points[static_cast<size_t>(i)].Get();
        if (!point)
            return 0;
        if (point->x == own.x && point->y == row - 1)
        {
            ++count;
            row = point->y;
            continue;
        }
        // A point on the current row, such as the mover's own cell at the start, is passed over
        // without counting.
        if (point->x == own.x && point->y == row)
            continue;
        return point->x == own.x + side && point->y == row ? count : 0;
    }
    // The path ended inside the column, so there is no side to land on.
    return 0;
}

bool FindLeap(const AI& mover, Leap& out)
{
    const int32_t left = CountClimbSteps(mover, -1);
    // A path turns to one side at most, so one of the two counts is always 0 and their sum equals
    // the larger.
    const int32_t right = left > 0 ? 0 : CountClimbSteps(mover, 1);
    const int32_t cells = std::max(left, right);
    if (cells < 1 || cells > kMaxLeap)
        return false;
    if (left + right == 1)
    {
        if (!mover.IsInLiquid())
            return false;
        // For a single step this is the upper edge of the mover's own row, since y - 1 + 1 = y.
        // The leap is taken only when the mover's position is more than kHighLedge away from it.
        const float top = static_cast<float>(mover.GetCell().y - cells + 1) * mover.CellSize();
        if (std::fabs(top - mover.GetPosition().y) <= kHighLedge)
            return false;
    }
    out.cells = cells;
    out.side = left <= 0 ? 1 : -1;
    return true;
}

float LeapSpeed(int32_t cells, bool deepWater)
{
    // Keeps the table index within 0 to kMaxLeap - 1, the same range of cells FindLeap accepts;
    // anything else yields no speed.
    if (cells < 1 || cells > kMaxLeap)
        return 0.0f;
    const float speed = kLeapSpeeds[cells - 1];
    return deepWater ? speed / kDeepWaterDivisor : speed;
}
} // namespace RiderMoveRules
