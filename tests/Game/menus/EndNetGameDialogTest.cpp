// The end-of-match statistics: the weighted counting steps and the bar, an all-zero match, a war
// game shown as won or lost outright, counters from the peer that are not numbers, the awards
// split by the share and the fourth award in the second container.
#include "Source/Game/menus/EndNetGameDialog.h"
#include "Source/Game/net/Lobby.h"
#include "Source/Game/net/MatchStatistics.h"
#include "tests/Game/menus/MenuTestSupport.h"

#include <cmath>
#include <limits>

namespace
{
// The marker %ROWS% stands in both statistics columns and is replaced before use, so left and
// right get the same rows. "awards_template" starts hidden and is not itself an award on show.
const char* const kStatsLayout = R"(
  <obj class="object" name="content" var="content" size="10|10"/>
  <obj class="object" name="avas" var="avas" size="10|10"/>
  <obj class="object" name="stats" var="stats" size="10|10">%ROWS%</obj>
  <obj class="object" name="stats_right" var="stats_right" size="10|10">%ROWS%</obj>
  <obj class="bar" name="bar" var="bar" center="500|400" size="600|20"/>
  <obj class="object" name="bar_point" var="bar_point" center="0|7" size="8|30"/>
  <obj class="text" name="left_procent" var="left_procent" size="50|20"/>
  <obj class="text" name="right_procent" var="right_procent" size="50|20"/>
  <obj class="object" name="left_winner" var="left_winner" size="10|10"/>
  <obj class="object" name="right_winner" var="right_winner" size="10|10"/>
  <obj class="object" name="aw_left" var="aw_left" size="10|10"/>
  <obj class="object" name="aw_left2" var="aw_left2" size="10|10"/>
  <obj class="object" name="aw_right" var="aw_right" size="10|10"/>
  <obj class="object" name="aw_right2" var="aw_right2" size="10|10"/>
  <obj class="object" name="awards_template" var="awards_template" size="50|40" visible="0">
    <obj class="image" name="ico" var="ico" size="30|30"/>
    <obj class="text" name="count" var="count" size="30|20"/></obj>
  <obj class="button" name="close" var="close" size="40|40"/>)";

// Builds six rows, one for each counting step. The order inside a row matters: the label is child
// 0 and the number child 1, which is where RowNumber looks.
std::string StatsLayout()
{
    std::string rows;
    for (int i = 0; i < 6; ++i)
        rows += R"(<obj class="object" name="row" size="10|10"><obj class="text" name="label" size="10|10"/>)"
                R"(<obj class="text" name="number" size="10|10"/></obj>)";
    std::string layout = kStatsLayout;
    // Searches again from the start after each replacement until no marker is left. The loop ends
    // because the rows do not contain the marker themselves. The 6 is the marker's length and has
    // nothing to do with the six rows.
    for (size_t at; (at = layout.find("%ROWS%")) != std::string::npos;)
        layout.replace(at, 6, rows);
    return layout;
}

class EndNetGameDialogTest : public menutest::MenuTest
{
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        Layout("ui_pvpstats", StatsLayout());
        // Counters and collected awards are static and are cleared by separate calls. Both are
        // needed, or a match from another test would change the shares or the granted amounts.
        MatchStatistics::Reset();
        MatchStatistics::ClearAwards();
        Lobby::CreateInstance();
    }
    void TearDown() override
    {
        // The dialog goes before the lobby, since it reports its result to the lobby instance.
        dialog = nullptr;
        Lobby::DestroyInstance();
        MatchStatistics::Reset();
        MatchStatistics::ClearAwards();
        MenuTest::TearDown();
    }
    EndNetGameDialog& Open(int32_t kind, bool coin = true)
    {
        dialog = new EndNetGameDialog();
        dialog->SetMatchKind(kind);
        // A fixed answer takes the place of chance, so a drawn match has a known winner. The value
        // is captured by copy because the dialog keeps the function after this call has returned.
        // Kind and coin are both set before Show.
        dialog->SetCoin([coin] { return coin; });
        dialog->Show();
        return *dialog;
    }
    // Lets the bar and the counters run to their ends.
    void Settle()
    {
        // Thirty frames of 0.1 make three seconds, enough for both the bar and the numbers.
        // Updates only play out the current step; the next row starts with Tick, so a test
        // controls the two apart.
        for (int i = 0; i < 30; ++i)
            dialog->Update(0.1f);
    }
    std::u16string RowNumber(const char* stats, int row) const
    {
        auto* text = dynamic_cast<engLayoutText*>(dialog->FindElement(stats)->GetChild(row)->GetChild(1));
        return text ? text->GetArgument(1) : u"?";
    }

    Ref<EndNetGameDialog> dialog;
};

