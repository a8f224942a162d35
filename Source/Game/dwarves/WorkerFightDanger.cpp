// The dwarf in danger: calling comrades for help, fleeing with its memory of scares at a job, and
// the ranged fighter's distance to its target.
#include "Source/Game/dwarves/Worker.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/IPathThreat.h"
#include "Source/Game/ai/PathWorker.h"
#include "Source/Game/ai/PathWorkerEscape.h"
#include "Source/Game/ai/PathWorkerEscapeFromCell.h"
#include "Source/Game/ai/PathWorkerRetreat.h"
#include "Source/Game/dwarves/FoeCell.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/WorldClock.h"
#include "Source/Game/world/GridGeometry.h"
#include "Source/Game/world/World.h"
#include "core/Config.h"
#include "core/KeptList.h"
#include "core/PropertyEnum.h"

#include <cmath>

namespace
{
// The cells are widened to 64 bits before subtracting, so far-apart cells cannot overflow. The
// result stays squared and is compared with squared radii: cells 3 and 4 apart on the axes give
// 25.
int64_t DangerCellDistSq(const vec2i& a, const vec2i& b)
{
    const int64_t dx = static_cast<int64_t>(a.x) - b.x;
    const int64_t dy = static_cast<int64_t>(a.y) - b.y;
    return dx * dx + dy * dy;
}

// Without a Config the wait is 0. Help calls still pause then, because their callers want
// helpCallCooldown below zero, not at zero.
float DangerDoAgainTime()
{
    const Config* config = Config::InstanceIfExists();
    return config ? config->doagaintime : 0.0f;
}
} // namespace

// Sends the other dwarves within the radius (cells) against the attacker: every willing one,
// or only those that have stood idle for 3 s.
void Worker::CallComrades(IEnemyBase* attacker, int32_t radius, bool idleOnly)
{
    AIManager* manager = AIManager::InstanceIfExists();
    if (!manager || !attacker)
        return;
    // The limit is inclusive: radius 5 gives 25, so a dwarf 3 and 4 cells away is still called,
    // while one 4 and 4 away (32) is not.
    const int64_t reach = static_cast<int64_t>(radius) * radius;
    // A copy, in a borrowed kept list: an engaging dwarf may change the job manager's lists.
    KeptList<std::vector<Worker*>> kept;
    std::vector<Worker*>& dwarves = kept.Get();
    dwarves.assign(manager->GetWorkers().begin(), manager->GetWorkers().end());
    for (Worker* dwarf : dwarves)
    {
        if (dwarf == this || dwarf->IsSteered() || dwarf->IsOutOfPlay() ||
            DangerCellDistSq(dwarf->GetOccupiedCell(), GetOccupiedCell()) > reach)
            continue;
        const int32_t activity = dwarf->GetActivity();
        const int32_t state = dwarf->GetState();
        if (idleOnly)
        {
            if ((state != kStateStanding && state != kStateTimedIdle) || dwarf->GetStandingTime() < 3.0f)
                continue;
        }
        else
        {
            // Against an animal, slug or toad only standing dwarves join; against other attackers
            // a dwarf may leave its work. WantsToAttack is more than a test: it can zero
            // cooldowns[0] of a dwarf with a bed, so calling it more often or earlier changes
            // behaviour.
            const bool animal = attacker->IsType(kCategoryAnimal) || attacker->IsType(kTypeSlugOrToad);
            if (!dwarf->WantsToAttack(attacker) || (state != kStateStanding && animal) || activity == kActivityFight ||
                activity == kActivityEatItem || activity == kActivitySleep)
                continue;
        }
        // EngageTarget reads the target back through GetAttackTarget, so it has to be set first.
        dwarf->SetAttackTarget(attacker);
        dwarf->EngageTarget();
    }
}

