// Reading object templates and making their objects and behaviours.
#include "Source/Game/objects/ObjectTemplate.h"

#include "Source/Game/net/BaseIdentifierItem.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "core/Random.h"
#include "core/XmlParam.h"
#include "framework/engXmlNode.h"

#include <algorithm>
#include <string>

namespace
{
// Turns the attribute into bits that Passes tests against m_sideMask: 1 for the host, 2 for the
// client. A missing attribute or any other text gives 3, so the entry belongs to both sides.
int32_t ReadSide(const TiXmlElement* element)
{
    const String side = XmlParam::GetString(element, "instantiate", String());
    return side == "host" ? 1 : side == "client" ? 2 : 3;
}

// The element printed as XML text when it has child elements, else empty.
String ConfigTextOf(const TiXmlElement* element)
{
    // An element with attributes alone gives an empty text, and InstantiateNode then leaves the
    // behaviour's config text untouched.
    if (!element->FirstChildElement())
        return String();
    std::string text;
    engXmlNode(element).ToString(text);
    return String(text);
}

bool NameIs(const TiXmlElement* element, const char* name) { return EqualsIgnoringCase<char>(element->Value(), name); }

void AddTags(GameObject* object, const std::vector<String>& tags)
{
    for (const String& tag : tags)
        object->AddTag(HashString(tag));
}
} // namespace

// The template keeps ownership of the tree, so the returned pointer must not be deleted and does
// not outlive the next Load.
ObjectTemplateNode* ObjectTemplate::Load(const TiXmlElement* element)
{
    Release();
    if (element)
        m_root = ReadNode(element, 0);
    return m_root.get();
}

// Without a parent the root becomes a new object. With one, the root's tags, name, behaviours and
// children normally go onto the parent itself, and no object is made for the root. Null when
// nothing is loaded or the root fails Passes.
GameObject* ObjectTemplate::Instantiate(GameObject* parent)
{
    if (!m_root)
        return nullptr;
    return InstantiateNode(parent, *m_root, parent == nullptr);
}

// The identifier is what a matching run compares to recognise objects and behaviours made earlier,
// so changing the joined texts, their order or the hash breaks that recognition.
uint64_t ObjectTemplate::MakeId(const TiXmlElement* element, int32_t index)
{
    if (!element)
        return 0;
    std::string id = XmlParam::GetString(element, "id", String());
    // The fallback depends on position: the fourth behaviour without an id gets "id_3", and
    // inserting one before it changes its identifier.
    if (id.empty())
        id = "id_" + std::to_string(index);
    std::string text = element->Value();
    text += XmlParam::GetString(element, "value", String());
    text += XmlParam::GetString(element, "name", String());
    text += id;
    // Multiply by 33 and add, wrapping at 64 bits: the text "a" alone would give 5381 * 33 + 97 =
    // 177670. Bytes from 0x80 up count as negative numbers, and text past kIdTextBytes has no
    // influence.
    uint64_t hash = 5381;
    const size_t length = std::min(text.size(), kIdTextBytes);
    for (size_t i = 0; i < length; ++i)
        hash = hash * 33u + static_cast<uint64_t>(static_cast<int64_t>(static_cast<signed char>(text[i])));
    return hash;
}

// An element with none of these attributes is never held back by server or side: chance 1, not
// server only, both sides.
TemplateParams ObjectTemplate::ReadParams(const TiXmlElement* element, int32_t index)
{
    TemplateParams params;
    params.saveable = XmlParam::GetBool(element, "saveable", false);
    params.forceSaveable = XmlParam::GetBool(element, "force_saveable", false);
    qoArray<String> tags = XmlParam::GetStringList(element, "tags", ',');
    params.tags.assign(tags.begin(), tags.end());
    params.chance = XmlParam::GetFloat(element, "chance", 1.0f);
    params.serverOnly = XmlParam::GetBool(element, "server_only", false);
    params.side = ReadSide(element);
    params.identifier = MakeId(element, index);
    params.index = index;
    return params;
}

BehaviourTemplate ObjectTemplate::ReadBehaviour(const TiXmlElement* element, int32_t index)
{
    BehaviourTemplate behaviour;
    behaviour.params = ReadParams(element, index);
    behaviour.className = XmlParam::GetString(element, "value", String());
    behaviour.configName = XmlParam::GetString(element, "config", String());
    behaviour.newGameObject = XmlParam::GetBool(element, "new_gameobject", false);
    behaviour.configText = ConfigTextOf(element);
    return behaviour;
}

