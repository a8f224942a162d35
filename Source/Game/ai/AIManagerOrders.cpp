// The player's orders as jobs: dig, cut, water, fishing, relight, device, extinguish, build and
// replace orders, their validation and the hints of their refusals.
#include "Source/Game/ai/AIManager.h"

#include "Source/Game/ai/IJobHints.h"
#include "Source/Game/ai/ITaskWorker.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/World.h"
#include "core/GlobalEvents.h"
#include "core/PropertyEnum.h"

#include <algorithm>
#include <utility>

namespace
{
// The siege hint waits this long before it shows again.
constexpr float kSiegeHintPause = 5.0f;
// A job shown as not ready or disabled comes back after this hold.
constexpr float kHintedHoldTime = 1.0f;
// The on-screen message of a build order without material in stock that a dwarf still carries.
constexpr const char* kCarriedMaterialMessage = "Not enough in stock, but a dwarf is carrying some.";
constexpr int32_t kCarriedMaterialMessageId = -1;
constexpr int32_t kCarriedMaterialCategory = 8;

// Stays silent when no sound system exists or the name is unknown, so an order never depends on
// its sound.
void PlayOrderSound(const char* name)
{
    if (Sounds* sounds = Sounds::InstanceIfExists())
        if (Sound* sound = sounds->Find(String(name)))
            sounds->PlaySound(sound, vec2f(0.0f, 0.0f), vec2f(0.0f, 0.0f));
}

// A dig order's job as made, after its sound (played whether or not the job was listed).
CharTask* WithDigSound(CharTask* task)
{
    PlayOrderSound("select_dig");
    return task;
}

// The front (or back) block at the cell; null outside the grid or without one.
const BlockType* LayerBlockAt(const CellPos& cell, bool front)
{
    const World* world = CurrentWorld;
    if (!world || !world->IsInside(cell))
        return nullptr;
    return front ? world->GetFrontBlock(cell.x, cell.y) : world->GetBackBlock(cell.x, cell.y);
}

// The dwarves dig first what the colony wants from the ground.
bool PreferredDigBlock(const World& world, const BlockType* block)
{
    if (!block)
        return false;
    if (block->HasProperty(Prop_land) || block->HasProperty(Prop_resource) || block->HasProperty(Prop_dig_action))
        return true;
    // A block with none of the properties above still counts when its first drop is a resource of
    // the mining application.
    const VoduvResource* yield = world.GetResource(block->firstDropResourceIndex);
    return yield && yield->application == VoduvResource::kAppMining;
}

// The layer kind of a block type (0 for an index outside the table). Stand-in: every type is of
// the ordinary kind 1 until the block definitions keep their layer markers.
int32_t OrderLayerKind(const World& world, int32_t index) { return world.GetBlockType(index) ? 1 : 0; }

// Kind 0 matches nothing, not even another 0, so two unknown blocks are not taken for the same
// kind.
bool SameOrderLayerKind(const World& world, int32_t a, int32_t b)
{
    const int32_t kindA = OrderLayerKind(world, a);
    return kindA != 0 && kindA == OrderLayerKind(world, b);
}

// Gives -1 for an unknown resource, the same value that stands for no block in the CheckBuild
// calls below.
int32_t BuiltBlockOf(const World& world, int32_t resource)
{
    const VoduvResource* definition = world.GetResource(resource);
    return definition ? definition->blockIndex : -1;
}
} // namespace

// Without a hint receiver the call does nothing, so order code may call it without checking first.
void AIManager::ShowHint(const char* key, const CellPos& cell, const std::string& argument)
{
    if (IJobHints* hints = IJobHints::Get())
        hints->ShowCellHint(key, cell, argument);
}

// Shows two things: the general message on the screen and the hint at the cell itself.
void AIManager::ShowNoMaterial(const CellPos& cell)
{
    if (IJobHints* hints = IJobHints::Get())
        hints->ShowMessage(kCarriedMaterialMessage, kCarriedMaterialMessageId, kCarriedMaterialCategory);
    ShowHint("MsgBuildNoResources", cell);
}

