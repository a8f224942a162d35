// Plays sounds at its object when its skeletal animation fires listed events.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"
#include "core/BaseString.h"
#include "core/SafeRef.h"

#include <vector>

class SpineAnimationEntity;

class EventSoundBehaviour : public GameBehaviour
{
public:
    struct Pair
    {
        String event;
        String sound;
    };

    EventSoundBehaviour();
    ~EventSoundBehaviour() override;

    // Reads the pairs ("value", "sound") from the configuration: the root's first "event" child
    // and every element after it, whatever its name.
    void Awake() override;
    // Binds the skeletal animation of the object or its nearest ancestor that has one.
    void Start() override;
    // When the animation reports an event, plays every pair's sound that names it exactly.
    void LateUpdate(float dt) override;

    const std::vector<Pair>& GetPairs() const { return m_pairs; }
    SpineAnimationEntity* GetAnimationEntity() const { return m_entity.Get(); }

private:
    std::vector<Pair> m_pairs;
    SafeRef<SpineAnimationEntity> m_entity;
};
