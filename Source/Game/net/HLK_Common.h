// What the second network layer's client and server share: the messages every machine applies in
// the same way, whoever sent them. On the hosting machine the server's own copy applies them to the
// one world, so the client's copy (its host-applies flag set) applies nothing.
// The routing of the attackable objects' messages by their id (with the missing-object hook), a
// block breaking (22) and placed (23), a dropped entity moving (24) and made or refreshed (25),
// the cell flags (26), dwarves (31) and creatures (43) coming and going, placed entities made,
// removed and changed (34), their position samples (35), a state entity's state (51), the network
// parameters of attackable objects and placed entities (58) and the behaviour messages (105-108).
#pragma once

#include <cstdint>

class HLK_Common
{
public:
    virtual ~HLK_Common() = default;

    // Applies a checked packet (its id's shortest length, from the expected peer); nothing while
    // the host-applies flag is set. Each change is applied with the network send switch off.
    void Dispatch(uint8_t id, const uint8_t* data, uint32_t size, uint64_t sender);
    // A message named an attackable object that does not exist here.
    virtual void OnMissingObject(uint64_t id) { (void)id; }

    bool IsHostApplies() const { return m_hostApplies; }
    // The older layer's variants: a placed entity made by message 34 is always a remote copy
    // and takes no owner slot from the message; a dropped entity made by 25 takes the sender's
    // slot of bytes 92-95.
    void SetOlderLayerRules(bool on) { m_olderLayer = on; }

protected:
    void SetHostApplies(bool on) { m_hostApplies = on; }

private:
    // Hands an object message to the attackable object of the id; the hook when it is missing,
    // unless the message is one a missing object ignores.
    void RouteToObject(uint64_t id, const uint8_t* data, uint32_t size, bool missingIgnored);
    void ApplyCellFlags(const uint8_t* data, uint32_t size);
    void ApplyBlockBreak(const uint8_t* data, uint32_t size);
    void ApplyDroppedMotion(const uint8_t* data, uint32_t size);
    void ApplyEntityState(const uint8_t* data, uint32_t size);
    void ApplyBlockPlaced(const uint8_t* data, uint32_t size);
    void ApplyDroppedState(const uint8_t* data, uint32_t size);
    void ApplyDwarf(const uint8_t* data, uint32_t size);
    void ApplyItemEntity(const uint8_t* data, uint32_t size);
    void ApplyPositionSample(const uint8_t* data, uint32_t size);
    void ApplyCreature(const uint8_t* data, uint32_t size);

    bool m_hostApplies = false;
    bool m_olderLayer = false;
};