// A negative index means the job was not listed; the caller then gets null and no readiness check
// or hint follows. The returned pointer is bare: once the caller's Ref ends, only the job list
// keeps the job alive, so do not store it past the job's removal.
CharTask* AIManager::ListAndValidate(const Ref<CharTask>& task)
{
    const int32_t index = AddTaskUnlessPresent(task);
    if (index < 0)
        return nullptr;
    ValidateTask(index);
    return task.Get();
}

CharTask* AIManager::AddTask(const CellPos& cell, uint32_t type, int32_t layer, int32_t removeBlock, ItemEntity* entity)
{
    World* world = CurrentWorld;
    if (!world || !world->IsInside(cell))
        return nullptr;
    Ref<CharTask> task(new CharTask(cell.x, cell.y, type, -1, removeBlock, entity));
    // The layer must be set before listing, because ValidateTask reads it from the job to ask the
    // world about readiness.
    task->layer = layer;
    return ListAndValidate(task);
}

// Picks one layer of the cell and orders a dig there. A preferred front block wins, then a
// preferred back block; with neither, the front block is taken if there is one, else the back. So
// a plain front block before a wall that yields a mining resource gives a back-layer job, while
// two plain blocks give a front-layer job.
CharTask* AIManager::AddDigOrderAt(const CellPos& cell)
{
    World* world = CurrentWorld;
    if (!world || !world->IsInside(cell))
        return nullptr;
    const BlockType* front = world->GetFrontBlock(cell.x, cell.y);
    const BlockType* back = world->GetBackBlock(cell.x, cell.y);
    const BlockType* chosen = nullptr;
    int32_t layer = CharTask::kLayerFront;
    if (PreferredDigBlock(*world, front))
        chosen = front;
    else if (PreferredDigBlock(*world, back))
        chosen = back, layer = CharTask::kLayerBack;
    // Also reached when the preferred block has a negative id, so the layer has to be chosen anew
    // together with the block.
    if (!chosen || chosen->id < 0)
    {
        chosen = front ? front : back;
        layer = front ? CharTask::kLayerFront : CharTask::kLayerBack;
    }
    // Asked a second time because both layers may be empty, or the fallback block may itself have
    // a negative id.
    if (!chosen || chosen->id < 0)
        return nullptr;
    return WithDigSound(AddTask(cell, CharTask::kDig, layer, chosen->id, nullptr));
}

// Front layer only: an empty front gives null and no sound, with no fall back to the wall behind
// as in AddDigOrderAt.
CharTask* AIManager::AddDigTask(const CellPos& cell)
{
    const BlockType* front = LayerBlockAt(cell, true);
    if (!front)
        return nullptr;
    return WithDigSound(AddTask(cell, CharTask::kDig, CharTask::kLayerFront, front->id, nullptr));
}

CharTask* AIManager::AddDigWallTask(const CellPos& cell)
{
    const BlockType* back = LayerBlockAt(cell, false);
    if (!back)
        return nullptr;
    return WithDigSound(AddTask(cell, CharTask::kDig, CharTask::kLayerBack, back->id, nullptr));
}

// Cutting is a dig job on the front layer; only the tree test, which also accepts the property
// from the block's base, sets it apart from AddDigTask.
CharTask* AIManager::AddCutTask(const CellPos& cell)
{
    const BlockType* front = LayerBlockAt(cell, true);
    if (!front || !front->HasPropertyOrBase(Prop_tree))
        return nullptr;
    return WithDigSound(AddTask(cell, CharTask::kDig, CharTask::kLayerFront, front->id, nullptr));
}

// The block to remove is the world's water block, not one read from the cell, and the order plays
// no dig sound.
CharTask* AIManager::AddGatherWaterTask(const CellPos& cell)
{
    World* world = CurrentWorld;
    if (!world)
        return nullptr;
    return AddTask(cell, CharTask::kDig, CharTask::kLayerBack, world->GetWaterBlockId(), nullptr);
}

