// An item template: the shared data of every placed entity of one kind (building, device,
// furniture, door, portal, totem, trap), read from one element of "data/items.xml".
#pragma once

#include "Source/Game/objects/BehaviourSetDesc.h"
#include "Source/Game/objects/ObjectTemplate.h"
#include "core/BaseString.h"
#include "core/HashString.h"
#include "core/Properties.h"
#include "core/ReferenceCount.h"
#include "core/Vec2.h"
#include "core/qoArray.h"

#include <cstdint>
#include <memory>
#include <vector>

class Animation;
class SpineAnimation;
class engLayout;
class engXmlNode;
class qoMPImage;

class Item : public ReferenceCount
{
public:
    // A named state of the entities made from the template: whether its animation loops and the
    // state that follows when a state that plays once ends (empty: none). The animation of a state
    // is the free parameter named after the state.
    struct State
    {
        HashString name;
        uint8_t loop = 0;
        HashString next;
    };
    // One part of a multi-part build: its name, the resource it takes (-1 when no definition has
    // the name) and whether it is done.
    struct Part
    {
        String name;
        int32_t resource = -1;
        uint8_t done = 0;
    };
    // A sound bound to a skeletal-animation event: its name, the sound played and the event.
    struct SoundBinding
    {
        String name;
        String play;
        String onEvent;
    };

    Item();
    ~Item() override;

    // Fills the template from one template element. A picture or layout path that leaves its
    // folder (absolute, or with a ".." part) is refused with a log line and left out.
    void LoadFromXml(engXmlNode element);
    // Loads the frame animation, else the skeletal data, once. A name that cannot be found disables
    // the template's precache for good (false then and after). True when nothing is to load.
    bool Precache();
    // A copy of the named states; classes with named states build their state machine from it.
    std::vector<State> GetStates() const { return states; }
    // Makes the template's layout once, when it names one: a document that loads by that name
    // is kept with the size of its root object; one that does not load is kept empty, so that
    // later calls do not try again.
    void LoadLayout();
    engLayout* GetLoadedLayout() const { return loadedLayout.get(); }
    bool HasProperty(int32_t property) const;
    // The free parameter of the name; empty when there is none.
    String GetParam(const HashString& key) const;

    Properties properties;
    HashString name;
    // Class name under which the world creates the entity through the game-object factory.
    String gameObject;
    String imagePath;
    // World units; a component below 30 in the data counts in cells of 60.
    vec2f size{60.0f, 60.0f};
    uint8_t light = 0;
    float lightIntensity = 1.0f;
    // The creature the entity spawns.
    String spawn;
    String effect;
    float effectScale = 1.0f;
    String animation;
    String spine;
    String spineAni;
    String spineSkin;
    String layout;
    // Made by LoadLayout; the size of its root object (0, 0 until then).
    std::shared_ptr<engLayout> loadedLayout;
    vec2f layoutSize;
    int32_t alignDown = 0;
    uint8_t drawToChunks = 0;
    std::vector<uint32_t> tags;
    NameIndexedArray<String> params;
    // The pictures: "file" first, then each "image" of "images"; a picture that cannot be made is
    // left out.
    std::vector<Ref<qoMPImage>> images;
    // The block type whose "item" names this template; -1 none.
    int32_t blockIndex = -1;
    // In the order of their first appearance; a state named again is overwritten in place.
    std::vector<State> states;
    // The "complete" attribute of the "parts" element, and the listed pieces in order.
    String partsComplete;
    std::vector<Part> parts;
    std::vector<SoundBinding> sounds;
    // Behaviours made on the entity ("this", "behaviours") and on a new parent of it ("wrapper").
    ObjectTemplate thisTemplate;
    BehaviourSetDesc behaviours;
    BehaviourSetDesc wrapper;
    // Set by Precache: the media already loaded, and 0 after a failed load (no further attempt).
    uint8_t precached = 0;
    uint8_t precacheEnabled = 1;
    Animation* loadedAnimation = nullptr;
    SpineAnimation* loadedSkeleton = nullptr;

private:
    void AddImage(const String& path);
};
