// The tentacle spawner: keeps a population of tentacles in the world. Every 10 seconds it looks
// for the empty cell on a dirt floor that a dwarf walked through most recently (within the
// interval), at a depth one of its tentacle kinds may grow in and at least "distance" cells from
// every tentacle and every recent tentacle death, and grows tentacles there; with a full
// population it retracts the tentacle standing where the dwarves have been away longest. Made by
// data (its "tentacles" configuration lists the kinds and their depth ranges) or by the kraken.
#pragma once

#include "Source/Game/ai/BehaviourDebugger.h"
#include "Source/Game/objects/TaskBehaviour.h"
#include "core/BBox.h"
#include "core/BaseString.h"
#include "core/Vec2.h"

#include <cstdint>
#include <vector>

class GameObject;
class Tentacles;

class TentaclesSpawner : public TaskBehaviour, public Behaviour::Debugger
{
public:
    // A kind of tentacle and the rows between which it may grow.
    struct TentacleInfo
    {
        String name;
        float from = 0.0f;
        float to = 0.0f;
    };
    // A cell where a tentacle died, and the world clock then.
    struct TentaclePlace
    {
        vec2i cell{0, 0};
        float time = 0.0f;
    };

    static constexpr int32_t kDefaultInterval = 300;
    static constexpr int32_t kDefaultDistance = 40;
    static constexpr int32_t kDefaultMaxPopulation = 15;
    static constexpr float kSpawnPeriod = 10.0f;
    // The water a new tentacle's cell gets, in fifths from the bottom.
    static constexpr int32_t kSpawnWater = 3;

    // Saveable; empty lists, the default numbers, no cool-down.
    TentaclesSpawner();

    // The three parameters, then the kinds of the "tentacles" configuration with their depths by
    // the world's horizon and height of this moment.
    void Awake() override;
    // Spawn every 10 seconds of the behaviour's scheduler.
    void Start() override;
    // The debugger's lists are cleared, the scheduler runs, the cool-down falls by dt.
    void Update(float dt) override;
    // Every tentacle of the game (also those of another spawner) loses its health.
    void OnDestroy() override;
    // The base's record, then the cool-down (a 4-byte float; files of this project written before
    // the spawner kept it have none).
    void SaveState(IByteStream& stream) override;
    bool LoadState(IByteStream& stream) override;

    // One run: the expired places go; below the population a new tentacle grows at the best cell,
    // else one is retracted.
    void Spawn();
    // A tentacle died at the cell: the cell is remembered with the world clock, once.
    void AddPlace(const vec2i& cell);
    // The cell the next spawn would choose; (0, 0) when none. Tests and the spawn use it.
    vec2i FindBestCell(const std::vector<GameObject*>& tentacles) const;
    // The tentacle a full population retracts; null when none qualifies.
    Tentacles* ChooseRetraction(const std::vector<GameObject*>& tentacles) const;

    // "interval_min" minutes as whole seconds; a value that is not finite, or is beyond the 32-bit
    // range of seconds, is held inside it. 0 (or unreadable) gives the default.
    static int32_t IntervalFromMinutes(float minutes);

    const std::vector<TentacleInfo>& GetTentacleInfos() const { return m_infos; }
    std::vector<TentacleInfo>& GetTentacleInfos() { return m_infos; }
    const std::vector<TentaclePlace>& GetTentaclePlaces() const { return m_places; }
    const BBox& GetArea() const { return m_area; }
    int32_t GetInterval() const { return m_interval; }
    void SetInterval(int32_t seconds) { m_interval = seconds; }
    int32_t GetDistance() const { return m_distance; }
    void SetDistance(int32_t cells) { m_distance = cells; }
    int32_t GetMaxPopulation() const { return m_maxPopulation; }
    void SetMaxPopulation(int32_t count) { m_maxPopulation = count; }
    float GetCooldown() const { return m_cooldown; }
    void SetCooldown(float seconds) { m_cooldown = seconds; }

private:
    bool IsFarFrom(const std::vector<GameObject*>& tentacles, int32_t x, int32_t y) const;
    bool IsFarFromPlaces(int32_t x, int32_t y) const;
    bool AnyInfoAllows(int32_t y) const;

    std::vector<TentacleInfo> m_infos;
    std::vector<TentaclePlace> m_places;
    BBox m_area;
    int32_t m_interval = kDefaultInterval;
    int32_t m_distance = kDefaultDistance;
    int32_t m_maxPopulation = kDefaultMaxPopulation;
    float m_cooldown = 0.0f;
};
