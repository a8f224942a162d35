// The catalogue of skeletal animation resources: every entry of "data/SpineAnimations%s.xml" of
// the game and the enabled mods, found by name; it makes skeleton instances of them, advances the
// instances registered with it once per frame, and holds the equipment skins of
// "data/equip_skins.csv".
#pragma once

#include "core/HashString.h"
#include "core/ReferenceCount.h"
#include "core/Singleton.h"

#include <cstdint>
#include <string>
#include <vector>

class SpineAnimation;
class SpineAnimationEntity;
class TiXmlElement;

class SpineAnimator : public IInstance<SpineAnimator>
{
public:
    static constexpr char kEquipSkinsFile[] = "data/equip_skins.csv";
    // The place of "data/SpineAnimations%s.xml" among the mod data kinds.
    static constexpr int kDataKind = 9;

    // One row of the equipment skin table: the first, third and second column of its line.
    struct EquipSkins
    {
        std::string key;
        std::string third;
        std::string second;
    };

    // Becomes the catalogue in use (releasing the previous one) and loads.
    SpineAnimator();
    ~SpineAnimator() override;

    // Reads the equipment skins and the catalogue document of the game and the enabled mods.
    void Load();
    // Reads the resources from a catalogue document's root (itself the "animations" list, or
    // holding it): every child of the list, in order, except those holding a "disabled" element;
    // a child "animations" list (a mod's, laid over the game's) gives its own entries there.
    void LoadFrom(const TiXmlElement* root);
    // Reads the equipment skin table from CSV text (a header line, then "a;b;c" lines).
    void ReadEquipSkins(const std::string& text);

    // The first resource whose name hash is the name's; null for an empty name.
    SpineAnimation* FindResource(const HashString& name) const;
    SpineAnimation* FindAnimation(const HashString& name) const { return FindResource(name); }
    // New instances, appended to the update list unless doNotRegister is set; null for no
    // resource. The caller takes the first reference.
    Ref<SpineAnimationEntity> CreateEntity(const HashString& name, int32_t doNotRegister);
    Ref<SpineAnimationEntity> CreateEntityFromResource(SpineAnimation* resource, int32_t doNotRegister);
    // By name, or, when no resource has it, the text as a skeleton file path (a resource of its
    // own, outside the catalogue); null when that file does not exist.
    Ref<SpineAnimationEntity> CreateEntityByName(const std::string& name, int32_t doNotRegister);

    // Updates every registered instance once (each decides whether it advances).
    void Update(float dt);
    // Takes an instance off the update list, keeping the order of the others.
    void RemoveEntity(SpineAnimationEntity* entity);
    void UnloadImages();
    // Reads now the skeleton data of every resource and loads the pictures of its skins, so that
    // the first instance of a kind made in play (a spawned creature, a new building) reads no
    // file in its frame. A resource whose file is missing or broken stays unloaded, as its first
    // instance would have left it. The running game calls it as each world starts.
    void LoadSkeletons();

    const std::vector<Ref<SpineAnimation>>& GetResources() const { return m_resources; }
    const std::vector<SpineAnimationEntity*>& GetEntities() const { return m_entities; }
    const std::vector<EquipSkins>& GetEquipSkins() const { return m_equipSkins; }

private:
    // The entries of one list, a nested list's in its place.
    void LoadEntries(const TiXmlElement* list);
    void LoadEquipSkins();

    std::vector<Ref<SpineAnimation>> m_resources;
    // Not owned: each instance takes itself off when it is destroyed.
    std::vector<SpineAnimationEntity*> m_entities;
    std::vector<EquipSkins> m_equipSkins;
};
