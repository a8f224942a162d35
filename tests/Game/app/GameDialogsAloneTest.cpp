// The screens and dialog slots on their own, without a running game: windows stack on the state
// they were opened over, the openers' guards, the side windows' turns, and what they ask of their
// host.
#include "Source/Game/app/GameDialogs.h"
#include "Source/Game/hud/Dialog.h"
#include "Source/Game/render/AnimationContainer.h"
#include "Source/Game/world/World.h"
#include "tests/Game/app/GameTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using Ids = GameScreens;

class ScreensHost : public GameDialogs::IHost
{
public:
    World* GetWorld() const override { return nullptr; }
    FastPanelDialog* GetHud() const override { return nullptr; }
    AnimationContainer& GetEffectsAnimation() override { return effects; }
    void RestoreHud() override { ++hudRestored; }
    bool SendSelectionToPortal() override
    {
        ++portalAsked;
        return portalTakes;
    }
    void PostTaskComplete(std::vector<Ref<QuestInstance>> tasks, float) override { posted += tasks.size(); }

    AnimationContainer effects;
    int hudRestored = 0;
    int portalAsked = 0;
    bool portalTakes = false;
    size_t posted = 0;
};

class GameDialogsAlone : public gametest::GameTest
{
};

TEST_F(GameDialogsAlone, AWindowStacksOnTheStateItWasOpenedOver)
{
    GameDialogs screens;
    screens.SetScreenState(Ids::kScreenPlay);
    screens.ShowGameMenu();
    Dialog* menu = screens.GetDialog(Ids::kSlotGameMenu);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(screens.GetScreenState(), Ids::kScreenGameMenu);
    EXPECT_EQ(screens.GetPaused(), 1);
    EXPECT_EQ(menu->GetStateTag(), Ids::kScreenPlay);
    // The options over the menu remember the menu; opened again they stay the same window.
    screens.ShowOptions();
    Dialog* options = screens.GetDialog(Ids::kSlotOptions);
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->GetStateTag(), Ids::kScreenGameMenu);
    screens.ShowOptions();
    EXPECT_EQ(screens.GetDialog(Ids::kSlotOptions), options);
    // A message does not pause; closing a window out of play keeps the pause.
    screens.SetPaused(0);
    screens.ShowMessage(String("mess_x"));
    EXPECT_EQ(screens.GetScreenState(), Ids::kScreenYesNo);
    EXPECT_EQ(screens.GetPaused(), 0);
    screens.SetPaused(1);
    screens.CloseDialog(Ids::kSlotQuestion);
    EXPECT_EQ(screens.GetDialog(Ids::kSlotQuestion), nullptr);
    EXPECT_EQ(screens.GetPaused(), 1);
    // Back in play, closing clears the pause.
    screens.SetScreenState(Ids::kScreenPlay);
    screens.CloseDialog(Ids::kSlotOptions);
    EXPECT_EQ(screens.GetPaused(), 0);
    screens.ReleaseAll();
    EXPECT_EQ(screens.GetDialog(Ids::kSlotGameMenu), nullptr);
}

TEST_F(GameDialogsAlone, TheNetworkQuestionsOpenOnlyFromFreePlay)
{
    struct Case
    {
        void (GameDialogs::*open)();
        int32_t state;
    };
    const Case cases[] = {{&GameDialogs::ShowBiomeEnter, Ids::kScreenBiomeEnter},
                          {&GameDialogs::ShowReturnHome, Ids::kScreenReturnHome},
                          {&GameDialogs::ShowMultiplayerSettings, Ids::kScreenMultiplayerSettings},
                          {&GameDialogs::ShowLevelUp, Ids::kScreenLevelUp}};
    for (const Case& c : cases)
    {
        GameDialogs screens;
        screens.SetScreenState(Ids::kScreenShop);
        (screens.*c.open)();
        EXPECT_EQ(screens.GetScreenState(), Ids::kScreenShop) << c.state;
        screens.SetScreenState(Ids::kScreenPlay);
        (screens.*c.open)();
        EXPECT_EQ(screens.GetScreenState(), c.state);
        EXPECT_EQ(screens.GetPaused(), 1) << c.state;
    }
}

TEST_F(GameDialogsAlone, SideWindowsTakeTurnsAndAskTheHostForTheHudAndThePortal)
{
    ScreensHost host;
    GameDialogs screens;
    screens.SetHost(&host);
    screens.SetScreenState(Ids::kScreenPlay);
    screens.ShowInventory(true);
    EXPECT_EQ(screens.GetScreenState(), Ids::kScreenInventory);
    // The diary closes the inventory first and opens over free play.
    screens.ShowDiary(0);
    EXPECT_EQ(screens.GetDialog(Ids::kSlotInventory), nullptr);
    EXPECT_EQ(screens.GetDialog(Ids::kSlotDiary)->GetStateTag(), Ids::kScreenPlay);
    // The inventory's key again closes it and the HUD comes back.
    screens.ShowInventory(true);
    screens.ShowInventory(true);
    EXPECT_EQ(screens.GetDialog(Ids::kSlotInventory), nullptr);
    EXPECT_EQ(host.hudRestored, 1);
    // From the inventory, the character key hands the picks to the portal: when any went, the
    // game returns to free play instead of opening the character window.
    screens.SetScreenState(Ids::kScreenPlay);
    screens.ShowInventory(true);
    host.portalTakes = true;
    screens.ToggleCharacterInfo();
    EXPECT_EQ(host.portalAsked, 1);
    EXPECT_EQ(screens.GetScreenState(), Ids::kScreenPlay);
    EXPECT_EQ(screens.GetPaused(), 0);
    EXPECT_EQ(screens.GetDialog(Ids::kSlotCharacter), nullptr);
    EXPECT_EQ(host.hudRestored, 2);
    // Without picks to hand over the character window opens.
    host.portalTakes = false;
    screens.ShowInventory(true);
    screens.ToggleCharacterInfo();
    EXPECT_EQ(screens.GetScreenState(), Ids::kScreenCharacter);
    EXPECT_NE(screens.GetDialog(Ids::kSlotCharacter), nullptr);
}

TEST_F(GameDialogsAlone, AWindowNotBuiltYetIsRecorded)
{
    GameDialogs screens;
    screens.RequestWindow("tutorial start");
    screens.RequestWindow("mess_save_corrupt");
    EXPECT_EQ(screens.GetWindowRequests(), (std::vector<std::string>{"tutorial start", "mess_save_corrupt"}));
}
} // namespace
