// The digging-worm spawner: once the colony has reached its level, every 30 seconds it looks for a
// deep enough cell where a block was broken, far from the colony's start, its totems and the other
// worms, and places a worm there; it then waits a number of game days.
#pragma once

#include "Source/Game/objects/TaskBehaviour.h"
#include "core/Vec2.h"

#include <cstdint>

class DigWormSpawner : public TaskBehaviour
{
public:
    static constexpr float kTryPeriodSeconds = 30.0f;
    // The wait after an attempt that found no place, or met a full population.
    static constexpr float kRetrySeconds = 60.0f;
    // Spawn cells lie no deeper than this share of the world's height.
    static constexpr float kDeepestShare = 0.8f;
    static constexpr uint16_t kNoSpawnCellFlag = 0x100;
    static constexpr const char* kWormKind = "worm_dig";

    DigWormSpawner();

    // The six configured numbers; a missing or zero value takes its default.
    void Awake() override;
    // The spawn attempt every 30 seconds.
    void Start() override;
    // The scheduler, then the countdown while the colony's level is reached.
    void Update(float dt) override;
    // The timer alone (no enabled byte).
    void SaveState(IByteStream& stream) override;
    bool LoadState(IByteStream& stream) override;

    // One attempt: the level gate, the countdown, the population and the first acceptable cell of
    // the dig history.
    void TrySpawn();
    // Whether a worm may come at the cell (the tests in order, without the population).
    bool IsSpawnCell(const vec2i& cell) const;
    // The length of one game day in seconds.
    static float DayLength();

    int32_t GetSpawnPeriod() const { return m_spawnPeriod; }
    int32_t GetRequiredLevel() const { return m_requiredLevel; }
    int32_t GetNeighbourDistance() const { return m_neighbourDistance; }
    int32_t GetWarehouseDistance() const { return m_warehouseDistance; }
    int32_t GetMaxPopulation() const { return m_maxPopulation; }
    int32_t GetDepth() const { return m_depth; }
    bool IsLevelReached() const { return m_levelReached; }
    float GetTimer() const { return m_timer; }
    void SetTimer(float seconds) { m_timer = seconds; }

private:
    int32_t m_spawnPeriod = 5;
    int32_t m_requiredLevel = 6;
    int32_t m_neighbourDistance = 40;
    int32_t m_warehouseDistance = 30;
    int32_t m_maxPopulation = 3;
    bool m_levelReached = false;
    float m_timer = 0.0f;
    int32_t m_depth = 15;
};
