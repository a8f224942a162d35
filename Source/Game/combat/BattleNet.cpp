// The combat layer's missiles, pushes and network copies: the missiles that fly into a creature,
// the messages an owner sends and a copy applies, and the copy's following of its owner.
#include "Source/Game/combat/Battle.h"

#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/MissileWeapon.h"
#include "Source/Game/combat/NetRecordBytes.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/WorldClock.h"
#include "Source/Game/render/IAnimation.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "core/BBox.h"
#include "core/NetNotifyFlag.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>

namespace
{
// The dwarves' attackable types: the colony's, an allied player's and an opposing player's.
constexpr int32_t kNearDwarfTypes[] = {1, 41, 35874};

bool IsNetworkGame() { return GameSession::IsNetworkGame(); }

// Whether messages go out now: the notify flag is set and the game is a network game.
bool MaySend() { return NetNotifyFlag && IsNetworkGame(); }

// The second network layer's client is active: it sends at once instead of queueing.
bool IsActiveHlkClient() { return NetworkHelper::IsHlkGameRunning(); }
} // namespace

bool Battle::IsNetworkOwner() const { return !IsReplica(); }

// ---- Missiles and pushes ----

void Battle::UpdateMissileHits()
{
    // 1.
    if (GetState() == kStateDead || IsHeld() || IsDead())
        return;
    // A creature in a pen lets missiles pass unless it carries the player's target mark.
    if (IsPenned() && !(IsMarked() && GetMarkKind() == kMarkTarget))
        return;
    const std::vector<MissileWeapon*>& flying = MissileWeapon::InFlight();
    if (flying.empty())
        return;
    // 2.
    const vec2f at = GetPosition();
    const BBox box(at, vec2f(static_cast<float>(GetWidth()), static_cast<float>(GetHeight())), vec2f(0.5f, 0.5f));
    // 3. By index: a hit's damage may end a shooter, never a missile.
    for (size_t i = 0; i < flying.size(); ++i)
    {
        MissileWeapon* missile = flying[i];
        if (!missile->IsInFlight() || !missile->GetBox().Intersects(box))
            continue;
        // A missile with no shooter, or with one that may not attack this creature, is left as it
        // is and flies on; it is not marked resolved.
        IEnemyBase* shooter = missile->GetShooter();
        if (!shooter || !shooter->CanAttack(this))
            continue;
        // The chance comes from the missile's own hit chance, its shooter's range and the
        // shooter's present squared cell distance, so a shooter that moved after firing changes
        // the odds.
        const float chance = MissileWeapon::HitChance(missile->GetHitChance(), missile->GetShooterRange(),
                                                      shooter->CellDistanceSqTo(GetCell()));
        // A chance of exactly 1 hits without drawing a random number. Otherwise the draw decides:
        // with 0.25, a draw of 0.2 hits and one of 0.3 misses.
        if (chance == 1.0f || Random::Float() <= chance)
        {
            // The damage needs the shooter, so DropShooter has to come after it.
            ApplyDamage(shooter, missile->GetDamage(), MissileWeapon::kArrowKind);
            const VoduvResource* resource = VoduvResource::Get(missile->GetResource());
            // The general arrow sound stands unless the missile's resource names one of its own.
            String sound(MissileWeapon::kHitSound);
            if (resource && resource->HasProperty(Prop_hit_sound))
                sound = resource->properties.GetString(Prop_hit_sound);
            if (Sounds* sounds = Sounds::InstanceIfExists())
                sounds->Play(sound, GetPosition(), vec2f(0.0f, 0.0f));
            // A poisoned missile leaves its poison over 30 s.
            if (resource && resource->HasProperty(Prop_poison))
            {
                // The property is given as a positive strength and negated here, so 2 becomes -2.
                // The creature takes ownership of the effect.
                auto poison = std::make_unique<AffPoison>();
                poison->SetValue(-resource->properties.GetFloat(Prop_poison, 0.0f, 0.0f));
                poison->SetDuration(30.0f);
                AddAffecter(std::move(poison));
            }
            missile->DropShooter();
        }
        // Reached after a hit and after a miss, so a single roll settles the missile for this
        // creature; a miss does no damage but still clears the miss count.
        missile->SetCollectState(MissileWeapon::kResolved);
        SetMissCount(0);
    }
}

