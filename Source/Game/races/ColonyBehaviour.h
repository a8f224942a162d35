// A monster colony: the shared population object (a child object tagged "population" whose
// children are the colony's creatures) that its monster portals hand creatures over to, and the
// count of those creatures. The colony's area scanner sits on the same object.
// Stand-in: the population object and its count; the colony's own life (its creatures' orders,
// its portals' links) comes with the colony creatures.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"
#include "core/SafeRef.h"

#include <cstdint>

class ColonyBehaviour : public GameBehaviour
{
public:
    ColonyBehaviour();
    ~ColonyBehaviour() override;

    // Finds the object's "population" child or makes it.
    void Awake() override;

    // The population object, made when missing.
    GameObject* GetPopulation();
    // The colony's creatures now.
    int32_t GetCount();

    // The first colony behaviour of the object; of the object, then up its parents.
    static ColonyBehaviour* FindOn(const GameObject* object);
    static ColonyBehaviour* FindInParents(const GameObject* object);

private:
    SafeRef<GameObject> m_population;
};
