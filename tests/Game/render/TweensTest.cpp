// The degree sine, the shake, fade-out and move tweens on an animated object, and the value tween
// of the event behaviour.
#include "Source/Game/render/AniFadeIn.h"
#include "Source/Game/render/AniFadeOut.h"
#include "Source/Game/render/AniMove.h"
#include "Source/Game/render/AniShake.h"
#include "Source/Game/render/AniSineOutMove.h"
#include "Source/Game/render/AnimationContainer.h"
#include "Source/Game/render/SinDeg.h"
#include "Source/Game/render/Tween.h"
#include "core/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

TEST(SinDeg, TableSineOfDegrees)
{
    struct Case
    {
        float degrees, sine;
    };
    // Whole tens come straight from the table; turns and signs fold onto 0..90.
    for (const Case& c :
         {Case{0, 0}, Case{30, 0.5f}, Case{90, 1}, Case{150, 0.5f}, Case{180, 0}, Case{210, -0.5f}, Case{270, -1},
          Case{-30, -0.5f}, Case{-90, -1}, Case{360, 0}, Case{390, 0.5f}, Case{-400, -0.64278764f}, Case{720, 0}})
        EXPECT_FLOAT_EQ(SinDeg(c.degrees) + 1.0f, c.sine + 1.0f) << c.degrees;
    // Between tens: sin 10 x cos 5 + 5 x 0.017453292 x cos 10, a little off the true sine.
    EXPECT_NEAR(SinDeg(15), 0.258928f, 2e-6f);
    EXPECT_NEAR(SinDeg(15), 0.258819f, 2e-4f);
    EXPECT_NEAR(SinDeg(-15), -0.258928f, 2e-6f);
    // The correction takes cos of the whole degrees only, so just below 90 the table overshoots.
    EXPECT_NEAR(SinDeg(89.9f), 1.002687f, 1e-5f);
    // Angles far outside one turn still reduce; what is not a number gives 0.
    EXPECT_NEAR(SinDeg(3600030.0f), 0.5f, 1e-6f);
    EXPECT_LE(std::fabs(SinDeg(3.0e9f)), 1.0f);
    EXPECT_EQ(SinDeg(std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_EQ(SinDeg(std::numeric_limits<float>::infinity()), 0.0f);
}

TEST(AniShake, ShakesAlongANewDirectionEachUpdateAndComesBackToRest)
{
    Random::Seed(7u);
    AnimationContainer target;
    auto* shake = new AniShake(10, 5, 1, 3);
    target.AddAnimation(shake, 0.0f, false);
    EXPECT_EQ(shake->GetFlag(), 3);
    EXPECT_EQ(shake->GetCycles(), 1);

    std::vector<vec2f> directions;
    std::vector<float> lengths;
    for (int i = 0; i < 5; ++i)
    {
        directions.push_back(shake->GetDirection());
        target.UpdateAnimations(0.01f);
        const vec2f p = target.GetPosition();
        lengths.push_back(std::sqrt(p.x * p.x + p.y * p.y));
    }
    // The phase turns 36 degrees per 0.01 s at 10 cycles a second: 5 x SinDeg 36, 5 x SinDeg 72,
    // ... (the direction's own length is 1 within the table's error).
    const float expected[5] = {2.939755f, 4.755295f, 4.755295f, 2.939755f, 0.0f};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(lengths[size_t(i)], expected[i], 2e-2f) << i;
    for (int i = 1; i < 5; ++i)
        EXPECT_FALSE(directions[size_t(i)] == directions[size_t(i) - 1]) << "update " << i;
    for (const vec2f& d : directions)
        EXPECT_NEAR(d.x * d.x + d.y * d.y, 1.0f, 1e-2f);

    // Past its duration the target is back at (0, 0) and the tween is gone.
    target.SetPosition(vec2f(3, 3));
    target.UpdateAnimations(2.0f);
    EXPECT_EQ(target.GetPosition(), vec2f(0, 0));
    EXPECT_EQ(target.Count(), 0u);
}

TEST(AniFadeOut, FadesFromTheTargetsAlphaToZero)
{
    AnimationContainer target;
    target.SetColor(Color4i(10, 20, 30, 200));
    target.AddAnimation(new AniFadeOut(1.0f), 0.0f, false);
    EXPECT_TRUE(target.IsColorOverridden());
    target.UpdateAnimations(0.5f);
    EXPECT_EQ(*target.GetColor(), Color4i(10, 20, 30, 100));
    target.UpdateAnimations(0.3f);
    EXPECT_EQ(target.GetColor()->a, 40);
    target.UpdateAnimations(0.2f);
    EXPECT_EQ(*target.GetColor(), Color4i(10, 20, 30, 0));
    EXPECT_EQ(target.Count(), 0u);
}

TEST(AniFadeIn, FadesFromTheTargetsAlphaToOpaque)
{
    AnimationContainer target;
    target.SetColor(Color4i(10, 20, 30, 55));
    target.AddAnimation(new AniFadeIn(2.0f), 0.0f, false);
    EXPECT_TRUE(target.IsColorOverridden());
    EXPECT_EQ(target.GetColor()->a, 55);
    target.UpdateAnimations(1.0f);
    EXPECT_EQ(*target.GetColor(), Color4i(10, 20, 30, 155));
    target.UpdateAnimations(1.5f);
    EXPECT_EQ(target.GetColor()->a, 255);
    EXPECT_EQ(target.Count(), 0u);
}

TEST(AniMove, MovesFromItsStartOrFromWhereTheTargetIs)
{
    AnimationContainer target;
    target.SetPosition(vec2f(1, 1));
    // Start equal to end: the move starts where the target stands.
    target.AddAnimation(new AniMove(vec2f(7, 7), vec2f(7, 7), 1.0f), 0.0f, false);
    target.UpdateAnimations(0.5f);
    EXPECT_EQ(target.GetPosition(), vec2f(4, 4));

    // The camera's glide: sine-out from (10, 0) to (0, 0) over 0.2 s puts the target at the start
    // first, and is at 10 - 10 x sin 45 degrees half-way.
    AnimationContainer camera;
    camera.AddAnimation(new AniSineOutMove(vec2f(10, 0), vec2f(0, 0), 0.2f), 0.0f, false);
    EXPECT_EQ(camera.GetPosition(), vec2f(10, 0));
    camera.UpdateAnimations(0.1f);
    EXPECT_NEAR(camera.GetPosition().x, 2.928932f, 1e-5f);
    camera.UpdateAnimations(0.1f);
    EXPECT_EQ(camera.GetPosition(), vec2f(0, 0));
    EXPECT_EQ(camera.Count(), 0u);
}

TEST(Tween, AnimatesAValueBetweenItsStartAndEndTime)
{
    std::vector<float> values;
    int completions = 0;
    Tween<float> tween(
        0, 10, 1, 2, [&](float v) { values.push_back(v); },
        [&] {
            ++completions;
            return true;
        },
        nullptr);
    EXPECT_EQ(tween.GetEndTime(), 3.0f);
    tween.Reset();
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FALSE(tween.IsFinished());
        tween.Advance(1.0f);
    }
    EXPECT_EQ(values, (std::vector<float>{0, 5, 10}));
    EXPECT_TRUE(tween.IsFinished());
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(tween.Repeats()) << "its completion callback asked for another run";
    tween.Reset();
    EXPECT_EQ(tween.GetElapsed(), 0.0f);
    EXPECT_EQ(tween.GetCurrent(), 0.0f);

    // An easing gives the value; without callbacks nothing is called and it does not repeat.
    Tween<float> eased(0, 10, 0, 2, nullptr, nullptr, [](float t, float a, float b) { return a + (b - a) * t * t; });
    eased.Advance(1.0f);
    EXPECT_EQ(eased.GetCurrent(), 2.5f);
    eased.Advance(5.0f);
    EXPECT_EQ(eased.GetCurrent(), 10.0f) << "held at the end";
    EXPECT_TRUE(eased.IsFinished());
    EXPECT_FALSE(eased.Repeats());

    // Without a duration it is at its end at once (never 0 / 0).
    Tween<float> instant(3, 8, 0, 0, nullptr, nullptr, nullptr);
    instant.Advance(0.0f);
    EXPECT_EQ(instant.GetCurrent(), 8.0f);
    EXPECT_TRUE(instant.IsFinished());
}
