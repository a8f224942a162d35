// The named network parameters of an object and their message.
#include "Source/Game/net/NetworkParamsManager.h"

#include "Source/Game/net/BaseIdentifierItem.h"
#include "Source/Game/net/NetworkHelper.h"
#include "core/HashString.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

namespace
{
// The names of every parameter the game sends; the ids are their hashes.
constexpr std::array<const char*, 36> kParamNames = {"NET_PARAM_ADD_PASSANGER",
                                                     "NET_PARAM_AGE",
                                                     "NET_PARAM_ANI_COLOR",
                                                     "NET_PARAM_CALL_ELEVATOR",
                                                     "NET_PARAM_CANCEL_CATCH_EVENT",
                                                     "NET_PARAM_CATCHED_UID",
                                                     "NET_PARAM_CATCH_BY_FARM",
                                                     "NET_PARAM_CATCH_BY_GIANT_EVENT",
                                                     "NET_PARAM_CATCH_BY_RIDER",
                                                     "NET_PARAM_CATCH_BY_ZOMBIE",
                                                     "NET_PARAM_CATCH_CREATURE",
                                                     "NET_PARAM_CATCH_ENEMY",
                                                     "NET_PARAM_CATCH_RESOURCE",
                                                     "NET_PARAM_CATCH_RESOURCE_FREE",
                                                     "NET_PARAM_CHANGE_POS_TRIGGER",
                                                     "NET_PARAM_CUTTING_TASK",
                                                     "NET_PARAM_DIALOG",
                                                     "NET_PARAM_ELEVATOR_WAY",
                                                     "NET_PARAM_ENEMY_POS",
                                                     "NET_PARAM_FINISH",
                                                     "NET_PARAM_GERM_MODE",
                                                     "NET_PARAM_GROWING_STAGE",
                                                     "NET_PARAM_LAST_USED_PLAYER",
                                                     "NET_PARAM_MASTER_EMPTY",
                                                     "NET_PARAM_MOVE_CAMERA_TRIGGER",
                                                     "NET_PARAM_SECOND_PORTAL_POS",
                                                     "NET_PARAM_SET_CHUNK",
                                                     "NET_PARAM_SET_PARTS",
                                                     "NET_PARAM_SET_STATE",
                                                     "NET_PARAM_SYNC_DEST_SPEED",
                                                     "NET_PARAM_SYNC_POS",
                                                     "NET_PARAM_SYNC_STATE",
                                                     "NET_PARAM_SYNC_TAPE",
                                                     "NET_PARAM_THROW_BY_GIANT_EVENT",
                                                     "NET_PARAM_USE",
                                                     "NET_PARAM_WAIT_ME"};

// Entry i is the hash of name i. The function runs during compilation because kParamHashes is
// constexpr, so no hashing of the list happens at run time. A new name means raising the 36 in the
// array types here and above together.
constexpr std::array<uint32_t, 36> MakeHashes()
{
    std::array<uint32_t, 36> hashes{};
    for (size_t i = 0; i < kParamNames.size(); ++i)
        hashes[i] = HashName(kParamNames[i]);
    return hashes;
}
constexpr std::array<uint32_t, 36> kParamHashes = MakeHashes();

// The value tags of the message (the tagged value's own numbers).
constexpr uint8_t kTagBool = 1;
constexpr uint8_t kTagInt = 2;
constexpr uint8_t kTagFloat = 3;
constexpr uint8_t kTagText = 4;
constexpr uint8_t kTagVec2 = 5;
constexpr uint8_t kTagUInt = 9;
constexpr uint8_t kTagUInt64 = 10;

// The message numbers its value types differently from NetParamValue, so a kind must not be
// written as it stands: kFloat is 2 but travels as tag 3, and kIntPair is 3 but travels as tag 10.
// Read holds the reverse mapping and has to change together with this one.
uint8_t TagOf(int32_t kind)
{
    switch (kind)
    {
    case NetParamValue::kBool: return kTagBool;
    case NetParamValue::kFloat: return kTagFloat;
    case NetParamValue::kIntPair: return kTagUInt64;
    case NetParamValue::kFloatPair: return kTagVec2;
    case NetParamValue::kUInt: return kTagUInt;
    // kInt lands here, and so does a kind that is not listed above.
    default: return kTagInt;
    }
}

} // namespace

// A linear search over the 36 hashes, so the order of the name list does not matter.
bool IsKnownNetParam(uint32_t nameHash)
{
    return std::find(kParamHashes.begin(), kParamHashes.end(), nameHash) != kParamHashes.end();
}

