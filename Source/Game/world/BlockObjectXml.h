// The behaviour list and the object template that a block type's data attaches to the objects it
// makes: the "behaviours" and "gameobject" children of a block element.
// Stand-in: keeps copies of the two elements and instantiates the least of them: each listed
// behaviour by class name ("value") with its configuration name ("config") and, when the entry has
// child elements, the entry as inline configuration; the template's root object with its name and
// its own "behaviour" entries. Chance, network side, tags, saveable flags, child objects,
// transforms and template identities come with the object framework's behaviour descriptors and
// object templates, which replace this class.
#pragma once

#include <tinyxml.h>

#include <memory>

class GameObject;

class BlockObjectXml
{
public:
    void LoadBehaviours(const TiXmlElement* list);
    void LoadTemplate(const TiXmlElement* root);

    // The behaviour list holds at least one entry.
    bool HasBehaviours() const;
    bool HasTemplate() const { return m_template != nullptr; }

    // Creates every listed behaviour whose class is registered and attaches it to the object.
    void InstantiateBehavioursOn(GameObject* object) const;
    // A new object (updatable, not saveable) with the template's name and behaviours; null
    // without a template.
    GameObject* InstantiateTemplate() const;

private:
    static void AddBehaviour(GameObject* object, const TiXmlElement* entry);

    std::unique_ptr<TiXmlElement> m_behaviours;
    std::unique_ptr<TiXmlElement> m_template;
};
