// The job pass's offers to the carrier creatures: one lying item at a time for each free carrier,
// the nearest first, before the dwarves are given their work.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/ITaskCarrier.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/saves/GameSettings.h"

#include <climits>

namespace
{
// Seconds a restarted wait keeps an item from the carriers.
constexpr float kCarrierWait = 20.0f;

int64_t CarrierSquaredCells(const CellPos& a, const CellPos& b)
{
    const int64_t dx = static_cast<int64_t>(a.x) - b.x;
    const int64_t dy = static_cast<int64_t>(a.y) - b.y;
    return dx * dx + dy * dy;
}
} // namespace

void AIManager::OfferDropsToCarriers()
{
    const IGameWorld* world = IGameWorld::Of(CurrentWorld);
    if (!world || ITaskCarrier::List().empty())
        return;
    const int32_t cap = GameSettings::GetMaxResourcesCount();
    // Indexed: a carrier taking an item may leave the list or make another join it.
    for (size_t c = 0; c < ITaskCarrier::List().size(); ++c)
    {
        ITaskCarrier* carrier = ITaskCarrier::List()[c];
        if (!carrier || !carrier->IsFreeForCarry())
            continue;
        const int32_t wanted = carrier->CarryCollectState();
        const CellPos from = carrier->CarrierCell();
        DynamicEntity* best = nullptr;
        CellPos bestCell{0, 0};
        int64_t bestDistance = INT64_MAX;
        for (const Ref<DynamicEntity>& entry : world->GetDroppedEntities())
        {
            DynamicEntity* item = entry.Get();
            if (!item || item->IsDestroyed() || item->GetClaimant() || !item->IsReady() || !item->IsLanded() ||
                !item->IsActive() || item->GetCollectState() != wanted)
                continue;
            if (item->IsWaitTimerStarted())
            {
                if (item->GetWaitTimerSeconds() <= kCarrierWait)
                    continue;
                item->StopWaitTimer();
            }
            if (FadeAtCap(*item, cap))
                continue;
            const vec2i& at = item->GetTransform()->GetCell();
            const CellPos cell{at.x, at.y};
            const int64_t d = CarrierSquaredCells(cell, from);
            if (d < bestDistance)
            {
                best = item;
                bestCell = cell;
                bestDistance = d;
            }
        }
        if (best)
            carrier->TakeCarryJob(best, bestCell);
    }
}
