// The creature base: its place on the grid, its path and what the path search asks of it.
#include "Source/Game/ai/AI.h"

#include "Source/Game/environment/Water.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/World.h"
#include "core/PropertyEnum.h"

namespace
{
CellPos ToCell(const vec2i& c) { return CellPos{c.x, c.y}; }

// The eight surrounding cells in the order the search looks at them: upper row first, left to
// right within a row.
constexpr int32_t kAround[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
} // namespace

AI::AI(const String& kindName)
    : GameObject(true, false),
      m_path(new PathContainer()),
      m_stateStack(new AIStateStack(this)),
      m_creatureName(kindName)
{
}

AI::~AI() = default;

void AI::Update(float dt)
{
    GameObject::Update(dt);
    PathCalcContainer::Update();
}

void AI::SetCell(int32_t x, int32_t y)
{
    const float size = static_cast<float>(GetTransform()->GetCellSize());
    m_positionCell = vec2i(x, y);
    m_position = vec2f(static_cast<float>(x) * size + size * 0.5f, static_cast<float>(y) * size + size * 0.5f);
    GetTransform()->SetPosition(m_position);
}

void AI::Stun()
{
    m_state = kStateStunned;
    m_animationIndex = kStunAnimation;
    m_held = true;
}

void AI::CollectPathNeighbours(std::vector<PathPoint*>& out, PathPoint* cur, PathPoint* goal, PathMaker& maker)
{
    const World* world = GetWorld();
    if (!world || !cur)
        return;
    if (cur == goal && IsCellBlocked(cur->x, cur->y, false, vec2i(0, 0)))
        return;
    const vec2i node = cur->Cell();
    m_search.goal = goal ? goal->Cell() : vec2i(0, 0);
    m_search.arrival = maker.GetContainer() ? maker.GetContainer()->arrival : PathContainer::kOnGoal;
    m_search.standable = CanEnterCell(node.x, node.y, true, true);
    m_search.ladder = IsLadderAt(node.x, node.y);
    m_search.hasParent = cur->parent && cur->parent != cur;
    m_search.parent = m_search.hasParent ? cur->parent->Cell() : vec2i(0, 0);
    for (const auto& step : kAround)
    {
        const vec2i cell(node.x + step[0], node.y + step[1]);
        if (!world->IsInside(cell.x, cell.y))
            continue;
        // Both tests are plain questions, asked cheaper one first: a diagonal step is refused at
        // once unless it goes into the goal. Without pass rules a cell the creature cannot stand
        // at is never a node.
        const bool diagonal = step[0] != 0 && step[1] != 0;
        if (diagonal && !(step[1] < 0 ? CanMoveDiagonalUp(cell, node) : CanMoveDiagonalDown(cell, node)))
            continue;
        const bool stands = CanStandAt(cell.x, cell.y, node) ||
                            (cell == m_search.goal && world->CanMoveBetween(ToCell(cell), ToCell(node), true, false));
        if (!stands)
            continue;
        if (!diagonal)
        {
            const bool moves = step[0] == 0 ? (step[1] < 0 ? CanMoveUp(cell, node) : IsNotHeld(cell, node))
                                            : CanMoveBetween(cell, node);
            if (!moves)
                continue;
        }
        PathPoint* next = maker.ExpandNode(cell, world->CellToIndex(cell.x, cell.y), cur);
        if (!next)
            continue;
        AnnotatePathPoint(cell, node, next);
        out.push_back(next);
    }
}

bool AI::IsCellBlocked(int32_t x, int32_t y, bool flag, const vec2i& from) const
{
    (void)flag;
    const World* world = GetWorld();
    return world && world->IsCellBlocked(x, y, false, false, ToCell(from));
}

bool AI::IsLadderAt(int32_t x, int32_t y) const
{
    const World* world = GetWorld();
    const BlockType* front = world ? world->GetFrontBlock(x, y) : nullptr;
    return front && front->HasProperty(Prop_ladder);
}

bool AI::CanEnterCell(int32_t x, int32_t y, bool throughDoors, bool flag) const
{
    (void)throughDoors;
    (void)flag;
    const World* world = GetWorld();
    if (!world || !world->IsInside(x, y))
        return false;
    if (IsLadderAt(x, y))
        return true;
    if (world->IsCellBlocked(x, y, false, false, InvalidCellPosition))
        return false;
    const BlockType* below = world->GetFrontBlock(x, y + 1);
    if (below && below->stayon)
        return true;
    return world->IsCellBlocked(x, y + 1, false, false, CellPos{x, y});
}

bool AI::IsUnfitPathEnd(const vec2i& cell) const
{
    if (!CanEnterCell(cell.x, cell.y, true, true))
        return true;
    const World* world = GetWorld();
    return world && Water::GetWaterLevel(*world, ToCell(cell)) > 2;
}

bool AI::CanStandAt(int32_t x, int32_t y, const vec2i& from) const
{
    const World* world = GetWorld();
    if (!world || x <= 0 || y < 0 || x > world->GetWidth() || y > world->GetHeight())
        return false;
    return !IsCellBlocked(x, y, true, from);
}

bool AI::CanMoveUp(const vec2i& neighbour, const vec2i& node) const
{
    if (m_search.ladder)
        return true;
    if (!m_search.standable)
        return false;
    if (IsGoalStep(neighbour))
        return true;
    // Up onto a ledge beside the cell above.
    const bool leftLedge = !IsCellBlocked(neighbour.x - 1, neighbour.y, false, vec2i(0, 0)) &&
                           IsCellBlocked(node.x - 1, node.y, false, vec2i(0, 0));
    const bool rightLedge = !IsCellBlocked(neighbour.x + 1, neighbour.y, false, vec2i(0, 0)) &&
                            IsCellBlocked(node.x + 1, node.y, false, vec2i(0, 0));
    return leftLedge || rightLedge;
}

bool AI::IsNotHeld(const vec2i& neighbour, const vec2i& node) const
{
    (void)neighbour;
    (void)node;
    return true;
}

bool AI::CanMoveBetween(const vec2i& neighbour, const vec2i& node) const
{
    if (IsGoalStep(neighbour))
    {
        if ((m_search.arrival & PathContainer::kOnGoal) && CanEnterCell(neighbour.x, neighbour.y, true, true))
            return true;
        if (m_search.standable &&
            ((m_search.arrival & PathContainer::kBesideGoal) || IsCellBlocked(neighbour.x, neighbour.y, false, node)))
            return true;
    }
    if (CanEnterCell(neighbour.x, neighbour.y, true, true) || IsLadderAt(neighbour.x, neighbour.y))
        return true;
    if (!m_search.standable)
        return false;
    // Off an edge, unless the creature just came up from below.
    return m_search.hasParent && !(m_search.parent.x == node.x && m_search.parent.y == node.y + 1);
}

bool AI::CanMoveDiagonalUp(const vec2i& neighbour, const vec2i& node) const
{
    if (!IsGoalStep(neighbour) || !m_search.standable)
        return false;
    const vec2i none(0, 0);
    if (IsCellBlocked(neighbour.x, neighbour.y + 1, false, none) && IsCellBlocked(node.x, node.y - 1, false, none))
        return false;
    return (m_search.arrival & PathContainer::kBesideGoal) || IsCellBlocked(neighbour.x, neighbour.y, false, node);
}

bool AI::CanMoveDiagonalDown(const vec2i& neighbour, const vec2i& node) const
{
    if (!IsGoalStep(neighbour) || !m_search.standable)
        return false;
    if (IsCellBlocked(neighbour.x, neighbour.y - 1, false, vec2i(0, 0)))
        return false;
    return (m_search.arrival & PathContainer::kBesideGoal) || IsCellBlocked(neighbour.x, neighbour.y, false, node);
}
