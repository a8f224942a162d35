// The creature's cell tests and the move tests the path search asks for every neighbour of every
// node: constant time, answered from the world's cell arrays and entity lists, no allocation.
#include "Source/Game/ai/AI.h"

#include "Source/Game/ai/IGroundCreatures.h"
#include "Source/Game/ai/PathCellAnswers.h"
#include "Source/Game/ai/PathMaker.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/objects/CollisionManager.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/World.h"
#include "Source/Game/world/WorldCell.h"
#include "core/PropertyEnum.h"

#include <cmath>

namespace
{
// Answers whether the creature may enter, stand in, climb or leave a cell, and turns a node of the
// path search into the neighbours it can step to. CollectPathNeighbours fills a SearchNode,
// PrepareSearchNode answers once what the tests ask of the node itself, and IsStepPassable then
// picks a move test by the direction of the step. The move tests rest on the cell tests, which
// keep their ladder, climb, ground and enter answers in a PathCellAnswers record where the cell
// has one. Rows grow downward, so y + 1 is the cell below.
int32_t TestSign(int32_t v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }
bool HasTestCell(const vec2i& c) { return !(c == AI::kNoCell); }
CellPos TestPos(const vec2i& c) { return CellPos{c.x, c.y}; }
// A placed entity a body at the cell stands on (one that carries it in the cell below) or stands
// in (one that holds it in its own cell).
bool HasEntityBelowOrIn(const World* world, int32_t x, int32_t y)
{
    // For a body at (5, 9) this asks for Prop_stayon at (5, 10) and Prop_stayin at (5, 9).
    return world && world->HasItemEntityAtEither(CellPos{x, y + 1}, Prop_stayon, CellPos{x, y}, Prop_stayin);
}
} // namespace

// ---- Cell tests ----

bool AI::HasEntityWith(int32_t x, int32_t y, int32_t property) const
{
    const World* world = GetMoveWorld();
    return world && world->FindItemEntityAt(CellPos{x, y}, property) != nullptr;
}

bool AI::IsGroundCreatureAt(int32_t x, int32_t y) const
{
    const IGroundCreatures* creatures = IGroundCreatures::Get();
    return creatures && creatures->IsStandOnCreatureAt(vec2i(x, y));
}

// The flag is ignored, so callers passing 0, 1 or false get the same answer; from is handed on to
// the world's own test.
bool AI::IsCellBlocked(int32_t x, int32_t y, bool flag, const vec2i& from) const
{
    (void)flag;
    const World* world = GetMoveWorld();
    return world && world->IsCellBlocked(x, y, false, false, TestPos(from));
}

bool AI::IsLadderAt(int32_t x, int32_t y) const
{
    const World* world = GetMoveWorld();
    if (!world)
        return false;
    // There may be no record for the cell; the answer is then worked out on each call and stored
    // nowhere.
    PathCellAnswers::Record* kept = PathCellAnswers::For(this, world, x, y);
    // Get tells whether an answer is kept and puts it into the variable, so a kept "no" also ends
    // the work here.
    if (bool answer = false; kept && kept->Get(PathCellAnswers::kLadder, answer))
        return answer;
    const BlockType* front = world->GetFrontBlock(x, y);
    // A placed entity can be the ladder too. FindEnterCellNow and HasPlatformAt ask the front
    // block alone, so callers that must count such entities ask this method as well.
    const bool ladder = (front && front->HasProperty(Prop_ladder)) || HasEntityWith(x, y, Prop_ladder);
    if (kept)
        kept->Set(PathCellAnswers::kLadder, ladder);
    return ladder;
}

bool AI::IsPassableBlock(int32_t x, int32_t y, bool throughDoors, const BlockType* block) const
{
    if (!block)
        return true;
    const World* world = GetMoveWorld();
    // A door whose cell carries the kAlternate flag lets the creature through even when
    // throughDoors is false.
    if (block->HasProperty(Prop_door) && world && world->TestCellFlags(x, y, CellFlags::kAlternate))
        return true;
    if (throughDoors && block->HasProperty(Prop_path_permeable))
        return true;
    return block->through != 0;
}