// Only the owner moves the creature. A copy changes nothing on itself and sends the push in a
// message, which ApplyPush reads at the same places: x at byte 9, y at byte 13.
void Battle::AddImpulse(const vec2f& push)
{
    if (!IsReplica())
    {
        AI::AddImpulse(push);
        return;
    }
    if (!IsNetworkGame())
        return;
    std::array<uint8_t, kPushMessageSize> record{};
    record[0] = kPushMessage;
    NetBytes::PutU64(record.data() + 1, GetNetworkId());
    NetBytes::PutF32(record.data() + 9, push.x);
    NetBytes::PutF32(record.data() + 13, push.y);
    NetworkHelper::SendMessage(record.data(), record.size(), false);
}

// ---- Animations ----

void Battle::PlayCurrentAnimation(bool loop)
{
    AI::PlayCurrentAnimation(loop);
    if (!IsReplica())
        SendAnimation(kAnimOpStart, loop ? 1 : 0, true);
}

void Battle::PauseAnimation(bool on)
{
    // The old paused state has to be read before AI changes it. Only a real change is sent, so
    // pausing an already paused animation in every frame causes no traffic.
    IAnimation* animation = GetCurrentAnimation();
    const bool was = animation && animation->IsPaused();
    AI::PauseAnimation(on);
    if (animation && was != on && !IsReplica())
        SendAnimation(on ? kAnimOpStop : kAnimOpRun, 0, false);
}

void Battle::SendAnimationState(bool reliable)
{
    const IAnimation* animation = GetCurrentAnimation();
    SendAnimation(kAnimOpStart, animation && animation->IsPlaying() ? 1 : 0, reliable);
}

// Sends the animation index at byte 9, the operation at 13 and the start flag at 17, the places
// ApplyAnimation reads. The reliable argument counts only when the message goes out at once; the
// queue is given fixed flags.
void Battle::SendAnimation(int32_t operation, int32_t startFlag, bool reliable)
{
    if (!MaySend())
        return;
    std::array<uint8_t, kAnimationMessageSize> record{};
    record[0] = kAnimationMessage;
    NetBytes::PutU64(record.data() + 1, GetNetworkId());
    NetBytes::PutI32(record.data() + 9, GetAnimationIndex());
    NetBytes::PutI32(record.data() + 13, operation);
    NetBytes::PutI32(record.data() + 17, startFlag);
    // The active client sends directly and everyone else queues in the enemy manager; with no
    // manager the message is dropped.
    if (IsActiveHlkClient())
        NetworkHelper::SendMessage(record.data(), record.size(), reliable);
    else if (EnemyManager* enemies = EnemyManager::InstanceIfExists())
        enemies->QueueMessage(record.data(), record.size(), false, false);
}

// ---- The owner's messages ----

void Battle::SendAnnounce(bool create, bool remove, uint8_t option)
{
    if (!MaySend() || IsReplica())
        return;
    std::array<uint8_t, kAnnounceMessageSize> record{};
    record[0] = kAnnounceMessage;
    NetBytes::PutU64(record.data() + 1, GetNetworkId());
    // The name, cut to 29 characters and a zero.
    const String& name = GetCreatureName().Text();
    // The name field covers bytes 9 to 38. A name of 40 characters fills 9 to 37, and byte 38
    // stays 0 from the zeroed record, so the text is terminated without writing the zero.
    const size_t length = std::min(name.size(), kAnnounceNameBytes - 1);
    std::memcpy(record.data() + 9, name.c_str(), length);
    record[39] = create ? 1 : 0;
    record[40] = remove ? 1 : 0;
    NetBytes::PutI32(record.data() + 41, NetworkHelper::GetLocalPlayerIndex());
    NetBytes::PutF32(record.data() + 45, GetPosition().x);
    NetBytes::PutF32(record.data() + 49, GetPosition().y);
    record[53] = option;
    NetworkHelper::SendMessage(record.data(), record.size(), false);
}

// Looks for a living dwarf, in play and within reach, close to this creature; SendNetState picks
// its sending interval by the answer. The first match ends the search.
bool Battle::IsNearPlayer() const
{
    const EnemyManager* enemies = EnemyManager::InstanceIfExists();
    if (!enemies)
        return false;
    const vec2i cell = GetCell();
    for (IEnemyBase* object : enemies->GetActive())
    {
        if (object == this || !object->IsAnyTypeInRange(std::begin(kNearDwarfTypes), std::end(kNearDwarfTypes)))
            continue;
        if (!object->IsAlive() || object->IsOutOfPlay() || object->IsOutOfReach())
            continue;
        // The value is a squared distance in cells, so no root is taken: 9 is near, 10 is not.
        if (object->CellDistanceSqTo(cell) < 10)
            return true;
    }
    return false;
}

