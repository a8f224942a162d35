// Reading behaviour lists and making their behaviours on game objects.
#include "Source/Game/objects/BehaviourSetDesc.h"

#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "core/Random.h"
#include "core/XmlParam.h"
#include "framework/engXml.h"

#include <algorithm>
#include <typeinfo>

namespace
{
// Load calls this ahead of its own null check, so the element may be null here.
std::vector<String> ReadTags(const TiXmlElement* element)
{
    qoArray<String> parts = XmlParam::GetStringList(element, "tags", ',');
    return std::vector<String>(parts.begin(), parts.end());
}

void AddTags(GameObject* object, const std::vector<String>& tags)
{
    for (const String& tag : tags)
        object->AddTag(HashString(tag));
}

// One shared tag is enough. An entry without tags never matches, and an empty list of wanted tags
// matches no entry.
bool CarriesOneOf(const BehaviourDesc& desc, const std::vector<String>& tags)
{
    for (const String& tag : desc.tags)
        if (std::find(tags.begin(), tags.end(), tag) != tags.end())
            return true;
    return false;
}

// Callers handle a null result. The new behaviour belongs to the caller until it is attached or
// deleted.
GameBehaviour* CreateBehaviour(const String& className)
{
    return GameBehaviourFactory::Instance()->Create(HashString(className));
}
} // namespace

void BehaviourSetDesc::Load(const TiXmlElement* node)
{
    // Cleared before the null check, so loading a null element also drops the entries of an
    // earlier load.
    m_descriptors.clear();
    // Read before the entries, because it is the default for their own "saveable".
    m_saveable = XmlParam::GetBool(node, "saveable", false);
    m_tags = ReadTags(node);
    if (!node)
        return;
    for (const TiXmlElement* element = node->FirstChildElement(); element; element = element->NextSiblingElement())
    {
        BehaviourDesc desc;
        desc.className = XmlParam::GetString(element, "value", String());
        desc.configName = XmlParam::GetString(element, "config", String());
        desc.saveable = XmlParam::GetBool(element, "saveable", m_saveable);
        desc.tags = ReadTags(element);
        desc.chance = XmlParam::GetFloat(element, "chance", 1.0f);
        desc.newGameObject = XmlParam::GetBool(element, "new_gameobject", false);
        desc.serverOnly = XmlParam::GetBool(element, "server_only", false);
        const String side = XmlParam::GetString(element, "instantiate", String());
        // The comparison is exact, so "Host" with a capital counts as both sides.
        desc.side = side == "host"     ? BehaviourDesc::kHost
                    : side == "client" ? BehaviourDesc::kClient
                                       : BehaviourDesc::kBothSides;
        desc.allowDuplicate = XmlParam::GetBool(element, "allow_dublicate", false);
        desc.parentTransform = XmlParam::GetBool(element, "parent_transform", false);
        // An entry with attributes alone keeps an empty text, which Configure takes as having no
        // inline configuration.
        if (element->FirstChildElement())
        {
            std::string text;
            engXmlNode(element).ToString(text);
            desc.configText = text;
        }
        m_descriptors.push_back(std::move(desc));
    }
}

// The document lives just for this call; the entries keep their own strings and no pointers into
// it.
void BehaviourSetDesc::ReadList(const String& path)
{
    engXml doc;
    doc.LoadFile(path);
    const TiXmlElement* root = doc.GetRoot().Element();
    Load(root ? root->FirstChildElement("behaviours") : nullptr);
}

bool BehaviourSetDesc::PassesNetworkTests(const BehaviourDesc& desc) const
{
    // Asked at each instantiation, not at loading, so one loaded set can give different results as
    // the network role changes.
    if (desc.serverOnly && NetworkHelper::IsRemoteClient())
        return false;
    return (desc.side & m_sideMask) != 0;
}

