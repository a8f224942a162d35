// The monsters' path strategy: a marked cell that holds a door, or that the monster could only
// break into, costs 200 more; one pass, one node per cell.
#pragma once

#include "Source/Game/ai/PathMaker.h"
#include "core/BlockPool.h"

class PathMonster : public PathMaker
{
public:
    // The monsters' searches make their makers again and again: their storage is kept for the next ones.
    static void* operator new(size_t size) { return BlockPool<PathMonster>::Take(size); }
    static void operator delete(void* block, size_t size) { BlockPool<PathMonster>::Give(block, size); }
    PathMonster(IPathMover* owner, PathContainer* container);

    int32_t CanPassCell(PathPoint* cur, PathPoint* n) override;

    // The cell flag that marks the cells a monster weighs as doors.
    static constexpr uint16_t kDoorMark = 8;
};
