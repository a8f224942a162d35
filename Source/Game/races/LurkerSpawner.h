// The lurker colony spawner: counts how often objects pass through each underground cell, learns
// the cells that see sustained traffic, and from time to time plants a lurker colony at the busiest
// of them, out of the player's sight. Each colony is a child object "Lurker Colony" with an
// awakener and a time stamp; its children are the lurkers.
#pragma once

#include "Source/Game/ai/BehaviourDebugger.h"
#include "Source/Game/objects/TaskBehaviour.h"
#include "core/HashString.h"
#include "core/Vec2.h"

#include <cstdint>
#include <vector>

class GameObject;
class IGameWorld;

class LurkerSpawner : public TaskBehaviour, public Behaviour::Debugger
{
public:
    static constexpr const char* kColonyName = "Lurker Colony";
    static constexpr const char* kColonyConfig = "LurkerSpawner.xml";
    static constexpr int32_t kDefaultLevel = 8;
    static constexpr int32_t kLurkersPerColony = 5;
    static constexpr float kSpawnPeriod = 10.0f;
    static constexpr float kDecayPeriod = 1.0f;
    // A site this near the view (units), or an object of layer 32, waits.
    static constexpr float kViewMargin = 600.0f;
    static constexpr int32_t kBusyLayerMask = 32;

    LurkerSpawner();
    ~LurkerSpawner() override;

    // The cell event, the configured keys, and the per-cell arrays sized to the grid.
    void Awake() override;
    // The colony attempt every 10 s and the decay every second.
    void Start() override;
    void Update(float dt) override;
    void OnDestroy() override;

    // One visit to a cell (O(1) unless the cell reaches the threshold and is not yet a candidate).
    void OnPositionChange(const vec2i& cell);
    // Forgets cells not visited for the visit duration and takes one visit off a cell per period
    // without visits.
    void DecayVisits();
    // The level gate, the candidates' expiry and the best of them, the view gate, the retiring of
    // the newest colony at the maximum, and the new colony with its lurkers.
    void TrySpawnColony();
    // At most n floor cells near the site, nearest first (a flood fill within 10 cells).
    std::vector<vec2i> FindLurkerCells(const vec2i& site, int32_t n) const;

    // spawnTimer, visitedCells, visitCounts, lastVisit, candidateCells, candidateTimes.
    void SaveState(IByteStream& stream) override;
    // The same; each count is checked against the stream, and the per-cell counts against the
    // grid: a record that does not fit is refused and the spawner starts fresh.
    bool LoadState(IByteStream& stream) override;

    // Sizes the per-cell arrays to that many cells, all empty (Awake does it from the world's grid;
    // record readers without a world use it).
    void SizeCells(size_t cells);

    float GetSpawnTimer() const { return m_spawnTimer; }
    void SetSpawnTimer(float seconds) { m_spawnTimer = seconds; }
    const std::vector<vec2i>& GetVisitedCells() const { return m_visitedCells; }
    const std::vector<int32_t>& GetVisitCounts() const { return m_visitCounts; }
    const std::vector<float>& GetLastVisits() const { return m_lastVisit; }
    const std::vector<vec2i>& GetCandidateCells() const { return m_candidateCells; }
    const std::vector<float>& GetCandidateTimes() const { return m_candidateTimes; }
    float GetVisitFreq() const { return m_visitFreq; }
    float GetVisitDuration() const { return m_visitDuration; }
    float GetActiveDuration() const { return m_activeDuration; }
    float GetSpawnInterval() const { return m_spawnInterval; }
    float GetColonyDistanceSq() const { return m_colonyDistanceSq; }
    float GetMaxColonies() const { return m_maxColonies; }
    int32_t GetMinLevel() const { return m_minLevel; }
    float GetHomeDistanceSq() const { return m_homeDistanceSq; }

private:
    const IGameWorld* Grid() const;
    int32_t IndexOf(const vec2i& cell) const;
    // Steps 5 to 7 of a new candidate: colonies, home, ground, rooms, water and entities.
    bool IsCandidateRefused(const vec2i& cell) const;
    void RemoveCandidate(const vec2i& cell);
    void ResetState();

    float m_spawnTimer = 0.0f;
    std::vector<vec2i> m_visitedCells;
    std::vector<int32_t> m_visitCounts;
    std::vector<float> m_lastVisit;
    std::vector<vec2i> m_candidateCells;
    std::vector<float> m_candidateTimes;
    float m_visitFreq = 0.0f;
    float m_visitDuration = 0.0f;
    float m_activeDuration = 0.0f;
    float m_spawnInterval = 0.0f;
    float m_colonyDistanceSq = 0.0f;
    float m_maxColonies = 0.0f;
    int32_t m_minLevel = kDefaultLevel;
    float m_homeDistanceSq = 0.0f;
    // Whether a visited cell is listed in visitedCells, per cell, so that listing stays O(1).
    std::vector<uint8_t> m_listed;
};
