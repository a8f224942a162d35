// Object templates applied on skeletal animation events.
#include "Source/Game/render/EventInstantiateBehaviour.h"

#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/ObjectTemplate.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "core/XmlParam.h"
#include "framework/engXml.h"

// Applies object templates to the owner when its skeletal animation raises a named event. Awake
// builds one entry for each event node it walks in the config, Start looks up the owner's spine
// entity, and LateUpdate compares the entity's current event with the names of every entry.
// Without a config there are no entries, and without an entity nothing fires.
REGISTER_GAME_BEHAVIOUR(EventInstantiateBehaviour)

EventInstantiateBehaviour::EventInstantiateBehaviour() = default;

EventInstantiateBehaviour::~EventInstantiateBehaviour() = default;

void EventInstantiateBehaviour::Awake()
{
    const std::unique_ptr<engXml> doc = LoadConfigXml();
    if (!doc)
        return;
    for (engXmlNode node = doc->GetRoot().GetChild("event"); node.IsValid(); node = node.GetNext())
    {
        Entry entry;
        // One node can answer to several events: a value of "step,land" gives two names that share
        // one template.
        for (const String& name : XmlParam::GetStringList(node, "value", ','))
            entry.names.push_back(name);
        entry.objectTemplate = std::make_unique<ObjectTemplate>();
        // The side mask and matching are set before Load so that they are in force while the node
        // is read.
        entry.objectTemplate->SetSideMask(ObjectTemplate::kBothSides);
        entry.objectTemplate->SetMatching(true);
        entry.objectTemplate->Load(node);
        // Every firing makes fresh objects and behaviours rather than reusing earlier ones.
        entry.objectTemplate->SetMatching(false);
        m_entries.push_back(std::move(entry));
    }
}

void EventInstantiateBehaviour::Start()
{
    // An entity that is already set is kept.
    if (!m_entity && GetOwner())
        m_entity.Set(GetOwner()->GetSpineEntity());
}

void EventInstantiateBehaviour::LateUpdate(float dt)
{
    (void)dt;
    if (!m_entity || m_entity->GetCurrentEvent().empty())
        return;
    // A copy: a template may add behaviours that change the entity's event meanwhile.
    const String event = m_entity->GetCurrentEvent();
    for (size_t i = 0; i < m_entries.size(); ++i)
        for (const String& name : m_entries[i].names)
            if (name == event)
            {
                m_entries[i].objectTemplate->Instantiate(GetOwner());
                // An entry fires at most once per call, even if its list repeats the name; later
                // entries with the same name still get their turn, in config order.
                break;
            }
}
