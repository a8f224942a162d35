// The zombie's fighting: its animation step (the hold, the strike choice, the giant's throw
// sequence), the strike with the kick, the tongue catch and the slam, the crowd check, the caught
// creature at the tongue, the giant's messages and the network hook.
#include "Source/Game/ai/CanDigs.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/environment/FireManager.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/races/GroundShaping.h"
#include "Source/Game/races/Zombie.h"
#include "Source/Game/render/IAnimation.h"
#include "core/BBox.h"
#include "core/HashString.h"
#include "core/Random.h"

#include <algorithm>
#include <cmath>

namespace
{
// The first parameter carries the caught creature's network id as two ints, with 0 meaning nothing
// is held. The other three carry a facing of -1 or 1 and stand for the giant's messages below.
const uint32_t kParamCatchEnemy = HashName("NET_PARAM_CATCH_ENEMY");
const uint32_t kParamCatchByGiantEvent = HashName("NET_PARAM_CATCH_BY_GIANT_EVENT");
const uint32_t kParamThrowByGiantEvent = HashName("NET_PARAM_THROW_BY_GIANT_EVENT");
const uint32_t kParamCancelCatchEvent = HashName("NET_PARAM_CANCEL_CATCH_EVENT");

// OnMessage handles the first four texts. The last two go the other way, posted by the zombie to
// the creature it catches and lets go.
constexpr const char* kCatchByGiant = "catch_by_giant";
constexpr const char* kThrowByGiant = "throw_by_giant";
constexpr const char* kCancelCatch = "cancel_catch";
constexpr const char* kReleasedByGiant = "catch_by_rider_free";
constexpr const char* kCatchByZombie = "catch_by_zombie";
constexpr const char* kCatchByZombieFree = "catch_by_zombie_free";

// The chances of the strike choice, the kill of a kick and the caught creature's bite.
constexpr float kCatchFalseChance = 0.35f;
constexpr float kCatchTrueChance = 0.15f;
constexpr float kSuperAttackChance = 0.3f;
constexpr float kKickKillChance = 0.3f;
constexpr float kBiteFactor = 0.3f;
// The crash chance's distance limit (cells squared) and its bounds.
constexpr float kCrashDistanceSq = 900.0f;
constexpr float kCrashMin = 0.3f;
constexpr float kCrashMax = 0.7f;
// The cells the crowd's pit fill may take before it is no pit.
constexpr size_t kPitCells = 6;
// A fall height no throw reaches, while the zombie flies.
constexpr int32_t kThrownFallHeight = 1000000;

bool IsDwarfType(int32_t type)
{
    return type == Zombie::kTypeDwarf || type == Zombie::kTypeDwarfHero || type == Zombie::kTypeDwarfOther;
}

// A facing a message or an event carries: -1 or 1; anything else keeps the current one.
int8_t FacingOf(const SimpleVariant& value, int8_t current)
{
    if (value.type != SimpleVariant::Int)
        return current;
    const int32_t facing = value.AsInt(0);
    return facing == -1 || facing == 1 ? static_cast<int8_t>(facing) : current;
}

// Scratch lists shared by all zombies, so their room is reused between calls. Each user clears its
// list first, and the pointers in the crowd list must not be read after the call that filled it.
std::vector<Creature*> s_crowd;
std::vector<vec2i> s_pitQueue;
} // namespace

// ---- Animation helpers ----

void Zombie::ShowOnce(int32_t number)
{
    // There is no test for the animation already shown, unlike in ShowLooping, so a caller that
    // runs each step must compare the index first.
    SetAnimation(number);
    PlayCurrentAnimation(false);
}

void Zombie::ShowLooping(int32_t number)
{
    if (GetAnimationIndex() == number)
        return;
    SetAnimation(number);
    PlayCurrentAnimation(true);
}

// A missing animation counts as finished, so a sequence waiting for it moves on instead of
// hanging.
bool Zombie::IsFinished(int32_t number) const
{
    const IAnimation* animation = GetAnimation(number);
    return !animation || animation->IsFinished();
}

