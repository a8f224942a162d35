// The madness rider: its roam plan, the catch test, the leap, the ride glued to the dwarf's head,
// the drain, the release, its targets, damage and network copy, and its factory row.
#include "Source/Game/races/MadnessRider.h"

#include "Source/Game/ai/AI_TaskGoto.h"
#include "Source/Game/ai/AI_TaskMoves.h"
#include "Source/Game/ai/AI_TaskSetters.h"
#include "Source/Game/ai/AI_TaskWaits.h"
#include "Source/Game/ai/PassRights.h"
#include "Source/Game/ai/PathContainer.h"
#include "Source/Game/ai/PathWalk.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/objects/FrameRate.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/races/CreatureAnimationTable.h"
#include "Source/Game/races/RiderMoveRules.h"
#include "Source/Game/render/IAnimation.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/world/BlockType.h"
#include "core/Container.h"
#include "core/HashString.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"
#include "core/SimpleVariant.h"
#include "core/XmlParam.h"

#include <cmath>
#include <memory>
#include <tinyxml.h>

namespace
{
// Runs a monster that catches a target, rides on its head and lets go again. Update advances the
// task queue and the base monster, then the battle, the catch test and the ride. A successful test
// lets StartCatch replace the queue, and the "catch" animation event makes UpdateRide replace it
// once more with the flight, the timed ride and the release. The methods are tied together by
// m_caught and the state kRiding, which also switches off target search, chasing, collision and
// gravity. The caught object's id goes out as a network parameter, from which OnNetParamReceived
// restores m_caught.
[[maybe_unused]] const bool s_riderRow = MonstersManager::RegisterSpecies(
    MadnessRider::kAi, [](const String& kind, World* world) -> Creature* { return new MadnessRider(kind, world); });

constexpr CreatureAnimation kRiderAnimations[] = {
    {"catch", MadnessRider::kAnimCatch},
    {"catch_idle", MadnessRider::kAnimCatchIdle},
};
const uint32_t kParamCatchEnemy = HashName("NET_PARAM_CATCH_ENEMY");
constexpr int32_t kRiderDwarfTypes[] = {1, 35874, 41};
// Start value of the best squared distance in FindTarget: an object 100 or more cells away (100 *
// 100 = 10000) is still counted there but is never chosen.
constexpr int64_t kRiderNoTarget = 10000;
constexpr const char* kDwarfSlot = "dwarf";

int64_t RiderSquaredCells(const vec2i& a, const vec2i& b)
{
    // Widened to 64 bits before the subtraction, so neither the difference nor its square
    // overflows for cells far apart.
    const int64_t dx = static_cast<int64_t>(a.x) - b.x;
    const int64_t dy = static_cast<int64_t>(a.y) - b.y;
    return dx * dx + dy * dy;
}

// The bone's offset from the creature's position in its current skeleton animation; (0, 0) without
// a skeleton or the bone.
vec2f BoneOffset(const AI& creature, const char* bone)
{
    // The cast of a null animation is null too, so a creature without a current animation also
    // gets the zero offset.
    const auto* skeleton = dynamic_cast<const SpineAniWrapper*>(creature.GetCurrentAnimation());
    if (!skeleton)
        return vec2f(0.0f, 0.0f);
    return skeleton->GetBonePosition(bone, creature.GetFacing(), 1.0f);
}

// The "head" bone of a caught dwarf: in its current animation, or else in the skeleton the dwarf
// is drawn with (a dwarf's poses play on its own skeleton rather than as an animation of the base).
vec2f DwarfHeadOffset(Worker& dwarf)
{
    if (dynamic_cast<const SpineAniWrapper*>(dwarf.GetCurrentAnimation()))
        return BoneOffset(dwarf, "head");
    if (SpineAnimationEntity* skeleton = dwarf.GetSpineEntity())
        return skeleton->GetBonePosition("head", dwarf.GetFacing(), 1.0f);
    return vec2f(0.0f, 0.0f);
}

void SendValue(AI* receiver, const char* message, int32_t value)
{
    if (receiver)
        receiver->OnMessage(String(message), SimpleVariant(value));
}
} // namespace

MadnessRider::MadnessRider(const String& kindName, World* world) : Monster(kindName, world)
{
    SetTypeCode(kTypeRider);
    GetPassRules().Add(new PassRightsBlockDoor());
    SetUseGoToHandling(false);
}

