// An object's named network parameters: values keyed by hashed name, each with a dirty flag that
// says it must still be told to the other players.
// Stand-in: integer and boolean values with their dirty flags; sending them (message 58), the
// other value kinds and the reception of a peer's change come with multiplayer.
#pragma once

#include <cstdint>
#include <vector>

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
    };
    Param* Find(uint32_t nameHash);
    const Param* Find(uint32_t nameHash) const;

    std::vector<Param> m_params;
};
