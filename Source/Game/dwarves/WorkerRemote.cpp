// The remote copy of another player's dwarf: its frame that follows the owner's position samples,
// the appearance message 31 with its 120-byte record (sent by the owner, checked and applied on
// the other machines), the held-weapon message 30 and the sleeping pose. Messages 30 and 31 go
// through NetworkHelper::SendMessage, which hands them to the live layer's queue; the look refresh
// re-applies the equipment slots. The creature base keeps no second part list, so the record's
// part-list bytes are all 0xFF.
#include "Source/Game/dwarves/Worker.h"

#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/BaseIdentifierItem.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/IGameWorld.h"
#include "core/FileUtils.h"
#include "core/NetNotifyFlag.h"
#include "core/PropertyEnum.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr uint8_t kHeldWeaponMessageId = 30;
constexpr size_t kHeldWeaponMessageSize = 17;
constexpr uint8_t kAppearanceMessageId = 31;
// Record offsets.
constexpr size_t kCarriedAt = 4;
constexpr size_t kCarriedCount = 5;
constexpr size_t kSlotsAt = 24;
constexpr size_t kExtrasAt = 56;
constexpr size_t kGroupsAt = 88;
constexpr size_t kPartsAt = 98;
constexpr size_t kIndexBytes = 10;
constexpr size_t kLookAt = 108;
constexpr size_t kOwnerAt = 112;
constexpr size_t kGenderAt = 116;
constexpr size_t kNameAt = 117;
constexpr size_t kMonkAt = 118;
constexpr uint8_t kNone = 0xFF;
// The longest time step of the owner that the interpolation takes.
constexpr float kMaxSampleStep = 0.5f;
constexpr float kBedSleepHeight = -10.0f;

void Put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void PutId(uint8_t* p, uint64_t id)
{
    Put32(p, static_cast<uint32_t>(id));
    Put32(p + 4, static_cast<uint32_t>(id >> 32));
}

int32_t Get32(const uint8_t* p) { return static_cast<int32_t>(FileUtils::Detail::Get32(p)); }

bool ResourceOk(int32_t resource) { return resource == -1 || VoduvResource::Get(resource) != nullptr; }

uint64_t OwnId(const Worker& dwarf)
{
    const BaseIdentifierItem* identity = dwarf.GetIdentity();
    return identity ? identity->GetIdentifier() : 0;
}
} // namespace

// The remote copy. A remote copy: a dwarf of another player in a network
// game of the second layer.
bool Worker::IsRemoteReplica() const
{
    return GameSession::IsNetworkGame() && NetworkHelper::HlkClientExists() &&
           GetOwnerPlayerIndex() != NetworkHelper::GetLocalPlayerIndex();
}

// A code or clan its owner set (as a test sets on another player's dwarf) comes first.
int32_t Worker::GetType() const
{
    if (const int32_t set = IEnemyBase::GetType(); set != 0)
        return set;
    if (!IsRemoteReplica())
        return WorkerTypes::kTypeDwarf;
    return NetworkHelper::HasAuthority() ? WorkerTypes::kTypeAlliedDwarf : WorkerTypes::kTypeOpposingDwarf;
}

int32_t Worker::GetClan() const
{
    if (const int32_t set = IEnemyBase::GetClan(); set != 0)
        return set;
    return IsRemoteReplica() && !NetworkHelper::HasAuthority() ? kClanOther : kClanColony;
}

// Message 30 with the held weapon and headgear, for an owned dwarf in a network game.
void Worker::SendHeldWeapon()
{
    if (IsRemoteReplica() || !GameSession::IsNetworkGame())
        return;
    std::array<uint8_t, kHeldWeaponMessageSize> message{};
    message[0] = kHeldWeaponMessageId;
    PutId(&message[1], OwnId(*this));
    Put32(&message[9], static_cast<uint32_t>(m_record.heldWeapon));
    Put32(&message[13], static_cast<uint32_t>(m_record.headgear));
    NetworkHelper::SendMessage(message.data(), message.size(), false);
}

