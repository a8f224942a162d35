// The job manager's questions about its dwarves and jobs: counts, finds near a cell, and who
// walks ahead of whom.
#include "Source/Game/ai/AI.h"
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/Activities.h"
#include "Source/Game/ai/ITaskWorker.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/World.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>

namespace
{
// The largest difference between two walking speeds, each multiplied by its speed factor, that
// still counts as equal: 100 and 104 match, 100 and 106 do not.
constexpr float kSameSpeed = 5.0f;

bool InPlay(const ITaskWorker& dwarf)
{
    const AI* creature = dwarf.TaskCreature();
    return creature && !creature->IsUnavailable();
}
} // namespace

// Stock plus what the dwarves have or are bringing. The two are counted apart, so a dwarf that
// does both adds 2: a stock of 5 then gives 7.
int32_t AIManager::CountResourceAvailable(int32_t resource) const
{
    const VoduvResource* definition = VoduvResource::Get(resource);
    if (!definition)
        return 0;
    int32_t count = definition->GetStockCount();
    for (const ITaskWorker* dwarf : m_taskWorkers)
    {
        count += dwarf->HoldsResource(resource) ? 1 : 0;
        count += dwarf->IsBringingResource(resource) ? 1 : 0;
    }
    return count;
}

// The activity goes before the job: a dwarf who collects or unloads counts only as a collector,
// whatever job he has. Others are counted by the category of their current job, which is refreshed
// on the way.
int32_t AIManager::CountWorkersInCategory(int32_t category) const
{
    int32_t count = 0;
    for (const ITaskWorker* dwarf : m_taskWorkers)
    {
        const AI* creature = dwarf->TaskCreature();
        const int32_t activity = creature ? creature->GetActivity() : 0;
        // Unloading with empty hands counts for no category, not even for collecting.
        if (activity == Activities::kActivityUnload)
            count += category == TaskPresets::kCollectCategory && dwarf->CarriesAnything() ? 1 : 0;
        else if (activity == Activities::kActivityCollect)
            count += category == TaskPresets::kCollectCategory ? 1 : 0;
        else if (CharTask* job = dwarf->GetCurrentTask())
            count += job->UpdateCategory() == category ? 1 : 0;
    }
    return count;
}

int32_t AIManager::CountActiveTasks(uint32_t mask) const
{
    int32_t count = 0;
    for (const Ref<CharTask>& task : m_tasks)
        count += task->Matches(mask) && task->active ? 1 : 0;
    return count;
}

bool AIManager::IsLivingWorkerNear(const vec2i& cell, int64_t radiusSquared) const
{
    // The cell index is rebuilt only when a question finds it out of date, so many questions in a
    // row share one walk over the dwarves. Adding must stay between Begin and Finish.
    if (m_workerCells.NeedsBuild())
    {
        m_workerCells.Begin();
        for (Worker* worker : m_workers)
            m_workerCells.Add(AsCreature(worker));
        m_workerCells.Finish();
    }
    return m_workerCells.IsLivingNear(cell, radiusSquared);
}

// Looks only at this machine's dwarves and also returns one who is unavailable; FindIdleCreatureAt
// is the stricter search.
Worker* AIManager::FindWorkerAtCell(const CellPos& cell) const
{
    for (Worker* worker : m_workers)
        if (const AI* creature = AsTaskWorker(worker)->TaskCreature();
            creature && creature->GetOccupiedCell() == vec2i(cell.x, cell.y))
            return worker;
    return nullptr;
}

bool AIManager::IsResourceObtainable(int32_t resource) const
{
    const VoduvResource* definition = VoduvResource::Get(resource);
    if (!definition)
        return false;
    if (definition->GetStockCount() > 0 || definition->GetAvailableCount() > 0)
        return true;
    for (const ITaskWorker* dwarf : m_taskWorkers)
    {
        // A dwarf out of play cannot hand over what he holds, so his load does not count.
        if (InPlay(*dwarf) && dwarf->HoldsResource(resource))
            return true;
    }
    return false;
}

bool AIManager::HasTaskNear(const CellPos& cell, uint32_t type) const
{
    for (const Ref<CharTask>& task : m_tasks)
    {
        // Widened before subtracting, so that neither the differences nor their squares overflow.
        const int64_t dx = static_cast<int64_t>(task->cell.x) - cell.x;
        const int64_t dy = static_cast<int64_t>(task->cell.y) - cell.y;
        // Below 2 means the cell itself or a straight neighbour: one step sideways gives 1, but a
        // diagonal gives 1 + 1 = 2 and is left out. The type must be equal here, not merely match
        // a mask.
        if (task->type == type && task->active && dx * dx + dy * dy < 2)
            return true;
    }
    return false;
}

