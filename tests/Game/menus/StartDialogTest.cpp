// The main menu: the buttons that act when the board's push animation ends, repeated and
// replacing pushes, the goblin's quit, continuing the last slot, the mods window inside the menu,
// the arrival after a launched window and the version label.
#include "Source/Game/menus/StartDialog.h"
#include "Source/Game/hud/DialogManager.h"
#include "Source/Game/hud/SpineLayoutManager.h"
#include "Source/Game/menus/ModsDialog.h"
#include "Source/Game/saves/GameSaveHeader.h"
#include "Source/Game/saves/GameSaves.h"
#include "Source/Game/saves/ModSystem.h"
#include "Source/Game/saves/Profile.h"
#include "tests/Game/menus/MenuHostRecorder.h"
#include "tests/Game/menus/MenuTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Each name serves as both the element's name and its var, and Click finds the button by it. A
// button the menu needs must be listed here to exist in the test layout.
const std::string kButtons[] = {"go", "choose", "options", "play_mp", "mods", "start_mp", "quit"};

// Most of the menu's buttons work in two steps: a click starts a push animation on the board, the
// figure "main", and the action follows only when OnMainAnimationEnd reports that push. The tests
// play the animation system's part by calling the end handlers themselves, then read the result
// from Update and the side effects from a MenuHostRecorder. The goblin is the figure "quit", with
// its own end handler.
class StartDialogTest : public menutest::MenuTest
{
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        std::string inner =
            "<obj class=\"image\" name=\"black_screen\" var=\"black_screen\" size=\"10|10\" />"
            "<obj class=\"object\" name=\"menu\" var=\"menu\" center=\"512|384\" size=\"300|200\" />"
            "<obj class=\"object\" name=\"quit_menu\" var=\"quit_menu\" center=\"100|700\" size=\"40|40\" />"
            "<obj class=\"text\" name=\"copyrights\" var=\"copyrights\" size=\"10|10\" visible=\"0\" />";
        // The centres run from 100 to 700 in steps of 100, and the buttons are 40 wide, so none
        // overlaps its neighbour.
        int x = 100;
        for (const std::string& name : kButtons)
        {
            inner += "<obj class=\"button\" name=\"" + name + "\" var=\"" + name + "\" center=\"" + std::to_string(x) +
                     "|100\" size=\"40|40\">";
            // The two captions are children of "go"; showing the menu makes one of them visible
            // and hides the other.
            if (name == "go")
                inner += "<obj class=\"text\" name=\"play\" var=\"play\" size=\"10|10\" />"
                         "<obj class=\"text\" name=\"continue\" var=\"continue\" size=\"10|10\" />";
            inner += "</obj>";
            x += 100;
        }
        Layout("start", inner);
        Layout("mods", "<obj class=\"object\" name=\"mods_list\" var=\"mods_list\" center=\"300|300\" size=\"300|100\">"
                       "<obj class=\"group\" name=\"container\" var=\"container\" size=\"300|100\" /></obj>"
                       "<obj class=\"button\" name=\"item\" var=\"item\" size=\"300|50\">"
                       "<obj class=\"checkbox\" name=\"check\" var=\"check\" size=\"10|10\" checkable=\"1\" />"
                       "<obj class=\"button\" name=\"active\" var=\"active\" size=\"10|10\" checkable=\"1\" />"
                       "<obj class=\"button\" name=\"disabled\" var=\"disabled\" size=\"10|10\" checkable=\"1\" />"
                       "</obj>");
        // The profile is shared by all tests in the process, and the continue test leaves another
        // slot chosen.
        Profile::Instance()->SetCurrentSlot(0);
    }
    void TearDown() override
    {
        // The figures and the slot headers are held outside the fixture, so they are reset here to
        // keep one test's state from reaching the next.
        SpineLayoutManager::ReleaseInstance();
        GameSaves::ReloadHeaders();
        MenuTest::TearDown();
    }
    // A slot header in the user folder: slot index, game kind.
    void Slot(int32_t slot)
    {
        GameSaveHeader header;
        testsupport::MemoryByteStream bytes;
        header.Write(bytes, {});
        dir.Write("user/saves/slot_numbers", "done\n");
        // Folder names count from one while slots count from zero: slot 14 is written to "slot15".
        dir.Write("user/saves/slot" + std::to_string(slot + 1) + "/info",
                  std::string(bytes.Bytes().begin(), bytes.Bytes().end()));
        // The headers have to be read again, or the file just written would go unnoticed.
        GameSaves::ReloadHeaders();
    }
    static std::string Animation(const char* figure)
    {
        return SpineLayoutManager::Instance()->GetAnimation(HashString(figure)).Text();
    }
    // The end of the board's current push, as the figure reports it.
    static void EndBoardAnimation(StartDialog& menu)
    {
        // Reports whatever animation the board has now, not the one first clicked. After one push
        // replaces another, this therefore ends the later one.
        menu.OnMainAnimationEnd(SpineLayoutManager::Instance()->GetAnimation(HashString("main")), HashString("main"));
    }

    menutest::MenuHostRecorder host;
};

