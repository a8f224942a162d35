// The mite's way home: a walking search that never leads more than the maximum column distance
// from the home column, avoids the colony's doors and blocked built cells, and prefers tree cells
// over open ground.
#pragma once

#include "Source/Game/ai/PathMaker.h"
#include "core/Vec2.h"

#include <cstdint>

class AI;

class PathMite : public PathMaker
{
public:
    static constexpr int32_t kTreeOverGroundCost = 30;
    static constexpr int32_t kBuiltCost = 200;

    PathMite(AI* owner, PathContainer* container, int32_t maxDistance, const vec2i& home);

    // The base cost, plus 30 onto a tree cell above blocked ground for a mite, plus 200 onto a
    // cell built by the colony that holds a door or is blocked from the node.
    int32_t CanPassCell(PathPoint* cur, PathPoint* n) override;
    // Nodes farther than the maximum distance from the home column get no neighbours.
    void GetNeighbours(std::vector<PathPoint*>& out, PathPoint* cur, PathPoint* goal) override;

    int32_t GetMaxDistance() const { return m_maxDistance; }
    const vec2i& GetHome() const { return m_home; }

private:
    AI* m_walker = nullptr;
    int32_t m_maxDistance = 0;
    vec2i m_home;
};
