// The skeletons' path strategies. PathSkeleton is the monsters' search with two changes: a step
// onto a bone bridge costs 50 more, and a search that cannot reach its goal ends at the explored
// node with the smallest non-zero estimate, the higher of two equal ones winning when the creature
// can stand there. PathSkeletonGotoZombie ends as soon as it reaches a cell the creature can enter
// within the follow distance of the goal's column (rows do not count).
#pragma once

#include "Source/Game/ai/PathMonster.h"

#include <cstdint>

class AI;

// What the go-to-zombie search asks of its owner: the distance in columns it may stop from the
// zombie. Owners that do not answer it stop within kDefaultFollowDistance.
class ISkeletonFollower
{
public:
    virtual int32_t GetFollowDistance() const = 0;

protected:
    ~ISkeletonFollower() = default;
};

class PathSkeleton : public PathMonster
{
public:
    // The extra cost of a step onto a bone bridge.
    static constexpr int32_t kBoneBridgeCost = 50;
    static constexpr const char* kBoneBridge = "bone_bridge";

    PathSkeleton(IPathMover* owner, PathContainer* container);

    int32_t CanPassCell(PathPoint* cur, PathPoint* n) override;
    // The explored node with the smallest non-zero estimate; on equal estimates the higher row
    // where the creature can stand.
    PathPoint* GetPartialTarget() override { return FindLowestPassableHByRow(); }
};

class PathSkeletonGotoZombie : public PathSkeleton
{
public:
    static constexpr int32_t kDefaultFollowDistance = 3;

    // The follow distance is the owner's (an ISkeletonFollower), else kDefaultFollowDistance.
    PathSkeletonGotoZombie(IPathMover* owner, PathContainer* container);

    // cur itself when its column lies within the follow distance of the goal's and the owner can
    // enter its cell; null otherwise.
    PathPoint* IsGoal(PathPoint* cur, PathPoint* goal) override;

    int32_t GetFollowDistance() const { return m_followDistance; }

private:
    int32_t m_followDistance = kDefaultFollowDistance;
};
