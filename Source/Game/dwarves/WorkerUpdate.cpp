// The dwarf's frame: its steps in their fixed order (timers, death, the player's click target,
// horns and siege mode, speed and breath, the movement base, the combat step and the job start,
// idle clean-ups, a failed arrival and the routine of the current activity), and the player's
// point-and-click order. Nothing here allocates in a steady frame: path searches are only queued.
#include "Source/Game/dwarves/Worker.h"

#include "Source/Game/ai/PathMaker.h"
#include "Source/Game/ai/PathWorkerCheckPointClickPath.h"
#include "Source/Game/buildings/CrashVisitHistory.h"
#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/combat/MHorn.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/world/GridGeometry.h"
#include "Source/Game/world/World.h"
#include "core/Config.h"

#include <algorithm>
#include <cmath>

namespace
{
int64_t CellDistance2(const vec2i& a, const CellPos& b)
{
    const int64_t dx = static_cast<int64_t>(a.x) - b.x;
    const int64_t dy = static_cast<int64_t>(a.y) - b.y;
    return dx * dx + dy * dy;
}

constexpr CellPos kNoTarget{0, 0};

bool IsRemoteCopy(const Worker& dwarf)
{
    return GameSession::IsNetworkGame() && NetworkHelper::HlkClientExists() &&
           dwarf.GetOwnerPlayerIndex() != NetworkHelper::GetLocalPlayerIndex();
}
// An idle dwarf makes room: from under sand that will fall on it, and after half a second out of
// water or off the cell of another idle dwarf (unless it eats or sleeps there).
void StepOutOfTheWay(Worker& dwarf)
{
    World* world = dwarf.GetWorld() ? dwarf.GetWorld() : CurrentWorld;
    if (!world || dwarf.GetState() != AI::kStateStanding)
        return;
    const vec2i at = dwarf.GetOccupiedCell();
    const int32_t sand = world->GetSandIndex();
    if (sand >= 0 && world->IsInside(at.x, at.y - 1) && world->GetFrontBlockIndex(at.x, at.y - 1) == sand)
    {
        dwarf.StepOutOfCell();
        return;
    }
    if (dwarf.GetStateTime() <= 0.5f)
        return;
    if (dwarf.GetWaterLevel() >= 2)
    {
        dwarf.StepOutOfCell();
        return;
    }
    const int32_t activity = dwarf.GetActivity();
    if (activity != Worker::kActivityEatItem && activity != Worker::kActivitySleep &&
        AIManager::Instance()->FindIdleDwarfAt(CellPos{at.x, at.y}, &dwarf))
        dwarf.StepOutOfCell();
}
} // namespace

// Out of play: held, dead, locked or in a portal (activity 29 with movement mode 11).
bool Worker::IsOutOfPlay() const
{
    return m_record.poseFlags[8] != 0 || (GetActivity() == kActivityTimedIdle && m_record.moveMode == 11) ||
           IsUnavailable();
}

// The player's point-and-click order: ignored while the dwarf is out of play, a remote copy,
// while a horn sounds or in siege mode; a new cell aborts the current job first.
void Worker::SetClickTarget(const CellPos& cell)
{
    World* world = GetWorld() ? GetWorld() : CurrentWorld;
    if (IsOutOfPlay() || IsRemoteCopy(*this) || !MHorn::GetHorns().empty() || AIManager::Instance()->IsSiegeMode())
        return;
    // A cell from outside the grid is no target.
    if (!(cell == kNoTarget) && (!world || !world->IsInside(cell)))
        return;
    if (!(cell == m_record.clickTarget))
        AbortTask();
    m_record.clickTarget = cell;
}

bool Worker::UpdateDead(float dt)
{
    if (GetState() != kStateDead && !IsDead())
    {
        m_record.soulState = 0;
        return false;
    }
    if (m_record.soulState == 1)
    {
        m_record.soulCountdown -= dt;
        if (m_record.soulCountdown <= 0.0f)
            m_record.soulState = 2;
    }
    // The body goes once its fade has ended and no soul waits for its ghost.
    if (m_frame.deathPending && !IsDead() && m_record.soulState == 0 && Count() == 0)
    {
        m_frame.deathPending = false;
        AI::Die();
    }
    return IsDead();
}