void AIManager::MarkCollectBlocked(CharTask* job)
{
    if (job)
        job->collectBlocked = 1;
}

// Finds a dwarf standing still in the cell. One who is already stepping aside is passed over, and
// so is the excluded one, normally the dwarf who asks.
Worker* AIManager::FindIdleCreatureAt(const CellPos& cell, const Worker* excluded) const
{
    // This machine's dwarves first, then the copies of other players' dwarves.
    for (const std::vector<Worker*>* list : {&m_workers, &m_remoteWorkers})
        for (Worker* worker : *list)
        {
            if (worker == excluded)
                continue;
            const AI* creature = AsTaskWorker(worker)->TaskCreature();
            if (creature && !creature->IsUnavailable() && creature->GetActivity() != Activities::kActivityStepAside &&
                !AI::IsActiveMovementState(creature->GetState()) &&
                creature->GetOccupiedCell() == vec2i(cell.x, cell.y))
                return worker;
        }
    return nullptr;
}

// Tells whether a dwarf walking the same way at about the same speed is close in front. A faster
// or slower one does not block, nor does one heading elsewhere.
bool AIManager::IsBlockedAhead(const ITaskWorker* worker) const
{
    const AI* dwarf = worker ? worker->TaskCreature() : nullptr;
    if (!dwarf)
        return false;
    const int32_t state = dwarf->GetState();
    if (state != 4 && state != 9 && state != 29)
        return false;
    const vec2i direction = dwarf->GetMoveDirection();
    const vec2f at = dwarf->GetPosition();
    const float speed = static_cast<float>(dwarf->GetWalkSpeed()) * dwarf->GetSpeedFactor();
    const vec2i cell = dwarf->GetOccupiedCell();
    for (const ITaskWorker* other : m_taskWorkers)
    {
        // The asking dwarf is treated like one without a creature, so he never blocks himself.
        const AI* o = other == worker ? nullptr : other->TaskCreature();
        if (!o)
            continue;
        // The state and direction first: the speed factor looks at the other dwarf's equipment
        // and cell, and most dwarves walk elsewhere or not at all.
        if ((o->GetState() != 9 && o->GetState() != 4) || o->GetMoveDirection() != direction)
            continue;
        if (std::fabs(static_cast<float>(o->GetWalkSpeed()) * o->GetSpeedFactor() - speed) > kSameSpeed)
            continue;
        // Only a dwarf on the next cell in the direction of travel, ahead and within reach,
        // blocks: two dwarves side by side in one cell would otherwise stop each other in turn.
        const vec2f p = o->GetPosition();
        const vec2i otherCell = o->GetOccupiedCell();
        // Multiplying by the direction makes ahead positive both ways: moving left, an offset of
        // -20 becomes 20. With a width of 32 that dwarf blocks, while one 40 away does not.
        if (direction.x != 0 && otherCell == vec2i(cell.x + direction.x, cell.y) &&
            static_cast<float>(direction.x) * (p.x - at.x) > 0.0f &&
            std::fabs(p.x - at.x) < static_cast<float>(dwarf->GetWidth()))
            return true;
        if (direction.y != 0 && otherCell == vec2i(cell.x, cell.y + direction.y) &&
            static_cast<float>(direction.y) * (p.y - at.y) > 0.0f &&
            std::fabs(p.y - at.y) < static_cast<float>(dwarf->GetHeight()))
            return true;
    }
    return false;
}

// Returns the id of the block that a job in this cell would place, not of the block standing
// there. The first fitting job in list order decides; -1 means none.
int32_t AIManager::FindJobBlockTypeByProperty(const CellPos& cell, int32_t property, bool without) const
{
    const World* world = CurrentWorld;
    if (!world)
        return -1;
    for (const Ref<CharTask>& task : m_tasks)
    {
        if (task->GetCell() != cell || task->type == 0)
            continue;
        const BlockType* type = world->GetBlockTypeOfResource(task->placeResource);
        if (!type)
            continue;
        // Properties past the table are never set, so they count as absent.
        const bool has = type->HasProperty(property);
        // The flag turns the test round: false looks for a block with the property, true for one
        // lacking it.
        if (has != without)
            return type->id;
    }
    return -1;
}