TEST_F(StartDialogTest, ShowingChoosesPlayOrContinueAndBringsBothFigures)
{
    struct Case
    {
        bool legacySave;
        bool play;
    };
    // The order matters: the save written for the second case stays in the folder, so the case
    // without a save has to run first.
    for (const Case& c : {Case{false, true}, Case{true, false}})
    {
        if (c.legacySave)
            dir.Write("user/saves/game1.sav", "a world");
        Ref<StartDialog> menu(new StartDialog());
        menu->Show();
        EXPECT_EQ(menu->FindElement("play")->IsVisible(), c.play);
        EXPECT_EQ(menu->FindElement("continue")->IsVisible(), !c.play);
        EXPECT_TRUE(menu->FindElement("copyrights")->IsVisible());
        EXPECT_FALSE(menu->FindElement("black_screen")->IsVisible());
        // The layout gives this element a size of 10 by 10, so the full size can only come from
        // the menu.
        EXPECT_EQ(menu->FindElement("black_screen")->GetSize(), vec2f(1024, 768));
        EXPECT_EQ(Animation("main"), "occurrence");
        // The goblin arrives two seconds later.
        SpineButton* goblin = SpineLayoutManager::Instance()->Find(HashString("quit"));
        ASSERT_NE(goblin, nullptr);
        // The goblin's arrival is still waiting for its delay, so it is found as the pending
        // animation and not as the current one.
        EXPECT_EQ(goblin->GetPendingAnimation().Text(), "occur");
        EXPECT_FLOAT_EQ(goblin->GetDelay(), 2.0f);
        EXPECT_EQ(menu->GetVersionLabel(), "v 1.2.3b");
    }
    // The menu's figures go with it.
    EXPECT_EQ(SpineLayoutManager::Instance()->Find(HashString("main")), nullptr);
    EXPECT_EQ(SpineLayoutManager::Instance()->Find(HashString("quit")), nullptr);
}

TEST_F(StartDialogTest, EachPushActsWhenItsAnimationEnds)
{
    struct Case
    {
        const char* button;
        const char* push;
        const char* result;
        int slotWindows;
        size_t setups;
        // Whether the menu is still shown after the action. It hides itself when the slot window
        // opens and stays for the other two results.
        bool shown;
    };
    const Case cases[] = {
        {"options", "right_push", "options", 0, 0, true},
        {"choose", "left_push", "", 1, 0, false},
        {"play_mp", "bottom_push", "", 0, 1, true},
        // No slot to continue: the slot window.
        {"go", "centre_push", "", 1, 0, false},
    };
    for (const Case& c : cases)
    {
        // A new recorder for each case starts its counts from zero, so the numbers in the table
        // hold for one push alone.
        menutest::MenuHostRecorder counted;
        Ref<StartDialog> menu(new StartDialog());
        menu->Show();
        Click(*menu, c.button);
        EXPECT_EQ(Animation("main"), c.push) << c.button;
        EXPECT_EQ(Animation("quit"), "disapier") << "the goblin steps aside for " << c.button;
        // The click alone must have no effect besides the animations; this and the next check
        // would catch an action run too early.
        EXPECT_EQ(menu->Update(0.0f), 0u) << "nothing before the animation ends: " << c.button;
        EXPECT_EQ(counted.slotWindows, 0);
        EndBoardAnimation(*menu);
        const uint32_t result = menu->Update(0.0f);
        EXPECT_EQ(result, *c.result ? HashString(c.result).Hash() : 0u) << c.button;
        EXPECT_EQ(counted.slotWindows, c.slotWindows) << c.button;
        EXPECT_EQ(counted.multiplayerSetups.size(), c.setups) << c.button;
        EXPECT_EQ(menu->IsShown(), c.shown) << c.button;
        // Each of these pushes marks the arrival as pending, even when the menu stays shown.
        // OnActivated later uses that mark to bring the figures back.
        EXPECT_TRUE(menu->IsArrivalPending()) << c.button;
    }
}