// Danger: help calls, fleeing and ranged positioning.
void Worker::CallForHelp(IEnemyBase* attacker, bool hurt)
{
    if (!attacker || m_record.helpCallCooldown >= 0.0f)
        return;
    // A ghost brings no comrades, yet the cool-down below still starts.
    if (!attacker->IsType(kTypeGhost))
    {
        const int32_t radius = static_cast<int32_t>(GetCallHelpRadius());
        // Only a hurt dwarf whose group is not losing limits the call to idle comrades. An unhurt
        // caller, or a losing group, summons every willing one.
        CallComrades(attacker, radius, hurt && !IsGroupLosing());
    }
    m_record.helpCallCooldown = DangerDoAgainTime();
}

void Worker::Flee(IEnemyBase* attacker)
{
    if (GetActivity() == kActivityFleeing || GetState() == kStateClimbing)
        return;
    const Config* config = Config::InstanceIfExists();
    // The scare is stored before AbortTask, while the job is still at hand. A flight without an
    // attacker adds no record but still counts the earlier ones.
    if (m_record.task && attacker)
        m_fight.fearRecords.push_back({m_record.task, attacker, WorldClock});
    if (m_record.task)
    {
        const float valid = config ? config->fearlistvalidtime : 0.0f;
        std::erase_if(m_fight.fearRecords,
                      [valid](const WorkerFightState::FearRecord& record) { return WorldClock - record.time > valid; });
        int32_t count = 0;
        // Scares are matched by cell and work bits, not by job object, so a new job for the same
        // work on the same cell inherits them. With a limit of 3, two valid earlier scares plus
        // this one make the dwarf avoid the job; a limit of 0 or less turns this off.
        for (const WorkerFightState::FearRecord& record : m_fight.fearRecords)
            if (record.job && record.job->GetCell() == m_record.task->GetCell() &&
                (record.job->GetType() & CharTask::kInstanceWork) ==
                    (m_record.task->GetType() & CharTask::kInstanceWork))
                ++count;
        if (config && config->fearlistchangetaskcount > 0 && count >= config->fearlistchangetaskcount)
            AvoidJob(m_record.task.Get(), config->fearexcludetasktime);
    }
    AbortTask();
    if (attacker)
    {
        // Shares its cool-down with CallForHelp, so a recent call there keeps this one silent, and
        // the reverse.
        if (m_record.helpCallCooldown < 0.0f)
        {
            if (!attacker->IsType(kTypeGhost))
                CallComrades(attacker, static_cast<int32_t>(GetCallHelpRadius()), false);
            m_record.helpCallCooldown = DangerDoAgainTime();
        }
        Say("scared");
    }
    // The base version is named on purpose: Worker::ClearTarget refuses to release a marked live
    // animal and would set the dwarf standing.
    Battle::ClearTarget();
    SetActivity(kActivityFleeing);
    SetState(kStateWaitingForPath);
    // Old searches go before the escape is requested; cancelling afterwards would hit the new
    // request too.
    CancelRequests();
    Ref<PathContainer> container(new PathContainer());
    // The flight from a worm comes with the worm's own escape search; every threat uses the
    // general escape until then.
    Ref<PathMaker> maker(new PathWorkerEscape(this, container.Get()));
    if (PathInstance* request = AddRequest(maker.Get(), GetOccupiedCell(), GetOccupiedCell(), PathContainer::kOnGoal))
    {
        request->requester = this;
        request->onFinishedFn = [this](bool found, PathMaker& search) { OnEscapePathFound(found, search); };
    }
}

// A ranged dwarf keeps its place while its target is within its range plus 2 cells and in
// a free line of fire (a fighter closer than 2 cells squared excepted); otherwise, and once
// its shot timer has run out, it looks for a firing position.
void Worker::KeepFiringPosition()
{
    IEnemyBase* target = GetAttackTarget();
    if (!m_fight.rangedStance || IsSteered() || !target || m_record.rangedCountdown > 0.0f)
        return;
    const float range = GetAttackRange();
    const int64_t d = DangerCellDistSq(GetOccupiedCell(), FoeCellOf(target));
    // With range 6 the reach is 64: a target 8 cells along the row may still be shot at from here,
    // one 9 cells away (81) may not.
    const float reach = (range + 2.0f) * (range + 2.0f);
    if (reach >= static_cast<float>(d))
    {
        // Below 2 means the same cell or one directly beside it; a diagonal neighbour gives
        // exactly 2 and does not force a move.
        if (target->GetKind() == 2 && d < 2)
        {
            PositionForShot();
            return;
        }
        const World* world = GetWorld() ? GetWorld() : CurrentWorld;
        const auto* creature = dynamic_cast<const AI*>(target);
        const vec2f there =
            creature ? creature->GetExactPosition() : target->GetGameObject()->GetTransform()->GetPosition();
        // Without a world the line of fire cannot be confirmed, so the dwarf looks for a new
        // position.
        if (world && HasPointLineOfSight(world, GetExactPosition(), there, 10.0f))
            return;
    }
    PositionForShot();
}

