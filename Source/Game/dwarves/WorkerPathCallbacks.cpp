// The completions of the dwarf's path searches, the answer to a walk that cannot go on, the cheer,
// the fall into water and the hand-held item skeletons: the small operations that close the loops
// the frame, the fight and the job start open.
#include "Source/Game/dwarves/Worker.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/ColonyDebugLog.h"
#include "Source/Game/ai/PathContainer.h"
#include "Source/Game/ai/PathMaker.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/render/SpineAnimator.h"
#include "core/Config.h"
#include "core/Container.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace
{
vec2i CallbackCellOf(const IEnemyBase* object)
{
    if (const auto* creature = dynamic_cast<const AI*>(object))
        return creature->GetOccupiedCell();
    const GameObject* owner = object ? object->GetGameObject() : nullptr;
    return owner ? owner->GetTransform()->GetCell() : vec2i(0, 0);
}

vec2f CallbackPositionOf(const IEnemyBase* object)
{
    if (const auto* creature = dynamic_cast<const AI*>(object))
        return creature->GetExactPosition();
    const GameObject* owner = object ? object->GetGameObject() : nullptr;
    return owner ? owner->GetTransform()->GetPosition() : vec2f(0.0f, 0.0f);
}

bool HasPoints(const PathContainer* path) { return path && !path->GetPoints().empty(); }
} // namespace

// ---- Path-search completions ----

// The completion of the click path, called once with the search's result.
void Worker::OnClickPathFound(bool found, PathMaker& search)
{
    m_record.clickFlags[1] = 0;
    PathContainer* path = search.GetContainer();
    if (!found || !path)
    {
        m_record.clickTarget = CellPos{0, 0};
        return;
    }
    const Config* config = Config::InstanceIfExists();
    const int32_t radius = config ? config->pointandclickradius : 0;
    if (2 * static_cast<int64_t>(path->GetPoints().size()) >= radius)
        m_record.clickFlags[2] = 1;
    const vec2i goal = path->goal;
    auto* arrived = new Container<Worker, void()>(this, &Worker::OnClickWalkArrived);
    if (goal == GetOccupiedCell())
    {
        // Already there: the walk ends on its first step through the arrival callback.
        m_record.arrivalCallback.reset(arrived);
        SetPath(path);
        SetActivity(kActivityWalkTo);
        SetState(kStateWalking);
        return;
    }
    WalkTo(CellPos{goal.x, goal.y}, arrived);
}

// Lets go of the pending click-path request.
void Worker::ReleaseClickPathRequest() { m_record.pendingPathRequest = nullptr; }

// The failure completion of several searches: activity 0.
void Worker::ClearActivity() { SetActivity(kActivityNone); }

// The completion of the new search of a dwarf waiting for a way out of its cell, called once with the search's result.
void Worker::OnRetryPathFound(bool found, PathMaker& search)
{
    if (!found)
    {
        AbortTask();
        return;
    }
    if (PathContainer* path = search.GetContainer())
        SetPath(path);
    SetState(GetState() == kStateHanging ? kStateClimbing : kStateWalking);
}

// The completion of the flight, called once with the search's result.
void Worker::OnEscapePathFound(bool found, PathMaker& search)
{
    (void)found;
    PathContainer* path = search.GetContainer();
    if (!HasPoints(path))
    {
        m_record.noPathFlag = 1;
        SetState(kStateStanding);
        SetActivity(kActivityNone);
        return;
    }
    SetPath(path);
    SetState(kStateWalking);
    m_record.noPathFlag = 0;
}

namespace
{
// Pushes the shelter entry of the cell behind the last entry: its rank key becomes the last key
// plus 1. Nothing when the cell has no entry or its entry is the last one.
template <class List>
void PushShelterBehindLast(List& list, const CellPos& cell)
{
    if (list.empty())
        return;
    auto entry = std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.cell == cell; });
    if (entry == list.end() || entry == list.end() - 1)
        return;
    const auto& last = list.back();
    entry->penalty = last.distance + last.penalty - entry->distance + 1.0f;
}
} // namespace

