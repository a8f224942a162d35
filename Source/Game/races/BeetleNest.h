// The beetle nest: the visible nest object that the beetles' spawn logic places, one game object
// whose configured behaviour builds, when it starts, a resource drop, a skeleton with a skin drawn
// by weight, an animation state machine and the event list of its fade. It plays its "spawn"
// state when asked for a beetle and calls the spawn logic back on the skeleton's "spawn" event
// (at once without such a state), plays "die" and fades away when told to die, and offers its
// skin to the bestiary while it lives. The configuration ("resources", "states", "spines" of
// "spine" name and weight) is data; only the skin name is saved.
// The generator's beetle rooms call BeetleNest::Create, which hands them to the hive registry.
#pragma once

#include "Source/Game/objects/IDieable.h"
#include "Source/Game/objects/ISpawnable.h"
#include "Source/Game/objects/TaskBehaviour.h"
#include "core/BaseString.h"
#include "core/Vec2.h"

#include <vector>

class AnimationBehaviour;
class EventBehaviour;
class ResourceDropBehaviour;
class SpineBehaviour;

class BeetleNestBehaviour : public TaskBehaviour, public ISpawnable, public IDieable
{
public:
    // The configuration the spawn logic gives its nests.
    static constexpr const char* kConfigName = "BeetleNestBehaviour.xml";
    // The object's layer, which the spawn logic's cell queries look for, and its tag.
    static constexpr int32_t kLayerMask = 2;
    static constexpr const char* kTag = "dig_obstacle";
    static constexpr int32_t kDrawLayer = 15;
    // Seconds between two offers of the nest to the bestiary.
    static constexpr float kDiscoverPeriod = 2.0f;
    // The fade after death: its delay with a "die" state, and its length with and without one.
    static constexpr float kDieFadeDelay = 2.0f;
    static constexpr float kDieFadeSeconds = 2.0f;
    static constexpr float kPlainFadeSeconds = 3.0f;

    struct Skin
    {
        String name;
        float weight = 0.0f;
    };

    BeetleNestBehaviour();
    ~BeetleNestBehaviour() override;

    // A new saveable object with a nest behaviour of the configuration, standing on the cell.
    static BeetleNestBehaviour* CreateAt(const vec2i& cell);

    // Layer mask and tag of the object.
    void Awake() override;
    // Makes the drop, the skeleton, the state machine and the events (see the file comment).
    void Start() override;
    // Draws the skeleton into its layer while the object is in view and its cell not hidden.
    void Render() override;
    // The scheduler, then the skeleton's "spawn" event: the callback runs once.
    void Update(float dt) override;
    // The base's record, then the skin name.
    void SaveState(IByteStream& stream) override;
    bool LoadState(IByteStream& stream) override;

    // The "spawn" state when the state machine has one; otherwise the callback runs at once.
    void Spawn() override;
    // Drops the resources, stops being saved, plays "die" when there is such a state, and fades
    // out; the object goes when the fade ends. Without a state machine the object goes at once.
    void Die() override;

    // The value of the fade at t in [0, 1]: 2^((t - 1) * 10) * (to - from) + from.
    static float FadeEasing(float t, float from, float to);

    const std::vector<Skin>& GetSkins() const { return m_skins; }
    const String& GetSkinName() const { return m_skinName; }
    void SetSkinName(const String& name) { m_skinName = name; }
    SpineBehaviour* GetSpine() const { return m_spine; }
    AnimationBehaviour* GetStateMachine() const { return m_states; }
    EventBehaviour* GetEvents() const { return m_events; }
    ResourceDropBehaviour* GetResourceDrop() const { return m_drop; }

private:
    void RunSpawned();
    void StartFade(float delay, float duration);

    // Owned by the game object.
    SpineBehaviour* m_spine = nullptr;
    AnimationBehaviour* m_states = nullptr;
    EventBehaviour* m_events = nullptr;
    ResourceDropBehaviour* m_drop = nullptr;
    std::vector<Skin> m_skins;
    String m_skinName;
};

namespace BeetleNest
{
// A beetle room of the level generator at the cell: a sleeping hive of the beetle biome, the main
// hive when queen is set. True: the hive is always added.
bool Create(const vec2i& cell, bool queen);
} // namespace BeetleNest