// Picks one of three searches and notes it in shotRequest: 1 leaves the cell in flight, 2
// approaches a distant target, 3 retreats to a ring around a near one.
void Worker::PositionForShot()
{
    if (IsSteered())
        return;
    // An unfinished search is left to run, so repeated calls from KeepFiringPosition do not pile
    // up requests.
    if (const PathInstance* pending = FindRequest(this); pending && !pending->finished)
        return;
    IEnemyBase* target = GetAttackTarget();
    if (!target)
        return;
    const float range = GetAttackRange();
    const vec2i here = GetOccupiedCell();
    const vec2i there = FoeCellOf(target);
    // There is no 2-cell allowance here: with range 6, a target 7 cells away without a free line
    // of fire counts as out of range and is approached.
    const bool outOfRange = static_cast<int64_t>(range * range) < DangerCellDistSq(here, there);
    Ref<PathContainer> container(new PathContainer());
    Ref<PathMaker> maker;
    vec2i goal = here;
    uint8_t arrival = PathContainer::kOnGoal;
    if (MayFlyNow())
    {
        maker = Ref<PathMaker>(new PathWorkerEscapeFromCell(this, container.Get(), nullptr));
        m_fight.shotRequest = 1;
    }
    else if (outOfRange)
    {
        World* world = GetWorld() ? GetWorld() : CurrentWorld;
        const CellPos found =
            world ? FindNearestStandableCell(world, CellPos{there.x, there.y}) : CellPos{there.x, there.y};
        const vec2i stand(found.x, found.y);
        const float dx = static_cast<float>(stand.x - there.x);
        const float dy = static_cast<float>(stand.y - there.y);
        // Even the standable cell nearest the target is too far to shoot from. The target is
        // remembered, so FindTarget passes over it, and then dropped.
        if (std::sqrt(dx * dx + dy * dy) > range)
        {
            RememberAttacker(target, kKeepUntilMoved);
            Battle::ClearTarget();
            return;
        }
        maker = Ref<PathMaker>(new PathWorker(this, container.Get(), kPathTime));
        goal = stand;
        arrival = PathContainer::kOnGoal;
        m_fight.approaching = 1;
        m_fight.shotRequest = 2;
    }
    else
    {
        // Range 6 gives radii 5 and 8, passed on as squares 25 and 64. The outer one equals the
        // reach in KeepFiringPosition, so a place on the ring is not rejected there for distance.
        const int32_t inner = static_cast<int32_t>(range - 1.0f);
        const int32_t outer = static_cast<int32_t>(range + 2.0f);
        m_fight.retreatRadii = {inner * inner, outer * outer};
        maker = Ref<PathMaker>(new PathWorkerRetreat(this, container.Get(), dynamic_cast<const IPathThreat*>(target),
                                                     inner * inner, outer * outer));
        m_fight.shotRequest = 3;
    }
    if (PathInstance* request = AddRequest(maker.Get(), here, goal, arrival))
    {
        request->requester = this;
        // Approach and flight share the handler that RequestPathTo also uses; only the retreat has
        // its own.
        if (m_fight.shotRequest == 3)
            request->onFinishedFn = [this](bool found, PathMaker& search) { OnRetreatPathFound(found, search); };
        else
            request->onFinishedFn = [this](bool found, PathMaker& search) { OnEscapeCellPathFound(found, search); };
    }
}