void Battle::SendKeepAlive(float dt)
{
    if (IsReplica() || !MaySend())
        return;
    m_keepAliveTimer -= dt;
    if (m_keepAliveTimer > 0.0f)
        return;
    // The timer restarts at the full interval instead of carrying the overrun, so one long frame
    // gives one keep-alive and not several.
    m_keepAliveTimer = kKeepAliveInterval;
    std::array<uint8_t, kIdMessageSize> alive{};
    alive[0] = kKeepAliveMessage;
    NetBytes::PutU64(alive.data() + 1, GetNetworkId());
    NetworkHelper::SendMessage(alive.data(), alive.size(), true);
}

void Battle::SendNetState(float dt)
{
    // Runs ahead of the ownership test, so changed parameters are also sent for a copy, and in
    // every frame regardless of the pace below.
    SendDirtyParams();
    if (IsReplica() || !MaySend())
        return;
    // 1. Keep-alive.
    SendKeepAlive(dt);
    // 2. Pace.
    m_netInterval = IsNearPlayer() ? kNetIntervalNear : kNetIntervalFar;
    m_netTimer += dt;
    if (m_netTimer < m_netInterval)
        return;
    // The remainder is carried to keep the average pace: with an interval of 0.2, a timer of 0.25
    // goes on from 0.05. A frame longer than the interval drops it; otherwise a frame of 1.0 would
    // leave 0.8 and cause sends in the frames right after it.
    m_netTimer = dt > m_netInterval ? 0.0f : m_netTimer - m_netInterval;
    EnemyManager* enemies = EnemyManager::InstanceIfExists();
    const bool atOnce = IsActiveHlkClient();
    // 3. State.
    std::array<uint8_t, kStateMessageSize> state{};
    // The network id starts at byte 9 and the fields follow it. Bytes 1 to 8 stay 0, and
    // everything from byte 9 on is the record that ApplyState reads.
    state[0] = kStateMessage;
    NetBytes::PutU64(state.data() + 9, GetNetworkId());
    NetBytes::PutI32(state.data() + 17, GetAnimationIndex());
    NetBytes::PutF32(state.data() + 21, GetStateHealth());
    NetBytes::PutF32(state.data() + 25, GetStateMaxHealth());
    NetBytes::PutI32(state.data() + 29, GetFacing());
    // Speed 1 is sent when the animation is not skeletal or its speed is not above 0.
    float speed = 1.0f;
    if (const auto* skeletal = dynamic_cast<const SpineAniWrapper*>(GetCurrentAnimation());
        skeletal && skeletal->GetSpeed() > 0.0f)
        speed = skeletal->GetSpeed();
    NetBytes::PutF32(state.data() + 33, speed);
    NetBytes::PutI32(state.data() + 37, GetRecordByteB());
    // The stored copy lacks the message id, so offsets here are one lower than in the message: the
    // animation at 17 is compared at 16, the health at 21 at 20.
    const uint8_t* last = m_lastSentState.data();
    const uint8_t* now = state.data() + 1;
    // Animation, maximum health, facing and display code by their bytes; health and speed by 0.1.
    const bool changed = !m_stateSent || std::memcmp(last + 16, now + 16, 4) != 0 ||
                         std::memcmp(last + 24, now + 24, 8) != 0 || std::memcmp(last + 36, now + 36, 4) != 0 ||
                         std::fabs(NetBytes::GetF32(last + 20) - NetBytes::GetF32(now + 20)) >= 0.1f ||
                         std::fabs(NetBytes::GetF32(last + 32) - NetBytes::GetF32(now + 32)) >= 0.1f;
    // The comparison is with the last state sent, not with the last frame, so slow changes add up.
    // After 50 was sent, 49.95 stays unsent, but 49.85 goes out.
    if (changed)
    {
        std::memcpy(m_lastSentState.data(), state.data() + 1, m_lastSentState.size());
        m_stateSent = true;
        if (atOnce)
            NetworkHelper::SendMessage(state.data(), state.size(), true);
        else if (enemies)
        {
            EnemyManager::StateRecord record{};
            // The queued record leaves out the first 9 bytes and begins with the network id.
            std::memcpy(record.data(), state.data() + 9, record.size());
            enemies->QueueStateRecord(record);
        }
    }
    // 4. Position.
    const vec2f at = GetPosition();
    // Measured from the last position sent, on each axis alone: a creature creeping 0.4 a step is
    // sent at the third step, at 1.2.
    if (std::fabs(at.x - m_lastSentPosition.x) >= 1.0f || std::fabs(at.y - m_lastSentPosition.y) >= 1.0f)
    {
        m_lastSentPosition = at;
        if (atOnce)
        {
            std::array<uint8_t, kPositionMessageSize> position{};
            position[0] = kPositionMessage;
            // The clock lets ApplyPosition time the way between two positions. The queued record
            // below is written without one.
            NetBytes::PutF32(position.data() + 1, WorldClock);
            NetBytes::PutU64(position.data() + 5, GetNetworkId());
            NetBytes::PutF32(position.data() + 13, at.x);
            NetBytes::PutF32(position.data() + 17, at.y);
            NetworkHelper::SendMessage(position.data(), position.size(), true);
        }
        else if (enemies)
        {
            EnemyManager::PositionRecord record{};
            NetBytes::PutU64(record.data(), GetNetworkId());
            NetBytes::PutF32(record.data() + 8, at.x);
            NetBytes::PutF32(record.data() + 12, at.y);
            enemies->QueuePositionRecord(record);
        }
    }
    // 5. State and activity.
    if (HasChanged())
    {
        ClearChanged();
        std::array<uint8_t, kStateActivityMessageSize> record{};
        record[0] = kStateActivityMessage;
        NetBytes::PutU64(record.data() + 1, GetNetworkId());
        // Activity comes before state, each cut to one byte; ApplyStateActivity checks both
        // against the known range.
        record[9] = static_cast<uint8_t>(GetActivity());
        record[10] = static_cast<uint8_t>(GetState());
        if (atOnce)
            NetworkHelper::SendMessage(record.data(), record.size(), false);
        else if (enemies)
            enemies->QueueMessage(record.data(), record.size(), false, false);
    }
}

