// The skeletons' path strategies.
#include "Source/Game/ai/PathSkeleton.h"

#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/world/BlockType.h"
#include "core/HashString.h"

#include <cstdlib>

// Makes skeletons weigh bone bridges by adding a surcharge to the monster's cell cost, and lets
// the follower variant end its search near the goal's column instead of on the goal itself.
PathSkeleton::PathSkeleton(IPathMover* owner, PathContainer* container) : PathMonster(owner, container) {}

int32_t PathSkeleton::CanPassCell(PathPoint* cur, PathPoint* n)
{
    int32_t cost = PathMonster::CanPassCell(cur, n);
    const IGameWorld* world = IGameWorld::Of(m_world);
    if (!n || !world)
        return cost;
    // The block's base type names the kind of block ("bone_bridge" for every bridge variant).
    static const HashString s_bridge(kBoneBridge);
    const BlockType* block = world->GetFrontBlock(n->x, n->y);
    // Variants differ in their own name, so the comparison uses the base type where there is one.
    if (block && block->GetBase())
        block = block->GetBase();
    if (block && block->name == s_bridge)
        cost += kBoneBridgeCost;
    return cost;
}

PathSkeletonGotoZombie::PathSkeletonGotoZombie(IPathMover* owner, PathContainer* container)
    : PathSkeleton(owner, container)
{
    // An owner that is no follower leaves the member's default distance in place.
    if (const auto* follower = dynamic_cast<const ISkeletonFollower*>(owner))
        m_followDistance = follower->GetFollowDistance();
}

PathPoint* PathSkeletonGotoZombie::IsGoal(PathPoint* cur, PathPoint* goal)
{
    if (!cur || !goal || !m_owner)
        return nullptr;
    // Only columns count, whatever the row: with distance 3 and a goal at x 10, enterable cells
    // from x 7 to 13 qualify. The 64-bit difference cannot overflow.
    const int64_t columns = std::llabs(static_cast<int64_t>(cur->x) - goal->x);
    if (columns > m_followDistance)
        return nullptr;
    return m_owner->CanEnterCell(cur->x, cur->y, false, true) ? cur : nullptr;
}
