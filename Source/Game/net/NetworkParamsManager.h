// An object's named network parameters: values keyed by hashed name. A local change is marked
// dirty until it is sent to the other players as a message 58; a value received from a peer is
// marked changed until the owner reads it.
#pragma once

#include "Source/Game/net/NetMessages.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class BaseIdentifierItem;

// One parameter's value as it travels: its kind and its one or two 32-bit words (a float is
// carried by its bits).
struct NetParamValue
{
    static constexpr int32_t kInt = 0;
    static constexpr int32_t kBool = 1;
    static constexpr int32_t kFloat = 2;
    static constexpr int32_t kIntPair = 3;
    // Two floats (a world point), each carried by its bits.
    static constexpr int32_t kFloatPair = 5;
    // An integer sent under the unsigned tag (SetInt).
    static constexpr int32_t kUInt = 9;
    int32_t kind = kInt;
    int32_t a = 0;
    int32_t b = 0;
    float AsFloat() const;
    // The second word of a two-float value as a float.
    float SecondAsFloat() const;
    static NetParamValue Float(float value);
    static NetParamValue FloatPair(float x, float y);
    bool operator==(const NetParamValue&) const = default;
};

// Message 58: one parameter's value (35 bytes).
struct NetParamMessage
{
    static constexpr uint8_t kId = 58;
    static constexpr uint32_t kSize = 35;
    // The owner kinds: an attackable object, an item entity.
    static constexpr int32_t kOwnerAttackable = 0;
    static constexpr int32_t kOwnerItemEntity = 1;
    uint64_t owner = 0;
    uint32_t paramId = 0;
    bool force = false;
    NetParamValue value;
    int32_t ownerKind = kOwnerItemEntity;

    NetMessages::Buffer Build() const;
    // Reads a received message: false (out untouched) unless it is at least 35 bytes with id 58,
    // the owner kind is 0 or 1, the parameter id is one of the game's parameter names, the tag is
    // one a parameter carries and a float value is finite.
    static bool Read(const uint8_t* data, size_t size, NetParamMessage& out);
};

// True for the hash of one of the game's parameter names.
bool IsKnownNetParam(uint32_t nameHash);

class NetworkParamsManager
{
public:
    NetworkParamsManager() = default;
    // The owner's identity (not owned) and kind (NetParamMessage::kOwner...).
    NetworkParamsManager(const BaseIdentifierItem* owner, int32_t ownerKind) : m_owner(owner), m_ownerKind(ownerKind) {}
    virtual ~NetworkParamsManager() = default;
    NetworkParamsManager(const NetworkParamsManager&) = default;
    NetworkParamsManager& operator=(const NetworkParamsManager&) = default;

    void SetNetworkOwner(const BaseIdentifierItem* owner, int32_t ownerKind)
    {
        m_owner = owner;
        m_ownerKind = ownerKind;
    }

    // Index of the parameter, -1 when absent.
    int32_t FindParam(uint32_t nameHash) const;

    // The local setters: each stores the value and marks it dirty, unless forced is off and the
    // parameter already holds that value under the same kind. Forced and local ones always store
    // and are left out of a joining player's snapshot.
    void SetBool(uint32_t nameHash, bool value, bool force = false);
    void SetBoolForced(uint32_t nameHash, bool value);
    void SetIntParam(uint32_t nameHash, int32_t value, bool force);
    // Makes room in the list for the parameter when it holds none of the name yet, so that its
    // first set (in some frame of play) takes no new storage. Nothing is stored.
    void KeepRoomFor(uint32_t nameHash);
    void SetLocalIntParam(uint32_t nameHash, int32_t value);
    void SetInt(uint32_t nameHash, int32_t value, bool force);
    void SetIntPair(uint32_t nameHash, int32_t first, int32_t second, bool force = false);
    // The value, or the fallback when the object has no such parameter.
    int32_t GetIntParam(uint32_t nameHash, int32_t fallback) const;
    bool GetBool(uint32_t nameHash, bool fallback) const { return GetIntParam(nameHash, fallback ? 1 : 0) != 0; }
    bool IsParamDirty(uint32_t nameHash) const;
    // The float parameter: set and marked dirty only when it changes.
    void SetFloatParam(uint32_t nameHash, float value);
    float GetFloatParam(uint32_t nameHash, float fallback) const;
    // The two-float parameter: nothing when it already holds that pair and forced is off;
    // otherwise stored and marked dirty.
    void SetVec2Param(uint32_t nameHash, float x, float y, bool forced);
    // The pair, or false when the object has no two-float parameter of the name.
    bool GetVec2Param(uint32_t nameHash, float& x, float& y) const;

    // Applies a value a peer sent: unless forced, an equal value or an unsent local change keeps
    // what is here; otherwise the value is stored (changed, not dirty) and handed to
    // OnNetParamReceived.
    void SetParam(uint32_t nameHash, const NetParamValue& value, bool force);
    void ReceiveParam(uint32_t nameHash, const NetParamValue& value) { SetParam(nameHash, value, false); }
    // Applies a received message 58 that names this owner; false when it is not valid or names
    // another owner.
    bool ApplyMessage(const uint8_t* data, size_t size);
    // The value (empty when absent), clearing its changed flag.
    NetParamValue TakeParam(uint32_t nameHash);
    // When the parameter holds a received value not yet read: clears the flag, copies it out and
    // returns true.
    bool PopChangedParam(uint32_t nameHash, NetParamValue& out);

    // A received value of any kind. The default hands integer and boolean values to
    // OnNetParamChanged and ignores the others.
    virtual void OnNetParamReceived(uint32_t nameHash, const NetParamValue& value);
    // Sends each dirty parameter as a message 58 (reliable) and clears its flag; nothing without
    // an owner identity.
    void SendDirtyParams();
    // A message 58 for each parameter that belongs in a joining player's snapshot, clearing the
    // dirty flags; nothing is sent.
    void CollectParamMessages(std::vector<NetMessages::Buffer>& out);
    // Called when a peer changed a parameter. Nothing by default.
    virtual void OnNetParamChanged(uint32_t nameHash, int32_t value)
    {
        (void)nameHash;
        (void)value;
    }

private:
    struct Param
    {
        uint32_t nameHash = 0;
        NetParamValue value;
        bool dirty = false;
        bool changed = false;
        bool force = false;
        bool snapshotExcluded = false;
    };
    // A local set: compares unless forced, then stores dirty.
    void SetLocal(uint32_t nameHash, const NetParamValue& value, bool force, bool always, bool excluded);
    NetMessages::Buffer BuildMessage(const Param& param) const;
    Param* Find(uint32_t nameHash);
    const Param* Find(uint32_t nameHash) const;

    const BaseIdentifierItem* m_owner = nullptr;
    int32_t m_ownerKind = NetParamMessage::kOwnerItemEntity;
    std::vector<Param> m_params;
};