CharTask* AIManager::AddDigEntityTask(const CellPos& cell, ItemEntity* entity)
{
    if (!entity)
        return nullptr;
    entity->SetRemovalOrdered(true);
    // The target is the entity, so both the resource to place and the block to remove are -1;
    // ValidateTask later tells the world that the job has an entity.
    Ref<CharTask> task(new CharTask(cell.x, cell.y, CharTask::kDig, -1, -1, entity));
    task->layer = CharTask::kLayerFront;
    World* world = CurrentWorld;
    if (!world || !world->IsInside(cell))
        return nullptr;
    return ListAndValidate(task);
}

// Id 0 means no entity. An id that finds nothing reaches the other overload as null and is turned
// away there.
CharTask* AIManager::AddDigEntityTask(const CellPos& cell, uint64_t entityId)
{
    World* world = CurrentWorld;
    if (entityId == 0 || !world)
        return nullptr;
    return AddDigEntityTask(cell, world->FindItemEntityByGuid(entityId));
}

// Shared by orders that need no readiness check: the job is listed without ValidateTask, so it
// gets no hold, no group update and no hint here. Null means the cell is outside the grid or the
// list did not take the job.
CharTask* AIManager::AddPlainTask(const CellPos& cell, uint32_t type, int32_t resource)
{
    World* world = CurrentWorld;
    if (!world || !world->IsInside(cell))
        return nullptr;
    Ref<CharTask> task(new CharTask(0, 0, type));
    task->SetActive(true);
    task->cell = cell;
    task->placeResource = resource;
    task->removeBlock = -1;
    task->worker = nullptr;
    task->keepMarker = 0;
    task->collectBlocked = 0;
    // Comes after the type and the other fields are filled, so the category is worked out from the
    // finished job.
    task->UpdateCategory();
    return AddTaskUnlessPresent(task) >= 0 ? task.Get() : nullptr;
}

CharTask* AIManager::AddFishingTask(const CellPos& cell) { return AddPlainTask(cell, CharTask::kFishing, -1); }

CharTask* AIManager::AddBurnLightTask(const CellPos& cell) { return AddPlainTask(cell, CharTask::kBurnLight, -1); }

CharTask* AIManager::AddDeviceServiceTask(const CellPos& cell, int32_t resource, int32_t serviceValue)
{
    CharTask* task = AddPlainTask(cell, CharTask::kServeDevice, resource);
    // The value is written only after the job is listed, so the listing step cannot take it into
    // account when it compares jobs.
    if (task)
        task->serviceValue = serviceValue;
    return task;
}

CharTask* AIManager::AddExtinguishTask(const CellPos& cell)
{
    World* world = CurrentWorld;
    if (!world || !world->IsInside(cell))
        return nullptr;
    // The earlier extinguish job goes first; otherwise the new one could be refused as already
    // present. A repeated order thus replaces the job.
    CancelTasksAt(cell, CharTask::kExtinguish);
    Ref<CharTask> task(new CharTask(cell.x, cell.y, CharTask::kExtinguish));
    task->UpdateCategory();
    return AddTaskUnlessPresent(task) >= 0 ? task.Get() : nullptr;
}

