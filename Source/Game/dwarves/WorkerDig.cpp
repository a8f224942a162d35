// The dwarf's digging: on arrival the blows a block needs (strength, tree column, tool speed,
// skill and the other dwarves on the column), each blow on an "attack" marker of the work
// animation, the break with its drops, what comes after it; the tool choice, the obstacle dig of a
// plant on the path, and the ore bonus the world reads when a dwarf's block breaks.
#include "Source/Game/ai/PathPoint.h"
#include "Source/Game/buildings/ElevatorFunicularEntity.h"
#include "Source/Game/dwarves/DwarfNotices.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/dwarves/WorkerDigHooks.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/MatchStatistics.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/world/BAEContainer.h"
#include "Source/Game/world/BAEQuake.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/BlocksManager.h"
#include "Source/Game/world/DiggerBonus.h"
#include "Source/Game/world/World.h"
#include "core/Config.h"
#include "core/GlobalEvents.h"
#include "core/HashString.h"
#include "core/PropertyEnum.h"
#include "core/TextFormat.h"
#include "core/Utf8.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr const char* kFallbackTool = "stone_dagger";
// The share of the computed blows that a dwarf really needs.
constexpr float kWorkTimeFactor = 0.76f;
// The blows an object target without a "healt" value takes.
constexpr float kObjectStrength = 5.0f;
// Without a blow, a work time below this breaks the block anyway.
constexpr float kBreakWithoutBlow = -2.0f;
constexpr int32_t kDigMessageCategory = 8;
// The animation slot ("action") whose animation makes a dwarf take a tool for an obstacle.
constexpr int32_t kDigAnimationSlot = 8;
// Each blow strikes the dig mark with this strength.
constexpr float kBlowStrength = 1.0f;

World* DigWorldOf(const Worker& dwarf) { return dwarf.GetWorld() ? dwarf.GetWorld() : CurrentWorld; }

uint64_t DigNetworkIdOf(const GameObject& object)
{
    const BaseIdentifierItem* identity = object.GetIdentity();
    return identity ? identity->GetIdentifier() : 0;
}

// The block type of a job's resource; null for an index outside the table.
const BlockType* BlockOf(const World& world, int32_t index) { return index >= 0 ? world.GetBlockType(index) : nullptr; }

bool IsTree(const BlockType* type) { return type && type->HasPropertyOrBase(Prop_tree); }

bool IsWaterJob(const World& world, const CharTask& job)
{
    const BlockType* type = BlockOf(world, job.removeBlock);
    return type && type->HasProperty(Prop_water);
}

void SendCellEvent(GlobalEventName name, const CellPos& cell)
{
    SendGlobalEvent(name, Arguments2<int32_t, int32_t>(cell.x, cell.y));
}

void PutDigMessage(const char* line, const Worker& dwarf)
{
    std::string text(line);
    ReplaceArg(text, WideToUtf8(dwarf.GetDisplayName()));
    DwarfNotices::AddMessage(String(text), -1, kDigMessageCategory);
}

// The tool's "speed" for the work time; 0 without a definition.
float ToolSpeed(int32_t tool)
{
    const VoduvResource* item = VoduvResource::Get(tool);
    return item ? item->properties.GetFloat(Prop_speed, 1.0f, 1.0f) : 0.0f;
}

void PlaySoundAt(Sound* sound, const vec2f& position)
{
    if (sound)
        Sounds::Instance()->PlaySound(sound, position, vec2f(0.0f, 0.0f));
}

// The world's ore bonus asks here: the bonus of the job system's dwarf with the network id.
float MinerBonusOf(uint64_t diggerId)
{
    const AIManager* manager = AIManager::InstanceIfExists();
    if (!manager)
        return 0.0f;
    for (const Worker* dwarf : manager->GetWorkers())
        if (dwarf && DigNetworkIdOf(*dwarf) == diggerId)
            return dwarf->GetMinerDropBonus();
    return 0.0f;
}

[[maybe_unused]] const bool s_bonusInstalled = [] {
    DiggerBonus::Install(&MinerBonusOf);
    return true;
}();
} // namespace

// The sum of "miner_drop" over the equipped items; 0 when none has it.
float Worker::GetMinerDropBonus() const
{
    float bonus = 0.0f;
    for (const int32_t item : m_record.slotItems)
        if (const VoduvResource* resource = VoduvResource::Get(item);
            resource && resource->properties.HasFlag(Prop_miner_drop))
            bonus += resource->properties.GetFloat(Prop_miner_drop, 1.0f, 0.0f);
    return bonus;
}

