// The mite: its chance by the tree's height, the cool-down after a roll, its drop onto a working
// dwarf within one column, its way home and death, and its record.
#include "Source/Game/races/Mite.h"
#include "Source/Game/ai/PathSearchBudget.h"
#include "core/FileUtils.h"
#include "core/Random.h"
#include "tests/Game/races/TempleGuardiansSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

namespace
{
class MiteTest : public guardiantest::GuardianWorldTest
{
protected:
    void SetUp() override
    {
        GuardianWorldTest::SetUp();
        // The spawn state is static and outlives a test. A cool-down left by an earlier test would
        // keep the first struck tree from bringing a mite.
        Mite::ResetSpawning();
        // A tree height of 3 is the least that can bring a mite, and the distance of 3 limits how
        // far away its home may be. The tests below are built around these two numbers.
        Creatures(R"(
            <creature name="mite"><params><ai value="mite"/><healt value="10"/><height value="12"/>
                <width value="12"/><walk_speed value="60"/><radius value="5"/><attack value="1"/></params></creature>
            <spawn name="mite"><params><distance value="3"/><tree_height value="3"/></params></spawn>)");
    }
    void TearDown() override
    {
        Mite::ResetSpawning();
        GuardianWorldTest::TearDown();
    }
    int32_t Mites() const { return MonstersManager::Instance()->CountCreaturesOfType(Mite::kTypeMite); }
};
} // namespace

