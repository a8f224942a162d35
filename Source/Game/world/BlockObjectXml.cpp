// Copies of a block type's behaviour list and object template, and making their objects.
#include "Source/Game/world/BlockObjectXml.h"

#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "core/XmlParam.h"

#include <strings.h>

namespace
{
// Clones the element with its attributes and children, so the copy does not depend on the life of
// the document it came from. Null gives null.
std::unique_ptr<TiXmlElement> CopyOf(const TiXmlElement* element)
{
    return element ? std::make_unique<TiXmlElement>(*element) : nullptr;
}

String PrintedElement(const TiXmlElement* element)
{
    TiXmlPrinter printer;
    element->Accept(&printer);
    return String(printer.Str());
}
} // namespace

void BlockObjectXml::LoadBehaviours(const TiXmlElement* list)
{
    // Loading again replaces the earlier copy, and a null list clears it.
    m_behaviours = CopyOf(list);
}

void BlockObjectXml::LoadTemplate(const TiXmlElement* root)
{
    m_template = CopyOf(root);
}

bool BlockObjectXml::HasBehaviours() const
{
    return m_behaviours && m_behaviours->FirstChildElement();
}

void BlockObjectXml::AddBehaviour(GameObject* object, const TiXmlElement* entry)
{
    // An entry without a class name, or with one the factory does not create, is skipped; the
    // entries after it are still handled.
    const String className = XmlParam::GetString(entry, "value", String());
    if (className.empty())
        return;
    GameBehaviour* behaviour = GameBehaviourFactory::Instance()->Create(HashString(className));
    if (!behaviour)
        return;
    object->AddComponent(behaviour, XmlParam::GetString(entry, "config", String()));
    // The inline configuration is the whole entry printed back to text, its own tag included, and
    // is set after the behaviour has been attached with its configuration name.
    if (entry->FirstChildElement())
        behaviour->SetConfigText(PrintedElement(entry));
}

void BlockObjectXml::InstantiateBehavioursOn(GameObject* object) const
{
    if (!object || !m_behaviours)
        return;
    // Takes each child element whatever its tag, whereas the template accepts just "behaviour"
    // entries.
    for (const TiXmlElement* entry = m_behaviours->FirstChildElement(); entry; entry = entry->NextSiblingElement())
        AddBehaviour(object, entry);
}

GameObject* BlockObjectXml::InstantiateTemplate() const
{
    if (!m_template)
        return nullptr;
    auto* object = new GameObject(XmlParam::GetString(m_template.get(), "name", String()), true, false);
    for (const TiXmlElement* entry = m_template->FirstChildElement(); entry; entry = entry->NextSiblingElement())
        if (strcasecmp(entry->Value(), "behaviour") == 0)
            AddBehaviour(object, entry);
    return object;
}