// The best fitting tool for removing the block type: a water block's collecting item, else the
// fastest equipped item of the kind the block accepts ("apply_tool1" / "apply_tool2", speed
// above 0, the earlier slot on a tie), else the fallback "stone_dagger" (-1 when even that is
// not defined).
int32_t Worker::ChooseTool(int32_t resource) const
{
    const World* world = DigWorldOf(*this);
    const BlockType* type = world ? BlockOf(*world, resource) : nullptr;
    // Without a block type both kinds of tool are accepted.
    const bool kind1 = !type || type->HasPropertyOrBase(Prop_apply_tool1);
    const bool kind2 = !type || type->HasPropertyOrBase(Prop_apply_tool2);
    int32_t best = -1;
    float bestSpeed = 0.0f;
    for (const int32_t item : m_record.slotItems)
    {
        const VoduvResource* tool = VoduvResource::Get(item);
        if (!tool)
            continue;
        const bool fits = (tool->properties.HasFlag(Prop_apply_tool1) && (kind1 || !kind2)) ||
                          (tool->properties.HasFlag(Prop_apply_tool2) && kind2);
        const float speed = tool->properties.GetFloat(Prop_speed, 1.0f, 0.0f);
        // Strictly faster: a tie goes to the earlier slot, an item of speed 0 is never taken.
        if (fits && speed > bestSpeed)
        {
            best = item;
            bestSpeed = speed;
        }
    }
    if (best != -1)
        return best;
    const VoduvResource* fallback = VoduvResource::FindByName(HashString(kFallbackTool));
    return fallback ? fallback->index : -1;
}

// -1 chooses the tool for the current job (its block, else its object's resource); then the
// item is shown in the dwarf's hand.
void Worker::SetHeldTool(int32_t resource)
{
    if (resource == -1 && m_record.task)
    {
        const ItemEntity* target = m_record.task->GetEntity();
        const int32_t removed = m_record.task->removeBlock != -1 ? m_record.task->removeBlock
                                : target                         ? target->GetResource()
                                                                 : -1;
        resource = ChooseTool(removed);
    }
    SetHeldWeapon(resource);
}

// Puts the held item away.
void Worker::HideWeaponAttachments()
{
    m_record.heldWeapon = -1;
    m_record.attachedWeapon = -1;
}

// Digging. The routine of a dig job, called every frame while the dwarf digs
// (activity 2) at its path's goal or works at a block (state 2): on arrival it computes the
// blows the block needs and registers the cell's dig mark; every "attack" marker of the work
// animation is one blow; the last blow breaks the block (or the job's object, or drains the
// water) and the dwarf resumes an interrupted job, takes a job next door or idles.
void Worker::DoDigTask(float dt)
{
    if (GetState() == kStateArrived)
    {
        Ref<CharTask> job = m_record.task;
        if (!job || !job->valid)
        {
            SetActivity(kActivityNone);
            SetState(kStateStanding);
            PutDigMessage("%1: Arrived to dig, but task is empty! why ???", *this);
            return;
        }
        StartDigWork(*job);
        return;
    }
    if (GetState() == kStateWorking)
        WorkAtBlock(dt);
}

