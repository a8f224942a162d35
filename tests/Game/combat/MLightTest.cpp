// The light spell: where it may be cast (hidden and blocked cells, forced casts, the cheat mode),
// what the cast uncovers and tells the host, and its time in the world.
#include "Source/Game/combat/MLight.h"
#include "Source/Game/app/Game.h"
#include "Source/Game/combat/SpellCasts.h"
#include "Source/Game/hud/Helper.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/world/WorldCell.h"
#include "core/NetNotifyFlag.h"
#include "tests/Game/world/WorldTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using worldtest::WorldDataTest;

// Tests paint a small map from text with Paint(), cast the one light item on it, and read the
// result from the entity on the cell, the hints, the hidden flags and the recorded network events.
// Several of these are program-wide state, so TearDown() puts them back.
class MLightTest : public WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        Resources(R"(<resource name="stone"/>)");
        Blocks(R"(<block name="rock" resource="stone"/>)");
        // The time of 2 seconds differs from the default, so a countdown of 2 proves that the
        // item's own value was read.
        dir.Write("data/items.xml", R"(<items><item name="light" properties="magic_light,radius=2,time=2"/></items>)");
        LoadResourcesAndBlocks();
        world.LoadItems(String("data/items.xml"));
    }
    void TearDown() override
    {
        world.ClearContents();
        CheatMode = false;
        // Back to the switch's normal-play value, which later tests in the program expect.
        NetNotifyFlag = true;
        // The record of sent events is static; a leftover entry would break the count of exactly
        // one in the network test.
        NetworkHelper::GetSentGameEvents().clear();
        Helper::ReleaseInstance();
        WorldDataTest::TearDown();
    }
    // "#" rock, "." open; "h" and "H" the same but hidden.
    void Paint(const std::vector<std::string>& rows)
    {
        // Paint() may run several times in one test, so what stands in the old world is cleared
        // before a new one is created.
        world.ClearContents();
        // The width comes from the first row and is used to index every row, so all rows must be
        // equally long and there must be at least one.
        world.Create(static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()));
        const int32_t rock = world.FindBlockTypeIndex(HashString("rock"));
        for (int32_t y = 0; y < world.GetHeight(); ++y)
            for (int32_t x = 0; x < world.GetWidth(); ++x)
            {
                const char c = rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
                WorldCell* cell = world.GetCell(x, y);
                // Hidden and blocked are independent: "h" is hidden but open, "H" hidden rock, "#"
                // rock in plain sight.
                cell->flags = c == 'h' || c == 'H' ? CellFlags::kHidden : 0;
                cell->front = static_cast<int16_t>(c == '#' || c == 'H' ? rock : -1);
            }
    }
    // Each cell's hidden flag, "h" hidden, "." not.
    std::string HiddenRow(int32_t y)
    {
        std::string row;
        for (int32_t x = 0; x < world.GetWidth(); ++x)
            row += world.IsCellHidden(CellPos{x, y}) ? 'h' : '.';
        return row;
    }
    Item* Light() { return world.FindItem(HashString("light")); }
};

TEST_F(MLightTest, ACastNeedsAnOpenCellInSightUnlessForcedOrCheating)
{
    struct Case
    {
        const char* what;
        CellPos cell;
        bool force;
        bool cheat;
        bool cast;
    };
    // Row 0: open cells, then hidden ones; the hidden cell (3, 0) has an open cell within 2.
    const Case cases[] = {
        {"an open cell", {0, 0}, false, false, true},
        {"a hidden cell near an open one", {3, 0}, false, false, true},
        {"a hidden cell far from every open one", {7, 0}, false, false, false},
        {"a blocked cell", {1, 1}, false, false, false},
        {"a blocked cell, forced", {1, 1}, true, false, true},
        {"a blocked hidden cell in cheat mode", {7, 1}, false, true, true},
    };
    // The distances behind the hidden cases: from (3, 0) the nearest cell in sight is (1, 0), 2
    // away, while from (7, 0) it is 6 away.
    for (const Case& c : cases)
    {
        // A successful cast uncovers cells and leaves a light standing, so each case needs a fresh
        // map.
        Paint({"..hhhhhh", "##HHHHHH"});
        // Dropping the helper discards earlier hints, so the count of one below belongs to this
        // case.
        Helper::ReleaseInstance();
        CheatMode = c.cheat;
        EXPECT_EQ(MLight::Cast(world, c.cell, Light(), c.force), c.cast) << c.what;
        EXPECT_EQ(world.FindItemEntityAt(c.cell, Prop_magic_light) != nullptr, c.cast) << c.what;
        if (c.cast)
            EXPECT_TRUE(Helper::Instance()->GetHints().empty()) << c.what;
        else
        {
            ASSERT_EQ(Helper::Instance()->GetHints().size(), 1u) << c.what;
            EXPECT_EQ(Helper::Instance()->GetHints()[0].text, "TooFar");
        }
    }
}