// Sorts a listed job by what the world says of its cell, then shows the hints that apply. The
// steps run in order because the later ones overwrite the hold time set by the earlier ones. The
// index is a position in the job list, so it must be used before the list changes.
void AIManager::ValidateTask(int32_t index)
{
    World* world = CurrentWorld;
    if (!world || index < 0 || static_cast<size_t>(index) >= m_tasks.size())
        return;
    CharTask* task = m_tasks[static_cast<size_t>(index)].Get();
    const int32_t code =
        world->GetJobReadiness(task->cell, task->layer, task->removeBlock, task->GetEntity() != nullptr);
    // A job not yet ready to collect is grouped like a ready one and gets its short hold further
    // down. Any other code holds the job, except during a drag, when it is neither grouped nor
    // held.
    if (code == World::kJobReady || code == World::kJobNotReadyToCollect)
        UpdateJobGroup(task);
    else if (!m_dragInProgress)
        HoldTask(task, code);
    // The pause is shared by all cells: twenty orders outside the colony in one drag show one
    // hint, and the next can appear only after CountDownOrderTimers has taken off the full 5.
    if (m_siegeMode && m_siegeHintCooldown <= 0.0f && !IsInColonyArea(task->cell))
    {
        ShowHint("SiegeModeEnabled", task->cell);
        m_siegeHintCooldown = kSiegeHintPause;
    }
    if (code == World::kJobNotReadyToCollect)
    {
        ShowHint("NotReadyCollect", task->cell);
        task->holdTime = kHintedHoldTime;
        // Not the hold time the group update gave it: the next update walks it again.
        TaskCells().EndRenewal();
    }
    const int32_t category = task->UpdateCategory();
    // A negative category has no weight to look up, so it is tested first. A weight of exactly 0
    // means that the player's presets switch this kind of work off; the job stays listed but held.
    if (category >= 0 && m_presets.Weight(category) == 0.0f)
    {
        ShowHint("TaskDisabled", task->cell);
        task->holdTime = kHintedHoldTime;
        TaskCells().EndRenewal();
    }
}

void AIManager::CountDownOrderTimers(float dt)
{
    if (m_siegeHintCooldown > 0.0f)
        m_siegeHintCooldown = std::max(0.0f, m_siegeHintCooldown - dt);
}

// Records the last dug cell and its dwarf, then looks at what stands in front now. If that block
// has the spawn-resource property, the cell is ordered for digging again at once, with the layer
// choice and sound of AddDigOrderAt.
void AIManager::NoteDugCell(const CellPos& cell, Worker* worker)
{
    m_record.lastDugCell = cell;
    m_record.lastDugWorker = worker;
    m_record.lastDugPending = 1;
    const World* world = CurrentWorld;
    const BlockType* front = world && world->IsInside(cell) ? world->GetFrontBlock(cell.x, cell.y) : nullptr;
    if (front && front->HasProperty(Prop_spawn_resource))
        AddDigOrderAt(cell);
}

// Makes a build job but does not list it; the caller must do that. Null covers several outcomes:
// an order taken back, a cell that refuses the block, no free material, or bad input. Build jobs
// already in the cell may have been removed even when null comes back.
Ref<CharTask> AIManager::AddBuildTask(int32_t x, int32_t y, int32_t resource)
{
    World* world = CurrentWorld;
    const VoduvResource* definition = world ? world->GetResource(resource) : nullptr;
    const CellPos cell{x, y};
    if (!definition || !world->IsInside(cell))
        return nullptr;
    const int32_t block = definition->blockIndex;
    // An order of another layer kind stays; an order of this kind, or any after a back-layer
    // order, goes; the same block ordered again is the order taken back.
    bool matched = false;
    bool sweep = false;
    std::vector<CharTask*> kept;
    std::vector<CharTask*> removed;
    for (CharTask* task : BuildTasksAt(cell))
    {
        const int32_t otherBlock = BuiltBlockOf(*world, task->GetPlaceResource());
        // Once a back-layer job has been met, nothing after it is kept. With jobs A of another
        // kind, B of this kind on the back layer and C of another kind, A stays while B and C go.
        if (!sweep && !SameOrderLayerKind(*world, block, otherBlock) && otherBlock != block)
        {
            kept.push_back(task);
            continue;
        }
        matched = matched || otherBlock == block;
        sweep = sweep || task->IsBackLayer();
        removed.push_back(task);
    }
    // Removal waits until the walk is over, so the walk never meets a job that is already gone.
    for (CharTask* task : removed)
        RemoveTask(task);
    // More than one kept job means the cell already has its two orders, so there is no room for a
    // third.
    if (matched || kept.size() > 1)
        return nullptr;
    const int32_t beside = kept.empty() ? -1 : BuiltBlockOf(*world, kept.front()->GetPlaceResource());
    // Water skips the world's check. For everything else the block of the kept job goes along, or
    // -1 without one, so that both orders are judged together.
    const bool placeable = definition->HasProperty(Prop_water) || world->CheckBuild(x, y, block, beside);
    if (!placeable)
    {
        // Only a failed CheckBuild leads here, since water counts as placeable, so the status read
        // belongs to the check just made. Codes other than these two refuse without a hint.
        const int32_t error = world->GetFloorCheckStatus();
        if (error == World::kBuildNeedsBacking)
            ShowHint("MsgBuildBackWallOnly", cell);
        else if (error == World::kBuildRefused)
            ShowHint("MsgBuildUnableHere", cell, definition->name.Text().c_str());
        return nullptr;
    }
    // Asked after the removals above, so the units claimed by the removed jobs are free again. The
    // new job is not listed yet and so does not count against itself: one free unit is enough.
    if (AvailableAmount(resource) <= 0)
    {
        ShowNoMaterial(cell);
        return nullptr;
    }
    // A plain job filled as the build order fills it; the layer tells whether another build job
    // stays in the cell.
    Ref<CharTask> task(new CharTask(0, 0, CharTask::kDig));
    task->SetActive(true);
    task->cell = cell;
    task->placeResource = resource;
    task->removeBlock = -1;
    task->worker = nullptr;
    task->keepMarker = 0;
    task->collectBlocked = 0;
    task->type = CharTask::kBuild;
    // Later orders in this cell depend on this value, as a back-layer job makes the walk above
    // sweep away the jobs after it.
    task->layer = kept.empty() ? CharTask::kLayerBack : CharTask::kLayerFront;
    return task;
}

