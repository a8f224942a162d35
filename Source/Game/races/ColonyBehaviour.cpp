// The colony's shared population.
#include "Source/Game/races/ColonyBehaviour.h"

#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/Transform.h"

REGISTER_GAME_BEHAVIOUR(ColonyBehaviour)

ColonyBehaviour::ColonyBehaviour() = default;

ColonyBehaviour::~ColonyBehaviour() = default;

void ColonyBehaviour::Awake() { GetPopulation(); }

GameObject* ColonyBehaviour::GetPopulation()
{
    GameObject* owner = GetOwner();
    if (m_population.Get() || !owner)
        return m_population.Get();
    const HashString tag("population");
    GameObject* population = GetTransform()->FindChildWithTag(tag);
    if (!population)
    {
        population = new GameObject(String("population"), true, true);
        population->AddTag(tag);
        population->GetTransform()->SetPosition(GetTransform()->GetPosition());
        population->GetTransform()->SetParent(GetTransform());
    }
    m_population.Set(population);
    return population;
}

int32_t ColonyBehaviour::GetCount()
{
    const GameObject* population = GetPopulation();
    return population ? static_cast<int32_t>(population->GetTransform()->GetChildren().size()) : 0;
}

ColonyBehaviour* ColonyBehaviour::FindOn(const GameObject* object)
{
    if (!object)
        return nullptr;
    for (GameBehaviour* behaviour : object->GetBehaviours())
        if (auto* colony = dynamic_cast<ColonyBehaviour*>(behaviour))
            return colony;
    return nullptr;
}

ColonyBehaviour* ColonyBehaviour::FindInParents(const GameObject* object)
{
    for (; object; object = object->GetParentObject())
        if (ColonyBehaviour* colony = FindOn(object))
            return colony;
    return nullptr;
}
