// What the pet houses reach of a pet: the identifier of the house it belongs to. The pets
// of the creature species carry it, so that a house finds, binds and releases them without knowing
// their class.
#pragma once

#include <cstdint>

class PetInfo
{
public:
    virtual ~PetInfo() = default;

    // The identifier of the pet's house; 0 when it has none.
    uint64_t GetHouseId() const { return m_houseId; }
    void SetHouseId(uint64_t id) { m_houseId = id; }
    // The identifier query: whether the pet's house identifier is the value (0 asks for a pet
    // without a house).
    bool HasHouseId(uint64_t id) const { return m_houseId == id; }

private:
    uint64_t m_houseId = 0;
};