void Worker::FillAppearanceRecord(int32_t first, int32_t second, std::array<uint8_t, kAppearanceRecordSize>& record)
{
    record.fill(0);
    record[0] = static_cast<uint8_t>(first);
    record[1] = static_cast<uint8_t>(second);
    for (size_t i = 0; i < kCarriedCount; ++i)
        Put32(&record[kCarriedAt + 4 * i],
              static_cast<uint32_t>(i < m_record.carried.size() ? m_record.carried[i] : -1));
    for (size_t i = 0; i < kEquipSlots; ++i)
    {
        Put32(&record[kSlotsAt + 4 * i], static_cast<uint32_t>(m_record.slotItems[i]));
        Put32(&record[kExtrasAt + 4 * i], static_cast<uint32_t>(m_record.slotDefaults[i]));
    }
    // Ten bytes each; a dwarf with more groups sends its first ten.
    for (size_t i = 0; i < kIndexBytes; ++i)
    {
        const bool group = i < m_record.appearanceGroups.size() && m_record.appearanceGroups[i].chosen >= 0 &&
                           m_record.appearanceGroups[i].chosen < kNone;
        record[kGroupsAt + i] = group ? static_cast<uint8_t>(m_record.appearanceGroups[i].chosen) : kNone;
        record[kPartsAt + i] = kNone;
    }
    const uint32_t a = static_cast<uint32_t>(m_record.appearanceSeed);
    const uint32_t b = static_cast<uint32_t>(m_record.appearanceSeed >> 32);
    const uint32_t c = static_cast<uint32_t>(m_record.appearanceVariant);
    Put32(&record[kLookAt], (((a | 0xFFFFFF00u) << 8 | b) << 8) | c);
    if (GetOwnerPlayerIndex() == -1)
        SetOwnerPlayerIndex(NetworkHelper::GetLocalPlayerIndex());
    Put32(&record[kOwnerAt], static_cast<uint32_t>(GetOwnerPlayerIndex()));
    record[kGenderAt] = static_cast<uint8_t>(m_record.gender);
    record[kNameAt] = static_cast<uint8_t>(m_look.nameIndex);
    record[kMonkAt] = m_record.monkKind == kMonkNone ? kNone : static_cast<uint8_t>(m_record.monkKind);
}

// Message 31 with the appearance record, for an owned dwarf in a network game while sending
// is on; the third argument is not used.
void Worker::SendAppearance(int32_t first, int32_t second, int32_t third)
{
    (void)third;
    if (!NetNotifyFlag || IsRemoteReplica() || !GameSession::IsNetworkGame())
        return;
    std::array<uint8_t, kAppearanceMessageSize> message{};
    message[0] = kAppearanceMessageId;
    PutId(&message[1], OwnId(*this));
    std::array<uint8_t, kAppearanceRecordSize> record{};
    FillAppearanceRecord(first, second, record);
    std::copy(record.begin(), record.end(), message.begin() + 9);
    NetworkHelper::SendMessage(message.data(), message.size(), false);
}

// Applies a received appearance record after checking every index against the world's
// resources and the dwarf's definition; false, nothing changed, for a bad record.
bool Worker::ApplyAppearanceRecord(const uint8_t* record, size_t size)
{
    if (!record || size < kAppearanceRecordSize)
        return false;
    // Everything is checked before anything changes.
    std::vector<int32_t> carried;
    for (size_t i = 0; i < kCarriedCount; ++i)
    {
        const int32_t unit = Get32(record + kCarriedAt + 4 * i);
        if (!ResourceOk(unit))
            return false;
        if (unit != -1)
            carried.push_back(unit);
    }
    std::array<int32_t, kSlotCount> slots{};
    std::array<int32_t, kSlotCount> extras{};
    for (size_t i = 0; i < kEquipSlots; ++i)
    {
        slots[i] = Get32(record + kSlotsAt + 4 * i);
        extras[i] = Get32(record + kExtrasAt + 4 * i);
        if (!ResourceOk(slots[i]) || !ResourceOk(extras[i]))
            return false;
    }
    const uint8_t gender = record[kGenderAt];
    const uint8_t monk = record[kMonkAt];
    if (gender > 1 || (monk != kNone && monk >= kMonkKinds))
        return false;

    // Only the units beyond the first five stay as they were.
    if (m_record.carried.size() > kCarriedCount)
        carried.insert(carried.end(), m_record.carried.begin() + kCarriedCount, m_record.carried.end());
    m_record.carried = std::move(carried);
    m_record.slotItems = slots;
    m_record.slotDefaults = extras;
    // A group index that is none (0xFF) or beyond its group's list leaves that group as it is.
    for (size_t i = 0; i < kIndexBytes && i < m_record.appearanceGroups.size(); ++i)
        if (const uint8_t chosen = record[kGroupsAt + i]; chosen < m_record.appearanceGroups[i].skins.size())
            m_record.appearanceGroups[i].chosen = chosen;
    const uint32_t look = static_cast<uint32_t>(Get32(record + kLookAt));
    m_record.appearanceSeed =
        static_cast<uint64_t>((look >> 16) & 0xFF) | (static_cast<uint64_t>((look >> 8) & 0xFF) << 32);
    m_record.appearanceVariant = static_cast<int32_t>(look & 0xFF);
    SetOwnerPlayerIndex(Get32(record + kOwnerAt));
    m_record.gender = gender;
    m_look.nameIndex = record[kNameAt];
    m_record.monkKind = monk == kNone ? kMonkNone : monk;
    ApplyRemoteAppearance();
    return true;
}