TEST_F(MiteTest, TheChanceGrowsTenPercentABlockAboveTheTreeHeight)
{
    struct Case
    {
        int32_t roll, height;
        bool mite;
        // The chance is 20 percent at the tree height and 10 more for each block above it, and the
        // roll must be below it. A height of 4 gives 30, so 29 wins and 30 does not; 12 gives 110,
        // which even a roll of 100 cannot miss. Below the limit the sum still gives 10 at a height
        // of 2.
        const char* what;
    } cases[] = {
        {19, 3, true, "exactly the tree height: 19 of 100"},
        {20, 3, false, "exactly the tree height: 20 is out"},
        {29, 4, true, "one block more: 29"},
        {30, 4, false, "one block more: 30 is out"},
        {99, 11, true, "eight blocks more: 99"},
        {100, 11, false, "eight blocks more: 100 is out"},
        {100, 12, true, "nine blocks more: always"},
        {1, 2, true, "the roll table alone; the height test comes first"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Mite::RollBringsMite(c.roll, c.height, 3), c.mite) << c.what;
}

TEST_F(MiteTest, AStruckTallTreeBringsOneMiteAtItsTopThenCoolsDown)
{
    // Columns: 1 a tree of 12 blocks (always a mite), 3 a tree of 2 (too low), 5 rock.
    std::vector<std::string> rows(14, std::string(8, '.'));
    // Rows 1 to 12 make a tree of 12 blocks, which gives a chance of 110 percent, so the test
    // needs no fixed seed.
    for (int y = 1; y <= 12; ++y)
        rows[static_cast<size_t>(y)][1] = 't';
    rows[11][3] = 't';
    rows[12][3] = 't';
    rows[12][5] = '#';
    rows[13] = std::string(8, '#');
    Paint(rows);
    EXPECT_EQ(Mite::GetTreeHeight(), 3);
    EXPECT_EQ(Mite::GetMaxDistance(), 3);
    EXPECT_TRUE(Mite::IsTreeCell(vec2i(1, 5)));
    EXPECT_FALSE(Mite::IsTreeCell(vec2i(5, 12)));

    Mite::OnBlockStruck(vec2i(3, 12));
    Mite::OnBlockStruck(vec2i(5, 12));
    Mite::OnBlockStruck(vec2i(6, 12));
    EXPECT_EQ(Mites(), 0) << "a low tree, rock and air bring none";
    // The cool-down starts with a roll, so a value of 0 shows that these three cells were turned
    // down before any roll was made.
    EXPECT_FLOAT_EQ(Mite::GetSpawnCooldown(), 0.0f) << "no roll was made";

    // The blow lands at row 9 but the mite appears at row 1: the struck block only names the tree,
    // and the search goes up to its top.
    Mite::OnBlockStruck(vec2i(1, 9));
    ASSERT_EQ(Mites(), 1);
    const Creature* made = MonstersManager::Instance()->GetCreatures().back();
    EXPECT_EQ(made->GetCell(), vec2i(1, 1)) << "at the top of the tree";
    EXPECT_EQ(dynamic_cast<const Mite*>(made)->GetHomeCell(), vec2i(1, 1));
    EXPECT_FLOAT_EQ(Mite::GetSpawnCooldown(), Mite::kSpawnCooldown);

    Mite::OnBlockStruck(vec2i(1, 9));
    EXPECT_EQ(Mites(), 1) << "within 60 s no further mite";
    Mite::UpdateSpawning(59.0f);
    Mite::OnBlockStruck(vec2i(1, 9));
    EXPECT_EQ(Mites(), 1);
    // 59 + 1 seconds end the cool-down of 60 exactly, and the next blow brings a mite at once.
    Mite::UpdateSpawning(1.0f);
    Mite::OnBlockStruck(vec2i(1, 9));
    EXPECT_EQ(Mites(), 2);

    // A disabled kind never comes out.
    Mite::SetSpawnCooldown(0.0f);
    MonstersManager::Instance()->SetCreatureEnabled(HashString("mite"), false);
    Mite::OnBlockStruck(vec2i(1, 9));
    EXPECT_EQ(Mites(), 2);
}

TEST_F(MiteTest, ItDropsOnlyOntoADwarfAtWorkWithinOneColumn)
{
    std::vector<std::string> rows(8, std::string(10, '.'));
    rows[7] = std::string(10, '#');
    Paint(rows);
    struct Case
    {
        int32_t column;
        bool working;
        bool drops;
        const char* what;
    } cases[] = {
        {5, true, true, "right below"},
        {6, true, true, "one column away"},
        {7, true, false, "two columns away"},
        {5, false, false, "not at work"},
    };
    for (const Case& c : cases)
    {
        // The dwarves of the round before are dropped together with their manager, so the mite can
        // only see the one dwarf of this case.
        dwarves.clear();
        AIManager::ReleaseInstance();
        Worker* dwarf = Dwarf(vec2i(c.column, 6));
        if (c.working)
        {
            // Being at work takes both the state and the activity; the last case sets neither and
            // so must not draw the mite.
            dwarf->SetStateRaw(AI::kStateWorking);
            dwarf->SetActivity(AI::kActivityDig);
        }
        // The mite hangs at (5, 1), five rows above the dwarf's row. Only the column decides here,
        // not the height of the drop.
        auto* mite = dynamic_cast<Mite*>(Make("mite", vec2i(5, 1)));
        ASSERT_NE(mite, nullptr);
        mite->Update(0.01f);
        EXPECT_EQ(mite->GetAttackTarget() != nullptr, c.drops) << c.what;
        if (c.drops)
        {
            EXPECT_EQ(mite->GetActivity(), AI::kActivityAttack) << c.what;
        }
        MonstersManager::Instance()->RemoveAllMonsters();
    }
}

TEST_F(MiteTest, AMiteWithoutAWayHomeDiesOnItsNextFrame)
{
    std::vector<std::string> rows(8, std::string(10, '.'));
    rows[7] = std::string(10, '#');
    Paint(rows);
    auto* mite = dynamic_cast<Mite*>(Make("mite", vec2i(2, 6)));
    ASSERT_NE(mite, nullptr);
    // Home lies beyond the maximum distance of 3 columns: the search finds no way.
    mite->SetHomeCell(vec2i(9, 1));
    mite->ReturnHome();
    // The loop ends when the request is gone, which means the search has been answered. The limit
    // of 20 rounds keeps a search that never ends from hanging the test.
    for (int i = 0; i < 20 && mite->FindRequest(mite); ++i)
    {
        PathSearchBudget::Reset();
        // The qualified call runs only the path part of the update. The mite's own Update would
        // already let it die, before the state between the failed search and the death could be
        // checked.
        mite->PathCalcContainer::Update();
    }
    EXPECT_EQ(mite->GetActivity(), AI::kActivityLocked) << "going home is final";
    EXPECT_EQ(mite->GetState(), AI::kStateStanding);
    mite->ReturnHome();
    EXPECT_EQ(mite->FindRequest(mite), nullptr) << "no second search while going home";
    mite->Update(0.01f);
    // The failed search leaves the mite locked and standing; one ordinary frame in that condition
    // is enough to end it.
    EXPECT_TRUE(mite->IsDead() || mite->GetState() == AI::kStateDead);
}

TEST_F(MiteTest, TheRecordKeepsTheHomeCellAndSkipsTheMarkerWhateverItHolds)
{
    Paint({"......", "......", "######"});
    auto* mite = dynamic_cast<Mite*>(Make("mite", vec2i(2, 1)));
    ASSERT_NE(mite, nullptr);
    mite->SetHomeCell(vec2i(4, 0));
    testsupport::MemoryByteStream first;
    // The home cell takes bytes 0 to 7 as two ints, and the marker takes bytes 8 to 11.
    mite->SaveState(first);
    // The marker follows the home cell.
    ASSERT_GE(first.Bytes().size(), 12u);
    EXPECT_EQ(first.Bytes()[8], 0xFF);
    EXPECT_EQ(first.Bytes()[11], 0x7F);
    std::vector<uint8_t> bytes = first.Bytes();
    // Changing both ends of the marker shows that loading steps over these four bytes without
    // comparing them.
    bytes[8] = 0x12;
    bytes[11] = 0x00;
    testsupport::MemoryByteStream changed(bytes);
    // The second mite starts in another cell, so the home cell checked after the load can only
    // come from the record.
    auto* again = dynamic_cast<Mite*>(Make("mite", vec2i(1, 1)));
    ASSERT_TRUE(again->LoadState(changed));
    EXPECT_EQ(again->GetHomeCell(), vec2i(4, 0));
    testsupport::MemoryByteStream second;
    again->SaveState(second);
    EXPECT_EQ(second.Bytes(), first.Bytes()) << "the marker is written anew";
    testsupport::MemoryByteStream cut;
    // One int is 4 bytes, half of a home cell, so the load has to report failure instead of taking
    // a partial cell.
    FileUtils::WriteInt(cut, 1);
    cut.Rewind();
    EXPECT_FALSE(again->LoadState(cut));
}

TEST_F(MiteTest, BackInItsTreeItFadesOutAndLeavesWithoutAKill)
{
    std::vector<std::string> rows(8, std::string(10, '.'));
    for (int y = 2; y <= 6; ++y)
        rows[static_cast<size_t>(y)][4] = 't';
    rows[7] = std::string(10, '#');
    Paint(rows);
    auto* mite = dynamic_cast<Mite*>(Make("mite", vec2i(4, 2)));
    ASSERT_NE(mite, nullptr);
    // Without gravity the mite stays in the top cell of its tree, so it counts as back home in
    // each step.
    mite->SetGravity(false);
    // The locked activity marks the way home. Together with walking inside the tree, it makes the
    // next update start the fade-out.
    mite->SetActivity(AI::kActivityLocked);
    mite->SetStateRaw(AI::kStateWalking);
    mite->Update(0.016f);
    EXPECT_FALSE(mite->IsDead());
    EXPECT_TRUE(mite->IsAnyPlaying()) << "the fade-out runs";
    // At most 60 steps of 0.016, just under a second, are allowed for the fade. The state is set
    // back to walking before each one, so every step starts from the same condition.
    for (int i = 0; i < 60 && !mite->IsDead(); ++i)
    {
        mite->SetStateRaw(AI::kStateWalking);
        mite->Update(0.016f);
    }
    EXPECT_TRUE(mite->IsDead());
    // Dead but not killed: a mite that gets home is removed without being counted as somebody's
    // victim.
    EXPECT_FALSE(mite->IsKilled()) << "the AI base's death: no kill";
}