// The completion of the walk order (WalkTo), called once with the search's result.
void Worker::OnWalkPathFound(bool found, PathMaker& search)
{
    const IGameWorld* world = IGameWorld::Of(GetWorld() ? GetWorld() : CurrentWorld);
    if (!found && m_record.shelterFlags[0] && world && !(m_record.shelterCell == world->GetStartCell()))
    {
        PushShelterBehindLast(m_record.shelterList, m_record.shelterCell);
        return;
    }
    // A search that found no way at all also walks: the empty way breaks at once, and the broken
    // walk ends the order.
    if (PathContainer* path = search.GetContainer())
        SetPath(path);
    ResetStuckFrames();
    SetState(kStateWalking);
}

// The completion of the shelter path, called once with the search's result.
void Worker::OnShelterPathFound(bool found, PathMaker& search)
{
    PathContainer* result = search.GetContainer();
    const auto commonEnding = [&] {
        m_record.reachedCell = CellPos{0, 0};
        if (HasPoints(result))
            SetPath(result);
        ResetStuckFrames();
        SetState(kStateWalking);
    };
    if (!m_record.shelterFlags[0])
    {
        commonEnding();
        return;
    }
    // The walk the dwarf is on: a path whose last point is not where it stands still leads on.
    const PathContainer* own = GetPath();
    const PathPoint* last = own ? own->GetLastPoint() : nullptr;
    if (last && !(last->Cell() == GetOccupiedCell()))
    {
        if (!found)
            m_record.reachedCell = CellPos{last->x, last->y};
        return;
    }
    if (found)
    {
        commonEnding();
        return;
    }
    if (IsBewareSet() && MayTakeJobs())
    {
        SetMayTakeJobs(false);
        m_record.shelterCell = CellPos{0, 0};
        m_record.shelterFlags[0] = 0;
        return;
    }
    const IGameWorld* world = IGameWorld::Of(GetWorld() ? GetWorld() : CurrentWorld);
    if (world && m_record.shelterCell == world->GetStartCell())
    {
        commonEnding();
        return;
    }
    PushShelterBehindLast(m_record.shelterList, m_record.shelterCell);
    const bool unranked = std::any_of(m_record.shelterList.begin(), m_record.shelterList.end(),
                                      [](const ShelterCandidate& e) { return e.penalty <= 0.0f; });
    if (unranked && m_record.shelterList.size() > 1)
        return;
    commonEnding();
}

// The completion of the search for a cell next to the target, called once with the search's result.
void Worker::OnEscapeCellPathFound(bool found, PathMaker& search)
{
    m_record.rangedCountdown = 1.0f;
    IEnemyBase* target = GetAttackTarget();
    if (!target)
    {
        AbortTask();
        return;
    }
    PathContainer* path = search.GetContainer();
    bool usable = found && HasPoints(path);
    if (usable && !m_fight.rangedStance)
    {
        // A close fighter only takes a path that ends next to its target.
        const IGameWorld* world = IGameWorld::Of(GetWorld() ? GetWorld() : CurrentWorld);
        const float size = static_cast<float>(world ? world->GetCellSize() : 60);
        const std::vector<Ref<PathPoint>>& points = path->GetPoints();
        if (!IsFlying() && points.size() >= 2)
        {
            const float row = (static_cast<float>(points[points.size() - 2]->y) + 0.5f) * size;
            usable = std::fabs(row - CallbackPositionOf(target).y) <= size;
        }
        else
        {
            const vec2i end = points.back()->Cell();
            const vec2i there = CallbackCellOf(target);
            usable = std::abs(end.x - there.x) <= 2 && std::abs(end.y - there.y) <= 2;
        }
    }
    if (usable)
    {
        SetPath(path);
        if (m_record.heldWeapon < 0 && m_record.task && m_record.task->GetRemoveBlock() >= 0)
            SetHeldWeapon(ChooseTool(m_record.task->GetRemoveBlock()));
        if (!m_record.carried.empty())
            DropCarried();
        if (!(GetActivity() == kActivityFight && GetState() == kStateAttacking && path->GetPoints().size() < 2))
            SetState(kStateWalking);
        return;
    }
    if (IsCellAllowed(CallbackCellOf(target)))
    {
        // The dwarf cannot reach it; once no dwarf in play can, the target loses its mark.
        RememberAttacker(target, kKeepUntilMoved);
        bool anyCan = false;
        if (AIManager* manager = AIManager::InstanceIfExists())
            for (const Worker* dwarf : manager->GetWorkers())
                if (!dwarf->IsHeld() && !dwarf->IsRememberedAttacker(target))
                    anyCan = true;
        if (!anyCan && target->IsMarked())
            target->SetMark(false, target->GetMarkKind());
    }
    else
        RememberAttacker(target, kKeepUntilMoved);
    Battle::ClearTarget();
    SetActivity(kActivityNone);
}

