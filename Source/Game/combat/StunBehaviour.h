// Stuns, once, the attackable creatures touching its object when it starts: each with the
// configured chance, one every 100 milliseconds, the last found first.
#pragma once

#include "Source/Game/objects/TaskBehaviour.h"

#include <cstdint>
#include <vector>

class IEnemyBase;

class StunBehaviour : public TaskBehaviour
{
public:
    static constexpr int32_t kStepMs = 100;
    // The layers searched for creatures.
    static constexpr int32_t kCreatureLayers = 32;

    // Reads "chance" (0, empty or not a number: 1), collects the creatures through the object's
    // enemy sensor (attaching one when it has none) and schedules the first stun.
    void Start() override;

    float GetChance() const { return m_chance; }
    // Creatures still to be handled; not owned, and only compared with the enemy registry's
    // active list before anything is done to them, as they may be gone.
    const std::vector<IEnemyBase*>& GetPendingTargets() const { return m_pendingTargets; }

private:
    void StunNext();

    float m_chance = 1.0f;
    std::vector<IEnemyBase*> m_pendingTargets;
};
