// Which creature kinds a spawner on the same object produces and how often: a list of kinds with
// a weight and a maximum number each, from which one kind is drawn at a time by weight among
// those still below their maximum.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"
#include "core/BaseString.h"
#include "core/Random.h"

#include <cstdint>
#include <vector>

class PopulationBehaviour : public GameBehaviour
{
public:
    // A configured kind: its weight, how many may be drawn, how many were.
    struct Unit
    {
        String name;
        float weight = 0.0f;
        int32_t maximum = 999;
        int32_t drawn = 0;
    };

    // Reads the units from the "population" element of the configuration, each child whatever
    // its name ("value" the kind, "weight", "count" the maximum, 999 without one), in document
    // order, and builds the distribution.
    void Awake() override;

    // A kind drawn by weight from the distribution (empty when nothing can be drawn); the first
    // unit of that name still below its maximum counts it, and leaves the distribution once full.
    String PickKind();
    // Every drawn count back to 0.
    void ResetCounts();
    // The distribution becomes every unit below its maximum, in unit order.
    void Rebuild();

    // Replaces the units (for data read elsewhere) and rebuilds.
    void SetUnits(std::vector<Unit> units);
    const std::vector<Unit>& GetUnits() const { return m_units; }
    const std::vector<NameWeight>& GetDistribution() const { return m_distribution; }

private:
    std::vector<Unit> m_units;
    std::vector<NameWeight> m_distribution;
};
