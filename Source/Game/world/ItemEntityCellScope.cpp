// The entities of each cell, gathered once per scope into a stamped grid of list chains.
#include "Source/Game/world/ItemEntityCellScope.h"

#include "Source/Game/items/ItemEntity.h"

#include <algorithm>
#include <vector>

namespace
{
// One scope at a time per thread: the path searches of a thread run one after another.
struct ScopeState
{
    const World* world = nullptr;
    bool gathered = false;
    int32_t width = 0;
    int32_t height = 0;
    // A cell's head is valid in this scope when its stamp is the scope's; the grids keep their
    // size from scope to scope, so that a steady game allocates nothing here.
    uint32_t stamp = 0;
    std::vector<uint32_t> stamps;
    std::vector<int32_t> heads;
    // Per list index: the next index of the same cell, -1 after the last.
    std::vector<int32_t> next;
};

thread_local ScopeState t_scope;

void Gather(ScopeState& scope, const std::vector<Ref<ItemEntity>>& entities, int32_t width, int32_t height)
{
    scope.gathered = true;
    scope.width = std::max(width, 0);
    scope.height = std::max(height, 0);
    const size_t cells = static_cast<size_t>(scope.width) * static_cast<size_t>(scope.height);
    if (scope.stamps.size() < cells)
    {
        scope.stamps.resize(cells, 0);
        scope.heads.resize(cells, -1);
    }
    if (++scope.stamp == 0)
    {
        // The stamps wrapped: every old stamp could pass for the new one.
        std::fill(scope.stamps.begin(), scope.stamps.end(), 0u);
        scope.stamp = 1;
    }
    scope.next.assign(entities.size(), -1);
    // From the back, each entity goes in front of its cell's chain: the chains keep list order.
    for (size_t i = entities.size(); i-- > 0;)
    {
        const ItemEntity* entity = entities[i].Get();
        if (!entity)
            continue;
        const vec2i& at = entity->GetCellPos();
        if (at.x < 0 || at.y < 0 || at.x >= scope.width || at.y >= scope.height)
            continue;
        const size_t cell = static_cast<size_t>(at.x) + static_cast<size_t>(at.y) * static_cast<size_t>(scope.width);
        scope.next[i] = scope.stamps[cell] == scope.stamp ? scope.heads[cell] : -1;
        scope.heads[cell] = static_cast<int32_t>(i);
        scope.stamps[cell] = scope.stamp;
    }
}
} // namespace

ItemEntityCellScope::ItemEntityCellScope(const World* world)
{
    if (!world || t_scope.world)
        return;
    t_scope.world = world;
    t_scope.gathered = false;
    m_opened = true;
}

ItemEntityCellScope::~ItemEntityCellScope()
{
    if (!m_opened)
        return;
    t_scope.world = nullptr;
    t_scope.gathered = false;
}

bool ItemEntityCellScope::FirstInCell(const World& world, const std::vector<Ref<ItemEntity>>& entities, int32_t width,
                                      int32_t height, int32_t x, int32_t y, int32_t& first)
{
    ScopeState& scope = t_scope;
    if (scope.world != &world)
        return false;
    // A list of another length than the one gathered is gathered again, so that no index of the
    // chains ever lies outside it.
    if (!scope.gathered || scope.next.size() != entities.size())
        Gather(scope, entities, width, height);
    // A cell outside the grid holds no chain: the list decides.
    if (x < 0 || y < 0 || x >= scope.width || y >= scope.height)
        return false;
    const size_t cell = static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(scope.width);
    first = scope.stamps[cell] == scope.stamp ? scope.heads[cell] : -1;
    return true;
}

int32_t ItemEntityCellScope::NextInCell(int32_t index)
{
    const std::vector<int32_t>& next = t_scope.next;
    return index >= 0 && static_cast<size_t>(index) < next.size() ? next[static_cast<size_t>(index)] : -1;
}