TEST_F(EndNetGameDialogTest, EachStepAddsAWeightedRowAndTheBarMovesToTheShare)
{
    // The left side's counters start at 0 and the right side's at 7, so 8 is row 1 on the right.
    // Counters 6 and 13 are the seventh of each side and have no row. Their 999 has to leave the
    // share untouched.
    MatchStatistics::Set(0, 1.0f);  // 150
    MatchStatistics::Set(8, 1.0f);  // 100 on the right
    MatchStatistics::Set(5, 50.0f); // 50 x 1
    MatchStatistics::Set(6, 999.0f);
    MatchStatistics::Set(13, 999.0f);
    Open(Lobby::kMatchFriends);
    EXPECT_FLOAT_EQ(dialog->GetShownShare(), 0.5f);
    EXPECT_EQ(Argument(*dialog, "left_procent", 1), u"50");
    // The targets are running sums of left over total. Row 0 gives 150 / 150 = 1, row 1 adds 100
    // on the right for 150 / 250 = 0.6, rows 2 to 4 add nothing, and row 5 adds 50 on the left for
    // 200 / 300, shown as 67 and 33.
    const struct
    {
        float target;
        const char16_t* left;
        const char16_t* right;
    } steps[] = {
        {1.0f, u"1", u"0"},
        {150.0f / 250.0f, u"0", u"1"},
        {150.0f / 250.0f, u"0", u"0"},
        {150.0f / 250.0f, u"0", u"0"},
        {150.0f / 250.0f, u"0", u"0"},
        {200.0f / 300.0f, u"50", u"0"},
    };
    for (int k = 0; k < 6; ++k)
    {
        dialog->Tick();
        EXPECT_EQ(dialog->GetStep(), k);
        EXPECT_FLOAT_EQ(dialog->GetTargetShare(), steps[k].target) << k;
        Settle();
        // The bar's value is taken before its time grows: it stops within a frame's step of the target.
        EXPECT_NEAR(dialog->GetShownShare(), steps[k].target, 0.01f) << k;
        EXPECT_EQ(RowNumber("stats", k), steps[k].left) << k;
        EXPECT_EQ(RowNumber("stats_right", k), steps[k].right) << k;
    }
    EXPECT_EQ(Argument(*dialog, "left_procent", 1), u"67");
    EXPECT_EQ(Argument(*dialog, "right_procent", 1), u"33");
    EXPECT_FALSE(dialog->FindElement("close")->IsVisible());
    // The seventh tick has no row left to count. It names the winner, shows the close button and
    // reports the win, none of which may happen while rows are still being counted.
    dialog->Tick();
    EXPECT_TRUE(dialog->IsLeftWinner());
    EXPECT_TRUE(dialog->FindElement("left_winner")->IsVisible());
    EXPECT_FALSE(dialog->FindElement("right_winner")->IsVisible());
    EXPECT_TRUE(dialog->FindElement("close")->IsVisible());
    EXPECT_EQ(Lobby::Instance()->GetWinsReported(), 1);
    EXPECT_EQ(Lobby::Instance()->GetWarResult(), 0);
    EXPECT_TRUE(Lobby::Instance()->AreStatisticsShown());
    // Further ticks change nothing.
    dialog->Tick();
    EXPECT_EQ(Lobby::Instance()->GetWinsReported(), 1);
}

TEST_F(EndNetGameDialogTest, AnAllZeroMatchStaysAtHalfAndTheCoinPicksTheWinner)
{
    for (const bool coin : {true, false})
    {
        // Three kinds of unusable counter, one on the left and two on the right. All have to count
        // as 0: a single NaN or infinity in the sums would spoil every later share, and a negative
        // one would pull the total below zero.
        MatchStatistics::Set(0, std::numeric_limits<float>::quiet_NaN());
        MatchStatistics::Set(7, -5.0f);
        MatchStatistics::Set(8, std::numeric_limits<float>::infinity());
        Open(Lobby::kMatchComputer, coin);
        for (int k = 0; k < 6; ++k)
        {
            dialog->Tick();
            Settle();
        }
        EXPECT_EQ(RowNumber("stats", 0), u"0") << "a counter that is not a number counts as 0";
        EXPECT_EQ(RowNumber("stats_right", 1), u"0");
        // At the last row a share strictly between 0.49 and 0.51 is pushed out by the coin.
        EXPECT_FLOAT_EQ(dialog->GetTargetShare(), coin ? 0.51f : 0.49f);
        dialog->Tick();
        EXPECT_EQ(dialog->IsLeftWinner(), coin);
    }
}

