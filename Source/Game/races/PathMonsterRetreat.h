// The vampire guard's search for a firing position: a cell within range columns of the guard, from
// which it sees its target at a horizontal distance between halfRange and range, that it can
// enter and that is not under deep water; the search prefers cells about halfRange cells away
// from where the guard stands.
#pragma once

#include "Source/Game/ai/PathMonster.h"
#include "core/Vec2.h"

class AI;
class IEnemyBase;

class PathMonsterRetreat : public PathMonster
{
public:
    // Extra cost of a node the guard cannot enter.
    static constexpr int32_t kClosedCost = 10;
    // Water from this many fifths on makes a node no goal.
    static constexpr int32_t kDeepWaterFifths = 3;

    // The target's cell is taken when the search is made.
    PathMonsterRetreat(AI* owner, PathContainer* container, const IEnemyBase* target, int32_t halfRange, int32_t range);

    int32_t Heuristic(PathPoint* node, PathPoint* goal) override;
    PathPoint* IsGoal(PathPoint* cur, PathPoint* goal) override;
    bool AcceptCell(const vec2i& cell, const vec2i& from) override;

    int32_t GetHalfRange() const { return m_halfRange; }
    int32_t GetRange() const { return m_range; }

private:
    AI* m_guard;
    bool m_hasTarget;
    vec2i m_targetCell;
    vec2i m_guardCell;
    int32_t m_halfRange;
    int32_t m_range;
};
