// A monster colony: the shared population object (a child object tagged "population" whose
// children are the colony's creatures), the monster portals it adopts from its scanned area at
// start, and the repeating order to one of its orcs to build the colony's totem while it has none.
// The colony's area scanner sits on the same object.
#pragma once

#include "Source/Game/objects/TaskBehaviour.h"
#include "core/SafeRef.h"

#include <cstdint>

class Transform;

class ColonyBehaviour : public TaskBehaviour
{
public:
    // The order the colony gives: build the totem.
    static constexpr int32_t kBuildTotem = 1;
    // The period of the order is drawn once per start within these seconds.
    static constexpr int32_t kPeriodMin = 30;
    static constexpr int32_t kPeriodMax = 50;

    ColonyBehaviour();
    ~ColonyBehaviour() override;

    // Finds the object's "population" object or makes it, so that the totem and the portals find
    // it from their first frame; a colony read from a save leaves that to its start.
    void Awake() override;
    // Draws the order's period and schedules the order, takes the population object, and adopts
    // the monster portals that stand on the cells the colony's area scanner holds.
    void Start() override;
    // Arrows from the colony to each of its creatures.
    void DrawDebug() override;

    // The population object (in the object or its children, by tag), made when missing.
    GameObject* GetPopulation();
    // The colony's creatures now: the population object's children; 0 before there is one.
    int32_t GetPopulationCount();
    // The period of the order in seconds; 0 before the start.
    int32_t GetPeriod() const { return m_period; }
    // One order: nothing while the colony or one of its children has a totem; otherwise one of
    // the colony's orcs (its own object's or its children's) is told to build it.
    void GiveOrder();

    // The first colony behaviour of the object; of the object, then up its parents.
    static ColonyBehaviour* FindOn(const GameObject* object);
    static ColonyBehaviour* FindInParents(const GameObject* object);

private:
    SafeRef<GameObject> m_population;
    int32_t m_period = 0;
};
