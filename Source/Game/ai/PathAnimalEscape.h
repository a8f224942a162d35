// An animal fleeing an attacker: any cell far enough sideways from where the flight began, other
// than the attacker's own, ends the search.
#pragma once

#include "Source/Game/ai/PathMaker.h"

class IPathThreat;

class PathAnimalEscape : public PathMaker
{
public:
    // The threat may be null; escape columns is the sideways distance in cells to reach.
    PathAnimalEscape(IPathMover* owner, PathContainer* container, const IPathThreat* threat, int32_t escapeColumns);

    PathPoint* IsGoal(PathPoint* cur, PathPoint* goal) override;

private:
    const IPathThreat* m_threat = nullptr;
    int32_t m_escapeColumns = 0;
};