// Handles one ordered cell. A block with the crash-back property over an existing wall becomes a
// replace order, an unknown resource clears the cell's build jobs, and anything else goes through
// AddBuildTask.
void AIManager::OrderBuild(int32_t x, int32_t y, int32_t resource)
{
    World* world = CurrentWorld;
    if (!world)
        return;
    const CellPos cell{x, y};
    const VoduvResource* definition = world->GetResource(resource);
    if (definition && definition->block && definition->block->HasProperty(Prop_crash_back) && world->GetBackBlock(x, y))
    {
        AddReplaceWallTask(cell, resource);
        return;
    }
    if (!definition)
    {
        CancelTasksAt(cell, CharTask::kBuild);
        return;
    }
    if (Ref<CharTask> task = AddBuildTask(x, y, resource))
    {
        // Only a warning: a bed outside the colony is still ordered.
        if (definition->block && definition->block->HasProperty(Prop_bed) && !IsInColonyArea(cell))
            ShowHint("MsgBuildBedOutHouse", cell);
        ListTask(task);
        UpdateJobGroup(task.Get());
        WakeIdleDwarves();
    }
    // Sent even when no job was made, because AddBuildTask may have removed jobs and so changed
    // how much is free.
    SendGlobalEvent(EventName("RefreshResourceCount"), resource);
}

// Accepts only resources with the water property, and asks neither for stock nor for CheckBuild.
// The cell's build jobs are cancelled before the resource is looked at, so a refused resource
// still clears them.
CharTask* AIManager::AddBuildTaskDirect(int32_t x, int32_t y, int32_t resource)
{
    World* world = CurrentWorld;
    const CellPos cell{x, y};
    if (!world || !world->IsInside(cell))
        return nullptr;
    CancelTasksAt(cell, CharTask::kBuild);
    const VoduvResource* definition = world->GetResource(resource);
    if (!definition || !definition->HasProperty(Prop_water))
        return nullptr;
    CharTask* task = AddPlainTask(cell, CharTask::kBuild, resource);
    if (task)
        task->layer = CharTask::kLayerBack;
    return task;
}

