// A dwarf running from a tornado.
#include "Source/Game/ai/PathWorkerEscapeFromTornado.h"

#include "Source/Game/environment/TornadoEntity.h"
#include "Source/Game/objects/IGameWorld.h"

#include <cmath>
#include <cstdlib>

PathWorkerEscapeFromTornado::PathWorkerEscapeFromTornado(AI* owner, PathContainer* container, float timeLimit)
    : PathWorker(owner, container, timeLimit)
{
}

int32_t PathWorkerEscapeFromTornado::Heuristic(PathPoint* node, PathPoint* goal)
{
    (void)goal;
    const TornadoEntity* tornado = node ? FindNearestTornado(node->Cell()) : nullptr;
    const IGameWorld* world = IGameWorld::Of(m_world);
    // The cell size is a divisor below, so a world without a positive one gives a flat estimate of
    // 0.
    if (!tornado || !world || world->GetCellSize() <= 0)
        return 0;
    const float cellSize = static_cast<float>(world->GetCellSize());
    const float columns = static_cast<float>(std::abs(tornado->GetCellPos().x - node->x));
    // The estimate falls by 10 per column away from the tornado. With size 64 and cells of 32, a
    // node 3 columns away gets (10 - 3) * 10 = 70, and one 11 columns away gets -10.
    return static_cast<int32_t>((tornado->size * 5.0f / cellSize - columns) * 10.0f);
}

PathPoint* PathWorkerEscapeFromTornado::IsGoal(PathPoint* cur, PathPoint* goal)
{
    (void)cur;
    (void)goal;
    return nullptr;
}

bool PathWorkerEscapeFromTornado::AcceptCell(const vec2i& cell, const vec2i& from)
{
    (void)from;
    // The dwarves' own filter is not asked, because it refuses cells under a funnel and the flight
    // may have to lead through them. Without a tornado no cell is accepted.
    const TornadoEntity* tornado = FindNearestTornado(cell);
    const IGameWorld* world = IGameWorld::Of(m_world);
    if (!tornado || !world || world->GetCellSize() <= 0)
        return false;
    const float cellSize = static_cast<float>(world->GetCellSize());
    // With size 64 and cells of 32 the limit is 12 columns: 11 passes and 12 does not.
    return tornado->size * 6.0f / cellSize > static_cast<float>(std::abs(tornado->GetCellPos().x - cell.x));
}
