// A ruined lighthouse that the colony rebuilds piece by piece, each piece by crafting its book, and
// then uses to call pirate ships. Its look is a skin combined from an intact or a ruined variant
// of every piece in the level's winter or forest style. With every piece standing its light comes on
// and the recipe of its activator drops at its foot; crafting the activator turns it "on", and at
// the next night with the coast out of view a pirate ship lands and "pirate_ship_level" grows by
// one. The pirate boss's death turns it "off" and drops the recipe again.
#pragma once

#include "Source/Game/ai/BehaviourDebugger.h"
#include "Source/Game/ai/StateEntity.h"
#include "Source/Game/items/ItemEntity.h"
#include "core/BaseString.h"
#include "core/HashString.h"
#include "core/SafeRef.h"
#include "core/Vec2.h"

#include <cstdint>
#include <vector>

class GameObject;
class TaskBehaviour;
class Transform;
class VoduvResource;
class World;

class PirateLighthouseEntity : public ItemEntity, public Behaviour::Debugger, public StateEntity
{
public:
    // What the lighthouse asks of the folders above the buildings, which they install: the
    // prefab loader of the level generator (it places "levels/prefab_" + name at the cell under
    // the parent and returns the prefab's object, null when it cannot). Without it no ship comes.
    struct Services
    {
        GameObject* (*placePrefab)(const String& name, Transform* parent, World* world, const vec2i& cell) = nullptr;
    };
    static Services& GetServices()
    {
        static Services s_services;
        return s_services;
    }

    static const HashString kInactive;
    static const HashString kActive;
    static const HashString kOn;
    static const HashString kOff;
    static constexpr const char* kShipTag = "pirate_ship";
    static constexpr const char* kShipLevelName = "pirate_ship_level";
    static constexpr const char* kColdPlanet = "usual_cold";
    static constexpr const char* kSkinName = "appeareanceSkin";
    // Seconds of world clock between turning on and the first ship, and the night phase.
    static constexpr float kCallDelay = 20.0f;
    static constexpr int32_t kNightPhase = 3;
    // Columns beyond the coastline that the camera's left edge must have passed.
    static constexpr int32_t kCoastMargin = 10;
    // The light and the build effects.
    static constexpr int32_t kLightRadius = 6;
    static constexpr float kBuildEffectSeconds = 3.0f;
    static constexpr int32_t kBuildEffectLayer = 97;
    // The ship's camera shake, and the delays of the camera glide and of the tutorial.
    static constexpr float kShakeFrequency = 10.0f;
    static constexpr float kShakeAmplitude = 7.0f;
    static constexpr float kShakeSeconds = 1.0f;
    static constexpr float kScrollDelay = 2.0f;
    static constexpr float kTutorialDelay = 3.0f;
    // The drop mode of the recipe scroll.
    static constexpr int32_t kRecipeDropMode = 4;

    PirateLighthouseEntity();
    ~PirateLighthouseEntity() override;

    // The template's states and piece books, the level's style, the craft listener, the activator.
    void Awake() override;
    // The look, a task behaviour for its timed work, the light, and "active" when all pieces stand.
    void Start() override;
    // Calls a ship when it is on, 20 s have passed, it is night and the coast is out of view, and
    // no ship is there yet.
    void Update(float dt) override;
    // Leaving the game, it stops listening to the crafts.
    void OnDestroy() override;
    // The entity's record, the state record, the pieces and activated.
    void SaveState(IByteStream& stream) override;
    // False at the first short read, or when the stream is not open for the pieces.
    bool LoadState(IByteStream& stream) override;

    // A crafted resource: a piece book builds its piece, the activator turns the lighthouse on.
    void OnItemCrafted(int32_t resource);
    // Rebuilds the piece (nothing for an index outside the pieces or a piece that stands).
    void BuildPart(int32_t index);
    // Builds the combined skin of the pieces as they stand.
    void UpdateAppearance();
    // Drops the activator's recipe at the foot once, unlocking it.
    void DropRecipe();
    // Raises "pirate_ship_level" and places the ship at the coast.
    void SpawnPirateShip();
    // The pirate boss died: "off".
    void TurnOff();

    // The skin names of the pieces as they stand, the common piece first.
    std::vector<String> GetSkinNames();
    const std::vector<VoduvResource*>& GetPartBooks() const { return m_partBooks; }
    const std::vector<uint8_t>& GetBuilt() const { return m_built; }
    std::vector<uint8_t>& GetBuilt() { return m_built; }
    bool AreAllPartsBuilt() const;
    bool IsWinter() const { return m_winter; }
    void SetWinter(bool winter) { m_winter = winter; }
    bool IsActivated() const { return m_activated; }
    VoduvResource* GetActivator() const { return m_activator; }
    float GetActivationTime() const { return m_activationTime; }
    GameObject* GetLightObject() const;
    // The first lighthouse among the live game objects, or null.
    static PirateLighthouseEntity* Find();

protected:
    void OnStateChanged(const HashString& name) override;
    IAnimation* GetStateAnimation() override;
    String GetStateAnimationName(const HashString& state) const override;
    bool IsStateOwnerReady() override;
    bool IsStateOwnerAwaitingServer() const override { return false; }
    uint64_t GetStateOwnerNetworkId() const override;

private:
    String Param(const char* key) const;
    TaskBehaviour* GetTasks() const;

    std::vector<VoduvResource*> m_partBooks;
    bool m_winter = false;
    // The combined skin lives in the skeleton; this notes that one was built.
    bool m_combinedSkin = false;
    std::vector<uint8_t> m_built;
    bool m_activated = false;
    VoduvResource* m_activator = nullptr;
    float m_activationTime = 0.0f;
    SafeRef<GameObject> m_light;
    SafeRef<TaskBehaviour> m_tasks;
};