void Zombie::SetCatchEnemyParam(uint64_t id)
{
    // The low half goes first and the high half second; OnNetParamReceived joins them in the same
    // order. Id 0x100000002 is sent as 2 and 1.
    SetIntPair(kParamCatchEnemy, static_cast<int32_t>(id & 0xFFFFFFFFu), static_cast<int32_t>(id >> 32), true);
}

// ---- The animation step ----

void Zombie::OnAnimationEvent(float dt)
{
    // The hold advances only while the caught creature can still be reached through m_caught;
    // UpdateHold relies on that test. Otherwise the step goes on to the activity test below.
    if (GetState() == kHolding && !IsDead() && m_caught.Get())
    {
        UpdateHold(dt);
        RefreshEquipmentSlots(false);
        return;
    }
    // Outside a carry, or once dead, collision and the landing reaction are switched on again at
    // each step. This undoes what UpdateThrowSequence switched off even if the carry ended without
    // EndCarry.
    if (GetActivity() != kCarried || GetState() == kStateDead || IsDead())
    {
        SetCollides(true);
        m_landingReaction = true;
        ChooseOrdinaryAnimation();
        Monster::OnAnimationEvent(dt);
        return;
    }
    UpdateThrowSequence();
    RefreshEquipmentSlots(false);
}

// Runs the hold in two parts: the catch animation plays to its end, then the idle loop runs for a
// random time of 10 to 20 while the victim is bitten. The timers first count down on the step
// after the idle loop starts.
void Zombie::UpdateHold(float dt)
{
    const int32_t current = GetAnimationIndex();
    if (current == kAnimCatchTrue && IsFinished(kAnimCatchTrue))
    {
        ShowLooping(kAnimCatchIdle);
        m_holdTimer = static_cast<float>(Random::Range(10, 20));
        return;
    }
    if (current != kAnimCatchIdle)
        return;
    m_holdTimer -= dt;
    // The release message must be posted before m_caught is cleared, or there would be nobody to
    // send it to. The zero id then clears the pointer wherever the parameter is received.
    if (m_holdTimer <= 0.0f)
    {
        if (AI* caught = m_caught.Get())
            caught->Post(String(kCatchByZombieFree));
        m_caught.Set(nullptr);
        m_showCaught = false;
        SetCatchEnemyParam(0);
        ShowOnce(kAnimStop);
        SetActivity(kActivityNone);
        SetStateRaw(kStateStanding);
        return;
    }
    m_biteTimer -= dt;
    if (m_biteTimer <= 0.0f)
    {
        // The timer is set anew rather than added to, so one long step gives one bite, not
        // several. With an attack of 10 a bite takes 3.
        m_biteTimer = 1.0f;
        if (auto* victim = dynamic_cast<IEnemyBase*>(m_caught.Get()))
            victim->ApplyDamage(nullptr, kBiteFactor * GetAttack(), 0);
    }
}

// The chances are rolled one after another, so each applies only to what the earlier rolls left.
// With all the animations present, the false catch gets 35%, the true catch 0.65 * 0.15 = 9.75%,
// the super attack about 16.6% and the plain strike the remaining 38.7%.
int32_t Zombie::ChooseAttackAnimation() const
{
    if (HasAnimation(kAnimCatchFalse) && RandomChance(kCatchFalseChance))
        return kAnimCatchFalse;
    if (HasAnimation(kAnimCatchTrue) && RandomChance(kCatchTrueChance))
        return kAnimCatchTrue;
    if (!HasAnimation(kAnimSuperAttack))
        return kAnimAction;
    return RandomChance(kSuperAttackChance) ? kAnimSuperAttack : kAnimAction;
}

