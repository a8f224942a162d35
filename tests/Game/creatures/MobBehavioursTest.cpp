// The small behaviours of data-driven mobs: the speed of the movement animations and the plays of
// the attack animation that strike.
#include "Source/Game/creatures/MobActionsBehaviour.h"
#include "Source/Game/creatures/MobControlAnimationSpeed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// TimeScale takes the mover's speed, times any water slowdown, divided by the reference speed.
// Running gives 60 * 1.5 / 60 = 1.5 and wading 60 * 0.5 / 60 = 0.5.
TEST(MobBehavioursTest, TheMovementAnimationsFollowTheSpeedAgainstTheReference)
{
    using Motion = MobControlAnimationSpeed::Motion;
    struct Case
    {
        const char* name;
        Motion motion;
        float reference;
        // -1 means that the animation keeps its speed: nothing moves, or the reference is zero,
        // negative or NaN and cannot be divided by.
        float scale;
    };
    Motion walking;
    walking.isMob = true;
    walking.walkSpeed = 60.0f;
    walking.speedRatio = 1.0f;
    Motion running = walking;
    running.speedRatio = 1.5f;
    Motion wading = walking;
    wading.inWater = true;
    wading.waterSlowdown = 0.5f;
    // The slowdown is set but inWater is not, so a scale of 1 shows that the factor alone does
    // nothing.
    Motion dry = walking;
    dry.waterSlowdown = 0.5f;
    Motion body;
    body.hasBody = true;
    body.bodySpeed = 30.0f;
    // Had the body's 999 been used, the scale would be 16.65 and not 1.
    Motion mobWithBody = walking;
    mobWithBody.hasBody = true;
    mobWithBody.bodySpeed = 999.0f;
    const Case cases[] = {
        {"walk at the reference speed", walking, 60.0f, 1.0f},
        {"a faster ratio plays faster", running, 60.0f, 1.5f},
        {"a slower reference plays faster", walking, 30.0f, 2.0f},
        {"in water the slowdown applies", wading, 60.0f, 0.5f},
        {"out of water it does not", dry, 60.0f, 1.0f},
        {"without a mob the body's speed", body, 60.0f, 0.5f},
        {"a mob's own speed before its body's", mobWithBody, 60.0f, 1.0f},
        {"neither mob nor body: unchanged", Motion(), 60.0f, -1.0f},
        {"no reference: unchanged", walking, 0.0f, -1.0f},
        {"a negative reference: unchanged", walking, -5.0f, -1.0f},
        {"a reference that is no number: unchanged", walking, std::numeric_limits<float>::quiet_NaN(), -1.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(MobControlAnimationSpeed::TimeScale(c.motion, c.reference), c.scale) << c.name;
}

TEST(MobBehavioursTest, EachRoundOfALoopingAttackIsANewPlay)
{
    struct Case
    {
        float time;
        float duration;
        int64_t round;
    };
    // The round is the number of whole durations played: 1.25 / 0.6 is 2.08, so round 2. A
    // duration of zero or less, or a time that is negative or not finite, gives 0. The last
    // quotient, about 3e68, is beyond int64_t and is held at 10^18.
    const Case cases[] = {
        {0.0f, 0.6f, 0},          {0.59f, 0.6f, 0},
        {0.6f, 0.6f, 1},          {1.25f, 0.6f, 2},
        {5.0f, 0.0f, 0},          {5.0f, -1.0f, 0},
        {-1.0f, 0.6f, 0},         {std::numeric_limits<float>::infinity(), 0.6f, 0},
        {std::nanf(""), 0.6f, 0}, {3e38f, 1e-30f, 1000000000000000000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MobActionsBehaviour::RoundAt(c.time, c.duration), c.round) << c.time << " / " << c.duration;

    // The same entry in the same round is the same play; another round or entry is a new one.
    int entries[2];
    // The two ints only lend distinct addresses and are never given values, so keys must compare
    // the pointer, not what it points to.
    const MobActionsBehaviour::PlayKey first{&entries[0], 0};
    EXPECT_EQ(first, (MobActionsBehaviour::PlayKey{&entries[0], 0}));
    EXPECT_FALSE(first == (MobActionsBehaviour::PlayKey{&entries[0], 1}));
    EXPECT_FALSE(first == (MobActionsBehaviour::PlayKey{&entries[1], 0}));
}
