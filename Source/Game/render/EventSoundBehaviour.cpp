// Sounds played on skeletal animation events.
#include "Source/Game/render/EventSoundBehaviour.h"

#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "core/XmlParam.h"
#include "framework/engXml.h"

// Turns the event name that a skeletal animation reports into sounds at the object's position.
// Awake fills the pair list from the configuration, Start binds the animation entity, and
// LateUpdate compares the entity's current event with the pairs; without a bound entity or a
// matching pair nothing plays.
REGISTER_GAME_BEHAVIOUR(EventSoundBehaviour)

EventSoundBehaviour::EventSoundBehaviour() = default;

EventSoundBehaviour::~EventSoundBehaviour() = default;

void EventSoundBehaviour::Awake()
{
    const std::unique_ptr<engXml> doc = LoadConfigXml();
    if (!doc)
        return;
    // A missing "value" leaves an empty event name, which never matches because LateUpdate returns
    // early on an empty event.
    for (engXmlNode node = doc->GetRoot().GetChild("event"); node.IsValid(); node = node.GetNext())
        m_pairs.push_back(
            Pair{XmlParam::GetString(node, "value", String()), XmlParam::GetString(node, "sound", String())});
}

void EventSoundBehaviour::Start()
{
    if (!m_entity && GetOwner())
        m_entity.Set(GetOwner()->GetSpineEntity());
}

void EventSoundBehaviour::LateUpdate(float dt)
{
    (void)dt;
    if (!m_entity || m_entity->GetCurrentEvent().empty() || !GetTransform())
        return;
    const String event = m_entity->GetCurrentEvent();
    Sounds* sounds = Sounds::InstanceIfExists();
    if (!sounds)
        return;
    // The loop does not stop at a match, so pairs sharing an event all play, in configuration
    // order.
    for (const Pair& pair : m_pairs)
        if (pair.event == event)
            sounds->Play(pair.sound, GetTransform()->GetPosition(), vec2f(0.0f, 0.0f));
}
