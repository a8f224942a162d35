// The per-slice answers of a path search: a stamped grid of cell records per thread.
#include "Source/Game/ai/PathCellAnswers.h"

#include "Source/Game/objects/IGameWorld.h"

#include <algorithm>
#include <vector>

constinit thread_local PathCellAnswers::ScopeState PathCellAnswers::t_scope;
constinit thread_local uint32_t PathCellAnswers::t_forgets = 0;

namespace
{
thread_local std::vector<PathCellAnswers::Record> t_records;
} // namespace

PathCellAnswers::Scope::Scope(const IPathMover* mover, const World* world)
{
    ScopeState& scope = t_scope;
    const IGameWorld* grid = IGameWorld::Of(world);
    if (!mover || !grid || scope.world)
        return;
    scope.mover = mover;
    scope.world = world;
    // The grid as it is now: a slice never resizes the world.
    scope.width = std::max(grid->GetWidth(), 0);
    scope.height = std::max(grid->GetHeight(), 0);
    const size_t cells = static_cast<size_t>(scope.width) * static_cast<size_t>(scope.height);
    if (t_records.size() < cells)
        t_records.resize(cells);
    scope.records = t_records.data();
    NextStamp();
    m_opened = true;
}

void PathCellAnswers::NextStamp()
{
    ScopeState& scope = t_scope;
    if (++scope.stamp == 0)
    {
        // The stamps wrapped: every old stamp could pass for the new one.
        for (Record& record : t_records)
            record.stamp = 0;
        scope.stamp = 1;
    }
}

void PathCellAnswers::Forget()
{
    ++t_forgets;
    if (t_scope.world)
        NextStamp();
}

PathCellAnswers::Scope::~Scope()
{
    if (!m_opened)
        return;
    t_scope.mover = nullptr;
    t_scope.world = nullptr;
}