MadnessRider::~MadnessRider() { ReleaseDwarf(); }

TiXmlElement* MadnessRider::LoadParams()
{
    // The base reads its keys first, so the water and diving settings made below, with the rider's
    // own defaults, are the ones that stay.
    TiXmlElement* definition = Monster::LoadParams();
    SetWaterImmune(XmlParam::ReadBool(definition, "params/water_immune", true));
    SetCanSwim(XmlParam::ReadBool(definition, "params/can_swim", false));
    SetDiving(XmlParam::ReadBool(definition, "params/can_dive", true));
    LoadCreatureAnimations(*this, definition, "animations", kRiderAnimations, kAnimTableSize);
    // The caught dwarf is drawn at the "dwarf" slot, in the rider's draw order.
    auto self = std::make_shared<SafeRef<MadnessRider>>(this);
    // Placed after the animations are loaded, so that the skeletons of the "catch" pair get the
    // listener as well. The listener holds a SafeRef instead of a bare pointer and draws nothing
    // once that reference is empty.
    for (const Ref<IAnimation>& animation : GetAnimations())
        if (auto* skeleton = dynamic_cast<SpineAniWrapper*>(animation.Get()))
            if (SpineAnimationEntity* instance = skeleton->GetInstance())
                instance->AddSlotListener(
                    std::string_view(kDwarfSlot),
                    [self](SpineAnimationEntity::SlotGeom*) {
                        if (MadnessRider* rider = self->Get())
                            rider->DrawCaught();
                    },
                    true);
    return definition;
}

void MadnessRider::DrawCaught()
{
    // A caught object that is not a Worker fails this cast and is not drawn at the slot, although
    // the ride itself works with any Battle.
    auto* dwarf = dynamic_cast<Worker*>(m_caught.Get());
    const IGameWorld* world = IGameWorld::Of(GetMoveWorld());
    if (dwarf && world)
        dwarf->Draw(world->GetCameraOffset());
}

// ---- The frame ----

void MadnessRider::Think()
{
    // A whole plan is queued at once: the walk to the portal target, a pause of 1 to 3 seconds, a
    // short stroll and a second pause. Nothing is added until that queue has run empty.
    const int32_t activity = GetActivity();
    if (!IsEmpty() || activity == kActivityFleeing || activity == kActivityAttack || activity == kActivityBusy)
        return;
    Add(new AI_TaskGoto(this, new PathMaker(this, new PathContainer()), GetPortalTarget(), kActivityRoam,
                        PathContainer::kOnGoal));
    Add(new AI_TaskIdle(this, 1.0f + 2.0f * Random::Float()));
    const int32_t side = Random::Int(2) == 0 ? -1 : 1;
    // The sign carries the direction: side -1 with a draw of 6 gives -6, so a rider at column 20
    // strolls to column 14 of the same row.
    const int32_t reach = side * Random::Range(4, 8);
    const vec2i cell = GetCell();
    Add(new AI_TaskGoto(this, new PathWalk(this, new PathContainer(), reach), vec2i(cell.x + reach, cell.y),
                        kActivityRoam, PathContainer::kOnGoal));
    Add(new AI_TaskIdle(this, 1.0f + 2.0f * Random::Float()));
}

void MadnessRider::Update(float dt)
{
    // Animations advance before the tasks and before UpdateRide, so both work with this frame's
    // animation state and events.
    UpdateAnimations(dt);
    AI_TaskManagerV2::Update(dt);
    Monster::Update(dt);
    // A rider that died in the updates above must not fight, catch or drain in the same frame.
    if (IsDead())
        return;
    UpdateBattle(dt);
    UpdateCatchTest();
    if (GetState() == kRiding)
        UpdateRide(dt);
    // The state is read again because UpdateRide may just have ended the ride. Setting both flags
    // each frame keeps them in step with the state, whichever method changed it; with gravity on,
    // the rider would be pulled off the head.
    const bool free = GetState() != kRiding;
    SetCollides(free);
    SetGravity(free);
}

