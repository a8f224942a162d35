// Interface of everything that can be attacked.
// Stand-in: only the owning player index that creature creation sets; health, damage, the type
// tests and the marks come with combat.
#pragma once

#include <cstdint>

class IEnemyBase
{
public:
    virtual ~IEnemyBase() = default;

    // The index of the player whose machine runs the object; -1 for none.
    int32_t GetOwnerPlayerIndex() const { return m_ownerPlayerIndex; }
    void SetOwnerPlayerIndex(int32_t index) { m_ownerPlayerIndex = index; }

private:
    int32_t m_ownerPlayerIndex = -1;
};
