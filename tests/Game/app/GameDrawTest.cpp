// The screen fades of the running game: the HUD's dimmer and the waiting screen of "ui_fade"
// faded in and out, with the end of a fade-out hiding it.
#include "framework/engDraw.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutObject.h"
#include "tests/Game/app/PaintedGameTest.h"

#include <memory>

namespace
{
class GameDrawTest : public gametest::PaintedGameTest
{
protected:
    void SetUp() override
    {
        PaintedGameTest::SetUp();
        // The fade layout the game loads: the waiting screen with its watch.
        dir.Write("Layouts/ui_fade.xml",
                  R"(<root size="1280|720"><obj class="object" name="fade_wait_screen" center="640|360" )"
                  R"(size="1280|720" visible="0" var="fade_wait_screen">)"
                  R"(<obj class="object" name="watch" center="0|0" size="64|64" var="watch"/></obj></root>)");
    }
    engLayoutObject* WaitScreen()
    {
        engLayout* layout = Game::Instance()->GetFadeLayout();
        return layout ? layout->FindObject("fade_wait_screen") : nullptr;
    }
    // Runs the game's frames for the seconds in steps of 0.05 s.
    void Run(float seconds)
    {
        for (float t = 0.0f; t < seconds - 1e-4f; t += 0.05f)
            Game::Instance()->Update(0.05f);
    }
};

TEST_F(GameDrawTest, ZeroTimesHideOrShowTheWaitScreenAtOnce)
{
    Game* game = Paint({"."});
    engLayoutObject* screen = WaitScreen();
    ASSERT_NE(screen, nullptr);
    engLayoutObject* watch = screen->FindByVar("watch");
    ASSERT_NE(watch, nullptr);

    game->FadeInWaitScreen(0.0f, 0.0f, true);
    EXPECT_TRUE(screen->IsVisible());
    EXPECT_FLOAT_EQ(screen->GetAlpha(), 1.0f);
    EXPECT_TRUE(watch->IsVisible()) << "the watch is shown as asked";
    EXPECT_FALSE(game->GetFadeLayout()->HasAnimations());

    game->FadeOutWaitScreen(0.0f, 0.0f, false);
    EXPECT_FALSE(screen->IsVisible());
    EXPECT_TRUE(watch->IsVisible()) << "hiding at once leaves the watch as it was";
}

TEST_F(GameDrawTest, AFadeOutWaitsItsDelayFallsToZeroAndHidesTheScreen)
{
    Game* game = Paint({"."});
    engLayoutObject* screen = WaitScreen();
    ASSERT_NE(screen, nullptr);
    game->FadeOutWaitScreen(0.5f, 1.0f, false);
    EXPECT_TRUE(screen->IsVisible());
    EXPECT_FLOAT_EQ(screen->GetAlpha(), 1.0f);
    EXPECT_FALSE(screen->FindByVar("watch")->IsVisible());
    Run(0.4f);
    EXPECT_FLOAT_EQ(screen->GetAlpha(), 1.0f) << "still waiting";
    Run(0.6f);
    EXPECT_GT(screen->GetAlpha(), 0.0f);
    EXPECT_LT(screen->GetAlpha(), 1.0f);
    EXPECT_TRUE(screen->IsVisible());
    Run(0.7f);
    EXPECT_FALSE(screen->IsVisible()) << "the event at the end of the fade hides it";
    EXPECT_EQ(game->GetFadeLayout()->GetRequestCount(), 0) << "the layout's events are taken";

    // A fade-in started during a fade-out replaces it and is not hidden by its end.
    game->FadeOutWaitScreen(0.0f, 0.5f, false);
    game->FadeInWaitScreen(0.2f, 0.5f, false);
    EXPECT_FLOAT_EQ(screen->GetAlpha(), 0.0f);
    Run(1.5f);
    EXPECT_TRUE(screen->IsVisible());
    EXPECT_FLOAT_EQ(screen->GetAlpha(), 1.0f);
}

TEST_F(GameDrawTest, TheDimmerCoversTheScreenOnlyWhenTheHudHasIt)
{
    Game* game = Paint({"."});
    game->FadeScreen(true); // no HUD layout: nothing happens
    dir.Write("Layouts/hud_probe.xml", R"(<root size="1280|720">)"
                                       R"(<obj class="object" name="dim" center="5|5" size="10|10" visible="0" )"
                                       R"(var="fade_screen1"/></root>)");
    auto layout = std::make_shared<engLayout>(std::string("hud_probe"));
    engLayoutObject* dimmer = layout->FindObject("fade_screen1");
    ASSERT_NE(dimmer, nullptr);
    game->GetHud()->SetLayout(layout);
    game->FadeScreen(true);
    EXPECT_TRUE(dimmer->IsVisible());
    EXPECT_FLOAT_EQ(dimmer->GetAlpha(), 0.7f);
    const vec2i screen = engGetScreenSize();
    EXPECT_EQ(dimmer->GetSize(), vec2f(static_cast<float>(screen.x), static_cast<float>(screen.y)));
    game->FadeScreen(false);
    EXPECT_FALSE(dimmer->IsVisible());
}
} // namespace