// Layout by offset: 1 to 8 the owner, 9 the parameter id, 13 the force byte, 14 the tag, 15 to 30
// the value slot, 31 to 34 the owner kind, which makes 35 bytes. Read uses the same offsets, so
// both change together.
NetMessages::Buffer NetParamMessage::Build() const
{
    NetMessages::Buffer message = NetMessages::MakeMessage(kId, kSize);
    uint8_t* at = message.bytes.get();
    // The low half of the identifier goes first, the high half at offset 5.
    NetMessages::PutU32(at + 1, static_cast<uint32_t>(owner));
    NetMessages::PutU32(at + 5, static_cast<uint32_t>(owner >> 32));
    NetMessages::PutU32(at + 9, paramId);
    at[13] = force ? 1 : 0;
    at[14] = TagOf(value.kind);
    uint8_t* slot = at + 15;
    // A boolean fills one byte of the slot; the other kinds fill a whole 32-bit word.
    if (value.kind == NetParamValue::kBool)
        slot[0] = static_cast<uint8_t>(value.a != 0);
    else
        NetMessages::PutU32(slot, static_cast<uint32_t>(value.a));
    // Just the pairs use the second word; it ends at byte 22, well before the owner kind at 31.
    if (value.kind == NetParamValue::kIntPair || value.kind == NetParamValue::kFloatPair)
        NetMessages::PutU32(slot + 4, static_cast<uint32_t>(value.b));
    NetMessages::PutU32(at + 31, static_cast<uint32_t>(ownerKind));
    return message;
}

bool NetParamMessage::Read(const uint8_t* data, size_t size, NetParamMessage& out)
{
    // The order matters: the pointer and the length are tested before the first byte is read. A
    // longer message is accepted and its tail ignored.
    if (!data || size < kSize || data[0] != kId)
        return false;
    NetParamMessage message;
    // Each half is widened to 64 bits before the shift, since shifting a 32-bit value by 32 is
    // undefined. A low word of 2 and a high word of 1 give 0x100000002.
    message.owner = static_cast<uint64_t>(NetMessages::GetU32(data + 1)) |
                    static_cast<uint64_t>(NetMessages::GetU32(data + 5)) << 32;
    message.paramId = NetMessages::GetU32(data + 9);
    message.force = data[13] != 0;
    message.ownerKind = static_cast<int32_t>(NetMessages::GetU32(data + 31));
    if (message.ownerKind != kOwnerAttackable && message.ownerKind != kOwnerItemEntity)
        return false;
    // A peer cannot grow an object's list with names the game never sends.
    if (!IsKnownNetParam(message.paramId))
        return false;
    const uint8_t* slot = data + 15;
    // Both words are read before the tag is known. They lie within the 35 bytes checked above, and
    // the cases below use what their kind needs.
    const int32_t first = static_cast<int32_t>(NetMessages::GetU32(slot));
    const int32_t second = static_cast<int32_t>(NetMessages::GetU32(slot + 4));
    switch (data[14])
    {
    // Takes the single byte Build wrote; the rest of the word is not part of a boolean.
    case kTagBool: message.value = {NetParamValue::kBool, slot[0], 0}; break;
    case kTagInt: message.value = {NetParamValue::kInt, first, 0}; break;
    case kTagUInt: message.value = {NetParamValue::kUInt, first, 0}; break;
    case kTagUInt64: message.value = {NetParamValue::kIntPair, first, second}; break;
    case kTagFloat:
        message.value = {NetParamValue::kFloat, first, 0};
        // Infinities and NaN are refused here, so they never reach a parameter through a message.
        if (!std::isfinite(message.value.AsFloat()))
            return false;
        break;
    case kTagVec2:
        message.value = {NetParamValue::kFloatPair, first, second};
        if (!std::isfinite(message.value.AsFloat()) || !std::isfinite(message.value.SecondAsFloat()))
            return false;
        break;
    case kTagText:
        // No parameter of the game holds a text: one is refused, and an unterminated one could
        // not be read anyway.
        return false;
    default: return false;
    }
    // Assigned once every test has passed, which is what leaves the caller's object alone on
    // failure.
    out = message;
    return true;
}

// The pointer goes into m_params and holds until the next push_back or reserve, which may move the
// entries.
NetworkParamsManager::Param* NetworkParamsManager::Find(uint32_t nameHash)
{
    for (Param& param : m_params)
        if (param.nameHash == nameHash)
            return &param;
    return nullptr;
}

const NetworkParamsManager::Param* NetworkParamsManager::Find(uint32_t nameHash) const
{
    for (const Param& param : m_params)
        if (param.nameHash == nameHash)
            return &param;
    return nullptr;
}