// ---- The copy ----

void Battle::UpdateReplica(float dt)
{
    // A copy runs the plain object's frame and then only shows what its owner reported; it makes
    // no decisions of its own.
    if (!IsNetworkGame() || !IsReplica())
        return;
    // 1.
    GameObject::Update(dt);
    GameObject::LateUpdate(dt);
    // 2. After a silence the copy asks its owner for the state.
    m_resyncTimer -= dt;
    if (m_resyncTimer <= 0.0f)
    {
        // Reloading the timer spaces the requests while the owner stays silent. Any message that
        // arrives sets it back to kResyncFirst in HandleNetMessage.
        m_resyncTimer = kResyncAgain;
        if (IsActiveHlkClient())
        {
            std::array<uint8_t, kIdMessageSize> request{};
            request[0] = kStateRequestMessage;
            NetBytes::PutU64(request.data() + 1, GetNetworkId());
            NetworkHelper::SendMessage(request.data(), request.size(), false);
        }
        // The frame ends here whether or not a request went out, so animations, missiles and
        // following pause for this one frame.
        return;
    }
    // 3.
    SendDirtyParams();
    EnergyUI::SetValue(dt, AI::GetHealth());
    for (const Ref<IAnimation>& animation : GetAnimations())
        if (animation)
            animation->Update(dt);
    UpdateMissileHits();
    // A dead copy is kept until it has no current animation left, and only then dies for good.
    if (GetState() == kStateDead && IsDead() && !GetCurrentAnimation())
        Die();
    // 4. Following the owner.
    if (m_replicaPath.size() >= 2)
    {
        // Following needs two points, since the first alone has no duration. That first point
        // still counts in the average: durations 0, 0.2 and 0.2 give about 0.13.
        float total = 0.0f;
        for (const ReplicaPoint& point : m_replicaPath)
            total += point.duration;
        const float average = total / static_cast<float>(m_replicaPath.size());
        // The copy heads straight for the newest point; the older ones serve only to time the
        // movement.
        const vec2f goal = m_replicaPath.back().point;
        const vec2f own = GetPosition();
        const vec2f offset(goal.x - own.x, goal.y - own.y);
        const float d = std::sqrt(offset.x * offset.x + offset.y * offset.y);
        if (d > 0.0f)
        {
            // An average of 0 (records of one clock) reaches the point at once.
            const float step = average > 0.0f ? std::min(d / average * dt, d) : d;
            // The step is taken from the distance still left, so the copy slows as it nears the
            // goal: with 10 units, an average of 0.1 and a frame of 0.02 it moves 2, then 1.6 of
            // the remaining 8. The min above stops it from overshooting when a frame is longer
            // than the average.
            SetPosition(vec2f(own.x + offset.x / d * step, own.y + offset.y / d * step));
        }
        else
        {
            // Once the copy stands on the goal the path is emptied, so the next position starts a
            // new one.
            SetPosition(goal);
            m_replicaPath.clear();
        }
    }
    // 5.
    UpdateBoundsOnGround();
}

