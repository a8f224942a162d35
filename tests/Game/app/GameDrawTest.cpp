// The running game's picture: the screen fades (the HUD's dimmer and the waiting screen of
// "ui_fade"), and what it queues into the top draw layer over the world: the floating texts and
// the chosen resource at the pointer.
#include "Source/Game/hud/FastPanelDialog.h"
#include "Source/Game/hud/FlyAwayer.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/render/Render.h"
#include "Tarnex/src/Event/EngineEvent.h"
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

// The top layer's items as "x y width height colour zoom" lines, the layer then emptied.
std::vector<std::string> TopLayer()
{
    std::vector<std::string> lines;
    Render* render = Render::Instance();
    for (const DrawItem& item : render->GetItems(Render::kLastLayer))
    {
        char line[128];
        std::snprintf(line, sizeof line, "%.2f %.2f %.0f %.0f %08X %s", double(item.x), double(item.y),
                      double(item.width), double(item.height), unsigned(item.colors[0]),
                      item.drawer ? "drawer" : (item.zoom ? "zoomed" : "screen"));
        lines.emplace_back(line);
    }
    render->ClearLayer(Render::kLastLayer);
    return lines;
}

TEST_F(GameDrawTest, FloatingTextsRiseOrSinkAndFadeInTheTopLayer)
{
    dir.Write("gfx/ui/icons/mana_blue.png", "picture");
    Game* game = Paint({"...."});
    const vec2f camera = game->GetWorld()->GetCameraOffset();
    Render::Instance()->ClearLayer(Render::kLastLayer);
    // The world text's icon, centred on its place on the screen, dy below it.
    const auto worldIcon = [camera](float dy, const char* colour) {
        char line[128];
        std::snprintf(line, sizeof line, "%.2f %.2f 20 20 %s screen", double(100.0f + camera.x - 10.0f),
                      double(60.0f + camera.y - 10.0f + dy), colour);
        return std::string(line);
    };
    // A spell's cost at a world point, rising; a HUD figure at a screen point, sinking.
    Ref<FlyAwayer> cost(new FlyAwayer(String("- 4"), 20.0f));
    cost->SetStart(vec2f(100.0f, 60.0f), String("gfx/ui/icons/mana_blue"), true, true);
    Ref<FlyAwayer> figure(new FlyAwayer(String("-2"), 20.0f));
    figure->SetStart(vec2f(300.0f, 200.0f), String("gfx/ui/icons/mana_blue"), false);
    game->GetFlyAwayTexts() = {cost, figure};

    // Their icons, 20 pixels large and centred on their place, not scaled with the zoom (no font
    // here: no text).
    game->QueueScreenItems();
    EXPECT_EQ(TopLayer(),
              (std::vector<std::string>{worldIcon(0.0f, "FFFFFFFF"), "290.00 190.00 20 20 FFFFFFFF screen"}));
    // Two frames of 0.35 s later: 60 x sin(63 degrees) = 53.46 along; the fade began with the
    // second frame and has run its whole 0.35 s of 0.6 s (255 x 0.25 / 0.6 = 106).
    for (int frame = 0; frame < 2; ++frame)
        for (const Ref<FlyAwayer>& text : game->GetFlyAwayTexts())
            text->Update(0.35f);
    game->QueueScreenItems();
    EXPECT_EQ(TopLayer(),
              (std::vector<std::string>{worldIcon(-53.46f, "6AFFFFFF"), "290.00 243.46 20 20 6AFFFFFF screen"}));
    // Its flight over, a text is finished and leaves.
    cost->Update(0.3f);
    EXPECT_TRUE(cost->IsFinished());
}

TEST_F(GameDrawTest, AFloatingTextOfItsOwnColourFadesInThatColour)
{
    dir.Write("gfx/ui/icons/mana_blue.png", "picture");
    Game* game = Paint({"...."});
    Render::Instance()->ClearLayer(Render::kLastLayer);
    Ref<FlyAwayer> gain(new FlyAwayer(String("+1"), 20.0f));
    gain->SetStart(vec2f(300.0f, 200.0f), String("gfx/ui/icons/mana_blue"), false);
    gain->SetColour(Color4i(0, 255, 0, 255));
    game->GetFlyAwayTexts() = {gain};
    game->QueueScreenItems();
    EXPECT_EQ(TopLayer(), (std::vector<std::string>{"290.00 190.00 20 20 FF00FF00 screen"}));
    gain->Update(0.35f);
    gain->Update(0.35f);
    game->QueueScreenItems();
    EXPECT_EQ(TopLayer(), (std::vector<std::string>{"290.00 243.46 20 20 6A00FF00 screen"}));
}

TEST_F(GameDrawTest, TheChosenResourceIsShownAtThePointer)
{
    Game* game = Paint({"...."});
    Render::Instance()->ClearLayer(Render::kLastLayer);
    game->OnTouch(static_cast<int32_t>(Tarnex::kPointerMove), 200, 150);
    game->QueueScreenItems();
    EXPECT_TRUE(TopLayer().empty()) << "nothing chosen";
    // A picture that cannot be loaded is left out, not drawn as a plain square.
    game->GetWorld()->GetResource(1)->imagePath = String("gfx/missing.png");
    game->GetHud()->SetSlot(1, 1);
    game->GetHud()->SetChosenSlot(1);
    game->QueueScreenItems();
    EXPECT_TRUE(TopLayer().empty());
    dir.Write("gfx/stone.png", "picture");
    VoduvResource* stone = game->GetWorld()->GetResource(0);
    stone->imagePath = String("gfx/stone.png");
    game->GetHud()->SetSlot(0, 0);
    game->GetHud()->SetChosenSlot(0);
    // Fitted into 30 pixels, centred 15 right of and 15 above the pointer.
    game->QueueScreenItems();
    EXPECT_EQ(TopLayer(), (std::vector<std::string>{"200.00 120.00 30 30 FFFFFFFF screen"}));
}

TEST_F(GameDrawTest, TheWholeFrameDrawsItsLayersEveryFrameAndKeepsNothingQueued)
{
    Game* game = Paint({"....", "####"});
    Ref<FlyAwayer> figure(new FlyAwayer(String("+1"), 20.0f));
    figure->SetStart(vec2f(30.0f, 20.0f), String("gfx/ui/icons/mana_blue"), true);
    game->GetFlyAwayTexts() = {figure};
    for (const int32_t state : {Game::kScreenPlay, Game::kScreenInitial, Game::kScreenLevelChoice})
    {
        game->SetScreenState(state);
        game->Draw();
        for (int32_t layer = 0; layer < Render::kLayerCount; ++layer)
            EXPECT_TRUE(Render::Instance()->GetItems(layer).empty()) << state << " layer " << layer;
    }
}
} // namespace