void Worker::StartDigWork(CharTask& job)
{
    World* world = DigWorldOf(*this);
    if (!world || !IsAtGoal())
    {
        SetActivity(kActivityNone);
        SetState(kStateStanding);
        return;
    }
    const CellPos cell = job.GetCell();
    ItemEntity* target = job.GetEntity();
    if (target)
    {
        const std::vector<ItemEntity*> there = world->FindEntitiesAtCell(cell);
        const bool registered = std::find(there.begin(), there.end(), target) != there.end();
        const bool holds = job.removeBlock >= 0 && world->CellHasBlockId(cell, job.removeBlock);
        if (!registered && !holds)
        {
            PutDigMessage("%1: Arrived to dig, but task resource not equal factual.", *this);
            AIManager::Instance()->RemoveTask(&job);
            SetActivity(kActivityNone);
            SetState(kStateStanding);
            return;
        }
    }
    const BlockType* type = BlockOf(*world, job.removeBlock);
    if (!type && !target)
        return;

    // A tree is cut along its whole column: a tall one takes longer.
    float factor = 1.0f;
    if (type && (IsTree(type) || IsTree(BlockOf(*world, type->parentId))))
    {
        const vec2i goal = GetPathGoal();
        factor = std::max(1.0f, static_cast<float>(world->GetColumnHeight(goal.x, goal.y)) * 0.5f);
    }

    const int32_t resource = job.removeBlock >= 0 ? job.removeBlock : target ? target->GetResource() : -1;
    SetHeldWeapon(resource >= 0 ? ChooseTool(resource) : -1);
    if (const float speed = ToolSpeed(m_record.heldWeapon); speed > 0.0f)
        factor /= speed;

    float blows;
    if (type)
    {
        const float strength = type->GetTotalExtract();
        // The other dwarves at work on the same column share the blows.
        std::vector<Worker*> sharing;
        int32_t top = cell.y;
        int32_t bottom = cell.y;
        const BlockType* base = type->GetBase();
        if ((type->shapeKind == BlockType::kShapeColumn || (base && base->shapeKind == BlockType::kShapeColumn)) &&
            world->GetColumnSpan(cell.x, cell.y, top, bottom))
        {
            for (const Ref<CharTask>& other : AIManager::Instance()->GetTasks())
            {
                Worker* worker = other ? other->worker : nullptr;
                if (!worker || worker == this || other->GetType() != CharTask::kDig ||
                    worker->GetState() != kStateWorking)
                    continue;
                const CellPos at = other->GetCell();
                if (at.x == cell.x && at.y >= top && at.y <= bottom)
                    sharing.push_back(worker);
            }
        }
        blows = strength * factor / static_cast<float>(sharing.size() + 1);
        for (Worker* worker : sharing)
            if (worker->m_record.workTime > blows)
                worker->m_record.workTime = blows;
        const int32_t skill = IsTree(type) ? Prop_logger : Prop_miner;
        const float scale = 1.0f + GetSkillEfficiency(skill);
        blows /= scale != 0.0f ? scale : 1.0f;
    }
    else
        blows = target ? target->GetParam(HashString("healt"), kObjectStrength) : kObjectStrength;

    const vec2i goal = GetPathGoal();
    const vec2i here = GetOccupiedCell();
    if (goal.x < here.x)
        EnterState19(kStateWorking);
    else if (goal.x > here.x)
        EnterState20(kStateWorking);
    else
        ChangeState(kStateWorking);

    m_record.workTime = blows * kWorkTimeFactor;
    world->MarkCellForStrike(cell, m_record.workTime);
    // A struck tree may bring out a mite.
    if (WorkerDigHooks::blockStruck)
        WorkerDigHooks::blockStruck(vec2i(cell.x, cell.y));
}

void Worker::WorkAtBlock(float dt)
{
    World* world = DigWorldOf(*this);
    Ref<CharTask> job = m_record.task;
    if (!job || !world || !world->TestCellFlags(job->GetCell().x, job->GetCell().y, CellFlags::kMarked))
    {
        SetActivity(kActivityNone);
        SetState(kStateStanding);
        return;
    }
    const CellPos cell = job->GetCell();
    const bool water = IsWaterJob(*world, *job);
    if (!water && !job->GetEntity())
    {
        const bool gone = job->layer == CharTask::kLayerFront ? world->GetFrontBlockIndex(cell.x, cell.y) < 0
                                                              : world->GetBackBlockIndex(cell.x, cell.y) < 0;
        if (gone)
        {
            AbortTask();
            return;
        }
    }

    bool struck = false;
    IAnimation* animation = GetCurrentAnimation();
    if (animation && animation->GetEvent() == "attack")
    {
        if (world->StrikeBlock(cell, kBlowStrength))
            m_record.workTime = 0.0f;
        SendCellEvent(EventName("Worker_HitBlock"), cell);
        struck = true;
        animation->ClearEvent();
        if (BlocksManager* blocks = BlocksManager::InstanceIfExists())
            blocks->OnAttack(this, cell);
        if (!m_record.task)
            return;
        if (ItemEntity* target = job->GetEntity())
            target->Post(String("dig"));
        if (!water)
        {
            world->GetBlockEffects().AddEffect(
                cell, Ref<BlocksAniEffect>(new BAEQuake(job->layer == CharTask::kLayerFront ? 2 : 1)));
            if (const BlockType* type = BlockOf(*world, job->removeBlock))
            {
                PlaySoundAt(type->sounds[BlockType::kSoundHit].Get(), GetExactPosition());
                if (IsTree(type))
                {
                    SendCellEvent(EventName("Worker_CutedTree"), cell);
                    GrowSkill(Prop_logger, 1.0f);
                }
            }
        }
    }
    if ((m_record.workTime <= 0.0f && struck) || m_record.workTime < kBreakWithoutBlow)
        BreakDugBlock(*job, dt);
}

