// A timed spawner that grows creatures out of the ground beside its object: every cool-down it
// picks a column at a random distance to the left or right, finds the ground below its own row
// there and makes a creature of a random kind of its list on the free cell above. The creatures
// become children of its Transform and count towards its population limit while they live; the
// limit grows and shrinks with the game's difficulty. It is not saved.
#pragma once

#include "Source/Game/objects/TaskBehaviour.h"
#include "core/BaseString.h"
#include "core/Vec2.h"

#include <cstdint>
#include <vector>

class Transform;

class KrakenTentaclesSpawner : public TaskBehaviour
{
public:
    static constexpr int32_t kTries = 20;
    static constexpr int32_t kNormalDifficulty = 2;

    KrakenTentaclesSpawner();

    // The params, the population limit for the game's difficulty, and the relative Transform.
    void Awake() override;
    // The attempts: one cool-down after the start, then every cool-down.
    void Start() override;
    // One attempt; nothing at the limit, without kinds or without a free cell in 20 tries.
    void TrySpawn();

    // The cell a child stands on.
    static vec2i CellOf(const Transform& child);
    // The limit at a difficulty (0 "VeryEasy" to 5 "Nightmare"), truncated toward zero.
    static int32_t PopulationLimit(int32_t difficulty, float ratio, int32_t maxPopulation);

    int32_t GetMaxPopulation() const { return m_maxPopulation; }
    int32_t GetRadiusMin() const { return m_radiusMin; }
    int32_t GetRadiusMax() const { return m_radiusMax; }
    int32_t GetCooldown() const { return m_cooldown; }
    float GetDifficultyRatio() const { return m_difficultyRatio; }
    int32_t GetPopulationLimit() const { return m_populationLimit; }
    const std::vector<String>& GetSpawnKinds() const { return m_spawnKinds; }

private:
    int32_t m_maxPopulation = 0;
    int32_t m_radiusMin = 0;
    int32_t m_radiusMax = 0;
    int32_t m_cooldown = 0;
    float m_difficultyRatio = 0.0f;
    int32_t m_populationLimit = 0;
    std::vector<String> m_spawnKinds;
};
