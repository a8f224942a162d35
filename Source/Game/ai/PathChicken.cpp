// A creature running a number of columns to one side.
#include "Source/Game/ai/PathChicken.h"

PathChicken::PathChicken(IPathMover* owner, PathContainer* container, int32_t run)
    : PathMaker(owner, container), m_run(run)
{
}

PathPoint* PathChicken::IsGoal(PathPoint* cur, PathPoint* goal)
{
    (void)goal;
    if (!cur || !m_container)
        return nullptr;
    // The column where the search began, in 64 bits so that a run far past the grid cannot wrap.
    const int64_t target = static_cast<int64_t>(m_container->start.x) + m_run;
    if (m_run < 0 && cur->x <= target)
        return cur;
    if (m_run > 0 && cur->x >= target)
        return cur;
    return nullptr;
}
