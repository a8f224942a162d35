// The walk to one side kept inside a circle.
#include "Source/Game/ai/PathWalkInCircle.h"

PathWalkInCircle::PathWalkInCircle(AI* owner, PathContainer* container, int32_t side, const vec2i& centre,
                                   int32_t radius)
    : PathWalk(owner, container, side), m_centre(centre), m_radius(radius)
{
}

bool PathWalkInCircle::AcceptCell(const vec2i& cell, const vec2i& from)
{
    if (!(m_centre == vec2i(0, 0)))
    {
        const int64_t radiusSq = static_cast<int64_t>(m_radius) * m_radius;
        if (static_cast<int64_t>(CellDistanceSq(m_centre, cell)) > radiusSq)
            return false;
    }
    // The base acceptance, the reach and the side are the walk's.
    return PathWalk::AcceptCell(cell, from);
}