// ---- The messages applied ----

bool Battle::HandleNetMessage(const uint8_t* data, size_t size)
{
    if (!data || size == 0)
        return false;
    // Set before the id is looked at, so a message that is refused further down also counts as a
    // sign of life and puts off the next state request.
    m_resyncTimer = kResyncFirst;
    const uint8_t id = data[0];
    if (id == kTextMessage || id == kNetStateMessage || id == NetParamMessage::kId)
        return IEnemyBase::HandleNetMessage(data, size);
    // Each size must match exactly, because the functions called read fixed offsets and do no
    // length checks of their own.
    switch (id)
    {
    case kStateMessage:
        // The whole state message, or its record as the older layer hands it on.
        if (size == kStateMessageSize)
            return ApplyState(data + 9);
        // In the short form the record follows the id byte directly, so it starts at 1 instead of
        // 9.
        return size == kStateRecordMessageSize && ApplyState(data + 1);
    case kPositionMessage: return size == kPositionMessageSize && ApplyPosition(data);
    case kAnimationMessage: return size == kAnimationMessageSize && ApplyAnimation(data);
    case kStateActivityMessage: return size == kStateActivityMessageSize && ApplyStateActivity(data);
    case kDamageMessage: return size == kDamageMessageSize && ApplyDamageMessage(data);
    case kPushMessage: return size == kPushMessageSize && ApplyPush(data);
    default: return false;
    }
}

bool Battle::ApplyState(const uint8_t* record)
{
    // The record's places: the message's bytes less the 9 in front of the network id.
    float health = 0.0f;
    // All values are read and checked before the first setter runs, so a refused record leaves the
    // copy unchanged.
    float maximum = 0.0f;
    float speed = 0.0f;
    if (!NetBytes::GetFiniteF32(record + 12, health) || !NetBytes::GetFiniteF32(record + 16, maximum) ||
        !NetBytes::GetFiniteF32(record + 24, speed))
        return false;
    const int32_t animation = NetBytes::GetI32(record + 8);
    // The index picks an entry of this creature's own animation list, so one past its end is
    // refused.
    if (animation < 0 || static_cast<size_t>(animation) >= GetAnimations().size())
        return false;
    // The owner wrote four bytes for the facing; only the first is read, as a signed byte, so 255
    // means -1.
    const auto facing = static_cast<int8_t>(record[20]);
    if (facing < -1 || facing > 1)
        return false;
    SetStateHealth(health, maximum);
    SetAnimationIndex(animation);
    SetFacing(facing);
    SetRecordByteB(record[28]);
    // Comes after SetAnimationIndex so that the speed goes to the animation just chosen.
    if (auto* skeletal = dynamic_cast<SpineAniWrapper*>(GetCurrentAnimation()))
        skeletal->SetSpeed(speed);
    return true;
}

