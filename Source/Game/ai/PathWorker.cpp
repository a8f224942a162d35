// The dwarves' path strategy.
#include "Source/Game/ai/PathWorker.h"

#include "Source/Game/ai/AI.h"
#include "Source/Game/ai/IWorkerPathHooks.h"
#include "Source/Game/environment/FireManager.h"
#include "Source/Game/environment/TornadoEntity.h"
#include "Source/Game/world/World.h"

#include <vector>

namespace
{
bool IsBurningCell(const vec2i& cell)
{
    // Asks for the manager only if there is one; without it no cell burns.
    const FireManager* fire = FireManager::InstanceIfExists();
    return fire && fire->IsBurning(cell);
}

// The estimate of the search between two cells.
int32_t Estimate(const vec2i& a, const vec2i& b) { return 4 * PathMaker::IntSqrt(CellDistanceSq(a, b)); }
} // namespace

PathWorker::PathWorker(AI* owner, PathContainer* container, float timeLimit)
    : PathMaker(owner, container), m_worker(owner), m_hooks(dynamic_cast<const IWorkerPathHooks*>(owner))
{
    SetTimeLimit(timeLimit);
    if (const IPathStrategyWorld* world = IPathStrategyWorld::Get())
    {
        std::vector<PathPortalLink> links;
        world->CollectPortalLinks(links);
        // best stays -1 until the first call of Heuristic, since no goal is known here.
        for (PathPortalLink& link : links)
            m_portals.push_back(PortalRecord{link.cell, std::move(link.linked), -1});
    }
    PathStrategyQueries::CollectBewares(m_world, m_bewares);
}

bool PathWorker::HasJetpack() const { return m_hooks && m_hooks->HasJetpack(); }

// Returns the total cost of reaching n through cur, not the cost of the step alone. Flight
// replaces the base's cost altogether, while on foot the extras are added to it.
int32_t PathWorker::WorkerCost(PathPoint* cur, PathPoint* n)
{
    if (!n)
        return 0;
    int32_t extra = IsBurningCell(n->Cell()) ? 5 : 0;
    if (HasJetpack())
    {
        // Flying is cheapest in straight lines through open air. From a node with g 10, a diagonal
        // step into a burning cell with a blocked cell under it costs 10 + 1 + 5 + 5 + 4 = 25.
        if (cur->x != n->x && cur->y != n->y)
            extra += 5;
        if (m_world && m_world->IsCellBlocked(n->x, n->y + 1, false, false, CellPos{0, 0}))
            extra += 4;
        return cur->g + 1 + extra;
    }
    if (cur->x == n->x)
    {
        const IPathStrategyWorld* world = IPathStrategyWorld::Get();
        // A vertical step into an elevator cell is free, and the early return drops the surcharge
        // for fire as well.
        if (world && world->HasElevatorAt(n->Cell()))
            return cur->g;
        // Rows grow downward, so this weighs only steps down from a node with a chain count;
        // climbing up is not charged.
        if (cur->y < n->y && cur->chainCount > 0)
            extra += 100;
    }
    return PathMaker::CanPassCell(cur, n) + extra;
}

int32_t PathWorker::CanPassCell(PathPoint* cur, PathPoint* n) { return WorkerCost(cur, n); }

int32_t PathWorker::Heuristic(PathPoint* node, PathPoint* goal)
{
    if (m_heuristicPending)
    {
        // The best way through each portal is weighed once, toward the goal of this first call.
        m_heuristicPending = false;
        // A missing goal or one at (0, 0) means that the search has no single goal cell, so each
        // linked cell is measured against all the goal nodes and the smallest estimate wins.
        const bool noGoal = !goal || goal->IsAt(0, 0);
        for (PortalRecord& portal : m_portals)
        {
            portal.best = -1;
            for (const vec2i& d : portal.linked)
            {
                if (noGoal)
                {
                    for (const Ref<PathPoint>& g : m_goalNodes)
                    {
                        const int32_t e = Estimate(d, g->Cell());
                        portal.best = portal.best < 0 ? e : std::min(portal.best, e);
                    }
                }
                else
                {
                    // With linked cells 3 and 5 columns from the goal in its row, the estimates
                    // are 12 and 20, and best becomes 12.
                    const int32_t e = Estimate(goal->Cell(), d);
                    portal.best = portal.best < 0 ? e : std::min(portal.best, e);
                }
            }
        }
    }
    int32_t h = PathMaker::Heuristic(node, goal);
    if (!node)
        return h;
    for (const PortalRecord& portal : m_portals)
    {
        // A portal that leads nowhere the goal can be compared with gives no shorter way.
        if (portal.best < 0)
            continue;
        // The way through a portal is the way to its cell plus the best way on from a linked cell.
        // With best 12 and a node 2 columns from the portal in its row, this is 12 + 8 = 20, which
        // replaces a base estimate of 36.
        const int32_t e = portal.best + Estimate(portal.cell, node->Cell());
        // A base estimate of -1 counts as none, so the first usable portal replaces it although
        // its value is larger.
        if (h == -1 || e < h)
            h = e;
    }
    return h;
}

PathPoint* PathWorker::IsGoal(PathPoint* cur, PathPoint* goal)
{
    if (cur && (cur->moveFlags & PathPoint::kNeverGoal))
        return nullptr;
    return PathMaker::IsGoal(cur, goal);
}

bool PathWorker::WorkerAccepts(const vec2i& cell, const vec2i& from)
{
    // A funnel closes the cell before the base filter is asked, whatever cell the step comes from.
    if (FindTornadoCovering(cell))
        return false;
    return PathMaker::AcceptCell(cell, from);
}

bool PathWorker::AcceptCell(const vec2i& cell, const vec2i& from) { return WorkerAccepts(cell, from); }
