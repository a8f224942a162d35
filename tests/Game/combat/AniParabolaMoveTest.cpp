// The parabolic move: its top at half time, a move without a horizontal span, the end, and a top
// that leaves no parabola.
#include "Source/Game/combat/AniParabolaMove.h"
#include "Source/Game/render/AnimationContainer.h"

#include <gtest/gtest.h>

namespace
{
TEST(AniParabolaMove, PassesTheTopAtHalfTimeAndEndsAtTheEndPoint)
{
    AnimationContainer thing;
    auto* move = new AniParabolaMove(vec2f(0.0f, 0.0f), vec2f(300.0f, 0.0f), 1.0f, -120.0f);
    thing.AddAnimation(move);
    EXPECT_EQ(thing.GetPosition(), vec2f(0.0f, 0.0f));
    EXPECT_FLOAT_EQ(move->GetVertexX(), 150.0f);
    thing.UpdateAnimations(0.5f);
    EXPECT_NEAR(thing.GetPosition().x, 150.0f, 1e-3f);
    EXPECT_NEAR(thing.GetPosition().y, -120.0f, 1e-3f);
    thing.UpdateAnimations(0.25f);
    // A quarter of the way from the top: y = a * 75^2 - 120 with a = 120 / 150^2.
    EXPECT_NEAR(thing.GetPosition().y, -90.0f, 1e-3f);
    // The last step reaches the end; the tween then leaves the list.
    Ref<AniParabolaMove> held(move);
    thing.UpdateAnimations(0.25f);
    EXPECT_NEAR(thing.GetPosition().x, 300.0f, 1e-3f);
    EXPECT_NEAR(thing.GetPosition().y, 0.0f, 1e-3f);
    EXPECT_EQ(thing.Count(), 0u);
    // An update past the end keeps the object at the end point.
    held->Update(1.0f);
    EXPECT_NEAR(thing.GetPosition().x, 300.0f, 1e-3f);
    EXPECT_NEAR(thing.GetPosition().y, 0.0f, 1e-3f);
}

TEST(AniParabolaMove, UnevenEndsStillMeetBothPointsAndTopOutAtTheHeight)
{
    AnimationContainer thing;
    auto* move = new AniParabolaMove(vec2f(100.0f, 200.0f), vec2f(400.0f, 50.0f), 2.0f, -10.0f);
    Ref<AniParabolaMove> held(move);
    thing.AddAnimation(move);
    EXPECT_NEAR(move->Curve(100.0f), 200.0f, 1e-2f);
    EXPECT_NEAR(move->Curve(400.0f), 50.0f, 1e-2f);
    EXPECT_NEAR(move->Curve(move->GetVertexX()), -10.0f, 1e-4f);
    EXPECT_GT(move->GetVertexX(), 100.0f);
    EXPECT_LT(move->GetVertexX(), 400.0f);
}

TEST(AniParabolaMove, EqualXMovesAtTheTopHeightAndAnEqualStartTakesThePosition)
{
    AnimationContainer thing;
    auto* up = new AniParabolaMove(vec2f(50.0f, 0.0f), vec2f(50.0f, 100.0f), 1.0f, -40.0f);
    thing.AddAnimation(up);
    EXPECT_FLOAT_EQ(up->GetCurvature(), 0.0f);
    thing.UpdateAnimations(0.3f);
    EXPECT_EQ(thing.GetPosition(), vec2f(50.0f, -40.0f));

    AnimationContainer other;
    other.SetPosition(vec2f(7.0f, 9.0f));
    auto* same = new AniParabolaMove(vec2f(1.0f, 1.0f), vec2f(1.0f, 1.0f), 1.0f, -20.0f);
    other.AddAnimation(same);
    EXPECT_EQ(same->GetFrom(), vec2f(7.0f, 9.0f));
}

TEST(AniParabolaMove, ATopBelowAnEndRunsStraightInsteadOfOffTheMap)
{
    // A top between the two heights: no parabola passes both points with its top there.
    AnimationContainer thing;
    auto* move = new AniParabolaMove(vec2f(0.0f, 0.0f), vec2f(100.0f, 100.0f), 1.0f, 50.0f);
    thing.AddAnimation(move);
    EXPECT_TRUE(move->IsStraight());
    thing.UpdateAnimations(0.5f);
    EXPECT_EQ(thing.GetPosition(), vec2f(50.0f, 50.0f));
    // A top exactly at an end's height.
    auto* flat = new AniParabolaMove(vec2f(0.0f, 0.0f), vec2f(100.0f, 0.0f), 1.0f, 0.0f);
    thing.StopAll();
    thing.AddAnimation(flat);
    thing.UpdateAnimations(0.25f);
    EXPECT_TRUE(std::isfinite(thing.GetPosition().y));
    EXPECT_EQ(thing.GetPosition(), vec2f(25.0f, 0.0f));
}
} // namespace