void Worker::BreakDugBlock(CharTask& job, float dt)
{
    World* world = DigWorldOf(*this);
    AIManager* manager = AIManager::Instance();
    const CellPos cell = job.GetCell();
    world->CompleteCellMark(cell, 1);
    // A point of the biome match (nothing outside a biome level).
    MatchStatistics::Add(MatchStatistics::kPoints, MatchStatistics::kPointsDugCell);
    m_frame.blocksDug += 1.0f;
    SendCellEvent(EventName("Worker_DigComplete"), cell);
    world->GetBlockEffects().RemoveAt(cell);

    const BlockType* type = BlockOf(*world, job.removeBlock);
    if (type)
    {
        // The first "dirt4" dug out founds the little dragons.
        if (WorkerDigHooks::blockDugOut)
            WorkerDigHooks::blockDugOut(*type, vec2i(cell.x, cell.y));
        if (IsTree(type))
            GrowSkill(Prop_logger, 1.0f);
        else if (type->HasAnyPropertyOrBase({Prop_dirt, Prop_stone, Prop_sand}))
            GrowSkill(Prop_miner, 1.0f);
    }

    const float size = static_cast<float>(world->GetCellSize());
    const uint64_t digger = DigNetworkIdOf(*this);
    if (job.removeBlock >= 0)
    {
        if (type && type->HasProperty(Prop_water))
        {
            if (Water::GetWaterLevel(*world, cell) == 1 || IsSteered())
                manager->RemoveTask(&job);
            else
                job.worker = nullptr;
            std::vector<DynamicEntity*> dropped;
            if (type->firstDropResourceIndex >= 0)
                world->DropResources(dropped, type->firstDropResourceIndex, 1,
                                     static_cast<float>(cell.x) * size + size / 2.0f,
                                     static_cast<float>(cell.y) * size + size / 2.0f, 0);
            if (GameSession::IsNetworkPeerWithoutLobby())
                NetworkHelper::SendGameEvent(0, static_cast<float>(cell.x), static_cast<float>(cell.y), 0);
            else
                Water::ActivateCell(*world, cell);
            // A drained water cell counts as a dug block of its resource.
            Reciper::Services().OnQuestEvent(0, {type->firstDropResourceIndex, cell.x, cell.y});
            Sounds::Instance()->Play(String("water_dig"), GetExactPosition(), vec2f(0.0f, 0.0f));
        }
        else if (job.GetType() == CharTask::kReplace)
        {
            manager->TakeOutReplacedBlock(this, cell);
            SetActivity(kActivityBuild);
            SetState(kStateCrafting);
            m_record.workTime = 0.0f;
            DoBuildTask(dt);
            return;
        }
        else
        {
            // Dug sand may let a scorpion out.
            if (const auto onSandDug = GetTaskServices().onSandDug)
                onSandDug(cell);
            Ref<CharTask> keep(&job);
            // The dwarf ends the job itself: the removal must not abort it as it aborts a dwarf
            // still on its way (an obstacle dig would lose the job it set aside).
            if (job.worker == this)
                job.worker = nullptr;
            manager->RemoveTask(&job);
            // A dwarf without a network id still digs for the colony.
            world->CrashBlock(cell.x, cell.y, job.removeBlock, digger, 0, digger == 0, true);
            ElevatorFunicularEntity::OnCellOpened(vec2i(cell.x, cell.y));
            manager->NoteDugCell(cell.x, cell.y, this);
            if (const BlockType* now = world->GetFrontBlock(cell.x, cell.y);
                now && now->HasProperty(Prop_spawn_resource))
                manager->AddDigOrderAt(cell);
        }
        // A dwarf whose ground gave way grabs the edge.
        const vec2i here = GetOccupiedCell();
        SetGrab(vec2i(here.x, here.y + 1));
    }
    else if (ItemEntity* target = job.GetEntity())
    {
        const uint64_t targetId = target->GetIdentifier();
        const size_t before = world->GetDroppedEntities().size();
        const bool ownWarehouse = WorkerDigHooks::ownWarehouseDug && WorkerDigHooks::ownWarehouseDug(*target);
        // An object without an id is never crashed: the world would take the cell's block instead.
        if (targetId != 0 && !ownWarehouse)
            world->CrashBlock(cell.x, cell.y, -1, digger, targetId, digger == 0, true);
        const std::vector<Ref<DynamicEntity>>& drops = world->GetDroppedEntities();
        for (size_t i = before; i < drops.size(); ++i)
            if (drops[i])
            {
                drops[i]->SetOwner(GetOwnerPlayerIndex());
                drops[i]->SetOwnerOnlyTime(Config::Instance()->collectguardtime);
            }
        Ref<CharTask> keep(&job);
        job.SetEntity(nullptr);
        manager->RemoveTask(&job);
    }
    FinishDig(job);
}