bool AI::CanEnterCell(int32_t x, int32_t y, bool throughDoors, bool flag) const
{
    // The kept finding knows nothing of item entities. They are tested afterwards and their result
    // is not stored, because it depends on the flag and on the creature's own CanPassEntity.
    const EnterFinding finding = FindEnterCell(x, y, throughDoors);
    if (finding == EnterFinding::kNoPass || !TestsEntitiesOnEnter())
        return finding == EnterFinding::kEnter;
    // A ladder or a floor collider holds the creature whatever stands in the cell; elsewhere an
    // entity it may not pass keeps it out before its footing is asked.
    const World* world = GetMoveWorld();
    const BlockType* front = world ? world->GetFrontBlock(x, y) : nullptr;
    if ((front && front->HasProperty(Prop_ladder)) ||
        (!CollisionManager::IsEmpty() && CollisionManager::Query(vec2i(x, y)).code == CollisionHit::kFloor))
        return finding == EnterFinding::kEnter;
    // The entity is null when the cell holds none, so CanPassEntity has to accept null.
    if (world && !CanPassEntity(x, y, flag, world->FindItemEntityAt(CellPos{x, y}, 0)))
        return false;
    // A cell without a floor also gets this far and is refused here, even if its entity may be
    // passed.
    return finding == EnterFinding::kEnter;
}

bool AI::CanPassEntity(int32_t x, int32_t y, bool flag, const ItemEntity* entity) const
{
    (void)x, (void)y, (void)flag, (void)entity;
    return true;
}

AI::EnterFinding AI::FindEnterCell(int32_t x, int32_t y, bool throughDoors) const
{
    const World* world = GetMoveWorld();
    if (!world)
        return EnterFinding::kNoPass;
    PathCellAnswers::Record* kept = PathCellAnswers::For(this, world, x, y);
    if (kept)
    {
        // A negative number means nothing is kept, so the values of EnterFinding must stay at zero
        // or above. The two settings of throughDoors are kept apart, as the block test depends on
        // them.
        if (const int32_t finding = kept->GetEnter(throughDoors); finding >= 0)
            return static_cast<EnterFinding>(finding);
    }
    const EnterFinding finding = FindEnterCellNow(*world, x, y, throughDoors);
    if (kept)
        kept->SetEnter(throughDoors, static_cast<int32_t>(finding));
    return finding;
}

AI::EnterFinding AI::FindEnterCellNow(const World& w, int32_t x, int32_t y, bool throughDoors) const
{
    const World* world = &w;
    const BlockType* front = world->GetFrontBlock(x, y);
    // The ladder and the floor collider come before the block test, so they admit the creature
    // even where the front block would not let it through.
    if (front && front->HasProperty(Prop_ladder))
        return EnterFinding::kEnter;
    if (!CollisionManager::IsEmpty() && CollisionManager::Query(vec2i(x, y)).code == CollisionHit::kFloor)
        return EnterFinding::kEnter;
    if (!IsPassableBlock(x, y, throughDoors, front))
        return EnterFinding::kNoPass;
    const BlockType* below = world->GetFrontBlock(x, y + 1);
    if (below && below->stayon)
        return EnterFinding::kEnter;
    // Any one of these supports is enough. A passable cell (4, 7) with nothing to hold a body at
    // (4, 8) or in the cell itself gives kNoFloor, which is the answer IsGapAt looks for.
    const bool held = world->IsCellBlocked(x, y + 1, false, false, CellPos{x, y}) || IsGroundCreatureAt(x, y + 1) ||
                      m_solidRules.CanPass(*world, below, vec2i(x, y + 1), vec2i(x, y)) ||
                      HasEntityBelowOrIn(GetMoveWorld(), x, y);
    return held ? EnterFinding::kEnter : EnterFinding::kNoFloor;
}

bool AI::CanClimbAt(int32_t x, int32_t y) const
{
    const World* world = GetMoveWorld();
    if (!world || !world->IsInside(x, y))
        return false;
    PathCellAnswers::Record* kept = PathCellAnswers::For(this, world, x, y);
    if (bool answer = false; kept && kept->Get(PathCellAnswers::kClimb, answer))
        return answer;
    const BlockType* front = world->GetFrontBlock(x, y);
    // Three separate grounds for climbing: an open wall, a backed cell that is not blocked, or a
    // front block that has a climbable property itself or through its base.
    const bool climb = world->HasOpenWall(x, y, false) ||
                       (world->IsCellBacked(x, y) && !world->IsCellBlocked(x, y, true, false, InvalidCellPosition)) ||
                       (front && front->HasAnyPropertyOrBase({Prop_tree, Prop_can_climb}));
    if (kept)
        kept->Set(PathCellAnswers::kClimb, climb);
    return climb;
}

