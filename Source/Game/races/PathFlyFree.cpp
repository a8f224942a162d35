// The flying workers' flight search.
#include "Source/Game/races/PathFlyFree.h"

#include "Source/Game/ai/AI.h"
#include "Source/Game/environment/Water.h"

#include <cmath>

// Finds a flight with no goal cell, drawn far from the flyer and close to its heading. CanPassCell
// gives the step cost, Heuristic the pull, and AcceptCell bounds the search by the work area and
// the flight distance. Those limits are fixed at construction, but the flyer's cell is read anew
// at each call.
PathFlyFree::PathFlyFree(AI* owner, PathContainer* container, int32_t firstValue, int32_t flightDistance,
                         const vec2i& centre, int32_t areaRadius, float heading)
    : PathMaker(owner, container),
      m_flyer(owner),
      m_firstValue(firstValue),
      m_flightDistance(flightDistance),
      m_centre(centre),
      m_areaRadius(areaRadius),
      m_heading(heading)
{
    (void)m_firstValue;
}

int32_t PathFlyFree::CanPassCell(PathPoint* cur, PathPoint* n)
{
    if (!n)
        return 0;
    const int32_t parent = cur ? cur->g : 0;
    const bool diagonal = cur && cur->x != n->x && cur->y != n->y;
    // A straight step costs 1 and a diagonal one 2, so from a parent cost of 7 the diagonal gives
    // 9.
    return parent + 1 + (diagonal ? 1 : 0);
}

int32_t PathFlyFree::Heuristic(PathPoint* node, PathPoint* goal)
{
    (void)goal;
    if (!node || !m_flyer)
        return 0;
    const vec2i own = m_flyer->GetCell();
    const float ex = static_cast<float>(node->x - own.x);
    const float ey = static_cast<float>(node->y - own.y);
    float angle = 0.0f;
    const float length = std::sqrt(ex * ex + ey * ey);
    // The flyer's own cell has no direction; it keeps angle 0 and avoids a division by zero.
    if (length > 0.0f)
    {
        angle = std::acos(ex / length) * 180.0f / 3.14159265f;
        // acos yields only 0 to 180 degrees, so the sign of the row offset tells the two halves
        // apart: (0, -5) becomes -90.
        if (ey < 0.0f)
            angle = -angle;
    }
    const float flight = static_cast<float>(m_flightDistance);
    // Lower is better: with flight distance 10 and offset (0, -5), heading -90 gives 75 and
    // heading 0 gives 255.
    return static_cast<int32_t>(flight * flight - (ex * ex + ey * ey) + 2.0f * std::fabs(m_heading - angle));
}

PathPoint* PathFlyFree::IsGoal(PathPoint* cur, PathPoint* goal)
{
    (void)cur;
    (void)goal;
    return nullptr;
}

bool PathFlyFree::AcceptCell(const vec2i& cell, const vec2i& from)
{
    if (!PathMaker::AcceptCell(cell, from) || !m_flyer)
        return false;
    // A centre of (0, 0) means no work area, leaving only the flight distance below as a radius.
    if (m_centre != vec2i(0, 0))
    {
        const int64_t dx = static_cast<int64_t>(cell.x) - m_centre.x;
        const int64_t dy = static_cast<int64_t>(cell.y) - m_centre.y;
        if (dx * dx + dy * dy > static_cast<int64_t>(m_areaRadius) * m_areaRadius)
            return false;
    }
    if (m_world && Water::IsLavaCell(*m_world, CellPos{cell.x, cell.y}))
        return false;
    const vec2i own = m_flyer->GetCell();
    const int64_t fx = static_cast<int64_t>(cell.x) - own.x;
    const int64_t fy = static_cast<int64_t>(cell.y) - own.y;
    return fx * fx + fy * fy <= static_cast<int64_t>(m_flightDistance) * m_flightDistance;
}
