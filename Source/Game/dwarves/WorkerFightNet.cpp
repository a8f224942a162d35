// The messages a dwarf receives from the other machines: the held weapon, the appearance, a
// fade or portal notice, the skills, the movement mode, a work time shortened by helpers and a
// heal shown on the dwarf. Every message is checked before use: its
// size, the dwarf's network id, resource indices within the world's table, skills that the
// definitions know and finite numbers; a bad message is dropped.
#include "Source/Game/dwarves/Worker.h"

#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/BaseIdentifierItem.h"
#include "Source/Game/render/AniFadeIn.h"
#include "Source/Game/render/AniFadeOut.h"
#include "Source/Game/render/Effecter.h"
#include "core/FileUtils.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace
{
constexpr uint8_t kHeldWeaponMessage = 30;
constexpr size_t kHeldWeaponSize = 17;
constexpr uint8_t kAppearanceMessage = 31;
constexpr uint8_t kNoticeMessage = 37;
constexpr size_t kNoticeSize = 21;
constexpr uint8_t kSkillsMessage = 76;
constexpr uint8_t kMoveModeMessage = 82;
constexpr size_t kMoveModeSize = 13;
constexpr size_t kSkillsSize = 33;
constexpr uint8_t kWorkTimeMessage = 102;
constexpr size_t kWorkTimeSize = 22;
constexpr uint8_t kHealMessage = 104;
constexpr size_t kHealSize = 37;
constexpr size_t kHealNameBytes = 20;

int32_t NetInt(const uint8_t* p) { return static_cast<int32_t>(FileUtils::Detail::Get32(p)); }
float NetFloat(const uint8_t* p) { return std::bit_cast<float>(FileUtils::Detail::Get32(p)); }

uint64_t NetId(const uint8_t* p)
{
    return static_cast<uint64_t>(FileUtils::Detail::Get32(p)) |
           (static_cast<uint64_t>(FileUtils::Detail::Get32(p + 4)) << 32);
}

// -1 or an index of the world's table.
bool NetResourceOk(int32_t resource) { return resource == -1 || VoduvResource::Get(resource) != nullptr; }
} // namespace