// The setters overwrite in place or append and never erase, so an index keeps naming the same
// parameter as others are added.
int32_t NetworkParamsManager::FindParam(uint32_t nameHash) const
{
    for (size_t i = 0; i < m_params.size(); ++i)
        if (m_params[i].nameHash == nameHash)
            return static_cast<int32_t>(i);
    return -1;
}

// All local setters end here. The whole record is replaced, flags included, so a plain set that
// stores also lifts a snapshot exclusion left by an earlier SetBoolForced or SetLocalIntParam.
void NetworkParamsManager::SetLocal(uint32_t nameHash, const NetParamValue& value, bool force, bool always,
                                    bool excluded)
{
    Param* param = Find(nameHash);
    // Equality covers the kind as well as both words: with kInt 5 stored, SetIntParam with 5 does
    // nothing, while SetInt with 5 stores and sends again because its kind is kUInt.
    if (param && !force && !always && param->value == value)
        return;
    // Dirty is set and changed is cleared, so a received value that was not yet read is dropped
    // and PopChangedParam no longer reports it.
    const Param stored{nameHash, value, true, false, force || always, excluded};
    if (param)
        *param = stored;
    else
        m_params.push_back(stored);
}

void NetworkParamsManager::SetBool(uint32_t nameHash, bool value, bool force)
{
    SetLocal(nameHash, {NetParamValue::kBool, value ? 1 : 0, 0}, force, false, false);
}

// Unlike SetBool with force on, this also excludes the parameter from CollectParamMessages. Each
// call marks it dirty, even with the same value.
void NetworkParamsManager::SetBoolForced(uint32_t nameHash, bool value)
{
    SetLocal(nameHash, {NetParamValue::kBool, value ? 1 : 0, 0}, true, true, true);
}

void NetworkParamsManager::SetIntParam(uint32_t nameHash, int32_t value, bool force)
{
    SetLocal(nameHash, {NetParamValue::kInt, value, 0}, force, false, false);
}

// The room is for one more entry than the list holds now. Reserving may move the entries, so
// pointers from Find do not survive this call.
void NetworkParamsManager::KeepRoomFor(uint32_t nameHash)
{
    if (!Find(nameHash))
        m_params.reserve(m_params.size() + 1);
}

// Stored as an excluded, forced entry: it still goes out through SendDirtyParams, but not in a
// snapshot.
void NetworkParamsManager::SetLocalIntParam(uint32_t nameHash, int32_t value)
{
    SetLocal(nameHash, {NetParamValue::kInt, value, 0}, true, true, true);
}

// The value is kept in a signed word and sent with the same bits under the unsigned tag, so -1
// travels as 0xFFFFFFFF.
void NetworkParamsManager::SetInt(uint32_t nameHash, int32_t value, bool force)
{
    SetLocal(nameHash, {NetParamValue::kUInt, value, 0}, force, false, false);
}

void NetworkParamsManager::SetIntPair(uint32_t nameHash, int32_t first, int32_t second, bool force)
{
    SetLocal(nameHash, {NetParamValue::kIntPair, first, second}, force, false, false);
}

// The kind is not checked, which lets GetBool and both integer kinds share this path. A float
// gives its bits instead: 1.0f comes back as 1065353216. Of a pair, it gives the first word.
int32_t NetworkParamsManager::GetIntParam(uint32_t nameHash, int32_t fallback) const
{
    const Param* param = Find(nameHash);
    return param ? param->value.a : fallback;
}

bool NetworkParamsManager::IsParamDirty(uint32_t nameHash) const
{
    const Param* param = Find(nameHash);
    return param && param->dirty;
}

// Reinterprets the bits without converting the number: a word of 1065353216 is 1.0f, not
// 1065353216.0f.
float NetParamValue::AsFloat() const { return std::bit_cast<float>(a); }

NetParamValue NetParamValue::Float(float value) { return NetParamValue{kFloat, std::bit_cast<int32_t>(value), 0}; }

float NetParamValue::SecondAsFloat() const { return std::bit_cast<float>(b); }

NetParamValue NetParamValue::FloatPair(float x, float y)
{
    return NetParamValue{kFloatPair, std::bit_cast<int32_t>(x), std::bit_cast<int32_t>(y)};
}

// The comparison in SetLocal is on the bits, so 0.0f and -0.0f count as different values.
void NetworkParamsManager::SetFloatParam(uint32_t nameHash, float value)
{
    SetLocal(nameHash, NetParamValue::Float(value), false, false, false);
}

