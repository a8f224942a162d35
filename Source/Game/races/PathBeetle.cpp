// The beetles' path strategies.
#include "Source/Game/races/PathBeetle.h"

#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/races/Beetle.h"

#include <cstdlib>
#include <limits>

namespace
{
// Estimates cells for the beetles' searches, where the brood circle around the nest is the shared
// rule. OutsideBroodSq measures a point against that circle, and both heuristics add its result as
// a penalty. The sums are made in 64 bits and ClampCost cuts them to the 32-bit maximum; they are
// never negative, so it needs no lower bound.
int32_t ClampCost(int64_t value)
{
    return value > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                       : static_cast<int32_t>(value);
}
} // namespace

PathBeetle::PathBeetle(AI* owner, PathContainer* container)
    : PathMonster(owner, container), m_beetle(dynamic_cast<Beetle*>(owner))
{
    // An owner that is no beetle leaves the nest at (0, 0), which OutsideBroodSq takes as no nest.
    if (m_beetle)
        m_nest = m_beetle->GetNestCell();
}

int64_t PathBeetle::OutsideBroodSq(const PathPoint* node) const
{
    if (!node || !m_beetle || m_nest == vec2i(0, 0))
        return -1;
    const int64_t dx = static_cast<int64_t>(node->x) - m_nest.x;
    const int64_t dy = static_cast<int64_t>(node->y) - m_nest.y;
    const int64_t d2 = dx * dx + dy * dy;
    const int64_t radius = m_beetle->GetBroodRadius();
    // The rim belongs to the circle: with radius 5, an offset of (3, 4) gives -1 and (6, 0) gives
    // 36, which Heuristic turns into 136.
    return d2 > radius * radius ? d2 : -1;
}

int32_t PathBeetle::Heuristic(PathPoint* node, PathPoint* goal)
{
    (void)goal;
    const int64_t outside = OutsideBroodSq(node);
    return outside < 0 ? 0 : ClampCost(outside + 100);
}

PathBeetleWalk::PathBeetleWalk(AI* owner, PathContainer* container, int32_t distance)
    : PathBeetle(owner, container), m_walker(owner), m_distance(distance)
{
}

int32_t PathBeetleWalk::Heuristic(PathPoint* node, PathPoint* goal)
{
    (void)goal;
    if (!node)
        return 0;
    const IGameWorld* world = IGameWorld::Of(m_world);
    // The left edge is column 0, which also serves when there is no world.
    const int64_t target = m_distance > 0 && world ? world->GetWidth() : 0;
    int64_t h = std::llabs(static_cast<int64_t>(node->x) - target);
    if (const int64_t outside = OutsideBroodSq(node); outside >= 0)
        h += outside + 100;
    return ClampCost(h);
}

PathPoint* PathBeetleWalk::IsGoal(PathPoint* cur, PathPoint* goal)
{
    (void)cur;
    (void)goal;
    return nullptr;
}

bool PathBeetleWalk::AcceptCell(const vec2i& cell, const vec2i& from)
{
    (void)from;
    if (!m_walker)
        return false;
    const int64_t dx = std::llabs(static_cast<int64_t>(cell.x) - m_walker->GetCell().x);
    // The limit holds on both sides of the beetle's current column; the direction comes from
    // Heuristic alone.
    return dx <= std::llabs(static_cast<int64_t>(m_distance));
}
