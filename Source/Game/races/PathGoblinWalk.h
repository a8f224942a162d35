// The goblins' walks: the goblin's tour to one side of its start (the frost folk's tours take it
// too) and the shaman's short walk along its row around the camp.
#pragma once

#include "Source/Game/ai/PathMonster.h"
#include "core/Vec2.h"

class AI;

// A tour of up to |reach| columns to the reach's side of the start: the farther from the mover, the
// better; never a goal, so the search ends at its best partial target. The monsters' step costs.
class PathGoblinWalk : public PathMonster
{
public:
    PathGoblinWalk(AI* owner, PathContainer* container, int32_t reach);

    int32_t Heuristic(PathPoint* node, PathPoint* goal) override;
    PathPoint* IsGoal(PathPoint* cur, PathPoint* goal) override;
    bool AcceptCell(const vec2i& cell, const vec2i& from) override;

    int32_t GetReach() const { return m_reach; }

private:
    AI* m_walker = nullptr;
    int32_t m_reach = 0;
    int32_t m_startColumn = 0;
};

// The shaman's walk: cells of the start row within the radius of the centre's column that the
// mover can enter; cells far from both the centre and the mover are preferred. Plain step costs.
class PathGoblinShamanWalk : public PathMonster
{
public:
    PathGoblinShamanWalk(AI* owner, PathContainer* container, int32_t radius, const vec2i& centre);

    int32_t CanPassCell(PathPoint* cur, PathPoint* n) override;
    int32_t Heuristic(PathPoint* node, PathPoint* goal) override;
    PathPoint* IsGoal(PathPoint* cur, PathPoint* goal) override;
    bool AcceptCell(const vec2i& cell, const vec2i& from) override;

private:
    AI* m_walker = nullptr;
    int32_t m_radius = 0;
    vec2i m_centre{0, 0};
    int32_t m_startRow = 0;
};
