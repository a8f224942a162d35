// An imp (or a creature like it) leaving its cell: the search looks for the driest cell that no
// other creature of its kind stands in or is escaping to; one pass.
#pragma once

#include "Source/Game/ai/PathMaker.h"

class AI;

class PathImpEscapeCell : public PathMaker
{
public:
    PathImpEscapeCell(AI* owner, PathContainer* container, int32_t creatureType);

    int32_t Heuristic(PathPoint* node, PathPoint* goal) override;
    PathPoint* IsGoal(PathPoint* cur, PathPoint* goal) override;

private:
    AI* m_creature = nullptr;
    int32_t m_creatureType = 0;
};