void Zombie::ChooseOrdinaryAnimation()
{
    const int32_t state = GetState();
    const int32_t current = GetAnimationIndex();
    // The parachute cases come before the state tests, so a zombie still coming down shows the
    // flight or landing animation whatever its state asks for.
    if (IsBornInPortal() && !IsOnGround() && m_useParachute && m_parachute.IsLanded() == false &&
        m_parachute.GetState() != ParachuteImpl::kLanding && HasAnimation(kAnimFly))
    {
        ShowLooping(kAnimFly);
        return;
    }
    if (m_useParachute && m_parachute.GetState() == ParachuteImpl::kLanding && HasAnimation(kAnimLanding))
    {
        if (current != kAnimLanding)
            ShowOnce(kAnimLanding);
        return;
    }
    if (state == kStateDead)
    {
        if (current > 39)
            SetAnimation(kAnimStop);
        return;
    }
    if (IsLanding())
        return;
    if (state == kStateWalking || IsMovementState18To20(state))
    {
        // Movement states can have no horizontal speed; the zombie then shows the stop animation
        // instead of walking on the spot.
        if (GetVelocity().x == 0.0f)
            SetAnimation(kAnimStop);
        else if (current != m_walkAnimation)
        {
            if (IAnimation* animation = GetCurrentAnimation())
                animation->Stop();
            ShowLooping(m_walkAnimation);
        }
        return;
    }
    if (state == kStateAttacking)
    {
        // A zombie as target, such as the one CheckCrowd picks, is always kicked if the kick
        // animation exists. The random choice below is not rolled for it.
        const IEnemyBase* target = GetAttackTarget();
        if (target && target->GetType() == kTypeZombie && HasAnimation(kAnimKick))
        {
            if (current != kAnimKick)
                ShowOnce(kAnimKick);
            return;
        }
        // A strike that is still playing is left alone. Without this the random choice would be
        // rolled again at each step and the strike would never play out.
        if ((current == kAnimAction || current == kAnimSuperAttack || current == kAnimCatchTrue ||
             current == kAnimCatchFalse) &&
            !IsFinished(current))
            return;
        ShowOnce(ChooseAttackAnimation());
        return;
    }
    if (current > 39)
        SetAnimation(kAnimStop);
}

// The chance to break a block grows with the squared distance from the home cell. At 10 cells, 100
// / 900 = 0.11 is raised to 0.3; at 20 cells, 400 / 900 gives 0.44; at 30 cells, 1.0 is cut to
// 0.7.
float Zombie::CrashChance(int64_t homeDistanceSq)
{
    const float s = static_cast<float>(std::clamp<int64_t>(homeDistanceSq, 0, 900));
    return std::min(std::max(s / kCrashDistanceSq, kCrashMin), kCrashMax);
}

// Moves the zombie through the giant's throw by its state: carried, thrown, then crashed, where it
// plays the clash and gets up. EndCarry closes the sequence. It runs only for a living zombie
// whose activity is kCarried.
void Zombie::UpdateThrowSequence()
{
    const int32_t state = GetState();
    const int32_t current = GetAnimationIndex();
    SetBaseDrawLayer(state == kCarried ? kDrawLayerCarried : kDrawLayerDefault);
    if (state == kCarried)
    {
        SetCollides(false);
        // The flag stays off through the flight that follows, so OnLanded does not take over from
        // the wall and ground tests below. It comes back on after the wall clash or in EndCarry.
        m_landingReaction = false;
        if (current != kAnimCatched)
            ShowOnce(kAnimCatched);
        return;
    }
    World* world = GetMoveWorld();
    const IGameWorld* cells = IGameWorld::Of(world);
    // Without a game world the zombie's own cell stands in for home, so the distance is 0 and the
    // crash chance is the minimum.
    const vec2i home = cells ? vec2i(cells->GetHomeCell().x, cells->GetHomeCell().y) : GetCell();
    const float crash = CrashChance(CellDistanceSquared(home));
    if (state == kStateThrown)
    {
        SetCollides(true);
        ShowLooping(kAnimThrowIdle);
        const vec2f at = GetPosition();
        const vec2i cell = GetCell();
        // A hit is recognised by a coordinate that has not changed since the last step: x means a
        // wall, y means the ground. The wall is tested first, so a zombie stopped on both axes
        // plays the wall clash.
        if (at.x == m_flightLastX)
        {
            SetStateRaw(kStateCrashed);
            ShowOnce(kAnimClashWall);
            SetRotation(0.0f);
            SetVelocity(vec2f(0.0f, 0.0f));
            SetPhysicsVelocity(vec2f(0.0f, 0.0f));
            SetPushVelocity(vec2f(0.0f, 0.0f));
            // The block at risk is the neighbour on the side the zombie faces. Both a lucky roll
            // and a non-zero placement check are needed before it is broken.
            const vec2i front(cell.x + GetFacing(), cell.y);
            if (world && RandomChance(crash) && GroundShaping::CheckPlacementHiddenOrWater(*world, front) != 0)
                GroundShaping::CrashBlock(*world, front, true);
        }
        else if (at.y == m_flightLastY)
        {
            SetRotation(0.0f);
            SetStateRaw(kStateCrashed);
            ShowOnce(kAnimClashGround);
            const vec2i below(cell.x, cell.y + 1);
            // On the ground side only a cell with the built flag and a front block can break;
            // plain ground under the zombie is left whole.
            if (world && cells && RandomChance(crash) && cells->TestCellFlags(below.x, below.y, kBuiltFlag) &&
                cells->GetFrontBlock(below.x, below.y))
                GroundShaping::CrashBlock(*world, below, true);
        }
        m_flightLastX = at.x;
        m_flightLastY = at.y;
        return;
    }
    if (state == kStateCrashed)
    {
        // After a wall clash the zombie may still be in the air. This branch then repeats, holding
        // the finished animation until the zombie is on the ground and the ground clash can start.
        if (current == kAnimClashWall && IsFinished(kAnimClashWall))
        {
            m_landingReaction = true;
            SetCollides(true);
            if (IsOnGround())
                ShowOnce(kAnimClashGround);
        }
        else if (current == kAnimClashGround && IsFinished(kAnimClashGround))
            ShowOnce(kAnimGetUp);
        else if (current == kAnimGetUp && IsFinished(kAnimGetUp))
            EndCarry();
        else if (current != kAnimClashWall && current != kAnimClashGround && current != kAnimGetUp &&
                 current != kAnimFalling)
            ShowOnce(kAnimGetUp);
        return;
    }
    // Any other state of activity 49 (a catch cancelled): the zombie gets up.
    EndCarry();
}