bool MadnessRider::CatchSucceeds(int32_t framesPerSecond)
{
    // Also keeps the division below from dividing by zero.
    if (framesPerSecond <= 0)
        return true;
    // At 60 frames per second the chance is 0.2 / 60 = 0.0033 per frame, which adds up to roughly
    // 18 percent over a full second of contact, whatever the frame rate.
    const float chance = kCatchChancePerSecond / static_cast<float>(framesPerSecond);
    return chance == 1.0f || chance >= Random::Float();
}

void MadnessRider::UpdateCatchTest()
{
    if (GetState() != kStateAttacking)
        return;
    // m_caught holds a Battle, so an attack target of another kind can be fought but not caught.
    auto* target = dynamic_cast<Battle*>(GetAttackTarget());
    if (!target)
        return;
    const vec2f own = GetPosition();
    const vec2f at = target->GetPosition();
    // Both limits are exclusive: offsets of 59 and 9 units are contact, while 60 across or 10 in
    // height is not.
    if (std::fabs(at.x - own.x) >= kCatchReachX || std::fabs(at.y - own.y) >= kCatchReachY)
        return;
    if (CatchSucceeds(FrameRate::Get()))
        StartCatch(target);
}

void MadnessRider::StartCatch(Battle* target)
{
    // ApplyDamage counts hits outside a ride too. Without this reset, earlier hits would make the
    // first blow of the ride release the dwarf.
    m_hitCount = 0;
    m_caught.Set(target);
    SendValue(target, "catch_by_rider", GetFacing());
    PublishCaught(target->GetNetworkId());
    SetActivity(kRiding);
    SetStateRaw(kRiding);
    // Pending path requests and queued roam tasks go together; either one left over could steer
    // the rider away from the caught object.
    CancelRequests();
    Clear();
    Add(new AI_TaskSetAni(this, kAnimCatch, 0));
    // Think does not test for kRiding, so an empty queue would let it add a roam plan. The wait
    // keeps the queue occupied while UpdateRide looks for the "catch" event.
    Add(new AI_TaskWait(kCatchWait));
}

vec2f MadnessRider::RidePoint() const
{
    Battle* caught = m_caught.Get();
    if (!caught)
        return GetPosition();
    auto* dwarf = dynamic_cast<Worker*>(caught);
    const vec2f head = dwarf ? DwarfHeadOffset(*dwarf) : vec2f(0.0f, 0.0f);
    // Puts the rider's own bone exactly on the head. With the dwarf at (100, 200), its head at (0,
    // -40) and the rider's bone at (5, -10), the result is (95, 170), and the bone lands on (100,
    // 160).
    return caught->GetPosition() + head - BoneOffset(*this, "dwarf_head");
}

void MadnessRider::GlueToCaught()
{
    const Battle* caught = m_caught.Get();
    if (!caught)
        return;
    // The point, its cell and the occupied cell together: placing by cell would pull the rider to
    // the cell's centre.
    PlaceAtPoint(RidePoint());
    SetFacing(caught->GetFacing());
}

void MadnessRider::UpdateRide(float dt)
{
    Battle* caught = m_caught.Get();
    // With the reference empty there is nobody to message or drain, so the ride ends through the
    // state; the tasks still queued run on.
    if (!caught)
    {
        SetState(kStateStanding);
        return;
    }
    IAnimation* animation = GetCurrentAnimation();
    if (animation && animation->GetEvent() == "catch")
    {
        // Cleared at once, since the event would otherwise be found again in the next frame and
        // the queue rebuilt from the start.
        animation->ClearEvent();
        SendValue(caught, "set_way", GetFacing());
        // Taken once, before the flight: the leap aims at this fixed point, and the rider follows
        // a moving dwarf only when "catch_idle" plays.
        const vec2f landing = RidePoint();
        // Drops what is left of StartCatch's wait, so the flight begins at the event and not after
        // the full 2 seconds.
        Clear();
        Add(new AI_TaskDirectFlyNoState(this, landing, kRiding, 2.0f * static_cast<float>(GetWalkSpeed())));
        Add(new AI_TaskWaitForDoneAni(this, kAnimCatch));
        Add(new AI_TaskSetAni(this, kAnimCatchIdle, 1));
        Add(new AI_TaskWait(static_cast<float>(Random::Range(kRideMin, kRideMax))));
        Add(new AI_TaskCallDelegate(new Container<MadnessRider, void()>(this, &MadnessRider::ReleaseDwarf)));
        // ReleaseDwarf empties the queue and resets both values itself. This task matters when the
        // caught object is already gone: ReleaseDwarf then returns early, and the activity is
        // reset here.
        Add(new AI_TaskSetState(this, kActivityNone, kStateStanding));
    }
    // While the "catch" animation still plays, the flight task moves the rider, and gluing would
    // cut the leap short.
    if (GetAnimationIndex() == kAnimCatchIdle)
        GlueToCaught();
    // The timer runs from the first frame of the ride, leap included. Left at 0.4 by the last
    // ride, it brings the first drain after 0.4 seconds; at its initial 0 the drain comes at once.
    // An attack of 10 costs the dwarf 0.7 * 10 = 7 each time.
    m_drainTimer -= dt;
    if (m_drainTimer <= 0.0f)
    {
        m_drainTimer = kDrainInterval;
        caught->ApplyDamage(this, kDrainShare * GetAttack(), 0);
    }
}

