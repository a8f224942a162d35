// The chicken: a peaceful farm animal that runs about in short dashes to either side, pecks and
// pauses between them, runs away when hurt, drops a feather every four to twelve minutes while
// penned, and counts its deaths towards an achievement.
// A dash pauses or pecks once at its end instead of at every path point.
#pragma once

#include "Source/Game/creatures/Animal.h"

class Chicken : public Animal
{
public:
    static constexpr int32_t kTypeChicken = 19460;
    // The achievement of the dead chickens: its row in the world's progress record and the count
    // that unlocks it.
    static constexpr int32_t kChaserRow = 7;
    static constexpr int32_t kChaserCount = 10;
    static constexpr const char* kChaserAchievement = "ACH_CHIKEN_CHASER";
    // A feather falls between these many seconds after the last one (or the penning).
    static constexpr float kFeatherMin = 240.0f;
    static constexpr float kFeatherSpan = 480.0f;
    static constexpr float kFeatherOff = -1.0f;
    // The pause after a dash that does not end in pecking.
    static constexpr float kDashPause = 0.7f;
    // After a peck the chicken stands as if for this long, and waits while one of these two idle
    // animations plays.
    static constexpr float kPeckStandingTime = 14.0f;
    static constexpr int32_t kAnimPeckIdle = 16;
    static constexpr int32_t kAnimPeckIdle2 = 17;
    // The animation marker of a wing flap: it plays the step sound.
    static constexpr const char* kWingEvent = "wing";

    Chicken(World* world, const String& kindName);

    // Feathers while penned; then, unless fleeing, pecking ends in a stand, a standing chicken waits
    // for its special idle to end, and a standing or arrived chicken starts its next dash; a wing
    // marker plays the step sound; then the animal's frame.
    void Update(float dt) override;
    // The creature's death; the death adds one to the achievement's counter and unlocks it from
    // the tenth on. Counted once per chicken.
    void Die() override;
    // The creature's damage, then the escape from the attacker.
    void ApplyDamage(IEnemyBase* attacker, float damage, int32_t kind) override;

    // Queues a dash: with the run-home chance c (1, or a draw at or below c) towards the home
    // column (and the chance drops to 0), else to a random side; 1 to "params/radius" columns.
    // Nothing while a request of its own is pending. Answers the run (columns, signed).
    int32_t StartDash();
    // The dwarves' orders set the chance (0 to 1) that the next dash goes home.
    float GetRunHomeChance() const { return m_runHomeChance; }
    void SetRunHomeChance(float chance) { m_runHomeChance = chance; }
    float GetFeatherTimer() const { return m_featherTimer; }

private:
    void UpdateFeathers(float dt);
    void OnRunPathDone(bool found, PathMaker& search);

    float m_featherTimer = kFeatherOff;
    float m_runHomeChance = 0.0f;
    bool m_deathCounted = false;
};