void Zombie::EndCarry()
{
    // A negative value means that no fall height was saved. EndCarry can therefore run without a
    // catch before it, and a second call does not overwrite the height.
    if (m_savedFallHeight >= 0)
        SetFallHeight(m_savedFallHeight);
    m_savedFallHeight = -1;
    SetCollides(true);
    m_landingReaction = true;
    SetBaseDrawLayer(kDrawLayerDefault);
    SetRotation(0.0f);
    SetActivity(kActivityNone);
    SetStateRaw(kStateStanding);
    SetAnimation(kAnimStop);
}

// ---- The strike ----

void Zombie::Strike()
{
    if (GetBoneLight() && RandomChance(0.03f))
        if (FireManager* fire = FireManager::InstanceIfExists())
            fire->StartFire(GetCell(), false);
    const float d = static_cast<float>(GetFacing() >= 0 ? 1 : -1);
    IEnemyBase* target = GetAttackTarget();
    if (target && target->GetType() == kTypeZombie)
    {
        auto* other = dynamic_cast<AI*>(target);
        // Only a target at rest is kicked. One already flying from another kick gets neither a new
        // push nor damage.
        if (other && other->GetVelocity().x == 0.0f && other->GetVelocity().y == 0.0f &&
            other->GetPhysicsVelocity().x == 0.0f && other->GetPhysicsVelocity().y == 0.0f)
        {
            other->SetVelocity(vec2f(0.0f, 0.0f));
            other->SetPushVelocity(vec2f(0.0f, 0.0f));
            other->SetPhysicsVelocity(vec2f(d * 150.0f, -500.0f));
            // The kicked zombie also loses its activity and goes back to standing, which breaks
            // off whatever it was doing. A kicker facing left sends it off at (-150, -500), up and
            // to the left.
            other->SetActivity(kActivityNone);
            other->SetStateRaw(kStateStanding);
            target->ApplyDamage(nullptr, Random::Float() <= kKickKillChance ? 9999.0f : GetAttack(), 0);
        }
        return;
    }
    const vec2f at = GetPosition();
    const float halfHeight = static_cast<float>(GetHeight() / 2);
    const int32_t current = GetAnimationIndex();
    EnemyManager* enemies = EnemyManager::InstanceIfExists();
    if (current == kAnimCatchTrue)
    {
        // The catch area lies in front of the zombie. Facing right at (1000, 500) with a height of
        // 80, it spans x 1030 to 1090 and y 480 to 540.
        const BBox box = BBox::FromPoints(vec2f(at.x + d * 30.0f, at.y + halfHeight),
                                          vec2f(at.x + d * 90.0f, at.y + halfHeight - 60.0f));
        if (enemies)
            for (IEnemyBase* object : enemies->GetActive())
            {
                // The first living dwarf found in the box is taken and the search stops, since
                // m_caught has room for one creature.
                if (!object || !object->IsAlive() || !IsDwarfType(object->GetType()) || !object->IntersectsBox(box))
                    continue;
                auto* creature = dynamic_cast<AI*>(object);
                if (!creature)
                    continue;
                m_caught.Set(creature);
                m_showCaught = true;
                creature->Post(String(kCatchByZombie));
                SetCatchEnemyParam(object->GetNetworkId());
                break;
            }
        SetActivity(kHolding);
        SetStateRaw(kHolding);
    }
    else if (current == kAnimSuperAttack && enemies)
    {
        const vec2i own = GetCell();
        for (IEnemyBase* object : enemies->GetActive())
        {
            // The limit is a squared distance, so the blow reaches two cells: an offset of (2, 0)
            // gives 4 and is hit, (2, 1) gives 5 and is not.
            if (!object || !object->IsAlive() || !IsDwarfType(object->GetType()) || object->CellDistanceSqTo(own) > 4)
                continue;
            object->ApplyDamage(this, GetAttack(), 0);
            // Damage goes to each dwarf in reach, but the push only to those at rest, so it does
            // not add to a movement already under way.
            if (auto* creature = dynamic_cast<AI*>(object))
                if (creature->GetVelocity().x == 0.0f && creature->GetVelocity().y == 0.0f)
                    creature->AddImpulse(vec2f(d * 300.0f, -200.0f));
        }
    }
    // The ordinary strike follows the catch and the super attack as well; only the kick returns
    // before it.
    Monster::Strike();
}