TEST_F(MLightTest, TheCastUncoversTheCellsAroundAndTellsTheHost)
{
    Paint({"hhhhhhhhh", "hhhhhhhhh", "hhhhhhhhh", "hhhhhhhhh", "hhhhhhhhh"});
    // The whole map is hidden, so without the cheat mode this cast would be refused.
    CheatMode = true;
    NetNotifyFlag = true;
    ASSERT_TRUE(MLight::Cast(world, CellPos{4, 2}, Light(), false));
    EXPECT_EQ(HiddenRow(2), "hh.....hh");
    // The uncovered area is a rounded disc. Two rows up, (3, 0) is cleared at offset (-1, -2),
    // while (2, 0) at offset (-2, -2) stays hidden.
    EXPECT_EQ(HiddenRow(0), "hhh...hhh");
    ASSERT_EQ(NetworkHelper::GetSentGameEvents().size(), 1u);
    const NetworkHelper::SentGameEvent& event = NetworkHelper::GetSentGameEvents()[0];
    EXPECT_EQ(event.kind, MLight::kNetworkEvent);
    // The event carries the position in cells, not in world units.
    EXPECT_FLOAT_EQ(event.x, 4.0f);
    EXPECT_FLOAT_EQ(event.y, 2.0f);
    EXPECT_EQ(event.value, 0);
}

// At namespace scope because the waker is a lambda without captures and could not reach a local
// list.
std::vector<CellPos> g_woken;

TEST_F(MLightTest, AnOwnedWorldWakesTheSettlementsNearTheCellARemoteClientDoesNot)
{
    Paint({".....", "....."});
    g_woken.clear();
    MLight::SetSettlementWaker([](World&, const CellPos& cell) { g_woken.push_back(cell); });
    ASSERT_TRUE(MLight::Cast(world, CellPos{1, 1}, Light(), false));
    // The joined client's cast still succeeds and places its light; it just leaves the settlements
    // alone.
    NetworkHelper::SetRole(NetworkHelper::Role::JoinedClient);
    ASSERT_TRUE(MLight::Cast(world, CellPos{3, 1}, Light(), false));
    // Role and waker are static, so both are reset before the test ends.
    NetworkHelper::SetRole(NetworkHelper::Role::Alone);
    MLight::SetSettlementWaker(nullptr);
    EXPECT_EQ(g_woken, (std::vector<CellPos>{CellPos{1, 1}}));
}

TEST_F(MLightTest, TheLightGoesWhenItsTimeHasRunOut)
{
    Paint({"...."});
    // The player's cast goes through the table of casts by kind.
    ASSERT_TRUE(SpellCasts::CastAt(Prop_magic_light, world, CellPos{1, 0}, Light()));
    auto* light = dynamic_cast<MLight*>(world.FindItemEntityAt(CellPos{1, 0}, Prop_magic_light));
    ASSERT_NE(light, nullptr);
    EXPECT_FLOAT_EQ(light->GetCountdown(), 2.0f);
    light->Update(1.5f);
    EXPECT_FALSE(light->IsRemoveMarked());
    // 1.5 and 0.5 add up to exactly 2, so the light goes when the countdown reaches zero, not only
    // once it is below.
    light->Update(0.5f);
    EXPECT_TRUE(light->IsRemoveMarked());
    // Without a time of its own the template gives a minute.
    Ref<Item> bare(new Item());
    // An item without properties has no time to offer, which leaves the default.
    Ref<MLight> plain(new MLight());
    plain->SetItem(bare.Get());
    EXPECT_FLOAT_EQ(plain->GetCountdown(), MLight::kDefaultSeconds);
}
TEST_F(MLightTest, AStandingLightComesBackFromTheWorldStreamWithItsTimeLeft)
{
    Paint({"....", "...."});
    ASSERT_TRUE(MLight::Cast(world, CellPos{2, 1}, Light(), false));
    // Half a second is used up first, so the 1.5 checked after loading can't be mistaken for a
    // fresh countdown of 2.
    world.FindItemEntityAt(CellPos{2, 1}, Prop_magic_light)->Update(0.5f);
    testsupport::MemoryByteStream saved;
    world.SaveWorld(saved);
    saved.Rewind();
    // Emptying the world first means that a light found afterwards must come from the stream.
    world.ClearContents();
    ASSERT_TRUE(world.LoadWorld(saved, nullptr));
    auto* light = dynamic_cast<MLight*>(world.FindItemEntityAt(CellPos{2, 1}, Prop_magic_light));
    ASSERT_NE(light, nullptr);
    EXPECT_FLOAT_EQ(light->GetCountdown(), 1.5f);
    EXPECT_FALSE(light->IsDone());
    testsupport::MemoryByteStream again;
    world.SaveWorld(again);
    // Saving the loaded world again must give the same bytes, which catches any state that is lost
    // or altered on the way through.
    EXPECT_EQ(again.Bytes(), saved.Bytes());
}
} // namespace