void Worker::UpdateClickTarget()
{
    const bool horn = !MHorn::GetHorns().empty();
    AIManager* manager = AIManager::Instance();
    if (IsSteered() || IsOutOfPlay() || m_record.clickTarget == kNoTarget || horn || manager->IsSiegeMode() || IsDead())
    {
        m_record.clickFlags[0] = 0;
        m_record.clickFlags[1] = 0;
        return;
    }
    m_record.poseFlags[6] = 0;
    const int32_t activity = GetActivity();
    const int32_t state = GetState();
    if (activity == kActivityWalkTo || activity == kActivityTimedIdle || state == kStateTimedIdle ||
        state == kStateWaitingForPath)
        return;
    m_record.clickFlags[0] = 1;
    if (CellDistance2(GetOccupiedCell(), m_record.clickTarget) < PathWorkerCheckPointClickPath::kReachedDistanceSq)
    {
        m_record.clickTarget = kNoTarget;
        return;
    }
    // A click into rock or the open air means the nearest place there to stand on.
    if (World* world = GetWorld() ? GetWorld() : CurrentWorld;
        world && !CanEnterCell(m_record.clickTarget.x, m_record.clickTarget.y, false, true))
        m_record.clickTarget = FindNearestStandableCell(world, m_record.clickTarget);
    if (m_record.clickFlags[1])
        return;
    m_record.pathTimer = kPathTime;
    m_record.clickFlags[1] = 1;
    CancelRequests();
    m_record.pendingPathRequest = nullptr;
    // The walk ends at the first standable cell near the target, where the check above drops it.
    Ref<PathMaker> maker(new PathWorkerCheckPointClickPath(this, new PathContainer()));
    PathInstance* request =
        AddRequest(maker.Get(), GetOccupiedCell(), vec2i(m_record.clickTarget.x, m_record.clickTarget.y),
                   PathContainer::kOnGoal | PathContainer::kBesideGoal);
    if (!request)
        return;
    request->requester = this;
    AddWish(GetNeedWish("thinking"), 0, false, -1);
    request->onFinishedFn = [this](bool found, PathMaker& search) { OnClickPathFound(found, search); };
}

void Worker::UpdateHorns()
{
    const std::vector<MHorn*>& horns = MHorn::GetHorns();
    if (IsSteered() || IsOutOfPlay() || horns.empty() || AIManager::Instance()->IsSiegeMode() || IsDead())
    {
        m_record.shelterFlags[2] = 0;
        return;
    }
    const int32_t activity = GetActivity();
    const int32_t state = GetState();
    if (activity == kActivityStepAside || activity == kActivityFleeing || activity == kActivityFight ||
        activity == kActivityWalkTo || activity == kActivityTimedIdle || state == kStateTimedIdle ||
        state == kStateWaitingForPath)
        return;
    m_record.clickTarget = kNoTarget;
    m_record.shelterFlags[2] = 1;
    const vec2i& at = horns.front()->GetTransform()->GetCell();
    const CellPos hornCell{at.x, at.y};
    if (CellDistance2(GetOccupiedCell(), hornCell) > 16)
    {
        m_record.pathTimer = kPathTime;
        WalkTo(hornCell, nullptr);
    }
}

