// An object's named network parameters: values keyed by hashed name, each with a dirty flag that
// says it must still be told to the other players.
// Stand-in: integer, boolean, float and integer-pair values with their kinds and dirty flags, and
// the entry through which a peer's change is handed in; sending them (message 58) and reading
// them off the wire come with multiplayer.
#pragma once

#include <cstdint>
#include <vector>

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
    int32_t kind = kInt;
    int32_t a = 0;
    int32_t b = 0;
    float AsFloat() const;
    // The second word of a two-float value as a float.
    float SecondAsFloat() const;
    static NetParamValue Float(float value);
    static NetParamValue FloatPair(float x, float y);
};

class NetworkParamsManager
{
public:
    virtual ~NetworkParamsManager() = default;

    // Sets the boolean parameter and marks it dirty, only when the value changes (a parameter not
    // yet in the list counts as changed).
    void SetBool(uint32_t nameHash, bool value) { SetIntParam(nameHash, value ? 1 : 0, false); }
    // Sets the integer parameter and marks it dirty when it changes, or always when forced.
    void SetIntParam(uint32_t nameHash, int32_t value, bool force);
    // The value, or the fallback when the object has no such parameter.
    int32_t GetIntParam(uint32_t nameHash, int32_t fallback) const;
    bool GetBool(uint32_t nameHash, bool fallback) const { return GetIntParam(nameHash, fallback ? 1 : 0) != 0; }
    bool IsParamDirty(uint32_t nameHash) const;
    // The float parameter: set and marked dirty only when it changes.
    void SetFloatParam(uint32_t nameHash, float value);
    float GetFloatParam(uint32_t nameHash, float fallback) const;
    // The integer-pair parameter: set and marked dirty only when it changes.
    void SetIntPair(uint32_t nameHash, int32_t first, int32_t second);
    // The two-float parameter: nothing when it already holds that pair and forced is off;
    // otherwise stored and marked dirty.
    void SetVec2Param(uint32_t nameHash, float x, float y, bool forced);
    // The pair, or false when the object has no two-float parameter of the name.
    bool GetVec2Param(uint32_t nameHash, float& x, float& y) const;
    // A peer's value arrives: it is stored (not dirty) and handed to OnNetParamReceived.
    void ReceiveParam(uint32_t nameHash, const NetParamValue& value);
    // A received value of any kind. The default hands integer and boolean values to
    // OnNetParamChanged and ignores the others.
    virtual void OnNetParamReceived(uint32_t nameHash, const NetParamValue& value);
    // Tells the dirty parameters to the other players and clears their flags. Single play sends
    // nothing.
    void SendDirtyParams();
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
        int32_t value = 0;
        bool dirty = false;
        int32_t kind = NetParamValue::kInt;
        int32_t second = 0;
    };
    // Stores the value; marks it dirty when it changed (or is new) and dirty is asked for.
    void Store(uint32_t nameHash, const NetParamValue& value, bool markDirty);
    Param* Find(uint32_t nameHash);
    const Param* Find(uint32_t nameHash) const;

    std::vector<Param> m_params;
};