bool Battle::ApplyPosition(const uint8_t* data)
{
    float clock = 0.0f;
    vec2f p;
    if (!NetBytes::GetFiniteF32(data + 1, clock) || !NetBytes::GetFiniteF32(data + 13, p.x) ||
        !NetBytes::GetFiniteF32(data + 17, p.y))
        return false;
    const vec2f own = GetPosition();
    const float dx = p.x - own.x;
    const float dy = p.y - own.y;
    const bool moved = dx != 0.0f || dy != 0.0f;
    // Only a short move with a positive clock is followed smoothly. A jump of the snap distance or
    // more, a clock of 0 or an unchanged position goes straight to SetPosition below.
    if (clock > 0.0f && moved && dx * dx + dy * dy < kSnapDistanceSq)
    {
        if (m_replicaPath.empty())
        {
            // The first point is only remembered; the copy does not move until a second one gives
            // a duration.
            m_replicaPath.push_back(ReplicaPoint{clock, p, 0.0f});
            return true;
        }
        const float since = clock - m_replicaPath.back().clock;
        // Clocks 12.0 and 12.2 give a duration of 0.2 and extend the path. A gap above 1, or a
        // clock that is not later than the last, falls through: the copy is placed directly and
        // the path cleared.
        if (since <= 1.0f && since > 0.0f)
        {
            m_replicaPath.push_back(ReplicaPoint{clock, p, since});
            // Dropping the oldest point keeps the path within its limit and lets the average
            // follow the recent pace.
            if (m_replicaPath.size() > kReplicaPathLimit)
                m_replicaPath.erase(m_replicaPath.begin());
            return true;
        }
    }
    SetPosition(p);
    m_replicaPath.clear();
    return true;
}

bool Battle::ApplyAnimation(const uint8_t* data)
{
    const int32_t index = NetBytes::GetI32(data + 9);
    const int32_t operation = NetBytes::GetI32(data + 13);
    if (index < 0 || static_cast<size_t>(index) >= GetAnimations().size())
        return false;
    if (operation != kAnimOpStart && operation != kAnimOpRun && operation != kAnimOpStop)
        return false;
    // Only reached with a valid index and a known operation. AI's versions are called directly
    // below, so a received animation is not itself sent on.
    SetAnimation(index);
    if (operation == kAnimOpStart)
        AI::PlayCurrentAnimation(NetBytes::GetI32(data + 17) != 0);
    else
        AI::PauseAnimation(operation == kAnimOpStop);
    return true;
}

namespace
{
// The movement states and activities a creature knows: the numbers of the one table.
bool IsKnownState(uint8_t code) { return code <= Activities::kStateAction2; }
// The codes are unsigned bytes, so one upper bound covers the range; a number added beyond it
// would be refused by ApplyStateActivity until the bound is moved.
bool IsKnownActivity(uint8_t code) { return code <= Activities::kActivityDeliverToTable; }
} // namespace

bool Battle::ApplyStateActivity(const uint8_t* data)
{
    const uint8_t activity = data[9];
    const uint8_t state = data[10];
    if (!IsKnownState(state) || !IsKnownActivity(activity))
        return false;
    // Compared before the setters overwrite the old values. The hook runs after both are set, so
    // it sees the new pair, and a repeated message does not trigger it.
    const bool changed = activity != GetActivity() || state != GetState();
    SetActivity(activity);
    SetStateRaw(state);
    if (changed)
        OnNetStateChanged();
    // A creature reported dead loses the player's mark, even when the message brought no change.
    if (state == kStateDead && IsMarked())
        SetMarked(false);
    return true;
}

bool Battle::ApplyDamageMessage(const uint8_t* data)
{
    float damage = 0.0f;
    float clock = 0.0f;
    if (!NetBytes::GetFiniteF32(data + 25, damage) || !NetBytes::GetFiniteF32(data + 33, clock))
        return false;
    // The difference counts in both directions, so a hit stamped too far behind or ahead of the
    // local clock is dropped.
    if (std::fabs(clock - WorldClock) > kDamageClockWindow)
        return false;
    const EnemyManager* enemies = EnemyManager::InstanceIfExists();
    // The attacker is sent as a network id and must be known here as well; damage with no attacker
    // to be found is refused rather than applied anonymously.
    IEnemyBase* attacker = enemies ? enemies->FindById(NetBytes::GetU64(data + 17)) : nullptr;
    if (!attacker)
        return false;
    ApplyDamage(attacker, damage, NetBytes::GetI32(data + 29));
    return true;
}

bool Battle::ApplyPush(const uint8_t* data)
{
    vec2f push;
    if (!NetBytes::GetFiniteF32(data + 9, push.x) || !NetBytes::GetFiniteF32(data + 13, push.y))
        return false;
    // Pushes from other machines are not added together: one at a time.
    const vec2f& own = GetPushVelocity();
    // While an earlier push still moves the creature, a new one is dropped, not stored for later.
    if (own.x != 0.0f || own.y != 0.0f)
        return false;
    AI::AddImpulse(push);
    return true;
}