// Takes over the behaviour: it is either attached to the new child or deleted here, so after a
// null result the caller must not touch its pointer.
GameObject* BehaviourSetDesc::MakeHolder(GameObject* object, GameBehaviour* behaviour, const BehaviourDesc& desc,
                                         bool once, const std::vector<String>& tags)
{
    // The test needs a finished instance, since typeid of the object gives its actual class. The
    // search covers children because earlier new-object entries put their behaviours there.
    if (once && !desc.allowDuplicate && object->GetComponentInChildren(typeid(*behaviour)))
    {
        delete behaviour;
        return nullptr;
    }
    auto* holder = new GameObject(true, desc.saveable);
    holder->GetTransform()->SetParent(object->GetTransform());
    holder->GetTransform()->SetRelative(desc.parentTransform);
    // By now the holder already hangs under its parent, so the behaviour is added to an object
    // that has its place in the tree.
    holder->AddComponent(behaviour, desc.configName);
    AddTags(holder, tags);
    return holder;
}

// Callers must go on with the returned pointer, not assume a fresh behaviour: in once mode it is
// whatever AddComponentOnce hands back.
GameBehaviour* BehaviourSetDesc::AttachToObject(GameObject* object, const BehaviourDesc& desc, bool once)
{
    GameBehaviour* behaviour = CreateBehaviour(desc.className);
    if (once && !desc.allowDuplicate)
        return object->AddComponentOnce(behaviour, desc.configName);
    if (behaviour)
        object->AddComponent(behaviour, desc.configName);
    return behaviour;
}

// Runs after the behaviour has been attached. A behaviour that is already saveable stays so even
// when the entry says false.
void BehaviourSetDesc::Configure(GameBehaviour* behaviour, const BehaviourDesc& desc)
{
    if (!behaviour->IsSaveable())
        behaviour->SetSaveable(desc.saveable);
    if (!desc.configText.empty())
        behaviour->SetConfigText(desc.configText);
}

void BehaviourSetDesc::InstantiateOn(GameObject* object, bool once) const
{
    if (!object)
        return;
    AddTags(object, m_tags);
    for (const BehaviourDesc& desc : m_descriptors)
    {
        // The chance is drawn first, so an entry without a class still takes its draw.
        if (!RandomChance(desc.chance) || desc.className.empty() || !PassesNetworkTests(desc))
            continue;
        // Stays the object itself unless a child is made, so the entry's tags below go to
        // whichever one carries the behaviour.
        GameObject* holder = object;
        GameBehaviour* behaviour = nullptr;
        if (desc.newGameObject)
        {
            if (GameBehaviour* made = CreateBehaviour(desc.className))
            {
                holder = MakeHolder(object, made, desc, once, m_tags);
                // A duplicate refused in once mode ends the entry here, before its tags are added.
                if (!holder)
                    continue;
                behaviour = made;
            }
        }
        else
        {
            behaviour = AttachToObject(object, desc, once);
        }
        // Also reached when no behaviour was made: an entry whose class could not be created still
        // adds its tags to the object.
        AddTags(holder, desc.tags);
        if (behaviour)
            Configure(behaviour, desc);
    }
}

// Differs from InstantiateOn in its tags: a matching entry's own tags serve just for the choice
// and are not added to anything.
void BehaviourSetDesc::InstantiateWithTags(GameObject* object, bool once, const std::vector<String>& tags) const
{
    if (!object)
        return;
    AddTags(object, tags);
    // The tag test comes last, so an entry that matches nothing has still gone through
    // RandomChance. Moving the test forward would change the draws the later entries get.
    for (const BehaviourDesc& desc : m_descriptors)
    {
        // Only an entry with a class takes a draw.
        if (desc.className.empty() || !RandomChance(desc.chance) || !PassesNetworkTests(desc) ||
            !CarriesOneOf(desc, tags))
            continue;
        GameBehaviour* behaviour = nullptr;
        if (desc.newGameObject)
        {
            GameBehaviour* made = CreateBehaviour(desc.className);
            // The null test must come first, as MakeHolder dereferences the behaviour in once
            // mode. Its own null result means the behaviour is already deleted, so the entry is
            // left without configuring.
            if (!made || !MakeHolder(object, made, desc, once, tags))
                continue;
            behaviour = made;
        }
        else
        {
            behaviour = AttachToObject(object, desc, once);
        }
        if (behaviour)
            Configure(behaviour, desc);
    }
}
