// Keeps spawning child objects that carry a described set of behaviours, at random intervals.
#pragma once

#include "Source/Game/objects/BehaviourSetDesc.h"
#include "Source/Game/objects/TaskBehaviour.h"
#include "core/Vec2.h"

class RandomInstantiateBehaviour : public TaskBehaviour
{
public:
    RandomInstantiateBehaviour();
    ~RandomInstantiateBehaviour() override;

    // Loads the behaviour set from the configuration's "behaviours" element, reads "interval"
    // (min and max seconds; one number sets both) and schedules the first spawn.
    void Awake() override;

    const BehaviourSetDesc& GetBehaviourSet() const { return m_set; }
    const vec2f& GetInterval() const { return m_interval; }

private:
    // A new updatable, unsaved child object of the owner carrying the behaviour set.
    void Spawn();

    BehaviourSetDesc m_set;
    vec2f m_interval{0.0f, 0.0f};
};