// The completion of the ranged retreat, called once with the search's result.
void Worker::OnRetreatPathFound(bool found, PathMaker& search)
{
    m_record.rangedCountdown = 1.0f;
    PathContainer* path = search.GetContainer();
    if (GetActivity() == kActivityFight && GetState() == kStateAttacking && (!path || path->GetPoints().size() < 2))
        return;
    IEnemyBase* target = GetAttackTarget();
    // A search that found the dwarf's own cell best leaves an empty path: the dwarf already
    // stands at its distance. With the target in sight its walk ends where it is (as a walk's end
    // does), and the attack cycle starts the shots from there.
    if (found && path && path->GetPoints().empty() && target &&
        HasLineOfSightTo(GetOccupiedCell(), CallbackCellOf(target)))
    {
        SetActivity(kActivityFight);
        SetState(kStatePathBroken);
        return;
    }
    if (HasPoints(path) && target && HasLineOfSightTo(path->GetLastPoint()->Cell(), CallbackCellOf(target)))
    {
        SetPath(path);
        SetActivity(kActivityFight);
        SetState(kStateWalking);
        return;
    }
    if (target)
        RememberAttacker(target, kKeepUntilMoved);
    AbortTask();
    SetActivity(kActivityNone);
    SetState(kStateStanding);
}

// ---- A walk that cannot go on ----

// The movement base cannot go on: the answer by activity: an idle
// dwarf steps out of its cell, a job is taken again from its assignment (or aborted), the
// unload, sleep and eat orders are repeated, a fighter engages again, a walk walks again.
void Worker::OnStuck()
{
    const auto takeAgain = [this] {
        // The job is taken again from the assignment, as the job system offered it.
        Ref<ExPair> pair = m_record.assignment;
        AIManager::Candidate candidate;
        candidate.worker = this;
        candidate.task = pair->task;
        candidate.target = pair->target;
        candidate.goal = pair->goal;
        candidate.cost = pair->word;
        candidate.secondGoal = pair->secondGoal;
        const CharTask* job = pair->task.Get();
        candidate.hasResources = job && job->placeResource >= 0 ? HoldsResource(job->placeResource) : pair->flags != 0;
        TakeTask(candidate);
    };
    switch (GetActivity())
    {
    case kActivityNone: StepOutOfCell(); break;
    case kActivityDig:
    case kActivityCollect:
    case kActivityLightLamp:
    case kActivityFish:
    case kActivityFree:
        if (m_record.assignment)
            takeAgain();
        else
            AbortTask();
        break;
    case kActivityBuild:
    case kActivityRefill:
        if (m_record.assignment && m_record.assignment->task &&
            (m_record.assignment->task->GetType() & (CharTask::kBuild | CharTask::kReplace | CharTask::kServeDevice)))
            takeAgain();
        break;
    case kActivityUnload:
        if (!m_look.lowEnergyPending && !IsSteered())
        {
            AbortTask();
            Battle::SetActivity(kActivityUnload);
            StartActivity();
        }
        break;
    case kActivitySleep: CommandSleep(true); break;
    case kActivityEatItem: CommandEat(true); break;
    case kActivityFight: EngageTarget(); break;
    case kActivityWalkTo:
        if (m_record.shelterFlags[0])
            m_record.shelterFlags[0] = 0;
        else
        {
            const vec2i goal = GetPathGoal();
            WalkTo(CellPos{goal.x, goal.y}, m_record.arrivalCallback.release());
        }
        break;
    default: break;
    }
}