void MadnessRider::PlayStepEffect(float dt)
{
    // Glued before the base call, so that the base step already works from the position on the
    // head.
    if (m_caught.Get() && GetAnimationIndex() == kAnimCatchIdle)
        GlueToCaught();
    Monster::PlayStepEffect(dt);
}

void MadnessRider::OnAnimationEvent(float dt)
{
    if (GetState() == kRiding)
    {
        IAnimation* animation = GetCurrentAnimation();
        // Only the idle is restarted. The "catch" animation has to reach its end, because the
        // ride's queue waits for that.
        if (GetAnimationIndex() == kAnimCatchIdle && animation && animation->IsFinished())
            animation->Play(true);
        RefreshEquipmentSlots(false);
        return;
    }
    // The rider's own animations have the indices 40 and 41, so this one comparison covers both.
    if (GetAnimationIndex() >= kAnimCatch)
        SetAnimation(kAnimStop);
    Monster::OnAnimationEvent(dt);
}

// ---- Release ----

void MadnessRider::PublishCaught(uint64_t id)
{
    // The 64-bit id travels as two halves, low one first: 0x0000000200000005 becomes the pair (5,
    // 2), which OnNetParamReceived joins again.
    SetIntPair(kParamCatchEnemy, static_cast<int32_t>(id & 0xFFFFFFFFu), static_cast<int32_t>(id >> 32));
}

void MadnessRider::ReleaseDwarf()
{
    // The timed task, the third hit, death and the destructor all come through here. The first
    // call empties m_caught, so a later one ends at this check and sends no second message.
    Battle* caught = m_caught.Get();
    if (!caught)
        return;
    caught->Post(String("catch_by_rider_free"));
    m_caught.Set(nullptr);
    // Sent as a single integer and not as a pair; the receiver's other branch turns it into id 0
    // and so empties its reference.
    SetIntParam(kParamCatchEnemy, 0, false);
    // Drops the rest of the ride plan, which would otherwise go on after an early release by hits.
    Clear();
    SetActivity(kActivityNone);
    SetStateRaw(kStateStanding);
}

// ---- The path search ----

bool MadnessRider::IsCellBlocked(int32_t x, int32_t y, bool flag, const vec2i& from) const
{
    // This rule can only open cells: one it does not count as open still gets the base monster's
    // answer.
    if (RiderMoveRules::CountsAsOpen(*this, x, y, flag))
        return false;
    return Monster::IsCellBlocked(x, y, flag, from);
}

bool MadnessRider::CanMoveBetween(const vec2i& neighbour, const SearchNode& node) const
{
    return RiderMoveRules::CanMoveBetween(*this, neighbour, node);
}

bool MadnessRider::CanMoveUp(const vec2i& neighbour, const SearchNode& node) const
{
    return RiderMoveRules::CanMoveUp(*this, neighbour, node);
}

bool MadnessRider::CanJumpGap(const vec2i& next) const
{
    (void)next;
    return false;
}