CharTask* AIManager::AddReplaceTask(const CellPos& cell, int32_t resource, bool front)
{
    World* world = CurrentWorld;
    const VoduvResource* definition = world ? world->GetResource(resource) : nullptr;
    if (!definition || !world->IsInside(cell))
        return nullptr;
    const BlockType* current = front ? world->GetFrontBlock(cell.x, cell.y) : world->GetBackBlock(cell.x, cell.y);
    const bool crashBack = definition->block && definition->block->HasProperty(Prop_crash_back);
    CharTask* listed = nullptr;
    // Either the standing block allows replacing, or the new block is of the crash-back kind and
    // the order is for the back layer. A cell that fails both gets no job and no hint.
    if (current && (current->HasProperty(Prop_can_replace) || (!front && crashBack)))
    {
        if (AvailableAmount(resource) < 1)
        {
            ShowNoMaterial(cell);
            return nullptr;
        }
        // Unlike a build job, this one carries both the resource to place and the id of the block
        // to remove.
        Ref<CharTask> task(new CharTask(cell.x, cell.y, CharTask::kReplace, resource, current->id, nullptr));
        task->layer = front ? CharTask::kLayerFront : CharTask::kLayerBack;
        UpdateJobGroup(task.Get());
        listed = ListTask(task);
    }
    SendGlobalEvent(EventName("RefreshResourceCount"), resource);
    return listed;
}

CharTask* AIManager::AddReplaceBlockTask(const CellPos& cell, int32_t resource)
{
    return AddReplaceTask(cell, resource, true);
}

CharTask* AIManager::AddReplaceWallTask(const CellPos& cell, int32_t resource)
{
    return AddReplaceTask(cell, resource, false);
}

void AIManager::OrderBuildSelection(std::vector<SelectedCell>& cells)
{
    // Taken first: an order may reach the game, which owns the list.
    const std::vector<SelectedCell> selection = std::exchange(cells, {});
    for (const SelectedCell& c : selection)
    {
        // With the old jobs gone, AddBuildTask finds nothing to match, so a drag over ordered
        // cells renews the orders instead of taking them back. If a cell appears twice, its last
        // entry wins.
        CancelTasksAt(CellPos{c.x, c.y}, CharTask::kBuild);
        // Each listed job lowers the free amount for the cells after it: with 2 units free and 5
        // good cells, the first 2 get jobs and the other 3 show the missing-material hints.
        if (Ref<CharTask> task = AddBuildTask(c.x, c.y, c.resource))
        {
            UpdateJobGroup(task.Get());
            ListTask(task);
            WakeIdleDwarves();
        }
        SendGlobalEvent(EventName("RefreshResourceCount"), c.resource);
    }
}

void AIManager::OrderReplaceSelection(std::vector<SelectedCell>& cells, bool front)
{
    const std::vector<SelectedCell> selection = std::exchange(cells, {});
    World* world = CurrentWorld;
    for (const SelectedCell& c : selection)
    {
        const CellPos cell{c.x, c.y};
        // Done before any check, so a cell that is then passed over loses its build jobs as well.
        CancelTasksAt(cell, CharTask::kBuild);
        const VoduvResource* definition = world ? world->GetResource(c.resource) : nullptr;
        if (!definition || !world->IsInside(cell))
            continue;
        const BlockType* current = front ? world->GetFrontBlock(c.x, c.y) : world->GetBackBlock(c.x, c.y);
        const bool crashBack = definition->block && definition->block->HasProperty(Prop_crash_back);
        // A cell without material is passed over without a word.
        if (!current || !(current->HasProperty(Prop_can_replace) || crashBack) || AvailableAmount(c.resource) < 1)
            continue;
        Ref<CharTask> task(new CharTask(c.x, c.y, CharTask::kReplace, c.resource, current->id, nullptr));
        task->layer = front ? CharTask::kLayerFront : CharTask::kLayerBack;
        UpdateJobGroup(task.Get());
        ListTask(task);
        SendGlobalEvent(EventName("RefreshResourceCount"), c.resource);
    }
}

void AIManager::OrderReplaceBlockSelection(std::vector<SelectedCell>& cells) { OrderReplaceSelection(cells, true); }

void AIManager::OrderReplaceWallSelection(std::vector<SelectedCell>& cells) { OrderReplaceSelection(cells, false); }

