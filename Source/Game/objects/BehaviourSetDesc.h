// Behaviour lists of game data: an XML list of behaviour descriptions read once and instantiated
// on game objects, each behaviour created by class name onto the object or onto a new child.
#pragma once

#include "core/BaseString.h"

#include <cstdint>
#include <vector>

class GameBehaviour;
class GameObject;
class TiXmlElement;

// One entry of a behaviour list: one child element of the list, whatever its name.
struct BehaviourDesc
{
    // Sides an entry is made on ("instantiate"): the host, a client, or both.
    static constexpr int32_t kHost = 1;
    static constexpr int32_t kClient = 2;
    static constexpr int32_t kBothSides = kHost | kClient;

    // "value": the registered behaviour name; an entry without one is never instantiated.
    String className;
    // "config": the configuration the behaviour is attached with.
    String configName;
    // "saveable", defaulting to the list's: makes the behaviour (and a new object) saveable.
    bool saveable = false;
    // The whole element as XML text when it has child elements: the behaviour's inline
    // configuration.
    String configText;
    // "tags", split at ','.
    std::vector<String> tags;
    // "chance" of being made at each instantiation.
    float chance = 1.0f;
    // "new_gameobject": the behaviour goes onto a new child object.
    bool newGameObject = false;
    // "server_only": never made on a player who joined another player's game.
    bool serverOnly = false;
    // "instantiate": "host" 1, "client" 2, anything else 3.
    int32_t side = kBothSides;
    // "allow_dublicate": once mode may add a second behaviour of the same class.
    bool allowDuplicate = false;
    // "parent_transform": a new child object's Transform follows its parent.
    bool parentTransform = false;
};

// An ordered set of behaviour descriptions; a value type (copying copies every entry).
class BehaviourSetDesc
{
public:
    // Replaces the entries, the saveable default and the tags by those of the list element; a null
    // element gives an empty set.
    void Load(const TiXmlElement* node);
    // Loads the XML file at path and reads the "behaviours" child of its root; a missing file or
    // element gives an empty set.
    void ReadList(const String& path);

    // Adds the set's tags to the object, then makes every entry that passes its chance and network
    // tests: onto the object, or onto a new child object. With once set, an entry whose class the
    // object already has (its whole subtree for new objects) adds nothing new unless it allows
    // duplicates.
    void InstantiateOn(GameObject* object, bool once) const;
    // Makes only the entries that carry one of the tags (exact comparison); the given tags, not
    // the set's or the entries', are added to the object and to new child objects.
    void InstantiateWithTags(GameObject* object, bool once, const std::vector<String>& tags) const;

    const std::vector<BehaviourDesc>& GetDescriptors() const { return m_descriptors; }
    int32_t GetSideMask() const { return m_sideMask; }
    bool IsSaveable() const { return m_saveable; }
    const std::vector<String>& GetTags() const { return m_tags; }

private:
    // The network tests of an entry (the chance is drawn by the callers, in their own order).
    bool PassesNetworkTests(const BehaviourDesc& desc) const;
    // A new child object of the object holding the behaviour, for a new_gameobject entry; null
    // (and the behaviour deleted) when once mode finds the class already in the subtree.
    static GameObject* MakeHolder(GameObject* object, GameBehaviour* behaviour, const BehaviourDesc& desc, bool once,
                                  const std::vector<String>& tags);
    // An entry made on the object itself: with once and no duplicates allowed, through
    // AddComponentOnce; the behaviour that represents the entry, or null.
    static GameBehaviour* AttachToObject(GameObject* object, const BehaviourDesc& desc, bool once);
    // The saveable flag (never cleared) and the inline configuration of the entry.
    static void Configure(GameBehaviour* behaviour, const BehaviourDesc& desc);

    std::vector<BehaviourDesc> m_descriptors;
    int32_t m_sideMask = BehaviourDesc::kBothSides;
    bool m_saveable = false;
    std::vector<String> m_tags;
};