TEST_F(StartDialogTest, ARepeatedPushActsOnceAndAReplacingPushCancelsTheFirst)
{
    Ref<StartDialog> menu(new StartDialog());
    menu->Show();
    Click(*menu, "choose");
    Click(*menu, "choose");
    EXPECT_EQ(Animation("main"), "left_push");
    EndBoardAnimation(*menu);
    EXPECT_EQ(host.slotWindows, 1) << "the push plays once, so its action comes once";

    Ref<StartDialog> again(new StartDialog());
    again->Show();
    Click(*again, "choose");
    Click(*again, "options");
    EXPECT_EQ(Animation("main"), "right_push");
    // The current animation is now "right_push", so the end reported here belongs to "options";
    // "left_push" never gets an end of its own.
    EndBoardAnimation(*again);
    EXPECT_EQ(again->Update(0.0f), HashString("options").Hash());
    // The recorder serves both menus of this test, so the one window counted is still that of the
    // first menu.
    EXPECT_EQ(host.slotWindows, 1) << "the replaced push does nothing";
}

TEST_F(StartDialogTest, QuitEndsTheProgramOnlyWhenTheGoblinsPushEnds)
{
    Ref<StartDialog> menu(new StartDialog());
    menu->Show();
    Click(*menu, "quit");
    EXPECT_EQ(Animation("quit"), "gobl_push");
    EXPECT_EQ(Animation("main"), "occurrence") << "the board stays";
    // The buttons that act at once.
    Click(*menu, "start_mp");
    // No animation end was reported before this check, so the setup was opened by the click
    // itself, unlike "play_mp", which waits for its push.
    EXPECT_EQ(host.multiplayerSetups, std::vector<int32_t>{0});
    // The goblin's arrival leads into its idle loop; its push ends the program.
    menu->OnQuitAnimationEnd(HashString("occur"), HashString("quit"));
    EXPECT_EQ(Animation("quit"), "main");
    menu->OnQuitAnimationEnd(HashString("gobl_push"), HashString("quit"));
    // Quitting does not go through the window's result, so Update still returns zero.
    EXPECT_EQ(menu->Update(0.0f), 0u);
}

TEST_F(StartDialogTest, ContinueLoadsTheLastSlotOrOpensTheSlotWindow)
{
    // The first fields set the scene: the profile's last slot, whether that slot gets a header,
    // the answer to the mods question and whether the load succeeds. The rest are the expected
    // calls and results.
    struct Case
    {
        const char* what;
        int32_t lastSlot;
        bool header;
        bool agree;
        bool loads;
        int checks;
        size_t loadCalls;
        bool ok;
        int slotWindows;
    };
    // Slots run from 0 to 14, so 14 is the last valid one and 15 the first beyond the range. The
    // header of slot 14 stays on disk through the later cases, which do not see it because they
    // ask for slots 3 and 15.
    const Case cases[] = {
        {"a slot loaded", 14, true, true, true, 1, 1, true, 0},
        {"a failed load", 14, true, true, false, 1, 1, false, 0},
        {"the mods question answered no", 14, true, false, true, 1, 0, false, 0},
        {"a slot without a header", 3, false, true, true, 0, 0, false, 1},
        {"a slot out of range", 15, false, true, true, 0, 0, false, 1},
    };
    for (const Case& c : cases)
    {
        menutest::MenuHostRecorder counted;
        counted.modsAgree = c.agree;
        counted.loadSucceeds = c.loads;
        if (c.header)
            Slot(c.lastSlot);
        Profile::Instance()->SetCurrentSlot(c.lastSlot);
        Ref<StartDialog> menu(new StartDialog());
        menu->Show();
        Click(*menu, "go");
        // The recorder answers the mods question at once here, so the question, the answer and the
        // load all happen inside this call.
        EndBoardAnimation(*menu);
        // The question is asked only for a slot that can be continued; without a header the menu
        // goes straight to the slot window.
        EXPECT_EQ(counted.modsChecks, c.checks) << c.what;
        // Stops the test on a wrong count, because the next step indexes the first load.
        ASSERT_EQ(counted.loads.size(), c.loadCalls) << c.what;
        if (c.loadCalls)
        {
            EXPECT_EQ(counted.loads[0], std::make_pair(true, -1)) << c.what;
        }
        // Only a successful load gives "ok". A refusal or a failed load leaves the menu without a
        // result, and no slot window opens in its place.
        EXPECT_EQ(menu->Update(0.0f), c.ok ? HashString("ok").Hash() : 0u) << c.what;
        EXPECT_EQ(counted.slotWindows, c.slotWindows) << c.what;
    }
}

