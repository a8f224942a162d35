// The start-up on its own, without a running game: the loading sequence's state, a colony's
// start without a world to give to, and the tutorial's decision as its host sees it.
#include "Source/Game/app/GameStart.h"
#include "Source/Game/menus/TutorialDialog.h"
#include "Source/Game/saves/GameSaveHeader.h"
#include "Source/Game/saves/ModSystem.h"
#include "tests/Game/app/GameTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Runs GameStart with no Game behind it, so the tests see just what the start-up class does by
// itself. The stub host answers with no world, no HUD and network mode 0, and tallies profile
// saves, money notices and window requests. One test reads the loading state of a fresh object,
// one makes the stock and money calls with nowhere to put anything, and one walks the tutorial
// decision through its cases. Profile, the mod list and the tutorial table are shared by the whole
// process, so the last test sets them up itself.
class StartHost : public GameStart::IHost
{
public:
    World* GetWorld() const override { return nullptr; }
    FastPanelDialog* GetHud() const override { return nullptr; }
    int32_t GetNetworkMode() const override { return 0; }
    bool SaveProfile() override
    {
        ++profileSaves;
        return true;
    }
    void NotifyMoneyChanged() override { ++moneyNotices; }
    void RequestWindow(const char* name) override { requests.emplace_back(name); }

    int profileSaves = 0;
    int moneyNotices = 0;
    std::vector<std::string> requests;
};

class GameStartAlone : public gametest::GameTest
{
};

TEST_F(GameStartAlone, TheLoadingSequenceStartsAtTheLogoWithTheBarHeld)
{
    GameStart start;
    EXPECT_TRUE(start.IsLoading());
    EXPECT_EQ(start.GetLoadingStep(), GameStart::kFirstLoadingStep);
    EXPECT_TRUE(start.IsDownloadPhase());
    EXPECT_FALSE(start.HasFailedSlot());
    EXPECT_FALSE(start.IsNetworkWorldReady());
    start.AdvanceLoadingStep(1);
    start.AdvanceLoadingStep(2);
    EXPECT_EQ(start.GetLoadingStep(), -1);
    EXPECT_STREQ(GameStart::ChooseLevelFile(7).c_str(), "levels/3.xml");
}

TEST_F(GameStartAlone, WithoutAWorldNothingIsGivenAndNothingIsTold)
{
    StartHost host;
    GameStart bare;
    GameStart hosted;
    hosted.SetHost(&host);
    // The same calls go to a start without a host and to one whose host has no world, because both
    // must end in the no-world path. The stock top-up then answers -1, its value for "no such
    // resource".
    for (GameStart* start : {&bare, &hosted})
    {
        EXPECT_EQ(start->EnsureStockAtLeast("wood", 5), -1);
        start->AddStock(0, 3);
        start->GiveStartingStock(true);
        start->GiveStartingMoney(false);
        start->ClearMoneyStock();
        start->ApplyAchievementItem("golden_pick");
    }
    EXPECT_EQ(host.profileSaves, 0);
    EXPECT_EQ(host.moneyNotices, 0);
}

TEST_F(GameStartAlone, TheTutorialIsAskedOfTheHostOnlyForACampaignLevelThatWantsIt)
{
    struct Case
    {
        const char* name;
        bool initialLoad;
        bool custom;
        bool asks;
        bool starts;
    };
    const Case cases[] = {
        {"a campaign level that asks", false, false, true, true},
        {"the loading sequence's world", true, false, true, false},
        {"a level that does not ask", false, false, false, false},
        {"a custom world", false, true, true, false},
    };
    ModSystem::ClearModList();
    std::vector<std::string> shown;
    TutorialHost tutorials;
    // The hook notes the name and returns null, so the request is visible in the list while no
    // dialog has to be built.
    tutorials.showWindow = [&shown](const TutorialInfo& info) -> TutorialDialog* {
        shown.push_back(info.name);
        return nullptr;
    };
    TutorialDialog::SetHost(tutorials);
    TutorialDialog::ReadTutorials(R"(<tutorials><tutorial name="start"/></tutorials>)");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        shown.clear();
        // Seeded anew for each case, since a case that starts the tutorial empties this list. The
        // other cases must leave "old" in it.
        Profile::Instance()->GetSkippedGroups() = {"old"};
        StartHost host;
        GameStart start;
        start.SetHost(&host);
        // The level is not handed to the start object: a newly made LevelConfig becomes the
        // current one, which the decision reads.
        LevelConfig* level = new LevelConfig();
        level->GetHeader()->customWorld = c.custom ? 1 : 0;
        if (c.asks)
            level->SetText("params/startTutorial", String("1"));
        EXPECT_EQ(start.DecideTutorial(c.initialLoad), c.starts);
        EXPECT_EQ(Profile::Instance()->GetFlagByte(), c.starts ? 0 : 1);
        EXPECT_EQ(shown, c.starts ? std::vector<std::string>{"start"} : std::vector<std::string>{});
        EXPECT_EQ(Profile::Instance()->GetOrdinaryTutorialsOff(), !c.starts);
        EXPECT_EQ(Profile::Instance()->GetSkippedGroups().empty(), c.starts);
    }
    // The installed hook holds a reference to the local list above, so it has to go before this
    // function returns.
    TutorialDialog::Clear();
    TutorialDialog::SetHost(TutorialHost());
}
} // namespace
