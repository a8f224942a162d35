// An animal fleeing an attacker.
#include "Source/Game/ai/PathAnimalEscape.h"

#include "Source/Game/ai/IPathThreat.h"

#include <cstdlib>

// Ends a flight search by sideways distance from the container's start, ignoring the goal passed
// in.
PathAnimalEscape::PathAnimalEscape(IPathMover* owner, PathContainer* container, const IPathThreat* threat,
                                   int32_t escapeColumns)
    : PathMaker(owner, container), m_threat(threat), m_escapeColumns(escapeColumns)
{
}

PathPoint* PathAnimalEscape::IsGoal(PathPoint* cur, PathPoint* goal)
{
    (void)goal;
    if (!cur || !m_container)
        return nullptr;
    // With start x 10 and 5 escape columns, x 14 is too near, while 15 or 5 will do; rows do not
    // count.
    if (std::abs(static_cast<int64_t>(m_container->start.x) - cur->x) < m_escapeColumns)
        return nullptr;
    if (m_threat && m_threat->GetThreatCell() == cur->Cell())
        return nullptr;
    return cur;
}
