// The monsters' path strategy: a marked cell that holds a door, or that the monster could only
// break into, costs 200 more; one pass, one node per cell.
#pragma once

#include "Source/Game/ai/PathMaker.h"

class PathMonster : public PathMaker
{
public:
    PathMonster(IPathMover* owner, PathContainer* container);

    int32_t CanPassCell(PathPoint* cur, PathPoint* n) override;

    // The cell flag that marks the cells a monster weighs as doors.
    static constexpr uint16_t kDoorMark = 8;
};
