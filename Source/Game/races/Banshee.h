// The banshee: a flying night monster. It drifts through the air in long random flights, passing
// through blocks (half transparent inside them), swoops at the dwarves and screams: every dwarf
// within its attack radius is slowed for a while and marked with an aura, and the view shakes. It
// vanishes in daylight. Its plans come from its own task queue; it runs its own flying frame in
// place of the monster's.
#pragma once

#include "Source/Game/ai/AI_TaskManagerV2.h"
#include "Source/Game/creatures/Monster.h"

#include <cstddef>
#include <cstdint>

class Banshee : public Monster, public AI_TaskManagerV2
{
public:
    static constexpr int32_t kTypeBanshee = 0x8C34;
    static constexpr const char* kKind = "banshee";
    static constexpr int32_t kDefaultAttackRadius = 5;
    // The scream's tuning: the resource definition and its defaults.
    static constexpr const char* kSlowdownResource = "banshee_slowdown";
    static constexpr float kDefaultSlowdownTime = 30.0f;
    static constexpr float kDefaultAuraLife = 2.0f;
    // The view's shake: its frequency, amplitude and duration.
    static constexpr float kShakeFrequency = 5.0f;
    static constexpr float kShakeAmplitude = 5.0f;
    static constexpr float kShakeSeconds = 1.0f;
    // The swoop's odds and the pause after a flight.
    static constexpr float kSwoopOdds = 0.4f;
    // The alpha inside a block and in the open.
    static constexpr int32_t kAlphaInside = 127;
    static constexpr int32_t kAlphaOpen = 255;
    // The day phases in which a banshee vanishes: day and the second half of dawn.
    static constexpr int32_t kPhaseDay = 0;
    static constexpr int32_t kPhaseLateDawn = 5;
    static constexpr const char* kEmitterEffect = "banshee_1";
    static constexpr const char* kDeathEffect = "monster_death";
    static constexpr const char* kBattleCry = "ice_witch_battlecry";
    static constexpr int32_t kAnimAttack = 8;
    // The most target behaviours on its object that follow it.
    static constexpr size_t kTargetSlots = 14;

    explicit Banshee(const String& kindName = String(), World* world = nullptr);
    ~Banshee() override;

    // The monster's keys, then "params/attack_radius" (5).
    TiXmlElement* LoadParams() override;
    // The flying frame (Banshee.cpp); the monster's own frame does not run.
    void Update(float dt) override;
    // The frame of a copy of another machine's banshee: the creature's step, then its looping
    // sound, its target behaviours and its animation events, as the owner's frame runs them.
    void PlayStepEffect(float dt) override;
    // The next flight: a swoop at the nearest dwarf (four times in ten) or a drift.
    void Think() override;
    // While attacking, the attack animation plays once and again when it has finished.
    void OnAnimationEvent(float dt) override;
    // Half transparent while inside a block.
    void Draw(const vec2f& offset) override;
    // Entering the attack state plays the battle cry.
    void SetState(int32_t code) override;
    // The death effect, the monster's death, and a fade after a second.
    void Die() override;
    // The scream: every unsheltered dwarf within the attack radius is slowed and marked with an
    // aura (once while the slowdown runs), and the view shakes unless it shakes already.
    void Strike() override;
    // The nearest living dwarf not given up, at any distance; the first of equal distances wins.
    IEnemyBase* FindTarget() override;
    // The banshee listens to no message.
    void OnMessage(const String& message, const SimpleVariant& value) override
    {
        (void)message;
        (void)value;
    }

    int32_t GetAttackRadius() const { return m_attackRadius; }
    // The alpha the banshee is drawn with now.
    int32_t DrawAlpha() const;

private:
    // The animation events of the frame: the emitter and the scream.
    void HandleAnimationEvents();
    // Its looping sound plays on at its position.
    void KeepSoundPlaying();
    // The target behaviours on its object (the first kTargetSlots) aim at its cell.
    void PointTargetBehaviours();

    int32_t m_attackRadius = kDefaultAttackRadius;
};
