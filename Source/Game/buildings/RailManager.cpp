// The rail segments: joining, shortening and splitting them as rails come and go, and calling
// trolleys along them.
#include "Source/Game/buildings/RailManager.h"

#include "Source/Game/buildings/Rail.h"
#include "Source/Game/buildings/TrolleyEntity.h"
#include "Source/Game/buildings/TrolleySwitchEntity.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/world/World.h"
#include "core/PropertyEnum.h"

#include <algorithm>

// Keeps the rail cells as ranges within rows and edits those ranges as rails come and go. AddRail
// extends a touching range, merges two or starts a new one, while RemoveRail cuts a cell out and
// leaves up to two ranges behind. A segment whose range changed is rescanned afterwards, so that
// its trolley and switch lists fit its new cells. Find is the lookup behind TrolleyAt and
// CallTrolley, which then work on the lists of the segment found.
RailManager::~RailManager() { Clear(); }

void RailManager::Clear()
{
    // Members are released explicitly, because a reference held elsewhere can keep a segment alive
    // after the list is emptied.
    for (const Ref<Rails>& segment : m_segments)
        segment->ReleaseMembers();
    m_segments.clear();
}

void RailManager::Erase(Rails* segment)
{
    // Released before the list lets go, since dropping the last reference destroys the segment.
    segment->ReleaseMembers();
    std::erase_if(m_segments, [segment](const Ref<Rails>& s) { return s.Get() == segment; });
}

void RailManager::AddRail(Rail* rail)
{
    if (!rail)
        return;
    const int32_t x = rail->GetCell().x;
    const int32_t y = rail->GetCell().y;
    for (const Ref<Rails>& s : m_segments)
    {
        Rails* segment = s.Get();
        if (segment->GetRow() != y)
            continue;
        if (x >= segment->GetFirst() && x <= segment->GetLast())
            continue;
        // Only a direct neighbour counts: a segment 4..7 accepts column 3 or 8.
        if (x + 1 != segment->GetFirst() && x != segment->GetLast() + 1)
            continue;
        // A rail between two segments joins them.
        for (const Ref<Rails>& t : m_segments)
        {
            Rails* other = t.Get();
            // Looks for a second segment touching the same column. With 2..4 and 6..9, a rail at 5
            // passes for both, and the range becomes 2..9.
            if (other == segment || other->GetRow() != y || x < other->GetFirst() - 1 || x > other->GetLast() + 1)
                continue;
            segment->SetRange(std::min(segment->GetFirst(), other->GetFirst()),
                              std::max(segment->GetLast(), other->GetLast()));
            // Erase shifts the list that both loops are walking, so the survivor is held by its
            // own reference and the method returns without touching either iterator again.
            Ref<Rails> keep(segment);
            Erase(other);
            keep->Rescan();
            return;
        }
        segment->SetRange(std::min(segment->GetFirst(), x), std::max(segment->GetLast(), x));
        segment->Rescan();
        return;
    }
    // A duplicate add (the cell lies in a segment already) also lands here: its own segment.
    Ref<Rails> segment(new Rails(y, x, x));
    segment->Rescan();
    m_segments.push_back(segment);
}

void RailManager::RemoveRail(Rail* rail)
{
    if (!rail)
        return;
    const vec2i cell(rail->GetCell().x, rail->GetCell().y);
    // The trolleys and switches on the cell go with their rail; their resource stays there. Rails
    // of a world that is no longer current (one being replaced by a load) leave its successor's
    // entities alone.
    if (World* world = CurrentWorld; world && world == rail->GetWorld())
    {
        // Gathered first, so that the world's entity list is not being walked while entities
        // vanish and blocks drop. This also happens before the ranges change, so the rescans below
        // skip the entities marked here.
        std::vector<Ref<ItemEntity>> gone;
        for (const Ref<ItemEntity>& entity : world->GetItemEntities())
            if (entity && !entity->IsRemoveMarked() && !entity->IsFinishing() && entity->GetCellPos() == cell &&
                (entity->HasProperty(Prop_trolley) || entity->HasProperty(Prop_trolley_switch)))
                gone.push_back(entity);
        for (const Ref<ItemEntity>& entity : gone)
        {
            // Read before the entity is removed; a negative resource means there is nothing to
            // drop.
            const int32_t resource = entity->GetResource();
            entity->MarkRemoved();
            entity->Vanish();
            std::vector<DynamicEntity*> dropped;
            if (resource >= 0)
                world->DropBlockAtCell(dropped, cell.x, cell.y, resource, true);
        }
    }
    Rails* segment = nullptr;
    for (const Ref<Rails>& s : m_segments)
        if (s->Contains(cell))
        {
            segment = s.Get();
            break;
        }
    if (!segment)
        return;
    Ref<Rails> keep(segment);
    // Kept because SetRange overwrites the end that the right-hand part still needs.
    const int32_t oldLast = segment->GetLast();
    // Cutting 5 out of 2..9 leaves 2..4 here and 6..9 below. Cutting the first cell, 2, gives the
    // empty range 2..1, which is erased, and only 3..9 remains.
    segment->SetRange(segment->GetFirst(), cell.x - 1);
    if (segment->GetLast() < segment->GetFirst())
        Erase(segment);
    else
        segment->Rescan();
    if (cell.x + 1 <= oldLast)
    {
        Ref<Rails> right(new Rails(cell.y, cell.x + 1, oldLast));
        right->Rescan();
        m_segments.push_back(right);
    }
}

Rails* RailManager::Find(const vec2i& cell) const
{
    for (const Ref<Rails>& segment : m_segments)
        if (segment->Contains(cell))
            return segment.Get();
    return nullptr;
}

TrolleyEntity* RailManager::TrolleyAt(const vec2i& cell) const
{
    const Rails* segment = Find(cell);
    if (!segment)
        return nullptr;
    for (const Ref<TrolleyEntity>& trolley : segment->GetTrolleys())
        if (trolley->GetCell() == cell)
            return trolley.Get();
    return nullptr;
}

TrolleyEntity* RailManager::CallTrolley(const vec2i& cell)
{
    Rails* segment = Find(cell);
    if (!segment)
        return nullptr;
    TrolleyEntity* best = nullptr;
    int64_t bestDistance = 0;
    for (const Ref<TrolleyEntity>& trolley : segment->GetTrolleys())
    {
        if (trolley->IsBusy())
            continue;
        const int64_t dx = trolley->GetCell().x - cell.x;
        const int64_t dy = trolley->GetCell().y - cell.y;
        // The squared distance is enough for comparing. On a tie the earlier trolley in the list
        // wins, because the test is strictly less.
        const int64_t distance = dx * dx + dy * dy;
        if (!best || distance < bestDistance)
        {
            best = trolley.Get();
            bestDistance = distance;
        }
    }
    if (!best)
        return nullptr;
    best->MoveTo(cell, kCallFactor);
    // A trolley at column 8 called to column 3 turns the switches left; an equal column counts as
    // right.
    const int32_t direction = cell.x < best->GetCell().x ? TrolleySwitchEntity::kLeft : TrolleySwitchEntity::kRight;
    for (const Ref<TrolleySwitchEntity>& turnout : segment->GetSwitches())
        turnout->SetDirection(direction);
    return best;
}