void Worker::FinishDig(CharTask& job)
{
    AIManager* manager = AIManager::Instance();
    if (m_record.interruptedTask)
    {
        // Back to the job the obstacle interrupted, with its path, activity and state.
        AIStateStack& stack = GetStateStack();
        stack.Pop();
        m_record.aborting = 1;
        stack.RestoreStates();
        m_record.aborting = 0;
        m_record.task = m_record.interruptedTask;
        m_record.interruptedTask = nullptr;
        return;
    }
    if (manager->HasTaskNear(job.GetCell(), CharTask::kDig))
    {
        // The neighbouring job is next: the dwarf is free to take it.
        SetActivity(kActivityNone);
        SetState(kStateStanding);
        ReleaseTask();
        return;
    }
    if (!IsSteered())
    {
        // Movement mode 1 gathers the dig's drops.
        SetMoveMode(kMoveGatherDrops);
        ResetToIdle(1.0f, kActivityNone, kStateStanding, false);
    }
    ReleaseTask();
}

// The obstacle dig: a creeping or predator plant that blocks the next step of the path is dug
// out first, the current job set aside and taken back afterwards.
void Worker::CheckPathObstacle()
{
    World* world = DigWorldOf(*this);
    PathContainer* path = GetPath();
    if (!world || !path || IsSteered() || GetActivity() == kActivityTimedIdle)
        return;
    const vec2i here = GetOccupiedCell();
    // The next cell of the path: the point the dwarf heads for, or the one after it while it
    // still stands on that point.
    const PathPoint* point = path->GetPoint(0);
    if (point && point->x == here.x && point->y == here.y)
        point = path->GetPoint(1);
    if (!point)
        return;
    const CellPos next{point->x, point->y};
    const BlockType* front = world->GetFrontBlock(next.x, next.y);
    if (!front || !world->IsCellBlocked(next, false, false, CellPos{here.x, here.y}) ||
        !(front->HasProperty(Prop_creep_plant) || front->HasProperty(Prop_predator_plant)) ||
        (m_record.task && m_record.task->GetCell() == next))
        return;

    float factor = static_cast<float>(world->GetColumnHeight(next.x, next.y));
    if (HasAnimation(kDigAnimationSlot))
    {
        Ref<CharTask> plant(new CharTask(next.x, next.y, CharTask::kDig, -1, front->id, nullptr));
        std::swap(plant, m_record.task);
        SetHeldTool(-1);
        std::swap(plant, m_record.task);
        if (m_record.heldWeapon == -1)
            HideWeaponAttachments();
        else if (const float speed = ToolSpeed(m_record.heldWeapon); speed > 0.0f)
            factor /= speed;
    }
    const float blows = front->GetTotalExtract() * factor;

    m_record.interruptedTask = m_record.task;
    m_record.task = Ref<CharTask>(new CharTask(next.x, next.y, CharTask::kDig, -1, front->id, nullptr));
    m_record.task->layer = CharTask::kLayerFront;
    m_record.task->worker = this;
    AIManager* manager = AIManager::Instance();
    for (CharTask* order : manager->TasksAt(next, CharTask::kOrderMask))
        if (order->Matches(CharTask::kDig) && order->layer == CharTask::kLayerFront && order->removeBlock == front->id)
        {
            manager->RemoveTask(order);
            break;
        }
    m_record.workTime = blows;
    world->MarkCellForStrike(next, blows);
    AIStateStack& stack = GetStateStack();
    stack.PushStates();
    stack.PushPath();
    GetPath()->SetGoal(vec2i(next.x, next.y), 1);
    if (next.x < here.x)
        EnterState19(kStateWorking);
    else if (next.x > here.x)
        EnterState20(kStateWorking);
    else
        ChangeState(kStateWorking);
}