// Refreshes the look of a remote copy after an appearance record.
void Worker::ApplyRemoteAppearance()
{
    RefreshEquipmentFlags();
    // The hat shows while the dwarf fights.
    if (GetActivity() == kActivityFight)
        m_look.hatForced = true;
    RefreshEquipmentSlots(false);
    for (int32_t item : m_record.slotItems)
        if (const VoduvResource* definition = VoduvResource::Get(item))
            SetEquipmentAnimation(definition->GetEquipSlot(), item);
    RefreshAttachments();
}

// The sleeping pose of a remote copy in state 5.
void Worker::RefreshRemoteSleepPose()
{
    if (!IsRemoteReplica() || GetState() != kStateSleeping)
        return;
    RefreshEquipmentSlots(false);
    const IGameWorld* world = IGameWorld::Of(GetWorld() ? GetWorld() : CurrentWorld);
    const vec2i cell = GetOccupiedCell();
    if (world && world->FrontBlockHasProperty(cell.x, cell.y, Prop_bed))
        m_frame.sleepHeight = kBedSleepHeight;
    else
        m_frame.sleepHeight = world ? static_cast<float>(world->GetCellSize()) / 4.0f : 0.0f;
}

// The remote copy's frame: game object, affecters, health and death, the position from the
// owner's samples, the box, the sight and the attached effects. The attackable part keeps no hit
// reaction of its own to step. In a lift or a vehicle (movement modes 5 and 9) the copy stands on
// the owner's last sample; the lift or vehicle entity runs its own update.
void Worker::UpdateRemote(float dt)
{
    if (!GameSession::IsNetworkGame() || !IsRemoteReplica())
        return;
    GameObject::Update(dt);
    EnergyUI::SetValue(dt, m_health);
    UpdateAffecters(dt);
    UpdateAnimations(dt);
    // The parachute follows the owner's "ParachuteState".
    m_parachute.Update(dt);
    SendDirtyParams();

    // Death follows the owner's health: state 22 first; the body goes once its animations (the
    // fade of the owner's notice) have ended.
    if (GetState() == kStateDead && m_frame.deathPending && !IsDead() && Count() == 0)
    {
        m_frame.deathPending = false;
        AI::Die();
    }
    if (m_health <= 0.0f && GetState() != kStateDead)
    {
        SetStateRaw(kStateDead);
        m_frame.deathPending = true;
    }

    // The position follows the owner's samples.
    std::vector<ReplicaPoint>& samples = ReplicaPathToFollow();
    if (!samples.empty())
    {
        const vec2f target = samples.back().point;
        vec2f position = GetExactPosition();
        if (m_record.moveMode == 5 || m_record.moveMode == 9)
        {
            position = target;
            if (samples.size() >= 2)
                samples.clear();
        }
        else if (samples.size() == 1)
            position = target;
        else
        {
            float sum = 0.0f;
            int32_t count = 0;
            for (const ReplicaPoint& sample : samples)
                if (sample.duration > 0.0f)
                {
                    sum += sample.duration;
                    ++count;
                }
            const float dx = target.x - position.x;
            const float dy = target.y - position.y;
            const float distance = std::sqrt(dx * dx + dy * dy);
            float step = 0.0f;
            if (count > 0)
            {
                const float mean = std::min(sum / static_cast<float>(count), kMaxSampleStep);
                step = std::clamp(distance / mean * dt, 0.0f, distance);
            }
            if (count == 0 || step <= 0.0f || !std::isfinite(step))
            {
                position = target;
                samples.clear();
            }
            else
            {
                position.x += dx / distance * step;
                position.y += dy / distance * step;
            }
        }
        SetExactPosition(position);
        SyncTransform();
        UpdateBoundsOnGround();
    }

    // A copy that came into another cell uncovers the ground within its sight, as its owner does.
    if (const vec2i& at = GetOccupiedCell(); at.x != m_frame.remoteSightCell.x || at.y != m_frame.remoteSightCell.y)
    {
        m_frame.remoteSightCell = at;
        RevealSight();
    }

    // The attached effects run out or follow the dwarf.
    UpdateAttachedEffects(dt);
}