// The other machines' messages about the dwarf: 30 the held weapon and
// headgear, 76 the skills, 102 a shortened work time, 104 a heal shown. True when applied;
// false, nothing changed, for another message, another dwarf's id, a short message, an
// unknown resource or skill, or a number that is not finite.
bool Worker::HandleNetMessage(const uint8_t* data, size_t size)
{
    if (Battle::HandleNetMessage(data, size))
        return true;
    if (!data || size < 9)
        return false;
    const BaseIdentifierItem* identity = GetIdentity();
    const uint64_t own = identity ? identity->GetIdentifier() : 0;
    // A message for another dwarf, or for a dwarf without a network id, is not this one's.
    const bool mine = own != 0 && NetId(data + 1) == own;
    switch (data[0])
    {
    case kHeldWeaponMessage:
    {
        if (size < kHeldWeaponSize || !mine)
            return false;
        const int32_t weapon = NetInt(data + 9);
        const int32_t headgear = NetInt(data + 13);
        if (!NetResourceOk(weapon) || !NetResourceOk(headgear))
            return false;
        m_record.headgear = headgear;
        SetHeldWeapon(weapon);
        return true;
    }
    case kAppearanceMessage:
        return size >= kAppearanceMessageSize && mine &&
               ApplyAppearanceRecord(data + (kAppearanceMessageSize - kAppearanceRecordSize), kAppearanceRecordSize);
    case kNoticeMessage:
    {
        if (size < kNoticeSize || !mine)
            return false;
        const int32_t kind = NetInt(data + 9);
        const vec2f at(NetFloat(data + 13), NetFloat(data + 17));
        if (kind < 0 || kind > 3 || !std::isfinite(at.x) || !std::isfinite(at.y))
            return false;
        const auto portalEffect = [&at]() {
            if (Effecter* effects = Effecter::InstanceIfExists())
                effects->Play("portal_small", &at, false, false, 0.0f, 97, 0.0f, false, false, 0.0f, 0.0f);
        };
        switch (kind)
        {
        case 0:
            // The dwarf vanished on its owner's machine: it goes when the fade has ended.
            m_frame.deathPending = true;
            StopAll();
            AddAnimation(new AniFadeOut(2.0f), 0.0f, false);
            break;
        case 1:
            AddAnimation(new AniFadeOut(1.0f), 0.0f, false);
            portalEffect();
            break;
        case 2:
            AddAnimation(new AniFadeIn(1.1f), 0.0f, false);
            portalEffect();
            break;
        default:
            ResetToIdle(std::max(0.0f, at.x) + 0.5f, GetActivity(), GetState(), false);
            AddAnimation(new AniFadeIn(1.1f), 0.0f, false);
            break;
        }
        return true;
    }
    case kMoveModeMessage:
    {
        // The movement mode carries the dwarf's position, not its id: the network layer hands it
        // to the dwarf it names.
        if (size < kMoveModeSize)
            return false;
        SetMoveMode(NetInt(data + 9));
        return true;
    }
    case kSkillsMessage:
    {
        if (size < kSkillsSize || !mine)
            return false;
        // Every named skill must be known and its value a number before the list is replaced.
        for (size_t i = 0; i < 3; ++i)
        {
            const int32_t hash = NetInt(data + 9 + 4 * i);
            const float value = NetFloat(data + 21 + 4 * i);
            if (hash == 0)
                continue;
            if (!std::isfinite(value) || value < 0.0f)
                return false;
            bool known = false;
            for (const auto& definition : Skills::GetDefinitions())
                known = known || HashName(definition->name) == static_cast<uint32_t>(hash);
            if (!known)
                return false;
        }
        m_skills.Clear();
        for (size_t i = 0; i < 3; ++i)
            if (const int32_t hash = NetInt(data + 9 + 4 * i); hash != 0)
                m_skills.AddOrImproveByHash(hash, NetFloat(data + 21 + 4 * i));
        return true;
    }
    case kWorkTimeMessage:
    {
        if (size < kWorkTimeSize || data[9] != 0)
            return false;
        const CellPos cell{NetInt(data + 10), NetInt(data + 14)};
        const int32_t helpers = NetInt(data + 18);
        if (helpers > 0 && GetActivity() == kActivityExtinguish && m_record.task && m_record.task->GetCell() == cell)
            m_record.workTime = std::min(m_record.workTime, 10.0f / static_cast<float>(helpers));
        return true;
    }
    case kHealMessage:
    {
        if (size < kHealSize || !mine)
            return false;
        const float amount = NetFloat(data + 9);
        const float duration = NetFloat(data + 13);
        if (!std::isfinite(amount) || !std::isfinite(duration))
            return false;
        const char* name = reinterpret_cast<const char*>(data + 17);
        Heal(amount, duration, String(std::string(name, strnlen(name, kHealNameBytes)).c_str()));
        return true;
    }
    default: return false;
    }
}

// A peer's change of the held-state parameters: caught by a rider (the animation is dropped
// and the dwarf waits 2 s) or by a zombie (the animation is dropped); the flags follow the
// value.
void Worker::OnNetParamChanged(uint32_t nameHash, int32_t value)
{
    if (nameHash == HashName(kParamCatchByRider))
    {
        m_record.poseFlags[7] = value != 0 ? 1 : 0;
        if (value != 0)
        {
            SetAnimationIndex(-1);
            ResetToIdle(2.0f, GetActivity(), GetState(), false);
        }
    }
    else if (nameHash == HashName(kParamCatchByZombie))
    {
        m_record.poseFlags[8] = value != 0 ? 1 : 0;
        if (value != 0)
            SetAnimationIndex(-1);
    }
    else if (nameHash == HashName(kParamElevatorWay))
        m_record.rideDirection = static_cast<int8_t>(std::clamp(value, -1, 1));
}