TEST_F(StartDialogTest, AnAnswerOfTheModsQuestionAfterTheMenuWentIsDropped)
{
    // The recorder now keeps the answer's callback in pendingAnswer, so the test can choose to
    // call it after the menu is gone.
    host.answerAtOnce = false;
    Slot(0);
    {
        // The only Ref to the menu lives in this block, so the menu is released before the answer
        // arrives.
        Ref<StartDialog> menu(new StartDialog());
        menu->Show();
        menu->OnMainAnimationEnd(HashString("centre_push"), HashString("main"));
    }
    ASSERT_TRUE(host.pendingAnswer);
    // The answer is yes, which would load slot 0 if the menu were still there; an empty list of
    // loads shows the callback noticed that it is not.
    host.pendingAnswer(true);
    EXPECT_TRUE(host.loads.empty());
}

TEST_F(StartDialogTest, TheModsWindowHoldsTheMenuUntilItIsLeft)
{
    dir.Write("mods/alpha/info.xml", "<?xml version=\"1.0\"?><root><mod name=\"x\"><id>0</id><title><english>alpha"
                                     "</english></title><version>1</version></mod></root>");
    // The list of mods is cached, so it is cleared to make the next scan find the mod just
    // written.
    ModSystem::ClearModList();
    struct Case
    {
        const char* what;
        bool change;
        const char* leave;
        uint32_t menuResult;
        int reloads;
    };
    // Only a change confirmed with "ok" reloads the data and closes the menu with "cancel"; a
    // change that is cancelled counts for nothing.
    const Case cases[] = {
        {"ok without a change", false, "ok", 0u, 0},
        {"ok after a change", true, "ok", HashString("cancel").Hash(), 1},
        {"cancel after a change", true, "cancel", 0u, 0},
    };
    for (const Case& c : cases)
    {
        menutest::MenuHostRecorder counted;
        Ref<StartDialog> menu(new StartDialog());
        menu->Show();
        Click(*menu, "mods");
        ModsDialog* mods = menu->GetModsDialog();
        ASSERT_NE(mods, nullptr) << c.what;
        EXPECT_EQ(Animation("main"), "occurrence") << "no push for the mods window";
        // The menu's own buttons do nothing while the window is open.
        Click(*menu, "go");
        Click(*menu, "choose");
        EXPECT_EQ(Animation("main"), "occurrence") << c.what;
        if (c.change)
        {
            // The container's first child is the row of the only mod, "alpha". The mod starts
            // enabled, so sending false is a real change.
            engLayoutObject* check = mods->FindElement("container")->GetChild(0)->FindByVar("check");
            mods->GetLayout()->PushRequest(check, engLayoutObject::kRequestCustom, "check", engRequestParam(false));
        }
        // This Update handles the queued request, so IsChanged can be checked only after it.
        EXPECT_EQ(menu->Update(0.0f), 0u) << c.what;
        EXPECT_EQ(mods->IsChanged(), c.change) << c.what;
        if (std::string(c.leave) == "ok")
            mods->SetResult(HashString("ok"));
        else
            mods->Close();
        // The menu notices here that the window was left and lets go of it, so the pointer in mods
        // must not be used after this call.
        EXPECT_EQ(menu->Update(0.0f), c.menuResult) << c.what;
        EXPECT_EQ(menu->GetModsDialog(), nullptr) << c.what;
        EXPECT_EQ(counted.dataReloads, c.reloads) << c.what;
        EXPECT_EQ(menu->IsClosed(), c.reloads == 1) << c.what;
        // The confirmed change is written to the mod list, so the mod is enabled and saved again
        // to give the next case the same start.
        ModSystem::ScanMods()[0].enabled = true;
        ModSystem::WriteModList();
    }
}

TEST_F(StartDialogTest, BackOnTopAfterALaunchedWindowTheFiguresArriveAgain)
{
    Ref<StartDialog> menu(new StartDialog());
    menu->Show();
    // No window has been launched yet, so no arrival is pending and this activation must change
    // nothing.
    menu->OnActivated();
    EXPECT_EQ(Animation("main"), "occurrence") << "nothing replays before a window was launched";
    Click(*menu, "choose");
    EndBoardAnimation(*menu);
    ASSERT_FALSE(menu->IsShown());
    menu->OnActivated();
    EXPECT_TRUE(menu->IsShown());
    // The activation uses up the mark, so a further one would not replay the arrival.
    EXPECT_FALSE(menu->IsArrivalPending());
    EXPECT_EQ(Animation("main"), "occurrence");
    EXPECT_EQ(SpineLayoutManager::Instance()->Find(HashString("quit"))->GetPendingAnimation().Text(), "occur");
}
} // namespace