bool AI::HasPlatformAt(int32_t x, int32_t y) const
{
    const World* world = GetMoveWorld();
    if (!world)
        return false;
    const BlockType* front = world->GetFrontBlock(x, y);
    if (front && front->HasProperty(Prop_ladder))
        return true;
    const BlockType* below = world->GetFrontBlock(x, y + 1);
    // Unlike FindEnterCellNow, this does not count a cell below that is merely blocked: the block
    // there must carry stayon, and the creature's own cell must be free.
    if (below && below->stayon && !world->IsCellBlocked(x, y, false, false, InvalidCellPosition))
        return true;
    return IsGroundCreatureAt(x, y + 1) || HasEntityBelowOrIn(GetMoveWorld(), x, y);
}

// Asks for no floor: an unblocked cell in open air passes, and the footing is left to the move
// tests.
bool AI::CanStandAt(int32_t x, int32_t y, const vec2i& from) const
{
    const World* world = GetMoveWorld();
    if (!world || x <= 0 || y < 0 || x > world->GetWidth() || y > world->GetHeight())
        return false;
    if (const BlockType* front = world->GetFrontBlock(x, y); front && front->HasProperty(Prop_sea_water))
    {
        // Sea water is open down to one row below the horizon row. With the horizon at row 20, row
        // 21 passes and row 22 is refused.
        if (y > world->GetHorizonRow() + 1)
            return false;
        // Sea water is entered from sea water alone, so a step from a dry cell into it is refused.
        const BlockType* source = world->GetFrontBlock(from.x, from.y);
        if (!source || !source->HasProperty(Prop_sea_water))
            return false;
    }
    return !IsCellBlocked(x, y, 1, from);
}

bool AI::IsGroundAt(int32_t x, int32_t y) const
{
    const World* world = GetMoveWorld();
    if (!world)
        return false;
    PathCellAnswers::Record* kept = PathCellAnswers::For(this, world, x, y);
    if (bool answer = false; kept && kept->Get(PathCellAnswers::kGround, answer))
        return answer;
    const BlockType* front = world->GetFrontBlock(x, y);
    // The question is about the cell that carries, not the one above it, hence y - 1 for the
    // helper: for (3, 10) it looks for Prop_stayon at (3, 10) and Prop_stayin at (3, 9).
    const bool ground = world->IsCellBlocked(x, y, false, false, InvalidCellPosition) || (front && front->stayon) ||
                        HasEntityBelowOrIn(GetMoveWorld(), x, y - 1);
    if (kept)
        kept->Set(PathCellAnswers::kGround, ground);
    return ground;
}

// A cell the creature cannot pass is no gap, and neither is any cell while there is no world,
// since both give kNoPass.
bool AI::IsGapAt(int32_t x, int32_t y) const { return FindEnterCell(x, y, false) == EnterFinding::kNoFloor; }

bool AI::HasOpenSideToward(const vec2i& from, const vec2i& to) const
{
    if (from == to)
        return true;
    // One open cell of the two is enough. From (2, 5) to (4, 7) these are (3, 7) and (4, 6), the
    // cells next to the target on the side of the start.
    const vec2i beside(to.x + TestSign(from.x - to.x), to.y);
    if (!IsCellBlocked(beside.x, beside.y, 0, to))
        return true;
    const vec2i toward(to.x, to.y + TestSign(from.y - to.y));
    return !IsCellBlocked(toward.x, toward.y, 0, to);
}

vec2i AI::GetNearestRowCell(bool preferLower) const
{
    const float size = CellSize();
    const float centre = static_cast<float>(m_positionCell.y) * size + size * 0.5f;
    const float here = std::fabs(m_position.y - centre);
    const float below = std::fabs(m_position.y - (centre + size));
    // The lower row is taken within five units of the border between the rows, where the two
    // distances differ by less than ten. With cells of 60 and row 2 the centres lie at 150 and
    // 210; a y of 176 gives 26 and 34, so row 3.
    if (preferLower)
        return vec2i(m_positionCell.x, std::fabs(here - below) < 10.0f ? m_positionCell.y + 1 : m_positionCell.y);
    // Here the nearer centre decides: the same y of 176 stays in row 2, and a tie at 180 goes to
    // the lower row.
    return vec2i(m_positionCell.x, below <= here ? m_positionCell.y + 1 : m_positionCell.y);
}