// ---- The crowd ----

bool Zombie::IsInSmallPit() const
{
    // A flood fill from the zombie's cell over all eight neighbours. The list is both the queue
    // and the record of cells already reached, so no cell is taken twice. The pit is small if the
    // queue runs dry before the limit.
    const IGameWorld* cells = IGameWorld::Of(GetMoveWorld());
    if (!cells)
        return false;
    const int32_t width = cells->GetWidth();
    const int32_t height = cells->GetHeight();
    s_pitQueue.clear();
    s_pitQueue.push_back(GetCell());
    const auto reached = [](const vec2i& cell) {
        return std::find(s_pitQueue.begin(), s_pitQueue.end(), cell) != s_pitQueue.end();
    };
    size_t taken = 0;
    for (size_t head = 0; head < s_pitQueue.size(); ++head)
    {
        // Taking the sixth cell ends the search, so a small pit has at most five cells, the
        // zombie's own included. This also keeps the linear search in the list cheap.
        if (++taken >= kPitCells)
            return false;
        const vec2i at = s_pitQueue[head];
        for (int32_t oy = -1; oy <= 1; ++oy)
            for (int32_t ox = -1; ox <= 1; ++ox)
            {
                const vec2i next(at.x + ox, at.y + oy);
                // The bottom row is left out because the test below also looks at the cell under
                // the neighbour, which must still lie inside the grid.
                if ((ox == 0 && oy == 0) || next.x < 0 || next.y < 0 || next.x >= width || next.y >= height - 1)
                    continue;
                if (reached(next) || cells->IsCellBlockedAt(next.x, next.y))
                    continue;
                if (CanEnterCell(next.x, next.y, true, false) || CanEnterCell(next.x, next.y + 1, true, false))
                    continue;
                s_pitQueue.push_back(next);
            }
    }
    return true;
}

