// The floating text: its rise or sink with sine easing, the fade after 0.4 s, its removal after the
// flight, the screen place of world and screen texts, and the icon's size and place.
#include "Source/Game/hud/FlyAwayer.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr float kPi = 3.14159265358979f;

// Runs the text in frames of dt until the total time.
void AdvanceFlight(FlyAwayer& text, float total, float dt = 0.01f)
{
    // The half frame of slack keeps rounding in the sum of dt from adding a frame: for 0.4 s at
    // 0.01 s the last step starts at about 0.39, so 40 updates run.
    for (float t = 0.0f; t + dt * 0.5f < total; t += dt)
        text.Update(dt);
}
} // namespace

TEST(FlyAwayerTest, TheTextRisesOrSinksSixtyPixelsAndFadesAfterFourTenths)
{
    // Screen y grows downwards, so a rising text has a negative offset and a sinking one a
    // positive offset.
    const struct
    {
        bool up;
        float sign;
    } cases[] = {{true, -1.0f}, {false, 1.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.up ? "up" : "down");
        Ref<FlyAwayer> text(new FlyAwayer());
        text->SetPosition(vec2f(100.0f, 50.0f));
        text->SetText(u"- 4", c.up);
        EXPECT_EQ(text->GetText(), String("- 4"));
        EXPECT_EQ(text->IsGain(), c.up);
        AdvanceFlight(*text, 0.4f);
        EXPECT_FLOAT_EQ(text->GetAlpha(), 1.0f) << "opaque until the fade starts";
        // The sine ease is fast at first: at 0.4 of its time the text has covered sin(36 degrees),
        // about 0.588 of the 60 pixels, which is 35.3.
        EXPECT_NEAR(text->GetOffset().y, c.sign * 60.0f * std::sin(0.4f * kPi / 2.0f), 0.5f);
        EXPECT_NEAR(text->GetCurrentPosition().x, 100.0f, 1e-4f);
        AdvanceFlight(*text, 0.3f);
        // At 0.7 s the fade has run for 0.3 s. One frame changes the alpha by about 0.017, so the
        // tolerance is worth less than two frames.
        EXPECT_NEAR(text->GetAlpha(), 0.5f, 0.03f) << "half of the 0.6 s fade";
        AdvanceFlight(*text, 0.3f);
        EXPECT_FLOAT_EQ(text->GetAlpha(), 0.0f);
        EXPECT_NEAR(text->GetOffset().y, c.sign * 60.0f, 1e-3f);
        // The sum of the frames may fall a hair short of 1 s: one more frame ends both tweens.
        text->Update(0.01f);
        EXPECT_TRUE(text->IsFinished());
        EXPECT_FALSE(text->IsRemovalMarked());
        text->Update(0.01f);
        EXPECT_TRUE(text->IsRemovalMarked()) << "the update after the last tween marks it";
        const vec2f end = text->GetOffset();
        text->Update(1.0f);
        EXPECT_EQ(text->GetOffset(), end) << "a marked text does nothing";
    }
}

TEST(FlyAwayerTest, AWorldTextFollowsTheCameraAndZoomAScreenTextIgnoresThem)
{
    // The camera offset is added before the zoom multiplies: (100 + 10) * 2 = 220 and (50 + 20) *
    // 2 = 140. The screen text gives back its own position.
    const struct
    {
        bool world;
        vec2f expected;
    } cases[] = {{true, vec2f((10.0f + 100.0f) * 2.0f, (20.0f + 50.0f) * 2.0f)}, {false, vec2f(100.0f, 50.0f)}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.world);
        FlyAwayer text;
        text.SetPosition(vec2f(100.0f, 50.0f));
        text.SetWorldSpace(c.world);
        EXPECT_EQ(text.GetScreenPosition(vec2f(10.0f, 20.0f), 2.0f), c.expected);
    }
}

TEST(FlyAwayerTest, TheOldFormStartsItsFlightOnceAndKeepsItsLifetime)
{
    Ref<FlyAwayer> text(new FlyAwayer(String("+1"), 0.5f));
    text->SetStart(vec2f(30.0f, 40.0f), String(), true, true);
    text->Update(0.2f);
    text->SetStart(vec2f(90.0f, 20.0f), String(), true, true);
    EXPECT_FLOAT_EQ(text->GetAge(), 0.2f) << "moving the start does not restart the flight";
    EXPECT_LT(text->GetOffset().y, 0.0f);
    // 0.2 + 0.31 passes the 0.5 s given to the constructor, well before the full second that a
    // text made without a lifetime takes.
    text->Update(0.31f);
    EXPECT_TRUE(text->IsFinished()) << "its lifetime ran out";
}

class FlyAwayerIconTest : public worldtest::WorldDataTest
{
};

TEST_F(FlyAwayerIconTest, AnIconTakesItsLargerSideAndIsScaledSoItsShorterSideFits)
{
    dir.Write("gfx/wide.png", "picture");
    engine.AddPicture(u"gfx/wide", 32, 16);
    // The factor is the wanted size over the picture's shorter side and applies to both sides: 32
    // / 16 doubles the picture to 64 by 32, and 20 / 16 = 1.25 gives 40 by 20. With size 0 the
    // picture's larger side is the wanted size.
    const struct
    {
        float imageSize;
        bool zoomImage;
        float zoom;
        vec2f drawn;
        float centreX;
    } cases[] = {
        {0.0f, true, 1.0f, vec2f(64.0f, 32.0f), 100.0f + 16.0f + 50.0f * 0.4f},   // 32 from the picture
        {20.0f, false, 2.0f, vec2f(40.0f, 20.0f), 100.0f + 10.0f + 50.0f * 0.4f}, // caller's 20, no zoom
        {20.0f, true, 2.0f, vec2f(80.0f, 40.0f), 100.0f + 10.0f + 50.0f * 0.4f},  // zoomed
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.imageSize);
        Ref<FlyAwayer> text(new FlyAwayer());
        text->SetImageSize(c.imageSize);
        text->SetZoomImage(c.zoomImage);
        text->SetTextWithImage(u"+3", "gfx/wide.png", true);
        const vec2f centre = text->GetIconCentre(vec2f(100.0f, 200.0f), 50.0f, 30.0f);
        EXPECT_FLOAT_EQ(centre.x, c.centreX);
        // This comes to 200 + 6 + 4 = 210 in each case: the height follows from the 30 passed in
        // and not from the icon's size.
        EXPECT_FLOAT_EQ(centre.y, 200.0f + 30.0f * 0.4f * 0.5f + 4.0f);
        EXPECT_EQ(text->GetIconDrawSize(c.zoom), c.drawn);
    }
    FlyAwayer bare;
    EXPECT_EQ(bare.GetIconDrawSize(1.0f), vec2f(0.0f, 0.0f)) << "no icon";
}
