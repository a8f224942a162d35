// The configurable move tests of data-driven mobs.
#include "Source/Game/ai/PathfindingBehaviour.h"

#include "Source/Game/environment/Water.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/world/WorldTypes.h"

// Answers, for the path search of a data-driven mob, whether a step up or sideways from a search
// node can be taken. Awake fixes the mob and its four ability flags; the two tests then weigh
// those flags against what the search recorded in the node and against live queries of cells,
// ladders and water.
REGISTER_GAME_BEHAVIOUR(PathfindingBehaviour)

void PathfindingBehaviour::Awake()
{
    m_mob = dynamic_cast<AI*>(GetOwner());
    // Text other than exactly "true" clears the flag, including climb and jump, which start out
    // set.
    const auto flag = [this](const char* key) { return GetParam(HashString(key)) == String("true"); };
    m_canClimb = flag("can_climb");
    m_canFlyUp = flag("can_fly_up");
    m_canJump = flag("can_jump");
    m_canRockClimb = flag("can_rock_climb");
}

bool PathfindingBehaviour::CanMoveUp(const vec2i& target, const vec2i& from, const AI::SearchNode& node) const
{
    if (m_canFlyUp)
        return true;
    if (!m_canClimb && !m_canJump && !m_canRockClimb)
        return false;
    if (node.standable)
        return true;
    if (!m_mob)
        return false;
    // A parent in the same row but another column, with an open cell above it, means the mob
    // arrived sideways.
    const vec2i* p = node.parent;
    const bool cameSideways =
        p && p->y == from.y && p->x != from.x && !m_mob->IsCellBlocked(p->x, p->y - 1, 0, vec2i(0, 0));
    if (cameSideways || node.ladder)
        return m_mob->CanEnterCell(target.x - 1, target.y, false, true) ||
               m_mob->CanEnterCell(target.x + 1, target.y, false, true);
    if (m_canClimb && node.climbable &&
        (m_mob->CanClimbAt(target.x, target.y) || m_mob->IsLadderAt(target.x, target.y)))
        return true;
    if (!m_canRockClimb)
        return false;
    const World* world = m_mob->GetMoveWorld();
    const int32_t depth = world ? Water::GetWaterDepthAt(*world, CellPos{from.x, from.y}, 3) : 0;
    const bool left = m_mob->IsCellBlocked(from.x - 1, from.y, 0, vec2i(0, 0));
    const bool right = m_mob->IsCellBlocked(from.x + 1, from.y, 0, vec2i(0, 0));
    // In water shallower than 3 a wall counts only with its own flag bit, 1 for left and 2 for
    // right; from 3 on, either wall will do.
    if (depth < 3 ? ((left && (node.moveFlags & 1)) || (right && (node.moveFlags & 2))) : (left || right))
        return true;
    if (p && p->x != from.x)
        return m_mob->CanEnterCell(p->x, p->y, true, false);
    return false;
}

bool PathfindingBehaviour::CanMoveSideways(const vec2i& target, const vec2i& from, const AI::SearchNode& node) const
{
    if (!m_mob)
        return false;
    const World* world = m_mob->GetMoveWorld();
    // A body at least one cell high cannot walk on under a blocked cell; the first step, having no
    // parent, skips this test.
    if (world && m_mob->GetHeight() >= IGameWorld::Of(world)->GetCellSize() && node.parent &&
        node.parent->y == from.y && m_mob->IsCellBlocked(target.x, target.y - 1, 0, vec2i(0, 0)))
        return false;
    if (world && !m_mob->IsWaterImmune() && node.waterLevel > 0)
    {
        const CellPos here{from.x, from.y};
        // Here the mob needs no footing: level 1 passes only with water in the cell below, level 3
        // without it.
        if (Water::CanFallFrom(*world, here) &&
            (Water::GetWaterLevel(*world, CellPos{from.x, from.y + 1}) > 0 || node.waterLevel > 2))
            return true;
    }
    return node.standable || m_mob->CanEnterCell(target.x, target.y, true, true);
}