bool AI::HasHold() const
{
    const World* world = GetMoveWorld();
    // The ladder and the sensed hold need no world, so they are answered even when there is none.
    if (m_onLadder || m_sense.hold || !world)
        return m_onLadder || m_sense.hold;
    if (Water::GetWaterLevel(*world, TestPos(m_positionCell)) > 4)
        return true;
    const BlockType* front = world->GetFrontBlock(m_positionCell.x, m_positionCell.y);
    return front && front->HasAnyPropertyOrBase({Prop_tree, Prop_can_climb});
}

bool AI::IsUnfitPathEnd(const vec2i& cell) const
{
    const World* world = GetMoveWorld();
    // The end may lie behind a door, but water above level 2 rules it out even where the creature
    // could enter.
    return !CanEnterCell(cell.x, cell.y, true, true) || (world && Water::GetWaterLevel(*world, TestPos(cell)) > 2);
}

bool AI::IsTurningAt(const vec2i& cell, int32_t side) const
{
    if (!m_turnTest || side == 0)
        return false;
    // In these states the answer is yes for any cell and any side but 0, and the path cells below
    // are not looked at.
    if ((m_playerControlled && m_state != kStateClimbing) || (m_state == kStateFalling && m_fallDistance > 20.0f) ||
        !IsActiveMovementState(m_state))
        return true;
    // Before a previous cell is set, the occupied cell serves as the start of the step.
    const vec2i p = HasTestCell(m_previousCell) ? m_previousCell : m_occupiedCell;
    const vec2i c = m_targetCell;
    const vec2i n = m_nextCell;
    if (cell == p || cell == c)
    {
        const int32_t dx = TestSign(c.x - p.x);
        const int32_t dy = TestSign(c.y - p.y);
        if (dx != 0 && dy != 0)
        {
            // Side 8 goes with diagonals where both signs agree, side 16 with the others. A step
            // from (3, 5) to (4, 4) has dx 1 and dy -1, so it answers to 16.
            if (side == 8 && dx == dy)
                return true;
            if (side == 16 && dx != dy)
                return true;
        }
    }
    // A level step followed by a diagonal up the same way already answers with that diagonal's
    // side: (3, 5), (4, 5), (5, 4) gives 16 at (4, 5), and the mirrored path gives 8.
    if (cell == c && p.y == c.y && HasTestCell(n))
    {
        if (side == 16 && p.x < c.x && n.x > c.x && n.y < c.y)
            return true;
        if (side == 8 && p.x > c.x && n.x < c.x && n.y < c.y)
            return true;
    }
    // A step straight up answers for the cell being left, whichever side is asked.
    return cell == p && c.x == p.x && c.y == p.y - 1;
}

int32_t AI::CountOpenCellsInColumn(const vec2i& cell, int32_t limit) const
{
    if (limit < 0)
        return 0;
    int32_t count = 0;
    // The count may reach limit + 1, which tells the caller that the drop is deeper than the
    // limit. From row 5 with limit 3, ground at row 8 gives 2, while no ground down to row 9 gives
    // 4.
    for (int32_t y = cell.y + 1; count <= limit; ++y)
    {
        if (IsGroundAt(cell.x, y))
            break;
        const World* world = GetMoveWorld();
        // Without a world IsGroundAt answers no, so this exit is what ends the loop.
        if (!world || y > world->GetHeight())
            break;
        ++count;
    }
    return count;
}

int32_t AI::OffsetByRows(int32_t cellIndex, int32_t rows) const
{
    const World* world = GetMoveWorld();
    // Cells are numbered row by row: with a width of 200, index 1005 moved by -1 row is 805. The
    // result is not checked against the world's bounds.
    return cellIndex + rows * (world ? world->GetWidth() : 0);
}

// ---- Search move tests ----