void MadnessRider::UpdateMovement()
{
    RiderMoveRules::Leap leap;
    if (GetState() == kStateWalking && IsOnGround() && RiderMoveRules::FindLeap(*this, leap))
    {
        bool deep = false;
        // The water is measured at the next path point, and only when the rider itself is in
        // liquid. If the path, its point or the world is lacking, the leap counts as shallow.
        if (IsInLiquid())
            if (const PathContainer* path = GetPath())
                if (const PathPoint* next = path->GetPoint(0))
                    if (const World* world = GetMoveWorld())
                        deep =
                            Water::GetWaterLevel(*world, CellPos{next->x, next->y}) > RiderMoveRules::kDeepWaterLevel;
        SetFacing(static_cast<int8_t>(leap.side));
        // The side gives the sideways speed its sign, 20 or -20; the upward speed depends on the
        // height in cells and on the water.
        SetOwnJump(vec2f(20.0f * static_cast<float>(leap.side), RiderMoveRules::LeapSpeed(leap.cells, deep)), leap.side,
                   kJumpDelay, kStateJumpUp);
        // The base movement is left out for this frame, as it would go on walking the path that
        // the leap has just taken over.
        return;
    }
    Monster::UpdateMovement();
}

// ---- Fighting ----

IEnemyBase* MadnessRider::FindTarget()
{
    if (GetState() == kRiding)
        return nullptr;
    const EnemyManager* enemies = EnemyManager::InstanceIfExists();
    if (!enemies)
        return nullptr;
    const vec2i own = GetCell();
    const int64_t radius = GetRadius();
    IEnemyBase* best = nullptr;
    int64_t bestDistance = kRiderNoTarget;
    int32_t count = 0;
    for (IEnemyBase* object : enemies->GetActive())
    {
        if (!object || !object->IsAnyTypeInRange(std::begin(kRiderDwarfTypes), std::end(kRiderDwarfTypes)) ||
            !object->IsAlive() || object->IsOutOfReach())
            continue;
        const int64_t distance = RiderSquaredCells(object->GetCell(), own);
        // Compared as squares and exclusive: with a radius of 8, an offset of (5, 6) gives 61 < 64
        // and counts, while (8, 0) gives 64 and does not.
        if (distance >= radius * radius || IsRememberedAttacker(object))
            continue;
        ++count;
        // Strictly less, so of two dwarves equally far away the one earlier in the registry wins.
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = object;
        }
    }
    SetCandidateCount(count);
    return best;
}

bool MadnessRider::CanEngage(IEnemyBase* candidate) { return GetState() != kRiding && Monster::CanEngage(candidate); }

void MadnessRider::ChaseTarget()
{
    if (GetState() == kRiding)
        return;
    Monster::ChaseTarget();
}

void MadnessRider::ApplyDamage(IEnemyBase* attacker, float damage, int32_t kind)
{
    Monster::ApplyDamage(attacker, damage, kind);
    ++m_hitCount;
    // The count also grows outside rides and can pass the limit, hence the comparison by at least;
    // without a caught object the release does nothing.
    if (m_hitCount >= kReleaseHits)
        ReleaseDwarf();
    if (IsDead())
        return;
    if ((GetActivity() == kActivityAttack && GetState() != 2) || (attacker && GetAttackTarget() == attacker) ||
        IsRememberedAttacker(attacker))
        return;
    SetAttackTarget(attacker);
    Monster::ChaseTarget();
}

void MadnessRider::Die()
{
    // Freed first, so that the base death runs on a rider that holds nobody and has left the
    // riding state.
    ReleaseDwarf();
    Monster::Die();
}

void MadnessRider::OnNetParamReceived(uint32_t nameHash, const NetParamValue& value)
{
    if (nameHash != kParamCatchEnemy)
        return;
    // Each half passes through uint32_t before it is widened. A low half stored as -1 would
    // otherwise be sign-extended and overwrite the high half with ones.
    const uint64_t id =
        value.kind == NetParamValue::kIntPair
            ? (static_cast<uint64_t>(static_cast<uint32_t>(value.b)) << 32) | static_cast<uint32_t>(value.a)
            : static_cast<uint64_t>(static_cast<uint32_t>(value.a));
    Battle* found = nullptr;
    if (id != 0)
        if (const EnemyManager* enemies = EnemyManager::InstanceIfExists())
            found = dynamic_cast<Battle*>(enemies->FindById(id));
    // Id 0 and an id the registry does not know both end as an empty reference, so an older catch
    // does not linger.
    m_caught.Set(found);
}