void Zombie::CheckCrowd()
{
    const MonstersManager* registry = MonstersManager::InstanceIfExists();
    if (!registry)
        return;
    s_crowd.clear();
    for (Creature* creature : registry->GetCreatures())
        if (creature && !creature->IsGone() && creature->GetType() == kTypeZombie && creature->GetCell() == GetCell())
            s_crowd.push_back(creature);
    // The cheap count comes first, so the flood fill runs only when three or more zombies share
    // the cell. This zombie and those already attacking count towards the three; they are removed
    // only afterwards.
    if (s_crowd.size() < 3 || !IsInSmallPit())
        return;
    std::erase_if(s_crowd,
                  [this](const Creature* other) { return other == this || other->GetState() == kStateAttacking; });
    if (s_crowd.empty())
        return;
    // The target is a zombie, so ChooseOrdinaryAnimation will show the kick and Strike will take
    // its kick branch.
    SetAttackTarget(s_crowd[static_cast<size_t>(Random::Int(static_cast<int>(s_crowd.size())))]);
    SetActivity(kActivityAttack);
    SetStateRaw(kStateAttacking);
}

// ---- The tongue ----

void Zombie::KeepCaughtAtTongue()
{
    AI* caught = m_caught.Get();
    // The creature follows the tongue only during the catch animation; in the idle loop of the
    // hold it is no longer moved from here.
    if (!caught || GetAnimationIndex() != kAnimCatchTrue)
        return;
    caught->PlaceAtPoint(GetBonePoint(String("tongue_end")));
    if (IAnimation* animation = GetCurrentAnimation())
        if (animation->GetEvent() == "hide")
        {
            // Clearing the event makes it act once. Only the drawing flag goes off: m_caught stays
            // set, so the hold and its bites go on with the creature hidden.
            animation->ClearEvent();
            m_showCaught = false;
        }
}

void Zombie::ReleaseCaught()
{
    // The message and the zero id are sent only if something is held, so calling this with empty
    // hands is harmless to the network state.
    if (AI* caught = m_caught.Get())
    {
        caught->Post(String(kCatchByZombieFree));
        m_caught.Set(nullptr);
        SetCatchEnemyParam(0);
    }
    m_showCaught = false;
    // A zombie that was digging also drops the dig and returns to the state saved on its stack.
    // The depth is checked first because the stack may be empty.
    if (GetState() == kStateDigging)
    {
        if (CanDigs* dig = GetDigAbility())
            dig->Cancel();
        AIStateStack& stack = GetStateStack();
        if (stack.StateDepth() > 0)
            stack.RestoreStates();
    }
}

// ---- Messages and the network ----

void Zombie::ApplyGiantMessage(const String& message, int32_t facing)
{
    if (message == kCatchByGiant)
    {
        SetFacing(static_cast<int8_t>(facing));
        // The height is saved only on the first catch. A second catch message during the carry
        // would otherwise save the huge throw height as the normal one, and EndCarry would restore
        // that.
        if (m_savedFallHeight < 0)
            m_savedFallHeight = GetFallHeight();
        SetFallHeight(kThrownFallHeight);
        SetActivity(kCarried);
        SetStateRaw(kCarried);
    }
    else if (message == kThrowByGiant)
    {
        SetRotation(0.0f);
        SetFacing(static_cast<int8_t>(facing));
        // Only the state changes here. The activity must already be kCarried from the catch
        // message, or OnAnimationEvent will not run the throw sequence.
        SetStateRaw(kStateThrown);
        SetVelocity(vec2f(0.0f, 0.0f));
        // The facing gives the direction: with -1 and a roll of 450 the zombie leaves at (-450,
        // -500). Negative y is upwards.
        SetPhysicsVelocity(vec2f(static_cast<float>(facing * Random::Range(400, 500)), -500.0f));
        // The last position is set one unit off the real one, so the first step of the flight does
        // not mistake the starting point for a wall or the ground.
        m_flightLastX = GetPosition().x - 1.0f;
        m_flightLastY = GetPosition().y - 1.0f;
    }
    else if (message == kCancelCatch)
    {
        SetRotation(0.0f);
        SetFacing(static_cast<int8_t>(facing));
        SetVelocity(vec2f(0.0f, 0.0f));
        SetPhysicsVelocity(vec2f(0.0f, 0.0f));
        // Left in activity 49 it would stay there: it gets up instead.
        EndCarry();
    }
}

