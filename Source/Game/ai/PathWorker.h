// The dwarves' path strategy: fire, jetpack flight, elevators and the way down a chain of cells
// weigh its steps, magic portals shorten its estimate, tornado funnels are closed to it. It keeps
// the portal links and the entities to beware of that the dwarf's neighbour rules read.
#pragma once

#include "Source/Game/ai/IPathStrategyWorld.h"
#include "Source/Game/ai/PathMaker.h"
#include "Source/Game/ai/PathStrategyQueries.h"

#include <cstdint>
#include <vector>

class AI;
class IWorkerPathHooks;

class PathWorker : public PathMaker
{
public:
    // A portal, the cells of the portals linked to it, and the best estimate from a linked cell
    // to the goal of the maker's first estimate (-1 when there is none to compare).
    struct PortalRecord
    {
        vec2i cell;
        std::vector<vec2i> linked;
        int32_t best = -1;
    };

    // For the dwarf (its hooks are taken from it when it has them), filling the container; a
    // time limit in seconds (-1: none). The portal links and the beware records are read now.
    PathWorker(AI* owner, PathContainer* container, float timeLimit = -1.0f);

    int32_t CanPassCell(PathPoint* cur, PathPoint* n) override;
    int32_t Heuristic(PathPoint* node, PathPoint* goal) override;
    PathPoint* IsGoal(PathPoint* cur, PathPoint* goal) override;
    bool AcceptCell(const vec2i& cell, const vec2i& from) override;

    const std::vector<PortalRecord>& GetPortals() const { return m_portals; }
    const std::vector<PathBewareRecord>& GetBewares() const { return m_bewares; }
    AI* GetWorker() const { return m_worker; }
    const IWorkerPathHooks* GetHooks() const { return m_hooks; }
    bool HasJetpack() const;

protected:
    // The cost of PathWorker's own rules, for the variants that add to it.
    int32_t WorkerCost(PathPoint* cur, PathPoint* n);
    // The cell filter of PathWorker.
    bool WorkerAccepts(const vec2i& cell, const vec2i& from);

    AI* m_worker = nullptr;
    const IWorkerPathHooks* m_hooks = nullptr;
    std::vector<PortalRecord> m_portals;
    std::vector<PathBewareRecord> m_bewares;
    bool m_heuristicPending = true;
    PathStrategyQueries m_queries;
};