void Worker::UpdateSiege()
{
    AIManager* manager = AIManager::Instance();
    World* world = GetWorld() ? GetWorld() : CurrentWorld;
    if (IsSteered() || IsOutOfPlay() || IsDead() || !world)
        return;
    if (!manager->IsSiegeMode())
    {
        if (m_record.shelterFlags[0] && (IsActiveMovementState(GetState()) || !AllDone()))
        {
            CancelRequests();
            AbortTask();
        }
        m_record.shelterCell = kNoTarget;
        m_record.reachedShelterCell = kNoTarget;
        m_record.visitedShelters.clear();
        m_record.shelterList.clear();
        m_record.shelterFlags[0] = 0;
        m_record.shelterFlags[1] = 0;
        return;
    }
    m_record.clickTarget = kNoTarget;
    m_record.poseFlags[6] = 0;
    const vec2i here = GetOccupiedCell();
    const CellPos cell{here.x, here.y};
    if (m_record.shelterFlags[0])
    {
        if (!IsActiveMovementState(GetState()) && AllDone() && GetState() != kStateTimedIdle &&
            GetState() != kStateWorking)
            m_record.shelterFlags[0] = 0;
        return;
    }
    if (m_record.shelterFlags[1] && m_record.reachedShelterCell == cell)
        return;
    if (manager->IsShelterCell(cell))
    {
        m_record.shelterFlags[1] = 1;
        m_record.reachedShelterCell = cell;
        return;
    }
    m_record.shelterFlags[0] = 1;
    m_record.shelterFlags[1] = 0;
    // The shelter of a world without known houses: its start cell.
    m_record.shelterCell = world->GetStartCell();
    AbortTask();
    m_record.pathTimer = kPathTime;
    CancelRequests();
    Ref<PathMaker> maker(new PathMaker(this, new PathContainer()));
    PathInstance* request = AddRequest(maker.Get(), here, vec2i(m_record.shelterCell.x, m_record.shelterCell.y),
                                       PathContainer::kOnGoal | PathContainer::kBesideGoal);
    if (!request)
        return;
    request->requester = this;
    request->onFinishedFn = [this](bool found, PathMaker& search) { OnShelterPathFound(found, search); };
}

void Worker::UpdateSpeedAndBreath(float dt)
{
    const int32_t activity = GetActivity();
    float factor;
    if (activity == kActivityFleeing)
        factor = 1.5f;
    else if (m_record.shelterFlags[0])
        factor = m_record.stanceFlags[2] ? 0.5f : 1.5f;
    else if (activity == kActivityFight)
        factor = 1.3f;
    else
        factor = 1.0f - 0.1f * static_cast<float>(std::min<size_t>(m_record.carried.size(), 3));
    // Speed-changing affecters (a drink, frost) scale every gait; a climber's own speed follows.
    SetSpeedFactor(factor * GetAffecterSpeed());
    ApplyClimbingSpeed();

    const float swim = SwimmingSkill();
    if (swim > 0.0f)
    {
        SetCanSwim(true);
        SetWaterImmune(true);
        if (swim <= m_record.breathReserve && !m_record.breathFull)
            m_record.breathFull = 1;
        if (m_record.breathReserve <= 0.0f && m_record.breathFull)
            m_record.breathFull = 0;
        const int32_t level = GetWaterLevel();
        if (level < 3 && m_record.breathReserve < swim)
            m_record.breathReserve = std::min(swim, m_record.breathReserve + swim * dt / 10.0f);
        else if (level >= 3 && m_record.breathReserve > 0.0f)
            m_record.breathReserve = std::max(0.0f, m_record.breathReserve - dt);
    }
}

void Worker::RevealSight()
{
    World* world = GetWorld() ? GetWorld() : CurrentWorld;
    const vec2i& at = GetOccupiedCell();
    if (world && world->IsInside(at.x, at.y))
        world->RevealCells(CellPos{at.x, at.y}, GetRadius());
}