void Zombie::OnMessage(const String& message, const SimpleVariant& value)
{
    // The release is carried out at once on a replica too; unlike the three messages below, it
    // sets no network event.
    if (message == kReleasedByGiant)
    {
        // The giant let go of it: back on its own feet.
        SetRotation(0.0f);
        EndCarry();
        return;
    }
    if (message != kCatchByGiant && message != kThrowByGiant && message != kCancelCatch)
    {
        Monster::OnMessage(message, value);
        return;
    }
    const int8_t facing = FacingOf(value, GetFacing() >= 0 ? 1 : -1);
    // A replica does not change its own state here. It sets the matching event parameter with its
    // current facing, and a zombie that is not a replica turns that back into the message in
    // OnNetParamReceived.
    if (IsNetworkReplica())
    {
        const uint32_t event = message == kCatchByGiant   ? kParamCatchByGiantEvent
                               : message == kThrowByGiant ? kParamThrowByGiantEvent
                                                          : kParamCancelCatchEvent;
        SetIntParam(event, GetFacing() >= 0 ? 1 : -1, true);
        return;
    }
    ApplyGiantMessage(message, facing);
}

void Zombie::OnNetParamReceived(uint32_t nameHash, const NetParamValue& value)
{
    // Handled before the replica test, so the caught creature is updated on replicas and others
    // alike. Id 0, or an id that finds no creature, clears the pointer and the drawing flag.
    if (nameHash == kParamCatchEnemy)
    {
        // Each half goes through uint32_t first. A low half of -1 must become 0xFFFFFFFF; widened
        // directly, its sign would fill the high half with ones and spoil the id. A value that is
        // not a pair gives the low half alone.
        const uint64_t id =
            value.kind == NetParamValue::kIntPair
                ? (static_cast<uint64_t>(static_cast<uint32_t>(value.b)) << 32) | static_cast<uint32_t>(value.a)
                : static_cast<uint64_t>(static_cast<uint32_t>(value.a));
        AI* found = nullptr;
        if (id != 0)
            if (const EnemyManager* enemies = EnemyManager::InstanceIfExists())
                found = dynamic_cast<AI*>(enemies->FindById(id));
        m_caught.Set(found);
        m_showCaught = found != nullptr;
        return;
    }
    if (IsNetworkReplica())
    {
        Monster::OnNetParamReceived(nameHash, value);
        return;
    }
    const bool isInt = value.kind == NetParamValue::kInt || value.kind == NetParamValue::kUInt;
    // A value of another kind, or a number other than -1 and 1, falls back to the zombie's own
    // facing, because ApplyGiantMessage multiplies the throw speed by it.
    const int32_t facing = isInt && (value.a == -1 || value.a == 1) ? value.a : (GetFacing() >= 0 ? 1 : -1);
    if (nameHash == kParamCatchByGiantEvent)
        ApplyGiantMessage(String(kCatchByGiant), facing);
    else if (nameHash == kParamThrowByGiantEvent)
        ApplyGiantMessage(String(kThrowByGiant), facing);
    else if (nameHash == kParamCancelCatchEvent)
        ApplyGiantMessage(String(kCancelCatch), facing);
    else
        Monster::OnNetParamReceived(nameHash, value);
}

void Zombie::UpdateReplica(float dt)
{
    // While the giant carries the zombie, all its attackers are dropped at each update, as the
    // condition accepts every one.
    if (GetState() == kCarried)
        ForgetAttackersWhere([](const IEnemyBase*) { return true; });
    Monster::UpdateReplica(dt);
    if (m_useParachute)
        m_parachute.Update(dt);
    KeepCaughtAtTongue();
}

// Acts only during the giant's sequence. The fall distance is cleared on each such landing, so the
// throw leaves none behind.
void Zombie::OnLanded()
{
    if (GetActivity() != kCarried)
        return;
    SetFallDistance(0.0f);
    if (GetState() == kStateThrown && m_landingReaction)
    {
        SetStateRaw(kStateCrashed);
        ShowLooping(kAnimFalling);
        return;
    }
    // Landing again during the ground clash starts that animation anew, so getting up waits until
    // the zombie has come to rest.
    if (GetAnimationIndex() == kAnimClashGround)
        ShowOnce(kAnimClashGround);
}