// ---- Cheering ----

// Callbacks and small overrides. The cheer the job manager asks
// of every dwarf that is not held: out of water the dwarf keeps its state and activity and
// cheers (state 45) for 3 to 8 seconds, then stands idle (EndCheer).
void Worker::Cheer()
{
    if (IsInLiquid())
        return;
    m_record.savedCombat[0] = GetState();
    m_record.savedCombat[1] = GetActivity();
    // The dwarf's timer list ends the cheer (EndCheer).
    AddTimer(
        3.0f + 5.0f * Random::Float(), [this] { EndCheer(); }, {}, kCheerTimerTag);
    SetState(kStateCheering);
}

// ---- Water ----

// The creature physics found the dwarf falling into liquid deeper than 2: water trains the
// "swimmer" skill (OnEnterWater).
void Worker::OnEnterLiquid()
{
    if (GetWaterLevel() >= 3)
        OnEnterWater();
}

void Worker::OnEnterWater() { GrowSkill(Prop_swimmer, 2.0f); }

// ---- Hand-held item skeletons ----

void Worker::SetEquipmentAnimation(int32_t slotKind, int32_t resource)
{
    SetEquipmentAnimation(slotKind, resource, m_body.skeletons);
}

void Worker::SetEquipmentAnimation(int32_t slotKind, int32_t resource,
                                   const std::vector<Ref<SpineAnimationEntity>>& skeletons)
{
    if (slotKind < 3 || slotKind > 5)
        return;
    for (const Ref<SpineAnimationEntity>& skeleton : skeletons)
        if (skeleton)
            skeleton->ClearChildren();
    const VoduvResource* item = VoduvResource::Get(resource);
    if (!item || !item->HasProperty(Prop_spine))
        return;
    const String spine = item->properties.GetString(static_cast<PropertyEnum>(Prop_spine));
    SpineAnimator* animator = SpineAnimator::InstanceIfExists();
    if (spine.empty() || !animator)
        return;
    const HashString slot(item->HasProperty(Prop_pistol) ? kPistolSlot : kRifleSlot);
    for (const Ref<SpineAnimationEntity>& skeleton : skeletons)
    {
        if (!skeleton)
            continue;
        Ref<SpineAnimationEntity> held = animator->CreateEntity(HashString(spine.c_str()), 1);
        if (!held)
            continue;
        // The item's text table names the animation its skeleton idles in (empty without one).
        held->SetAnimationByName(item->GetParam("idle"), true);
        skeleton->AttachChild(slot, held.Get());
    }
}

void Worker::LogNoWay(uint32_t kind, const CellPos& goal, const char* what) const
{
    const int64_t id = GetTransform()->GetId();
    if (!ColonyDebugLog::Changed(ColonyDebugLog::kDwarfWalk, id, ColonyDebugLog::CellReason(kind, goal.x, goal.y)))
        return;
    const vec2i& at = GetOccupiedCell();
    std::string line = "dwarf " + std::to_string(id) + " at (" + std::to_string(at.x) + ", " + std::to_string(at.y) +
                       ") finds no way to " + what;
    if (goal.x >= 0 && goal.y >= 0)
        line += " at (" + std::to_string(goal.x) + ", " + std::to_string(goal.y) + ")";
    ColonyDebugLog::Write(line);
}