// Everything the dwarf does in one frame, in a fixed order of steps: timers, death, the
// player's click target, horns and siege mode, speed, breath, the movement base, the combat
// step and the job start, the idle clean-ups, a failed arrival, and the activity's routine.
void Worker::Update(float dt)
{
    // ---- Every frame ----
    UpdateFlyingFlag();
    m_record.pathTimer -= dt;
    m_record.secondTimer -= dt;
    if (m_record.secondTimer <= 0.0f)
        m_record.secondTimer = 1.0f;
    // Near the ground at the end of a long fall the parachute opens and carries the dwarf down.
    m_parachute.UpdateFall(dt);
    // In a network game the combat layer tells the other machines the dwarf's state, position and
    // activity, which their copies of it follow.
    if (GameSession::IsNetworkGame())
        SendNetState(dt);
    if (m_record.poseFlags[8])
    {
        // Held by a zombie: only the animation runs.
        OnAnimationEvent(dt);
        return;
    }
    SyncCarriedCount();
    UpdateFloatingText();
    World* world = GetWorld() ? GetWorld() : CurrentWorld;
    const float cellSize = static_cast<float>(world ? world->GetCellSize() : 60);
    if (GetState() == kStateWalking && GetVelocity().x != 0.0f)
    {
        const float d = std::fabs(GetVelocity().x) * dt;
        m_record.savedFloats[1] += d;
        m_frame.walkedCells += d / cellSize;
        if (m_record.savedFloats[1] >= cellSize * 1000.0f)
            StoreAchievements::SetAchievement("ACH_PEDESTRIAN");
    }
    // The dwarf's own light is the world's ambient colour, a little brighter (set only when it
    // changes: a new colour makes the lights be worked out again).
    if (world)
    {
        const Color3i& ambient = world->GetAmbientColour();
        const Color3i own(std::clamp(ambient.r + 50, 0, 255), std::clamp(ambient.g + 50, 0, 255),
                          std::clamp(ambient.b + 50, 0, 255));
        if (!(own == DLight::GetColour()))
            DLight::SetColour(own);
    }
    if (UpdateDead(dt))
        return;

    // ---- The living dwarf ----
    m_frame.stateTime += dt;
    m_frame.activityTime += dt;
    SetCanSwim(!IsWaterImmune());
    m_record.healTimer -= dt;
    m_record.helpCallCooldown -= dt;
    m_record.sleepHitCountdown -= dt;
    m_record.chatCooldown -= dt;
    if (GetState() == 45 && m_frame.stateTime > 6.0f)
        SetState(kStateStanding);
    if (GetActivity() == kActivityFleeing && m_frame.stateTime > 3.0f)
        SetActivity(kActivityNone);
    // Drinks and other timed buffs run out, then the dwarf's own timers (the dance, the cheer).
    UpdateAffecters(dt);
    UpdateTimers(dt);
    UpdateAutoladders();
    if (IsSteered() && GetState() == kStateTimedIdle && m_record.moveMode == 0)
    {
        SetActivity(kActivityNone);
        SetState(kStateStanding);
    }
    if (m_record.shelterFlags[3] && GetState() != kStateTimedIdle &&
        CanEnterCell(GetOccupiedCell().x, GetOccupiedCell().y, true, true))
        CommandSleep(true);
    // A hunted creature that died is no target any more.
    if (const IEnemyBase* hunted = GetHuntTarget(); hunted && !hunted->IsAlive())
        ClearHuntTarget();
    UpdateClickTarget();
    UpdateHorns();
    UpdateSiege();
    UpdateAttachedEffects(dt);
    UpdateGroundEffect();
    UpdateSpeechBubble();
    // A dwarf riding a lift cabin waits in it.
    if (m_record.lift && m_record.moveMode == kMoveElevatorRide && GetState() != kStateTimedIdle)
        SetState(kStateTimedIdle);
    if (GetState() == kStateTimedIdle && GetActivity() != kActivityTimedIdle && m_record.moveMode == 0)
    {
        SetActivity(kActivityNone);
        SetState(kStateStanding);
    }
    if (IsInLiquid() && !IsWaterImmune())
    {
        const int32_t state = GetState();
        if (state == 27 || state == kStateWorking || state == kStateCrafting || state == kStateSleeping)
        {
            AbortTask();
            SetState(kStateStanding);
        }
    }
    UpdateBeforeMovement(dt);
    UpdateSpeedAndBreath(dt);

    // Unloading on a warehouse cell, the path checks and the rides, then the flight, before the
    // movement base moves the dwarf.
    UnloadAtWarehouse();
    UpdatePathChecks();
    UpdateTransport(dt);
    UpdateDirectControl();
    UpdateFlight(dt);
    // The movement base: movement, path following and the dwarf's own path requests. The combat
    // layer's frame is not run whole: the dwarf stepped its affecters already, once this frame.
    RunFirstUpdate(dt);
    // The hearts follow the dwarf's own health (the base's is not the dwarf's).
    EnergyUI::SetValue(dt, m_health);
    AI::Update(dt);
    UpdateAfterMovement();
    UpdateNeeds(dt);
    if (IsOutOfPlay())
    {
        m_fight.wasOutOfPlay = 1;
        return;
    }
    if (m_fight.wasOutOfPlay)
    {
        m_fight.wasOutOfPlay = 0;
        ResetBattle();
    }
    UpdateSleepPose();
    UpdatePausedPose();
    UpdateMovedSteps();
    // A dwarf that moved on uncovers the ground within its sight.
    if (IsCellChanged())
        RevealSight();
    // The broken cell the dwarf stands in counts as visited now.
    if (CrashVisitHistory* history = CrashVisitHistory::InstanceIfExists(); history && world)
        history->Touch(*world, CellPos{GetOccupiedCell().x, GetOccupiedCell().y});

    m_record.age += dt;
    for (float& countdown : m_record.restCountdowns)
        countdown -= dt;
    for (float& cooldown : m_record.cooldowns)
        cooldown -= dt;
    m_record.carriedFoodCooldown -= dt;
    m_record.buildWithCarriedCooldown -= dt;
    UpdateBubbles();
    // The attackable interface's own step, steered or not.
    UpdateMissileHits();
    if (!IsSteered())
    {
        UpdateBattle(dt);
        UpdateJobStart();
    }
    UpdateFightFrame(dt);
    UpdateShieldMarkers();
    UpdateWorkMarkers();
    UpdateIdleSteps();
    UpdateGrip(dt);
    UpdateFallFlags();
    UpdatePastimes(dt);
    DispatchActivity(dt);
    UpdateRangedApproach();
    UpdateAnimalBag(dt);
}

