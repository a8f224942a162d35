// The companion of a range attack on the same object that sets the cells under its colliders on
// fire when it starts: each cell with the "chance", and with "use_raycast" only in sight.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"

class RangeAttackConstructBurner : public GameBehaviour
{
public:
    static constexpr float kDefaultChance = 0.3f;

    // "chance" (0.3 when it reads as 0) and "use_raycast" (on for "true").
    void Awake() override;
    // The cells of the range attack's colliders as they stand now, in collider order, duplicates
    // included; nothing without a range attack.
    void Start() override;

    float GetChance() const { return m_chance; }
    bool UsesRaycast() const { return m_useRaycast; }

private:
    float m_chance = kDefaultChance;
    bool m_useRaycast = false;
};
