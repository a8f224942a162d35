// The kraken: a boss that lies dormant in the rock until a dwarf comes within 15 cells or a hidden
// cell that near is uncovered, then breaks a disc of radius 9 around itself for its lair. Its body is
// one skeleton; the limbs that are fought (eyes and tentacles) are behaviours on child objects,
// each following a bone and playing its own track of that skeleton. The body keeps the shared
// health, the attack cool-down that every tentacle waits for, the swallowing animation and the
// death: drops, the boss banner and an achievement.
#pragma once

#include "Source/Game/creatures/CreatureGameObject.h"
#include "core/BaseString.h"
#include "core/ParamMap.h"
#include "core/ReferenceCount.h"
#include "core/Vec2.h"

#include <cstdint>
#include <vector>

class AnimationBehaviour;
class KrakenTentacles;
class SpineAnimationEntity;

class Kraken : public CreatureGameObject
{
public:
    static constexpr const char* kIdle = "idle";
    static constexpr const char* kEat = "eat";
    static constexpr const char* kEatIdle = "eat_idle";
    static constexpr const char* kDie = "die";
    static constexpr const char* kAchievement = "ACH_SOMETHING_FROM_DEPTHS";
    // The dwarves' layer of the object tree.
    static constexpr uint32_t kDwarfLayer = 0x20;
    // Cells within which a dwarf or an uncovered cell wakes the kraken (squared: 225).
    static constexpr int32_t kWakeCells = 15;
    static constexpr int32_t kLairRadius = 9;
    static constexpr int32_t kRevealRadius = 2;
    static constexpr int32_t kBodyLayer = 20;
    static constexpr const char* kSpawnerConfig = "TentaclesSpawner.xml";
    static constexpr const char* kRipperConfig = "Kraken/WaterRipper.xml";
    static constexpr const char* kHealthBarConfig = "EnergyUI_Monster.xml";

    Kraken();
    // Leaves the uncovered-cell event.
    ~Kraken() override;

    // Once after the awake pass (and after a load): the definition's components, the click
    // listener, the water ripper and the body's animation, the params, the size and pivot, the
    // skeleton, the limbs on child objects (each on its own track) and the drops.
    void Instantiate() override { InstantiateDefinition(); }
    void InstantiateDefinition();
    // Adopts the scene's tentacle spawner or makes one, enters "idle", listens for uncovered
    // cells; a kraken loaded dead removes itself.
    void Start() override;
    // Dormant: wakes on a request or a dwarf near; awake: the skeleton, the swallow event, the
    // attack timer and the death once.
    void Update(float dt) override;
    // While awake and in view: the components, then the skeleton into layer 20.
    void Render() override;
    // Unbinds the skeleton from every child's animation, then lets it go.
    void OnDestroy() override;
    // The creature object's record, then the awake byte.
    void SaveState(IByteStream& stream) override;
    bool LoadState(IByteStream& stream) override;

    // An uncovered cell: a hidden cell within 15 cells asks for the wake.
    void OnRemoveBlockOption(const vec2i& cell, uint16_t oldFlags);
    // Wakes and breaks the disc of radius 9 around the kraken's cell, front and back blocks, each
    // cell's surroundings revealed within 2 cells.
    void CarveLair();
    // The cells of that disc in the order they are treated (some more than once).
    static void CollectLairCells(const vec2i& centre, std::vector<vec2i>& out);
    // The attack timer has run out and the body is "idle" or "eat_idle".
    bool CanAttack() const;
    void ResetAttackCooldown() { m_attackTimer = m_attackCooldown; }
    // The tentacles on the kraken and its children, in that order.
    std::vector<KrakenTentacles*> GetTentacles() const;
    // The same into a kept list, so that a frame's question allocates nothing.
    void CollectTentacles(std::vector<KrakenTentacles*>& out) const;

    // ---- Fields ----
    AnimationBehaviour* GetAnimation() const { return m_animation; }
    SpineAnimationEntity* GetSkeleton() const { return m_skeleton.Get(); }
    // The definition's params; empty text for a key it does not name.
    const String& GetParamValue(const HashString& key) const;
    float GetAttackTimer() const { return m_attackTimer; }
    void SetAttackTimer(float seconds) { m_attackTimer = seconds; }
    float GetAttackCooldown() const { return m_attackCooldown; }
    float GetEatDamage() const { return m_eatDamage; }
    bool IsAwake() const { return m_awake; }
    bool IsWakeRequested() const { return m_wakeRequested; }
    bool IsDead() const { return m_deathDone; }
    // Whether the body's animation is in the named state.
    bool IsInState(const char* name) const;
    // The scene's tentacle spawner object the kraken adopted or made.
    GameObject* GetSpawnerObject() const;

    // The boss-death banner with the bestiary name; the bestiary registers it.
    using BossDeathFn = void (*)(const String& bestiaryName);
    static void SetBossDeathHook(BossDeathFn fn) { s_bossDeath = fn; }

private:
    void SetAnimationState(const char* name);
    void Die();
    void Wake();

    static inline BossDeathFn s_bossDeath = nullptr;

    AnimationBehaviour* m_animation = nullptr;
    Ref<SpineAnimationEntity> m_skeleton;
    ParamMap m_params;
    float m_attackTimer = 0.0f;
    float m_attackCooldown = 10.0f;
    float m_eatDamage = 0.0f;
    bool m_wakeRequested = false;
    bool m_awake = false;
    // The death sequence ran (it runs once even where no "die" state exists to mark it).
    bool m_deathDone = false;
    // Kept so that a frame's searches allocate nothing.
    std::vector<KrakenTentacles*> m_tentacleScratch;
    mutable std::vector<GameBehaviour*> m_componentScratch;
};
