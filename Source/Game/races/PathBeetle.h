// The beetles' path strategies. PathBeetle is the monsters' search that draws toward the nest: a
// point outside the brood circle is estimated at its squared distance to the nest plus 100.
// PathBeetleWalk is a beetle's wander walk: it admits the columns within the walk's distance of
// the beetle's column (rows are free), never finds a goal and ends at the explored cell nearest
// the world's edge on its side, cells outside the brood circle weighing more.
#pragma once

#include "Source/Game/ai/PathMonster.h"
#include "core/BlockPool.h"

class AI;
class Beetle;

class PathBeetle : public PathMonster
{
public:
    // Each walk makes its search: the storage of this strategy is kept for the next ones.
    static void* operator new(size_t size) { return BlockPool<PathBeetle>::Take(size); }
    static void operator delete(void* block, size_t size) { BlockPool<PathBeetle>::Give(block, size); }
    // The owner's nest cell is taken now; (0, 0) for an owner that is no beetle or has no nest.
    PathBeetle(AI* owner, PathContainer* container);

    int32_t Heuristic(PathPoint* node, PathPoint* goal) override;

    const vec2i& GetNestCell() const { return m_nest; }

protected:
    // The squared distance of the point to the nest when it lies outside the brood circle, else -1
    // (also without a nest).
    int64_t OutsideBroodSq(const PathPoint* node) const;

    Beetle* m_beetle = nullptr;
    vec2i m_nest{0, 0};
};

class PathBeetleWalk : public PathBeetle
{
public:
    // Each walk makes its search: the storage of this strategy is kept for the next ones.
    static void* operator new(size_t size) { return BlockPool<PathBeetleWalk>::Take(size); }
    static void operator delete(void* block, size_t size) { BlockPool<PathBeetleWalk>::Give(block, size); }
    // The distance a walk gets when its request makes it.
    static constexpr int32_t kRequestDistance = 5;

    // A positive distance walks right, any other left.
    PathBeetleWalk(AI* owner, PathContainer* container, int32_t distance = kRequestDistance);

    int32_t Heuristic(PathPoint* node, PathPoint* goal) override;
    PathPoint* IsGoal(PathPoint* cur, PathPoint* goal) override;
    bool AcceptCell(const vec2i& cell, const vec2i& from) override;

    int32_t GetDistance() const { return m_distance; }

private:
    AI* m_walker = nullptr;
    int32_t m_distance = 0;
};