std::unique_ptr<ObjectTemplateNode> ObjectTemplate::ReadNode(const TiXmlElement* element, int32_t index)
{
    auto node = std::make_unique<ObjectTemplateNode>();
    node->name = XmlParam::GetString(element, "name", String());
    node->active = XmlParam::GetBool(element, "active", true);
    node->size = XmlParam::GetXY(element, "size", vec2f(kCellUnits, kCellUnits));
    // A small number is a count of cells and is scaled to world units, a larger one is already in
    // units. Width and height are judged separately, so one size may mix both.
    if (node->size.x < kCellCountLimit)
        node->size.x *= kCellUnits;
    if (node->size.y < kCellCountLimit)
        node->size.y *= kCellUnits;
    node->params = ReadParams(element, index);
    // Behaviours and child objects are numbered separately from 0, so adding a behaviour does not
    // shift the fallback ids of the child objects.
    int32_t behaviours = 0;
    int32_t objects = 0;
    for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
    {
        if (NameIs(child, "behaviour"))
        {
            node->behaviours.push_back(ReadBehaviour(child, behaviours++));
        }
        else if (NameIs(child, "transform"))
        {
            ObjectTemplateNode::TransformDesc transform;
            transform.parentDepended = XmlParam::GetBool(child, "parent_depended", false);
            transform.position = XmlParam::GetXY(child, "position", vec2f(0.0f, 0.0f));
            node->transform = transform;
        }
        else if (NameIs(child, "gameobject"))
        {
            node->children.push_back(ReadNode(child, objects++));
        }
    }
    return node;
}

// The chance is rolled anew on every call, so instantiating the same template twice can give
// different sets of objects and behaviours.
bool ObjectTemplate::Passes(const TemplateParams& params) const
{
    if (!RandomChance(params.chance))
        return false;
    if (params.serverOnly && NetworkHelper::IsRemoteClient())
        return false;
    // A client entry (2) against a host-only mask (1) gives 0 and is refused; an entry for both
    // sides (3) passes with either bit.
    return (params.side & m_sideMask) != 0;
}

// Builds one node and then, recursively, its children. A node that fails Passes takes its whole
// subtree with it, as the children are reached only from here.
GameObject* ObjectTemplate::InstantiateNode(GameObject* object, const ObjectTemplateNode& node, bool create)
{
    if (!Passes(node.params))
        return nullptr;

    GameObject* current = nullptr;
    // When matching, a direct child of the object with the node's identifier is reused. It keeps
    // its transform, tags, name and save flags, and only the behaviours and children below are
    // still gone through.
    if (m_match && object)
    {
        for (const Transform* child : object->GetTransform()->GetChildren())
        {
            GameObject* owner = child->GetOwner();
            if (owner && owner->GetIdentity() && owner->GetIdentity()->GetIdentifier() == node.params.identifier)
            {
                current = owner;
                break;
            }
        }
    }
    if (!current)
    {
        // Identity, active state and size are set on new objects only; a parent that receives the
        // root's content keeps its own.
        if (create)
        {
            current = new GameObject(true, false);
            if (object)
                current->GetTransform()->SetParent(object->GetTransform());
            current->SetIdentity(new BaseIdentifierItem(node.params.identifier));
            current->SetActive(node.active);
            current->GetSizeRect().SetSize(node.size);
        }
        else
        {
            current = object;
        }
        if (!current)
            return nullptr;
        if (node.transform)
        {
            current->GetTransform()->SetRelative(node.transform->parentDepended);
            current->GetTransform()->SetPosition(node.transform->position);
        }
        AddTags(current, node.params.tags);
        if (!node.name.empty())
            current->SetName(node.name);
        // The template can switch saving on but not off for an object that is already saveable;
        // the force flag below is overwritten either way.
        if (!current->IsSaveable())
            current->SetSaveable(node.params.saveable);
        current->SetForceSaveable(node.params.forceSaveable);
    }

    for (const BehaviourTemplate& entry : node.behaviours)
    {
        if (!Passes(entry.params))
            continue;
        // The identifier is stored as the behaviour's signed value, which is how a later matching
        // run finds it present and does not add it twice.
        const auto value = static_cast<int64_t>(entry.params.identifier);
        const std::vector<GameBehaviour*>& present = current->GetBehaviours();
        if (m_match && std::any_of(present.begin(), present.end(),
                                   [value](const GameBehaviour* b) { return b->GetValue() == value; }))
            continue;
        GameObject* holder = current;
        // The behaviour gets a child object of its own as holder, and that child takes its
        // saveable flag from the behaviour's entry.
        if (entry.newGameObject)
        {
            holder = new GameObject(true, entry.params.saveable);
            holder->GetTransform()->SetParent(current->GetTransform());
        }
        GameBehaviour* behaviour = GameBehaviourFactory::Instance()->Create(HashString(entry.className));
        if (!behaviour)
            continue;
        holder->AddComponent(behaviour, entry.configName);
        behaviour->SetValue(value);
        if (!behaviour->IsSaveable())
            behaviour->SetSaveable(entry.params.saveable);
        if (!entry.configText.empty())
            behaviour->SetConfigText(entry.configText);
    }

    // Children always get objects of their own under the current one, in the order of the file; a
    // refused child does not stop its siblings.
    for (const std::unique_ptr<ObjectTemplateNode>& child : node.children)
        InstantiateNode(current, *child, true);
    return current;
}
