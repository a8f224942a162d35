// Object templates: a small tree of game objects with their behaviours read once from XML and
// made any number of times, onto an existing object or as new objects. Every node carries an
// identifier computed from its XML, so that making a template again finds and reuses what it made
// before (on this machine or on a peer) instead of duplicating it.
#pragma once

#include "core/BaseString.h"
#include "core/Vec2.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class GameObject;
class TiXmlElement;

// The attributes that object nodes and behaviour nodes share.
struct TemplateParams
{
    bool saveable = false;
    bool forceSaveable = false;
    std::vector<String> tags;
    float chance = 1.0f;
    bool serverOnly = false;
    // "instantiate": "host" 1, "client" 2, anything else 3.
    int32_t side = 3;
    uint64_t identifier = 0;
    // The node's place among its siblings of the same kind, from 0.
    int32_t index = 0;
};

// One "behaviour" element.
struct BehaviourTemplate
{
    TemplateParams params;
    // "value": the registered behaviour name.
    String className;
    // "config".
    String configName;
    // "new_gameobject": the behaviour goes onto a new child object.
    bool newGameObject = false;
    // The whole element as XML text when it has child elements.
    String configText;
};

// The root element, or one "gameobject" element.
struct ObjectTemplateNode
{
    // The local position a node sets, and whether the Transform follows its parent.
    struct TransformDesc
    {
        bool parentDepended = false;
        vec2f position;
    };

    String name;
    bool active = true;
    // Components below 30 are numbers of cells (of 60 units each).
    vec2f size{60.0f, 60.0f};
    TemplateParams params;
    std::optional<TransformDesc> transform;
    std::vector<std::unique_ptr<ObjectTemplateNode>> children;
    std::vector<BehaviourTemplate> behaviours;
};

class ObjectTemplate
{
public:
    // Side mask of a template that both sides make.
    static constexpr int32_t kBothSides = 3;
    // Size components below this are cell counts.
    static constexpr float kCellCountLimit = 30.0f;
    static constexpr float kCellUnits = 60.0f;
    // Bytes of a node's identity text that enter its identifier.
    static constexpr size_t kIdTextBytes = 64;

    ObjectTemplate() = default;
    ~ObjectTemplate() { Release(); }
    ObjectTemplate(const ObjectTemplate&) = delete;
    ObjectTemplate& operator=(const ObjectTemplate&) = delete;

    // Replaces the tree by the one read from the element (index 0); null for a null element.
    ObjectTemplateNode* Load(const TiXmlElement* element);
    // Makes the template. With a parent, the root node describes the parent itself; without one,
    // the root becomes a new object. Returns the object the root was applied to, or null when
    // there is no tree or the root did not pass its tests.
    GameObject* Instantiate(GameObject* parent);
    void Release() { m_root.reset(); }

    // The identifier of an element: a 64-bit djb2 of its name, its "value" and "name" attributes
    // and its "id" attribute (or "id_<index>" without one), over at most the first 64 bytes.
    static uint64_t MakeId(const TiXmlElement* element, int32_t index);
    static std::unique_ptr<ObjectTemplateNode> ReadNode(const TiXmlElement* element, int32_t index);
    static BehaviourTemplate ReadBehaviour(const TiXmlElement* element, int32_t index);
    static TemplateParams ReadParams(const TiXmlElement* element, int32_t index);
    // Applies the node to the object (or to a new object when create is set) and makes its
    // behaviours and children; null when the node's tests fail.
    GameObject* InstantiateNode(GameObject* object, const ObjectTemplateNode& node, bool create);

    const ObjectTemplateNode* GetRoot() const { return m_root.get(); }
    int32_t GetSideMask() const { return m_sideMask; }
    void SetSideMask(int32_t mask) { m_sideMask = mask; }
    bool IsMatching() const { return m_match; }
    void SetMatching(bool match) { m_match = match; }

private:
    // The chance and network tests of a node or a behaviour.
    bool Passes(const TemplateParams& params) const;

    std::unique_ptr<ObjectTemplateNode> m_root;
    int32_t m_sideMask = kBothSides;
    bool m_match = true;
};