// The units free for new orders: stock, plus one for each dwarf holding the resource on a build or
// replace job, less one for each listed job that places it. The carried unit balances the claim of
// its own job. Stock 3, one carrier and 4 jobs give 3 + 1 - 4 = 0.
int32_t AIManager::AvailableAmount(int32_t resource) const
{
    World* world = CurrentWorld;
    const VoduvResource* definition = world ? world->GetResource(resource) : nullptr;
    if (!definition)
        return 0;
    int64_t amount = definition->GetStockCount();
    for (const ITaskWorker* worker : m_taskWorkers)
    {
        const CharTask* job = worker->GetCurrentTask();
        if (job && job->Matches(CharTask::kBuild | CharTask::kReplace) && worker->HoldsResource(resource))
            ++amount;
    }
    for (const Ref<CharTask>& task : m_tasks)
        if (task->Matches(CharTask::kBuild | CharTask::kReplace) && task->GetPlaceResource() == resource)
            --amount;
    // Summed in 64 bits and clamped, so more jobs than units gives 0 rather than a negative
    // amount.
    return static_cast<int32_t>(std::clamp<int64_t>(amount, 0, INT32_MAX));
}

// Asks whether one unit exists anywhere, not whether one is free as AvailableAmount does: claims
// of other jobs are not subtracted. Carried and dropped units are searched only while nothing has
// been found, which saves both walks in the usual case.
bool AIManager::CanStartBuild(const CharTask& job)
{
    World* world = CurrentWorld;
    const VoduvResource* definition = world ? world->GetResource(job.placeResource) : nullptr;
    if (!definition)
        return false;
    int64_t supply = static_cast<int64_t>(definition->GetStockCount()) + definition->GetAvailableCount();
    if (supply <= 0)
        for (const ITaskWorker* worker : m_taskWorkers)
        {
            const CharTask* carried = worker->GetCurrentTask();
            if (carried && carried->Matches(CharTask::kBuild | CharTask::kReplace) &&
                worker->HoldsResource(job.placeResource))
                ++supply;
        }
    if (supply <= 0)
        for (const Ref<DynamicEntity>& drop : world->GetDroppedEntities())
            if (drop && drop->IsReady() && drop->GetResource() == job.placeResource)
                ++supply;
    if (supply <= 0)
        return false;
    const int32_t block = definition->blockIndex;
    int32_t beside = -1;
    for (CharTask* other : BuildTasksAt(job.cell))
    {
        // The job may itself be among the cell's build jobs; without this it would match its own
        // block and never start.
        if (other == &job)
            continue;
        beside = BuiltBlockOf(*world, other->placeResource);
        // The direct comparison still catches equal blocks of kind 0, which SameOrderLayerKind
        // never matches.
        if (beside == block || SameOrderLayerKind(*world, beside, block))
            return false;
    }
    return world->CheckBuild(job.cell.x, job.cell.y, block, beside);
}

// Filled like AddPlainTask but without its grid check, as the job also names its target by object
// id. The id is set before listing, so the listing step can see it.
CharTask* AIManager::AddCreatureJob(const CellPos& cell, uint32_t type, uint64_t objectId)
{
    Ref<CharTask> task(new CharTask(0, 0, type));
    task->SetActive(true);
    task->cell = cell;
    task->placeResource = -1;
    task->removeBlock = -1;
    task->worker = nullptr;
    task->keepMarker = 0;
    task->collectBlocked = 0;
    task->objectId = objectId;
    task->UpdateCategory();
    return AddTaskUnlessPresent(task) >= 0 ? task.Get() : nullptr;
}

namespace
{
// One hook for the whole program, not one for each manager; setting another replaces it and null
// switches reporting off.
AIManager::QuestEventHook s_questEventHook = nullptr;
} // namespace

void AIManager::SetQuestEventHook(QuestEventHook hook) { s_questEventHook = hook; }

// The hook runs at once inside this call; without one the event is dropped, not kept for later.
void AIManager::ReportQuestEvent(int32_t event, const std::vector<int32_t>& parameters)
{
    if (s_questEventHook)
        s_questEventHook(event, parameters);
}