// The fallback also stands in for a parameter of another kind, whose word would make no sensible
// float.
float NetworkParamsManager::GetFloatParam(uint32_t nameHash, float fallback) const
{
    const Param* param = Find(nameHash);
    return param && param->value.kind == NetParamValue::kFloat ? param->value.AsFloat() : fallback;
}

void NetworkParamsManager::SetVec2Param(uint32_t nameHash, float x, float y, bool forced)
{
    SetLocal(nameHash, NetParamValue::FloatPair(x, y), forced, false, false);
}

// On false, x and y keep what the caller put in them.
bool NetworkParamsManager::GetVec2Param(uint32_t nameHash, float& x, float& y) const
{
    const Param* param = Find(nameHash);
    if (!param || param->value.kind != NetParamValue::kFloatPair)
        return false;
    x = param->value.AsFloat();
    y = param->value.SecondAsFloat();
    return true;
}

// With an unsent local 5, an unforced 7 from a peer is ignored and the 5 still goes out; a forced
// 7 replaces it and cancels the sending.
void NetworkParamsManager::SetParam(uint32_t nameHash, const NetParamValue& value, bool force)
{
    Param* param = Find(nameHash);
    if (param && !force && (param->value == value || param->dirty))
        return;
    // Not dirty, so a received value is not sent back by SendDirtyParams. The force flag is not
    // kept either: a later snapshot carries the value unforced.
    const Param stored{nameHash, value, false, true, false, false};
    if (param)
        *param = stored;
    else
        m_params.push_back(stored);
    // Called last, so an override already finds the new value in the list and may set parameters
    // itself. A value that was ignored above does not get here.
    OnNetParamReceived(nameHash, value);
}

// True means the message was valid and meant for this owner, not that its value was stored:
// SetParam may still keep the local one.
bool NetworkParamsManager::ApplyMessage(const uint8_t* data, size_t size)
{
    NetParamMessage message;
    if (!NetParamMessage::Read(data, size, message))
        return false;
    if (!m_owner || message.owner != m_owner->GetIdentifier())
        return false;
    SetParam(message.paramId, message.value, message.force);
    return true;
}

// An absent parameter gives kInt 0, the same as a stored integer 0. Use PopChangedParam where the
// two must be told apart.
NetParamValue NetworkParamsManager::TakeParam(uint32_t nameHash)
{
    Param* param = Find(nameHash);
    if (!param)
        return NetParamValue{};
    param->changed = false;
    return param->value;
}

// Reports a received value once: a second call returns false until SetParam stores another one.
bool NetworkParamsManager::PopChangedParam(uint32_t nameHash, NetParamValue& out)
{
    Param* param = Find(nameHash);
    if (!param || !param->changed)
        return false;
    param->changed = false;
    out = param->value;
    return true;
}

// Floats and pairs do not fit the single integer of OnNetParamChanged, so a class that wants them
// overrides this method.
void NetworkParamsManager::OnNetParamReceived(uint32_t nameHash, const NetParamValue& value)
{
    if (value.kind == NetParamValue::kInt || value.kind == NetParamValue::kBool || value.kind == NetParamValue::kUInt)
        OnNetParamChanged(nameHash, value.a);
}

// Needs m_owner set; both callers return early when it is null.
NetMessages::Buffer NetworkParamsManager::BuildMessage(const Param& param) const
{
    NetParamMessage message;
    message.owner = m_owner->GetIdentifier();
    message.paramId = param.nameHash;
    message.force = param.force;
    message.value = param.value;
    message.ownerKind = m_ownerKind;
    return message.Build();
}

// The flag is per parameter, so several sets between two calls send just the last value.
void NetworkParamsManager::SendDirtyParams()
{
    if (!m_owner || !NetworkHelper::HasRoute())
    {
        // Without an identity no peer can name this object, and alone nothing drains the
        // queues: the changes stay local.
        for (Param& param : m_params)
            param.dirty = false;
        return;
    }
    for (Param& param : m_params)
    {
        if (!param.dirty)
            continue;
        // Cleared when the message is handed over, so a value goes out once per change.
        param.dirty = false;
        NetworkHelper::SendMessage(BuildMessage(param), false);
    }
}

// Needs no route and takes parameters whether dirty or not, received ones included.
void NetworkParamsManager::CollectParamMessages(std::vector<NetMessages::Buffer>& out)
{
    if (!m_owner)
        return;
    for (Param& param : m_params)
    {
        // Skipped before the flag is touched, so a pending change of an excluded parameter still
        // waits for SendDirtyParams.
        if (param.snapshotExcluded)
            continue;
        param.dirty = false;
        out.push_back(BuildMessage(param));
    }
}
