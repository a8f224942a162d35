// The cave goblins' path strategies. PathCaveGoblin keeps a goblin within its radius of home;
// PathCaveGoblinPatrol has no goal and ends at the reachable cell farthest from the goblin within
// the patrol radius; PathCaveGoblinDig walks one way from home to the end of a tunnel: an open
// cell whose next cell away from home and the cell above that are rock.
#pragma once

#include "Source/Game/ai/PathMonster.h"
#include "core/BlockPool.h"
#include "core/Vec2.h"

#include <cstdint>

class AI;
class CaveGoblin;

class PathCaveGoblin : public PathMonster
{
public:
    // Each walk makes its search: the storage of this strategy is kept for the next ones.
    static void* operator new(size_t size) { return BlockPool<PathCaveGoblin>::Take(size); }
    static void operator delete(void* block, size_t size) { BlockPool<PathCaveGoblin>::Give(block, size); }
    // The zero centre keeps no limit.
    PathCaveGoblin(CaveGoblin* owner, PathContainer* container, const vec2i& centre, int32_t radius);
    // For a request made without a maker: the owner's home and dig radius when it is a goblin.
    PathCaveGoblin(AI* owner, PathContainer* container);

    bool AcceptCell(const vec2i& cell, const vec2i& from) override;

protected:
    static int64_t SquaredCells(const vec2i& a, const vec2i& b);

    CaveGoblin* m_goblin = nullptr;
    vec2i m_centre{0, 0};
    int64_t m_radiusSq = 0;
};

class PathCaveGoblinPatrol : public PathCaveGoblin
{
public:
    // Each walk makes its search: the storage of this strategy is kept for the next ones.
    static void* operator new(size_t size) { return BlockPool<PathCaveGoblinPatrol>::Take(size); }
    static void operator delete(void* block, size_t size) { BlockPool<PathCaveGoblinPatrol>::Give(block, size); }
    PathCaveGoblinPatrol(CaveGoblin* owner, PathContainer* container, const vec2i& centre, int32_t radius,
                         int32_t patrolRadius);
    PathCaveGoblinPatrol(AI* owner, PathContainer* container);

    bool AcceptCell(const vec2i& cell, const vec2i& from) override;
    int32_t Heuristic(PathPoint* node, PathPoint* goal) override;
    PathPoint* IsGoal(PathPoint* cur, PathPoint* goal) override;

protected:
    int64_t m_patrolSq = 0;
};

class PathCaveGoblinDig : public PathCaveGoblinPatrol
{
public:
    // Each walk makes its search: the storage of this strategy is kept for the next ones.
    static void* operator new(size_t size) { return BlockPool<PathCaveGoblinDig>::Take(size); }
    static void operator delete(void* block, size_t size) { BlockPool<PathCaveGoblinDig>::Give(block, size); }
    // side: -1 digs to the left of home, +1 to the right.
    PathCaveGoblinDig(CaveGoblin* owner, PathContainer* container, const vec2i& centre, int32_t radius,
                      int32_t patrolRadius, int32_t side);
    PathCaveGoblinDig(AI* owner, PathContainer* container);

    bool AcceptCell(const vec2i& cell, const vec2i& from) override;
    int32_t Heuristic(PathPoint* node, PathPoint* goal) override;
    PathPoint* IsGoal(PathPoint* cur, PathPoint* goal) override;

    int32_t GetSide() const { return m_side; }

private:
    int32_t m_side = 0;
};
