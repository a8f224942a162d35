// The totem of a monster colony: dormant until the player explores the cave around it, then it
// wakes the colony: it sizes the colony's population from the colony's area and from how many
// colonies woke before, lets a first part of the population out, and opens the colony's portals.
#pragma once

#include "Source/Game/ai/BehaviourDebugger.h"
#include "Source/Game/creatures/IMaximum.h"
#include "Source/Game/creatures/IRadiusable.h"
#include "Source/Game/objects/GameBehaviour.h"
#include "core/SafeRef.h"
#include "core/Vec2.h"

#include <cstdint>

class ColonyBehaviour;
class PopulationBehaviour;

class TotemColonyBehaviour : public GameBehaviour, public IRadiusable, public Behaviour::Debugger, public IMaximum
{
public:
    // Population limit when none is configured.
    static constexpr int32_t kDefaultLimit = 100;
    // Cells beyond the radius within which a revealed cell still wakes the colony.
    static constexpr float kWakeMargin = 5.0f;

    TotemColonyBehaviour();
    ~TotemColonyBehaviour() override;

    // "radius" (cells), "start_population_ratio", "max_population_ratio",
    // "next_colony_population_ratio", "limit_population"; listens for revealed cells.
    void Awake() override;
    // Finds the population table, and the colony above it or makes one from the configuration's
    // "colony_object" under the totem's placed entity; a totem read from a save takes the colony
    // it made before from under its entity.
    void Start() override;
    // A circle of the radius around the totem while that area is on screen.
    void DrawDebug() override;
    // Active, max population, area cells, colony level.
    void SaveState(IByteStream& stream) override;
    bool LoadState(IByteStream& stream) override;

    // Wakes the colony once; with spawn the first population comes out, the colony's portals are
    // discovered and the count of woken colonies grows.
    void Activate(bool spawn);
    // A hidden cell was opened: wakes the colony when it lies within reach.
    void OnCellRevealed(const vec2i& cell, uint16_t flags);

    // The colony's population: c = area cells x max ratio, then level x c x next ratio + c, each
    // truncated, at most the limit.
    static int32_t ComputeMaxPopulation(int32_t areaCells, float maxRatio, int32_t level, float nextRatio,
                                        int32_t limit);

    float GetRadius() override { return m_radius / 60.0f; }
    int32_t GetFreePlaces() override;

    bool IsColonyActive() const { return m_active; }
    int32_t GetMaxPopulation() const { return m_maxPopulation; }
    int32_t GetAreaCells() const { return m_areaCells; }
    int32_t GetColonyLevel() const { return m_colonyLevel; }
    ColonyBehaviour* GetColony() const { return m_colony.Get(); }

private:
    float m_radius = 0.0f;
    float m_startPopulationRatio = 0.0f;
    float m_maxPopulationRatio = 0.0f;
    float m_nextColonyRatio = 0.0f;
    int32_t m_populationLimit = kDefaultLimit;
    int32_t m_colonyLevel = 0;
    int32_t m_areaCells = 0;
    int32_t m_maxPopulation = 0;
    bool m_active = false;
    // Not owned; cleared should the colony go first.
    SafeRef<ColonyBehaviour> m_colony;
    PopulationBehaviour* m_population = nullptr;
};
