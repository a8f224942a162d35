// The behaviours a creature's kind definition lists, attached when the creature wakes.
#include "Source/Game/ai/AI.h"
#include "Source/Game/objects/BehaviourSetDesc.h"
#include "Source/Game/objects/ObjectTemplate.h"
#include "Source/Game/objects/Transform.h"
#include "core/XmlLoader.h"
#include "core/XmlParam.h"

void AI::Instantiate()
{
    GameObject::Instantiate();
    CreateDefinitionBehaviours();
}

void AI::CreateDefinitionBehaviours()
{
    XmlLoader* loader = XmlLoader::InstanceIfExists();
    if (!loader || m_kindName.Text().empty())
        return;
    TiXmlElement* const* found = loader->creatureIndex.Find(m_kindName);
    const TiXmlElement* definition = found ? *found : nullptr;
    if (!definition)
        return;
    if (const TiXmlElement* self = XmlParam::FindByPath(definition, "this"))
    {
        ObjectTemplate objectTemplate;
        if (objectTemplate.Load(self))
            objectTemplate.Instantiate(this);
    }
    if (const TiXmlElement* list = XmlParam::FindByPath(definition, "behaviours"))
    {
        BehaviourSetDesc behaviours;
        behaviours.Load(list);
        behaviours.InstantiateOn(this, true);
    }
    if (const TiXmlElement* list = XmlParam::FindByPath(definition, "wrapper"))
    {
        BehaviourSetDesc behaviours;
        behaviours.Load(list);
        // Made anew with the creature each time it wakes, so never kept in a save of its own.
        auto* wrapper = new GameObject(true, false);
        wrapper->GetTransform()->SetParent(GetTransform());
        behaviours.InstantiateOn(wrapper, true);
    }
}
