// The pack of a blood-moon night: when night falls while the blood moon is up, 20 to 40 seconds
// later the spawner fills its pack up to a drawn size on surface cells away from the colony. The
// pack is the spawner's children, so the living creatures count against the size. Nothing of its
// own is saved: the pack are saved objects, and the spawner listens again when it starts.
#pragma once

#include "Source/Game/ai/BehaviourDebugger.h"
#include "Source/Game/objects/TaskBehaviour.h"
#include "core/Vec2.h"

#include <cstdint>
#include <vector>

class WolfSpawner : public TaskBehaviour, public Behaviour::Debugger
{
public:
    // The range in whole seconds of the wait between nightfall and the spawn.
    static constexpr int32_t kDelayMinSeconds = 20;
    static constexpr int32_t kDelayMaxSeconds = 40;
    // In a networked game: the view margin factor of every player, and the squared distance in
    // cells that keeps a pack off every player's start cell.
    static constexpr float kNetworkViewMargin = 0.7f;
    static constexpr int64_t kStartCellDistanceSq = 64;

    WolfSpawner();
    ~WolfSpawner() override;

    // Reads "population" (one number or a pair, rounded) and "distance_to_warehouse".
    void Awake() override;
    // Listens to "NightHasCome".
    void Start() override;
    void Update(float dt) override;
    void OnDestroy() override;
    // Nothing is written or read.
    void SaveState(IByteStream& stream) override;
    bool LoadState(IByteStream& stream) override;

    // During a blood moon schedules one spawn 20 to 40 s later.
    void OnNightHasCome();
    // Draws the pack size and creates the missing members of the "mob" kind; returns how many
    // were made.
    int32_t Spawn();
    // The candidate cells of a spawn, in the world's row order.
    void CollectCandidates(std::vector<vec2i>& out) const;

    int32_t GetPopulationMin() const { return m_populationMin; }
    int32_t GetPopulationMax() const { return m_populationMax; }
    int32_t GetDistanceToWarehouse() const { return m_distanceToWarehouse; }
    int32_t GetPopulationTarget() const { return m_populationTarget; }
    // The living pack: the children of the spawner's transform.
    int32_t CountPack() const;

private:
    int32_t m_populationMin = 0;
    int32_t m_populationMax = 0;
    int32_t m_distanceToWarehouse = 0;
    int32_t m_populationTarget = 0;
};
