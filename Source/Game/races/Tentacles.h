// The tentacles: a stationary mob that grows out of a dirt floor where its spawner places it. It
// rises ("show"), waits ("idle"), lashes at one attackable beside it per "attack" event of its
// skeleton ("attack_left" or "attack_right"), dies when its health runs out (telling its spawner
// the cell, which then stays free for a while) and retracts ("hide") when the spawner moves it.
// Tentacles are never saved: after a load the spawner grows new ones.
#pragma once

#include "Source/Game/creatures/MobGameObject.h"

#include <vector>

class AnimationBehaviour;
class EnemySensorBehaviour;

class Tentacles : public MobGameObject
{
public:
    static constexpr const char* kShow = "show";
    static constexpr const char* kIdle = "idle";
    static constexpr const char* kAttackLeft = "attack_left";
    static constexpr const char* kAttackRight = "attack_right";
    static constexpr const char* kDie = "die";
    static constexpr const char* kHide = "hide";
    static constexpr const char* kAttackEvent = "attack";
    static constexpr const char* kNoDigUnderTag = "no_dig_under";
    static constexpr const char* kHealthBarConfig = "EnergyUI_Monster.xml";
    // The layer of the attackables a tentacle lashes at.
    static constexpr int32_t kTargetLayer = 32;
    // A dead tentacle stays this long before its mob removes it.
    static constexpr float kDeathLifeTime = 10.0f;
    // The bounds shrink by this on each side before the blocks it grows out of are broken.
    static constexpr float kBreakInset = 5.0f;

    // Not saveable, dies when its cell is blocked; no animation behaviour nor sensor yet.
    Tentacles();

    // The tag "no_dig_under", the mob's definition, then the health bar, the click listener, the
    // missile catcher, the animation behaviour, the sensor on a child object (3 by 1 blocks), the
    // world's light on the skeleton and the definition's "animation_states".
    void Instantiate() override;
    // The mob's start, "show", the bounds moved to the transform, and every blocked cell under
    // the bounds (shrunk by 5 units a side) broken with its drops.
    void Start() override;
    // The mob's frame, then the side to lash at from "idle", the lash on the "attack" event and
    // the death once the health is gone.
    void Update(float dt) override;

    // Retracts: "hide"; the tentacle goes when it has finished.
    void Hide();
    // Tells the spawner that a tentacle died at this cell; nothing without a spawner.
    virtual void ReleasePlace();

    AnimationBehaviour* GetAnimation() const { return m_animation; }
    EnemySensorBehaviour* GetSensor() const { return m_sensor; }

private:
    // The sensor's targets in random order (empty without a sensor).
    void FindTargets();
    void OnStateEnded(const HashString& state);
    bool InState(const char* name) const;

    AnimationBehaviour* m_animation = nullptr;
    EnemySensorBehaviour* m_sensor = nullptr;
    bool m_deathDone = false;
    // Kept so that the frames allocate nothing once it has grown.
    std::vector<IEnemyBase*> m_targets;
};