TEST_F(EndNetGameDialogTest, AWarGameIsShownAsWonOrLostOutright)
{
    // Only the left side has a counter, which would give it the whole bar. The run with result 1
    // still has to show 0, so the lobby's war result decides and the counters do not.
    MatchStatistics::Set(0, 10.0f);
    for (const int32_t result : {0, 1})
    {
        Lobby::Instance()->SetWarResult(result);
        Open(Lobby::kMatchWar);
        for (int k = 0; k < 6; ++k)
        {
            dialog->Tick();
            // The target is at its end from the first row on, and not just at the last one.
            EXPECT_FLOAT_EQ(dialog->GetTargetShare(), result == 0 ? 1.0f : 0.0f) << k;
        }
        Settle();
        dialog->Tick();
        EXPECT_EQ(dialog->IsLeftWinner(), result == 0);
        EXPECT_EQ(Lobby::Instance()->GetWinsReported(), 0) << "a war game reports no win here";
    }
}

TEST_F(EndNetGameDialogTest, AwardsAreSplitByTheShownShareAndGoWholeToTheWinner)
{
    // The four awards cover a choice between resources, one that goes whole to the winner, one
    // without resources, and an amount too small to split.
    std::vector<LevelConfig::Award> awards(4);
    awards[0].resources = {String("gold"), String("iron")};
    awards[0].count = 10;
    awards[1].resources = {String("gem")};
    awards[1].count = 3;
    awards[1].winner = 1;
    awards[2].count = 5; // no resources: skipped
    awards[3].resources = {String("a"), String("b"), String("c")};
    awards[3].count = 1;
    // The left side holds 0.67 of the bar but is passed as the loser, so share and winner can be
    // told apart. Five grants come out: two for award 0, one for award 1, none for award 2 and two
    // for award 3.
    const auto grants = EndNetGameDialog::ComputeGrants(awards, 0.67f, false, 101);
    ASSERT_EQ(grants.size(), 5u);
    EXPECT_EQ(grants[0].resource, "iron") << "101 is taken as 1";
    // 10 x 0.67 = 6.7 is rounded to 7 for the left, and the right gets the remaining 3, so the two
    // parts always add up to the count here.
    EXPECT_EQ(grants[0].amount, 7);
    EXPECT_EQ(grants[1].side, 1);
    EXPECT_EQ(grants[1].amount, 3);
    EXPECT_EQ(grants[2].side, 1) << "the winner's award to the right side that won";
    EXPECT_EQ(grants[2].amount, 3);
    // The number 1 picks the second resource from a list of three as it did from a list of two,
    // which agrees with a remainder by the list's length. "gem", alone in its list, is chosen
    // whatever the number.
    EXPECT_EQ(grants[3].resource, "b");
    EXPECT_EQ(grants[3].amount, 1);
    // A single piece goes to the left, since 0.67 rounds to 1. The right side's share of 0 is
    // still listed, and it is AddAward that leaves an amount of 0 out of the display.
    EXPECT_EQ(grants[4].amount, 0);
    EXPECT_EQ(EndNetGameDialog::ComputeGrants(awards, 0.5f, true, -1)[0].resource, "iron") << "-1 is taken as 99";
}

TEST_F(EndNetGameDialogTest, TheFourthAwardOfASideGoesToItsSecondContainer)
{
    Open(Lobby::kMatchComputer);
    // The first container takes three awards, so the fourth opens the second one and makes it
    // visible.
    for (int32_t resource = 1; resource <= 4; ++resource)
        dialog->AddAward(0, resource, resource * 2);
    dialog->AddAward(1, 7, 5);
    // An amount of 0 adds no entry, so the right side has one child after two calls.
    dialog->AddAward(1, 8, 0);
    EXPECT_EQ(dialog->FindElement("aw_left")->GetChildCount(), 3);
    EXPECT_EQ(dialog->FindElement("aw_left2")->GetChildCount(), 1);
    EXPECT_TRUE(dialog->FindElement("aw_left2")->IsVisible());
    EXPECT_EQ(dialog->FindElement("aw_right")->GetChildCount(), 1);
    EXPECT_FALSE(dialog->FindElement("aw_right2")->IsVisible());
    // Only the local player's amounts are granted.
    EXPECT_EQ(MatchStatistics::GetAwards(), (std::map<int32_t, int32_t>{{1, 2}, {2, 4}, {3, 6}, {4, 8}}));
    // A level without awards leaves the containers hidden and empty at the end.
    for (int k = 0; k < 7; ++k)
        dialog->Tick();
    // Seven ticks are the six rows and the closing one. The entries added by hand above are gone
    // by then, so the end clears the containers before it fills them from the level's awards.
    for (const char* name : {"aw_left", "aw_left2", "aw_right", "aw_right2"})
    {
        EXPECT_FALSE(dialog->FindElement(name)->IsVisible()) << name;
        EXPECT_EQ(dialog->FindElement(name)->GetChildCount(), 0) << name;
    }
}
} // namespace
