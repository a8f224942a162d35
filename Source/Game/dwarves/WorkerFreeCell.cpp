// The free cell near a place: where a dwarf without a bed lies down beside a totem or a warehouse
// without lying on top of another sleeper.
#include "Source/Game/dwarves/Worker.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/objects/IGameWorld.h"
#include "core/PropertyEnum.h"

#include <algorithm>
#include <deque>
#include <vector>

// The nearest cell to the given one (breadth first over the grid) that the dwarf may enter and
// where nothing attackable lies asleep; a bed counts only where this machine may act in a
// network game. The given cell when there is none.
CellPos Worker::FindFreeCellNear(const CellPos& cell) const
{
    const IGameWorld* world = IGameWorld::Of(GetWorld() ? GetWorld() : CurrentWorld);
    if (!world || !world->IsInside(cell.x, cell.y))
        return cell;
    // The cells where something attackable sleeps: dwarves and creatures in the sleeping state.
    std::vector<vec2i> sleepers;
    auto noteSleeper = [&sleepers, this](const AI* body) {
        if (body && body != this && body->GetState() == kStateSleeping)
            sleepers.push_back(body->GetOccupiedCell());
    };
    if (const AIManager* manager = AIManager::InstanceIfExists())
        for (const Worker* dwarf : manager->GetWorkers())
            noteSleeper(dwarf);
    if (const EnemyManager* enemies = EnemyManager::InstanceIfExists())
        for (IEnemyBase* enemy : enemies->GetActive())
            if (!dynamic_cast<const Worker*>(enemy))
                noteSleeper(dynamic_cast<const AI*>(enemy));
    const bool network = GameSession::IsNetworkGame();
    auto isFree = [&](const vec2i& c) {
        if (!CanEnterCell(c.x, c.y, false, false))
            return false;
        if (std::find(sleepers.begin(), sleepers.end(), c) != sleepers.end())
            return false;
        return !network || !world->FrontBlockHasProperty(c.x, c.y, Prop_bed) ||
               GameSession::CanActAtCellOf(world->GetCellPlayer(c.x, c.y));
    };
    const int32_t width = world->GetWidth();
    std::vector<uint8_t> seen(static_cast<size_t>(width) * static_cast<size_t>(world->GetHeight()), 0);
    std::deque<vec2i> open{vec2i(cell.x, cell.y)};
    seen[static_cast<size_t>(world->CellToIndex(cell.x, cell.y))] = 1;
    while (!open.empty())
    {
        const vec2i c = open.front();
        open.pop_front();
        if (isFree(c))
            return CellPos{c.x, c.y};
        for (const vec2i& step : {vec2i(-1, 0), vec2i(1, 0), vec2i(0, -1), vec2i(0, 1)})
        {
            const vec2i n(c.x + step.x, c.y + step.y);
            if (!world->IsInside(n.x, n.y))
                continue;
            uint8_t& mark = seen[static_cast<size_t>(world->CellToIndex(n.x, n.y))];
            if (mark)
                continue;
            mark = 1;
            open.push_back(n);
        }
    }
    return cell;
}