void Worker::UpdateIdleSteps()
{
    AIManager* manager = AIManager::Instance();
    if (GetActivity() == kActivityNone || GetState() == kStateStanding)
    {
        if (!manager->IsSiegeMode())
            SetMayTakeJobs(true);
    }
    UpdateCarriedHold();
    StepOutOfTheWay(*this);
    UpdateGettingAway();
    UpdateCabinAndEscape();
    UpdateTornadoEscape();
    UpdateHairIdle();
    if (GetState() == kStateStanding && m_frame.stateTime > 0.5f)
        m_record.activityHistory.clear();
    const int32_t activity = GetActivity();
    const int32_t state = GetState();
    if (activity == kActivityNone &&
        (state == kStateTimedIdle || state == kStateWaitingForPath || state == kStateHanging))
        SetState(kStateStanding);
    else if (activity == kActivityTimedIdle && state == kStateHanging)
        SetState(kStateStanding);
    UpdateTraffic();

    // A dwarf that stopped short of its goal gives the job up and stands confused. A fighter's
    // walk to its foe's cell is ended by the attack cycle as soon as the foe is close: that stop
    // short of the goal is what the walk was for.
    const PathContainer* path = GetPath();
    const bool stoppedByFight = GetActivity() == kActivityFight && GetAttackTarget();
    if (GetState() == kStateArrived && GetActivity() != kActivitySleep && !stoppedByFight && path && path->found &&
        !path->IsArrivedAt(GetOccupiedCell()))
    {
        ReleaseTask();
        if (!IsSwimming())
        {
            SetActivity(kActivityNone);
            SetState(kStateRefusing);
            m_frame.stateTime = 5.0f;
        }
    }
    // Sleep ends only by waking up, a dance or a cheer by its own timer. Timers are not saved: a
    // dwarf loaded while it danced has none left, and stands like any other idle dwarf.
    const int32_t idleState = GetState();
    const bool timedJoy =
        (idleState == kStateDancing || idleState == kStateCheering) && FindLatestTimer(kCheerTimerTag) != 0;
    if (GetActivity() == kActivityNone && m_frame.activityTime > 0.7f && idleState != kStateSleeping && !timedJoy)
        SetState(kStateStanding);
    if (!IsSteered() && GetActivity() == kActivityBuild && !m_record.interruptedTask && m_record.task &&
        !manager->CanStillBuild(*m_record.task))
    {
        ChangeState(kStatePathBroken);
        SetActivity(kActivityNone);
    }
}
