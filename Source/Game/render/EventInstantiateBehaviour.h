// Applies object templates to its object when its skeletal animation fires listed events.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"
#include "core/BaseString.h"
#include "core/SafeRef.h"

#include <memory>
#include <vector>

class ObjectTemplate;
class SpineAnimationEntity;

class EventInstantiateBehaviour : public GameBehaviour
{
public:
    // One reaction: the event names it answers (case-sensitive, whole names) and its template.
    struct Entry
    {
        std::vector<String> names;
        std::unique_ptr<ObjectTemplate> objectTemplate;
    };

    EventInstantiateBehaviour();
    ~EventInstantiateBehaviour() override;

    // Reads the entries from the configuration: the root's first "event" child and every element
    // after it, whatever its name; "value" lists the event names split at ','.
    void Awake() override;
    // Binds the skeletal animation of the object or its nearest ancestor that has one.
    void Start() override;
    // When the animation reports an event, applies every entry that names it, in order.
    void LateUpdate(float dt) override;

    const std::vector<Entry>& GetEntries() const { return m_entries; }
    SpineAnimationEntity* GetAnimationEntity() const { return m_entity.Get(); }

private:
    std::vector<Entry> m_entries;
    // Not owned; cleared when the entity goes first.
    SafeRef<SpineAnimationEntity> m_entity;
};