namespace
{
// The eight surrounding cells in the order the search looks at them: upper row first, left to
// right within a row.
constexpr int32_t kAround[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
} // namespace

void AI::CollectPathNeighbours(std::vector<PathPoint*>& out, PathPoint* cur, PathPoint* goal, PathMaker& maker)
{
    const World* world = GetMoveWorld();
    if (!world || !cur)
        return;
    // A goal the creature cannot be in is an end and not a passage, so the search does not go on
    // from it.
    if (cur == goal && IsCellBlocked(cur->x, cur->y, false, vec2i(0, 0)))
        return;
    SearchNode node;
    node.node = cur->Cell();
    node.goal = goal ? goal->Cell() : kNoCell;
    // A node that is its own parent counts as having none, just like one with no parent set.
    const bool hasParent = cur->parent && cur->parent != cur;
    const vec2i parent = hasParent ? cur->parent->Cell() : kNoCell;
    // The node points at the local cell above, which therefore has to live as long as the
    // expansion.
    node.parent = hasParent ? &parent : nullptr;
    node.arrival = maker.GetContainer() ? maker.GetContainer()->arrival : PathContainer::kOnGoal;
    node.moveFlags = cur->moveFlags;
    node.upwardWallSteps = cur->chainCount2;
    PrepareSearchNode(node);
    // The node stays readable for the tests of subclasses and behaviours for this expansion.
    const SearchNode* previous = m_searchNode;
    // The node lives on the stack, so the member must be put back before this method returns. An
    // exit added inside the loop would leave it dangling.
    m_searchNode = &node;
    for (const auto& step : kAround)
    {
        const vec2i cell(node.node.x + step[0], node.node.y + step[1]);
        if (!world->IsInside(cell.x, cell.y))
            continue;
        if (!IsStepAllowed(cell, node) || !IsStepPassable(cell, node))
            continue;
        PathPoint* next = maker.ExpandNode(cell, world->CellToIndex(cell.x, cell.y), cur);
        if (!next)
            continue;
        // The point is annotated before it is handed out. The list is appended to and not cleared,
        // so that is up to the caller.
        AnnotatePathPoint(cell, node.node, next);
        out.push_back(next);
    }
    m_searchNode = previous;
}

bool AI::IsStepPassable(const vec2i& cell, const SearchNode& node) const
{
    const World* world = GetMoveWorld();
    if (!world)
        return false;
    const int32_t dx = cell.x - node.node.x;
    const int32_t dy = cell.y - node.node.y;
    // The cheaper test first: a diagonal step is refused at once unless its own test allows it.
    const bool diagonal = dx != 0 && dy != 0;
    if (diagonal && !(dy < 0 ? CanMoveDiagonalUp(cell, node) : CanMoveDiagonalDown(cell, node)))
        return false;
    // A goal that fails the standing test is still accepted if the world allows the move between
    // it and the node.
    const bool stands = CanStandAt(cell.x, cell.y, node.node) ||
                        (cell == node.goal && world->CanMoveBetween(TestPos(cell), TestPos(node.node), true, false));
    if (!stands)
        return false;
    if (diagonal)
        return true;
    // Up, down and sideways have a test each; diagonals have already passed theirs.
    return dx == 0 ? (dy < 0 ? CanMoveUp(cell, node) : IsNotHeld(cell, node)) : CanMoveBetween(cell, node);
}

void AI::PrepareSearchNode(SearchNode& node) const
{
    // Worked out once here because up to eight neighbours read the same answers. The goal, parent
    // and arrival are set by the caller and left alone.
    node.standable = CanEnterCell(node.node.x, node.node.y, true, true);
    node.climbable = CanClimbAt(node.node.x, node.node.y);
    node.ladder = IsLadderAt(node.node.x, node.node.y);
    const World* world = GetMoveWorld();
    node.waterLevel = world ? Water::GetWaterLevel(*world, TestPos(node.node)) : 0;
    node.freeVertical = false;
    node.noClimbing = false;
}

bool AI::CanMoveUp(const vec2i& neighbour, const SearchNode& node) const
{
    // Deep water is asked before noClimbing, so a creature that may not climb can still rise
    // through it.
    if (node.freeVertical || node.waterLevel >= 4)
        return true;
    if (node.noClimbing)
        return false;
    if (neighbour == node.goal && node.standable)
        return true;
    const vec2i& n = node.node;
    const bool parentBelow = node.parent && node.parent->x == n.x && node.parent->y == n.y + 1;
    // A climb does not go on from a hold reached from a cell below that offers none. Coming up
    // from plain floor at (3, 9) to a climbable (3, 8), the step to (3, 7) is refused; entering
    // (3, 8) from the side, it is allowed.
    if (node.ladder ||
        (node.climbable && (CanClimbAt(neighbour.x, neighbour.y) || IsLadderAt(neighbour.x, neighbour.y))))
        return !(parentBelow && !CanClimbAt(node.parent->x, node.parent->y) &&
                 !IsLadderAt(node.parent->x, node.parent->y));
    // Jumping up: from a standing place, a hold, or a cell come to sideways under an open cell
    // (asked only when the node itself gives no footing).
    if (!(node.standable || node.climbable || node.ladder))
    {
        const bool cameSideways = node.parent && node.parent->y == n.y && node.parent->x != n.x &&
                                  !IsCellBlocked(node.parent->x, node.parent->y - 1, 0, *node.parent);
        if (!cameSideways)
            return false;
    }
    // A jump needs a ledge to land on: from (5, 8) up to (5, 7), the cell (4, 7) must be open and
    // (4, 8) blocked, or the same on the right.
    if (!IsCellBlocked(neighbour.x - 1, neighbour.y, 0, neighbour) && IsCellBlocked(n.x - 1, n.y, 0, n))
        return true;
    return !IsCellBlocked(neighbour.x + 1, neighbour.y, 0, neighbour) && IsCellBlocked(n.x + 1, n.y, 0, n);
}

bool AI::IsNotHeld(const vec2i& neighbour, const SearchNode& node) const
{
    (void)neighbour;
    // A step down asks for no footing, so the search can let the creature drop.
    return !node.freeVertical;
}

bool AI::CanMoveBetween(const vec2i& neighbour, const SearchNode& node) const
{
    const vec2i& n = node.node;
    if (neighbour == node.goal)
    {
        if ((node.arrival & kArriveOnGoal) && CanEnterCell(neighbour.x, neighbour.y, true, true))
            return true;
        // From a firm place it is enough to end beside the goal, or to face a goal that is
        // blocked. If neither holds, the goal is tested below like any other cell.
        if (node.standable && ((node.arrival & kArriveBesideGoal) || IsCellBlocked(neighbour.x, neighbour.y, 0, n)))
            return true;
    }
    const World* world = GetMoveWorld();
    if (world && node.waterLevel > 0)
    {
        const bool canFall = Water::CanFallFrom(*world, TestPos(n));
        // Moving sideways through water needs water in the cell below too, or a level above 2 in
        // the node's own cell.
        if (canFall && (Water::GetWaterLevel(*world, CellPos{n.x, n.y + 1}) > 0 || node.waterLevel > 2))
            return true;
    }
    // The ladder is asked separately because CanEnterCell does not see ladders that are entities.
    if (CanEnterCell(neighbour.x, neighbour.y, true, true) || IsLadderAt(neighbour.x, neighbour.y))
        return true;
    if (!node.standable)
        return false;
    // From here on the neighbour gives no footing. A path that came from anywhere but straight
    // below may still step out over it from a standing place.
    if (node.parent && !(node.parent->x == n.x && node.parent->y == n.y + 1))
        return true;
    // From the start or from below: only a jump over a one-cell gap.
    const int32_t far = n.x + 2 * (neighbour.x - n.x);
    // From (5, 8) over (6, 8) the far column is 7: (7, 9) must be ground to land on and (7, 8)
    // must not be.
    return IsGroundAt(far, neighbour.y + 1) && !IsGroundAt(far, neighbour.y);
}

bool AI::CanMoveDiagonalUp(const vec2i& neighbour, const SearchNode& node) const
{
    const vec2i& n = node.node;
    // A diagonal is the last step onto the goal from a standing place; elsewhere the search goes
    // round by straight steps.
    if (!(neighbour == node.goal) || !node.standable)
        return false;
    // The step passes between two cells and fails when both are blocked: from (5, 8) to (6, 7)
    // these are (6, 8) and (5, 7).
    if (IsCellBlocked(neighbour.x, neighbour.y + 1, 0, neighbour) && IsCellBlocked(n.x, n.y - 1, 0, n))
        return false;
    return (node.arrival & kArriveBesideGoal) || IsCellBlocked(neighbour.x, neighbour.y, 0, n);
}

bool AI::CanMoveDiagonalDown(const vec2i& neighbour, const SearchNode& node) const
{
    const vec2i& n = node.node;
    if (!(neighbour == node.goal) || !node.standable)
        return false;
    // Going down, the cell beside the node alone decides: from (5, 8) to (6, 9), (6, 8) must be
    // open. The cell under the node is not asked.
    if (IsCellBlocked(neighbour.x, neighbour.y - 1, 0, neighbour))
        return false;
    return (node.arrival & kArriveBesideGoal) || IsCellBlocked(neighbour.x, neighbour.y, 0, n);
}
