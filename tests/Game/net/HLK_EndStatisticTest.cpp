// The end-of-game statistics on their shipped layout: the ranking by score, the banners, the row
// texts with trimmed and cut names, the medals one second after another (a missing third row left
// alone, nothing after the window went), the two achievements only on a victory and only for the
// local leader, and the two buttons.
#include "Source/Game/net/HLK_EndStatistic.h"
#include "Source/Game/hud/DialogManager.h"
#include "Source/Game/hud/IScreenStateHolder.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "core/Container.h"
#include "core/GlobalEvents.h"
#include "framework/engTimerManager.h"
#include "framework/layout/engLayoutText.h"
#include "tests/Game/menus/MenuTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{
// Requested when the local player leads in resources on a victory; 71 below is the same for kills.
constexpr int32_t kCollector = 70;
constexpr int32_t kDefender = 71;

// Reads the layout from the tree named by QM_SOURCE_DIR, or from the working directory when that
// is unset. A file that cannot be opened gives an empty string and no error here, so a wrong
// directory shows up only later, in the checks on the window's elements.
std::string ShippedLayout()
{
    const char* source = std::getenv("QM_SOURCE_DIR");
    std::ifstream in(std::filesystem::path(source ? source : ".") / "content/Layouts/ui_hearthlink_end.xml",
                     std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class StateHolder : public IScreenStateHolder
{
public:
    void SetScreenState(int32_t value) override { state = value; }
    int32_t GetScreenState() const override { return state; }
    // Starts away from 0, so the 0 expected after the main menu button can only come from a call
    // to SetScreenState.
    int32_t state = 7;
};

class LeaveListener
{
public:
    void OnLeave() { ++leaves; }
    int leaves = 0;
};

// Keeps one window at a time in dialog. The layout has to be written, the local player set to slot
// 1 and the state holder registered before Open builds the window.
class HLK_EndStatisticTest : public menutest::MenuTest
{
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        dir.Write("Layouts/ui_hearthlink_end.xml", ShippedLayout());
        StoreAchievements::ClearRecord();
        NetworkHelper::SetLocalPlayerIndex(1);
        IScreenStateHolder::Set(&holder);
    }
    void TearDown() override
    {
        // The window is let go first and the timers then get a pass of zero seconds, so no medal
        // timer of this test runs on into the next one. The holder is a member of the fixture, so
        // its registration has to end here, before the fixture is destroyed.
        dialog = nullptr;
        engTimerManager::Instance()->Update(0.0f);
        IScreenStateHolder::Set(nullptr);
        NetworkHelper::SetLocalPlayerIndex(-1);
        StoreAchievements::ClearRecord();
        DialogManager::ReleaseInstance();
        MenuTest::TearDown();
    }
    // Deaths and voduv follow from the slot, so a row's texts also tell whose row it is: slot 1
    // gives deaths 1 and voduv 2, slot 2 gives 2 and 4.
    static HLK_EndStatistic::PlayerStatistic Line(int32_t slot, const std::string& name, int32_t kills,
                                                  int32_t resources, int32_t score)
    {
        HLK_EndStatistic::PlayerStatistic line;
        line.slot = slot;
        line.name = name;
        line.total2 = kills;
        line.total0 = slot;
        line.total6 = resources;
        line.total3 = 2 * slot;
        line.score = score;
        return line;
    }
    // Replaces the window held before. The returned reference goes with dialog, so it must not be
    // used after dialog is reset or Open is called again.
    HLK_EndStatistic& Open(bool victory, const std::vector<HLK_EndStatistic::PlayerStatistic>& lines)
    {
        HLK_EndStatistic::StatisticData data;
        data.result = victory;
        data.rows = lines;
        dialog = Ref<HLK_EndStatistic>(new HLK_EndStatistic(data));
        dialog->Show();
        return *dialog;
    }
    engLayoutObject* Row(int32_t i) const { return dialog->FindElement("list")->GetChild(i); }
    static std::u16string Text(engLayoutObject* row, const char* var)
    {
        auto* text = dynamic_cast<engLayoutText*>(row->FindByVar(var));
        return text ? text->GetArgument(1) : u"<none>";
    }
    // Moves the pointer onto the button, then hands the "unclick" request straight to the window.
    // The press and release are not sent through the layout, so only the window's own answer to
    // the request is tested.
    uint32_t Click(const char* name)
    {
        engLayoutObject* button = dialog->FindElement(name);
        const vec2f at = button->GetWorldPosition();
        dialog->GetLayout()->HandleInput(engLayoutObject::kMove,
                                         vec2i(static_cast<int32_t>(at.x), static_cast<int32_t>(at.y)));
        return dialog->OnRequest(
            engRequest(button, engLayoutObject::kRequestEvent, name, engRequestParam::FromTextC("unclick")));
    }

    StateHolder holder;
    Ref<HLK_EndStatistic> dialog;
};

TEST_F(HLK_EndStatisticTest, ADefeatRanksByScoreWithTrimmedNamesAndNoAchievement)
{
    // Scores 10, 30 and 20 come in unsorted and must give the order Bo, Cid, Ann. Ann's name loses
    // its two leading spaces first and is then cut to 20 characters, which ends it at "Hall";
    // cutting before trimming would leave only 18 of them.
    HLK_EndStatistic& window = Open(false, {Line(0, "  Ann of the Deep Halls and more", 9, 50, 10),
                                            Line(1, "Bo", 1, 900, 30), Line(2, "Cid", 0, 0, 20)});
    EXPECT_FALSE(window.FindElement("victory")->IsVisible());
    EXPECT_TRUE(window.FindElement("defeat")->IsVisible());
    ASSERT_EQ(window.FindElement("list")->GetChildCount(), 3);
    const std::u16string expected[] = {u"Bo", u"Cid", u"Ann of the Deep Hall"};
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(Text(Row(i), "name"), expected[i]) << i;
    EXPECT_EQ(Text(Row(0), "kills"), u"1");
    EXPECT_EQ(Text(Row(0), "deaths"), u"1");
    EXPECT_EQ(Text(Row(0), "res_count"), u"900");
    EXPECT_EQ(Text(Row(0), "voduv"), u"2");
    EXPECT_EQ(Text(Row(0), "score"), u"30");
    // Bo is the local player and leads with 900 resources against 50, so only the defeat holds
    // this one back. The defender would not be due in any case, with 1 kill against Ann's 9.
    EXPECT_FALSE(StoreAchievements::IsRequested(kCollector)) << "no achievement on a defeat";
    EXPECT_FALSE(StoreAchievements::IsRequested(kDefender));
}

TEST_F(HLK_EndStatisticTest, AVictoryGivesOnlyTheAchievementsTheLocalPlayerLeads)
{
    struct Case
    {
        int32_t localKills;
        int32_t localResources;
        bool collector;
        bool defender;
    };
    // Each case is measured against 9 kills and 50 resources: 1 and 900 lead only in resources, 20
    // and 900 in both, 20 and 0 only in kills, 0 and 0 in neither.
    for (const Case& c :
         {Case{1, 900, true, false}, Case{20, 900, true, true}, Case{20, 0, false, true}, Case{0, 0, false, false}})
    {
        // Requests from the previous case would otherwise still be on record and make a case that
        // expects none fail.
        StoreAchievements::ClearRecord();
        // The local player (slot 1) against one whose kills are 9 and resources 50.
        Open(true, {Line(0, "Ann", 9, 50, 10), Line(1, "Bo", c.localKills, c.localResources, 30)});
        EXPECT_TRUE(dialog->FindElement("victory")->IsVisible());
        EXPECT_EQ(StoreAchievements::IsRequested(kCollector), c.collector) << c.localKills << " " << c.localResources;
        EXPECT_EQ(StoreAchievements::IsRequested(kDefender), c.defender) << c.localKills << " " << c.localResources;
        // In the last case Bo trails in both kills and resources, so only the score, 30 against
        // 10, can put him first.
        EXPECT_EQ(dialog->GetLines().front().slot, 1) << "ranked by score after the achievements' sorts";
        dialog = nullptr;
        engTimerManager::Instance()->Update(0.0f);
    }
}

TEST_F(HLK_EndStatisticTest, MedalsComeOneSecondApartAndAMissingRowOrAClosedWindowIsLeftAlone)
{
    // Bo's 30 points put him in row 0 for gold, Ann's 10 in row 1 for silver.
    HLK_EndStatistic& window = Open(true, {Line(0, "Ann", 0, 0, 10), Line(1, "Bo", 0, 0, 30)});
    engTimerManager* timers = engTimerManager::Instance();
    // Looks the row up through dialog on every call, so it reads the window open at that moment.
    const auto medal = [this](int32_t row, const char* name) { return Row(row)->FindByVar(name)->IsVisible(); };
    EXPECT_FALSE(medal(0, "gold"));
    timers->Update(0.5f);
    EXPECT_FALSE(medal(0, "gold"));
    // The steps add up to 1.1 seconds here, just past the first medal, then to 2.1 for silver and
    // 3.1 for bronze. The extra tenth keeps the checks off the exact second, where float rounding
    // could decide.
    timers->Update(0.6f);
    EXPECT_TRUE(medal(0, "gold"));
    EXPECT_FALSE(medal(1, "silver"));
    timers->Update(1.0f);
    EXPECT_TRUE(medal(1, "silver"));
    EXPECT_FALSE(medal(0, "silver"));
    timers->Update(1.0f); // bronze: no third row
    EXPECT_EQ(window.FindElement("list")->GetChildCount(), 2);

    // A window that goes before its medals stops their timers.
    Open(true, {Line(0, "Ann", 0, 0, 10)});
    dialog = nullptr;
    timers->Update(0.0f);
    // The timer is looked up by the hash of the medal's name; finding none shows it was removed
    // and not merely left without a window.
    EXPECT_EQ(timers->Find(HashString("gold").Hash()), nullptr);
    // Five seconds would cover all three medals, so a timer still alive would fire here on a
    // window that is gone.
    timers->Update(5.0f);
}

TEST_F(HLK_EndStatisticTest, ContinueClosesAndMainMenuLeavesTheGame)
{
    LeaveListener listener;
    // The listener's address serves twice, as the object to call and as the key for removal. It
    // lives on this test's stack, so it must be removed before the test returns.
    AddGlobalEventListener(HashString("Hearthlink_ConnectionFailure"),
                           {new Container<LeaveListener, void()>(&listener, &LeaveListener::OnLeave), &listener});
    HLK_EndStatistic& window = Open(true, {Line(0, "Ann", 0, 0, 10)});
    // The button's other events do not count.
    window.OnRequest(engRequest(window.FindElement("continue"), engLayoutObject::kRequestEvent, "continue",
                                engRequestParam::FromTextC("init")));
    EXPECT_FALSE(window.IsClosed());
    // The main menu comes first because it is tried on a window that is still open; continue then
    // closes that window.
    Click("mainmenu");
    EXPECT_EQ(holder.state, 0);
    EXPECT_EQ(listener.leaves, 1);
    Click("continue");
    EXPECT_TRUE(window.IsClosed());
    RemoveGlobalEventListeners(&listener);
}
} // namespace
