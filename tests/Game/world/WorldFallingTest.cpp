// Falling and sliding blocks: the wait and the chain of a sand column, falls called off, snow over
// a creature, slides, lava, breaking on landing, blocks shown moving, and the host's message that
// a peer applies.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/app/Game.h"
#include "Source/Game/combat/Battle.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/net/HLK_Client.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/world/BlocksManager.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

using worldtest::Bytes;
using worldtest::WorldDataTest;

namespace
{
const char* const kFallResources = R"(<resource name="stone"/><resource name="grit"/>)";

// The properties set the cases apart. With no_break_fall a block stays whole where it lands (sand,
// gravel, snowpack, hanginglamp); the boulder lacks it and breaks on landing. crash_after_fall
// lets the crumble break without falling at all. Snowpack, icicle, lava and hanginglamp name no
// resource.
const char* const kFallBlocks = R"(
    <block name="rock" resource="stone"/>
    <block name="sand" resource="grit" properties="sand,can_fall,no_break_fall"/>
    <block name="boulder" resource="stone" properties="can_fall"/>
    <block name="gravel" resource="grit" properties="can_fall,fall_slips=gravel_slide,no_break_fall"/>
    <block name="snowpack" properties="can_fall,snow,no_break_fall"/>
    <block name="icicle" properties="can_fall,ice"/>
    <block name="crumble" resource="stone" properties="can_fall,crash_after_fall"/>
    <block name="lava" properties="lava"/>
    <block name="hanginglamp" properties="light=3,switch,can_fall,no_break_fall"/>)";

// At six cells a second a falling block covers 6 / 60 = 0.1 of a cell in one such step, so one
// cell takes about ten updates.
constexpr float kFrame = 1.0f / 60.0f;

// Gives each test an empty grid 8 cells wide and 12 high, with row 0 at the top and rows growing
// downwards. The helpers lay blocks straight into it; a test then asks for a fall check and steps
// the world, since the checks are worked off in World::Update.
class WorldFallingTest : public WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        // The definitions have to be in place before LoadResourcesAndBlocks, because Id and Front
        // later look the blocks up by name.
        Resources(kFallResources);
        Blocks(kFallBlocks);
        LoadResourcesAndBlocks();
        world.InitServices();
        world.ClearContents();
        world.Create(8, 12);
        // GetCells gives a const view, hence the cast. With the flags at zero, nothing Create put
        // there can sway a fall.
        for (WorldCell& cell : const_cast<std::vector<WorldCell>&>(world.GetCells()))
            cell.flags = 0;
        // The pointers are not kept: TearDown ends both managers through their ReleaseInstance.
        new BlocksManager();
        new AIManager();
    }
    void TearDown() override
    {
        // Released in the reverse order of SetUp, with the base fixture last.
        AIManager::ReleaseInstance();
        BlocksManager::ReleaseInstance();
        Effecter::ReleaseInstance();
        // The message list and the role are static and outlive the test; left alone, a later test
        // would count messages it did not send.
        NetworkHelper::GetSentMessages().clear();
        NetworkHelper::SetRole(NetworkHelper::Role::Alone);
        if (HLK_Client::Instance())
            HLK_Client::DestroyInstance();
        Game::ReleaseInstance();
        WorldDataTest::TearDown();
    }
    int32_t Id(const char* name) { return Block(name).id; }
    // Writes the cell's field directly, without SetFrontBlock or BuildBlock, so a test has to ask
    // for the fall itself. The cell must lie inside the grid, as the pointer is used unchecked.
    void Front(int32_t x, int32_t y, const char* name) { world.GetCell(x, y)->front = static_cast<int16_t>(Id(name)); }
    int32_t At(int32_t x, int32_t y) { return world.GetFrontBlockIndex(x, y); }
    void Floor(int32_t row)
    {
        for (int32_t x = 0; x < world.GetWidth(); ++x)
            Front(x, row, "rock");
    }
    // The cell named is the one below the block that should fall, not the block's own: for sand at
    // (2, 1) the request goes to (2, 2).
    void Request(int32_t x, int32_t y, uint8_t slow, uint8_t landed = 0)
    {
        world.AddCellEffect(world.CellToIndex(x, y), slow, landed, 0);
    }
    // Steps whole frames and sums them in floating point, so the time run can exceed the request
    // by about a frame. Tests therefore leave a margin around the moment they check.
    void Run(float seconds)
    {
        for (float t = 0.0f; t < seconds; t += kFrame)
            world.Update(kFrame);
    }
    // The column's front blocks from the top row down, '.' empty, 's' sand, 'r' rock.
    std::string Column(int32_t x)
    {
        std::string out;
        for (int32_t y = 0; y < world.GetHeight(); ++y)
        {
            const int32_t index = At(x, y);
            out += index < 0 ? '.' : index == Id("sand") ? 's' : index == Id("rock") ? 'r' : '?';
        }
        return out;
    }
};

// Digging row 7 sets the chain's reference row. The sand in rows 6, 5, 4 and 3 lies one to four
// rows above it and moves down one cell each; row 2 is five above and stays, which leaves the gap
// in row 3.
TEST_F(WorldFallingTest, SandColumnWaitsThenFallsInAChainOfFourRows)
{
    Floor(8);
    for (int32_t y = 2; y <= 6; ++y)
        Front(3, y, "sand");
    // The support is laid and then dug with CrashBlock, so the fall request comes from the world's
    // own digging and not from Request.
    Front(3, 7, "rock");
    world.CrashBlock(3, 7, -1, 0, 0, false, false);
    ASSERT_EQ(Column(3), "..sssss.r...");

    // The dig's slow request gives the lowest block a 10-second warning.
    world.Update(kFrame);
    ASSERT_EQ(world.GetFallingBlocks().size(), 1u);
    const WorldFallingBlock& first = world.GetFallingBlocks()[0];
    EXPECT_EQ(first.source, (CellPos{3, 6}));
    EXPECT_EQ(first.target, (CellPos{3, 7}));
    EXPECT_EQ(first.chainRow, 7);
    EXPECT_FLOAT_EQ(first.timer, 10.0f);
    // With the frame already run this stays short of the 10-second warning, so the column must be
    // unchanged.
    Run(9.8f);
    EXPECT_EQ(Column(3), "..sssss.r...");

    // Each block above follows (with a short warning of its own) until four rows above the dug
    // row; the fifth stays where it is.
    Run(3.0f);
    EXPECT_EQ(Column(3), "..s.ssssr...");
    EXPECT_TRUE(world.GetFallingBlocks().empty());
}

TEST_F(WorldFallingTest, LandedBlocksFallOnOneCellAtATimeAtSixCellsASecond)
{
    Floor(11);
    Front(2, 1, "sand");
    // A landed request starts at once, without a warning.
    Request(2, 2, 0, 1);
    // The steps are spread over updates: this one turns the request into a record with timer 0,
    // the next marks it as falling, and the one after that first moves it.
    world.Update(kFrame);
    ASSERT_EQ(world.GetFallingBlocks().size(), 1u);
    EXPECT_FLOAT_EQ(world.GetFallingBlocks()[0].timer, 0.0f);
    EXPECT_EQ(world.GetFallingBlocks()[0].effect, -1);
    // Start, then one cell at six cells a second; it lands one frame after reaching the cell.
    world.Update(kFrame);
    EXPECT_FLOAT_EQ(world.GetFallingBlocks()[0].timer, WorldFallingBlock::kFalling);
    const float size = static_cast<float>(world.GetCellSize());
    world.Update(kFrame);
    // The sand started in row 1 and has moved for one frame, 0.1 of a cell, so it is shown at 1.1
    // cell sizes.
    EXPECT_NEAR(world.GetFallingBlocks()[0].y, size * (1.0f + 0.1f), 0.01f);
    // Nine rows to fall: the block keeps going, and rests on the floor after about 1.5 s.
    Run(1.0f);
    // About six of the nine rows are done by now. The sand has left its first cell but is still
    // found in the grid, because it is written into the cells it passes on its way.
    EXPECT_EQ(At(2, 1), -1);
    EXPECT_NE(Column(2).find('s'), std::string::npos);
    Run(1.0f);
    EXPECT_EQ(Column(2), "..........sr");
    EXPECT_TRUE(world.GetFallingBlocks().empty());
}

TEST_F(WorldFallingTest, ALandingLightGoesOutInWaterDeeperThanTwoFifths)
{
    struct Case
    {
        const char* what;
        int32_t water;
        bool out;
    };
    // Water is counted in fifths of a cell, 5 being full. The cases 2 and 3 sit on either side of
    // the limit: two fifths still leaves the lamp lit, three put it out.
    const Case cases[] = {{"dry", 0, false}, {"two fifths", 2, false}, {"three fifths", 3, true}, {"full", 5, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        world.ClearContents();
        world.Create(8, 12);
        for (WorldCell& cell : const_cast<std::vector<WorldCell>&>(world.GetCells()))
            cell.flags = 0;
        Floor(11);
        // Built with BuildBlock and not Front, since the test needs the static light that comes
        // with the lamp, and Front writes nothing but the cell's block.
        world.BuildBlock(2, 8, Id("hanginglamp"), false, true);
        ASSERT_EQ(world.GetStaticLights().size(), 1u);
        // Cleared beforehand so that finding the flag set after the fall shows that the fall set
        // it.
        world.ClearCellFlags(2, 8, CellFlags::kAlternate);
        // The water goes into the lamp's starting cell in row 8, and the flag is checked there
        // too, although the lamp comes to rest in row 10.
        Water::SetCellWater(world, CellPos{2, 8}, c.water);
        Request(2, 9, 0, 1);
        Run(1.0f);
        ASSERT_EQ(At(2, 10), Id("hanginglamp"));
        if (c.out)
        {
            EXPECT_TRUE(world.GetStaticLights().empty());
            EXPECT_TRUE(world.TestCellFlags(2, 8, CellFlags::kAlternate));
        }
        else
        {
            ASSERT_EQ(world.GetStaticLights().size(), 1u);
            EXPECT_EQ(world.GetStaticLights()[0].x, 2);
            EXPECT_EQ(world.GetStaticLights()[0].y, 10) << "the light follows the block";
        }
    }
}

TEST_F(WorldFallingTest, RebuiltSupportCallsTheFallOffAndRequestsAreHandledOnce)
{
    Floor(5);
    Front(2, 3, "sand");
    Request(2, 4, 1);
    // A repeated request is not queued again; the answer is the queue's length, here 1, where a
    // newly queued cell gets 0.
    EXPECT_EQ(world.AddCellEffect(world.CellToIndex(2, 4), 1, 0, 0), 1);
    world.Update(kFrame);
    ASSERT_EQ(world.GetFallingBlocks().size(), 1u);
    // A second request in a later frame does not give the waiting block a second fall.
    Request(2, 4, 1);
    world.Update(kFrame);
    EXPECT_EQ(world.GetFallingBlocks().size(), 1u);

    world.SetFrontBlock(2, 4, Id("rock"), false);
    world.Update(kFrame);
    EXPECT_TRUE(world.GetFallingBlocks().empty());
    // Longer than the 10-second warning, so a fall that was merely hidden and not called off would
    // show up here.
    Run(11.0f);
    EXPECT_EQ(At(2, 3), Id("sand"));
    EXPECT_EQ(At(2, 4), Id("rock"));
}

TEST_F(WorldFallingTest, DiggingAWaitingBlockTakesItsFallAway)
{
    Floor(5);
    Front(2, 3, "sand");
    Request(2, 4, 1);
    world.Update(kFrame);
    ASSERT_EQ(world.GetFallingBlocks().size(), 1u);
    world.CrashBlock(2, 3, -1, 0, 0, false, false);
    // Checked with no update in between: CrashBlock itself takes the record away, so it cannot
    // outlive the block it was made for.
    EXPECT_TRUE(world.GetFallingBlocks().empty());
}

TEST_F(WorldFallingTest, SnowWaitsWhileACreatureStandsBelow)
{
    Floor(3);
    Front(1, 1, "snowpack");
    // A creature of the attackable registry stands in the cell below.
    Battle creature(String(), &world);
    // The registry is given the address of a local object, so the creature is taken out again
    // before the test ends.
    creature.SetCell(1, 2);
    EnemyManager::Instance()->AddActive(&creature);
    Request(1, 2, 0);
    world.Update(kFrame);
    ASSERT_EQ(world.GetFallingBlocks().size(), 1u);
    EXPECT_FLOAT_EQ(world.GetFallingBlocks()[0].timer, 0.1f);
    // The 0.1-second warning runs out within this time. With the creature below, the record gets a
    // new wait of about five seconds instead of starting, which is why the timer is then above
    // 4.8.
    Run(0.15f);
    ASSERT_EQ(world.GetFallingBlocks().size(), 1u);
    EXPECT_GT(world.GetFallingBlocks()[0].timer, 4.8f);
    Run(5.0f);
    ASSERT_EQ(world.GetFallingBlocks().size(), 1u);
    EXPECT_EQ(At(1, 1), Id("snowpack"));
    EnemyManager::Instance()->RemoveActive(&creature);
    // Time for a full wait of about five seconds, should one have just begun, plus the sixth of a
    // second the one-cell fall takes.
    Run(5.5f);
    EXPECT_EQ(At(1, 1), -1);
    EXPECT_EQ(At(1, 2), Id("snowpack"));
}

// A slip goes one cell sideways and one down, so a side counts as free when both the cell beside
// the gravel and the one below that are empty. From (3, 1) the left side needs (2, 1) and (2, 2),
// and the right side (4, 1) and (4, 2).
TEST_F(WorldFallingTest, SlipsToAFreeSideLeftFirst)
{
    // Gravel standing on rock in row 2 (the floor is row 3); each case blocks sides with rock.
    struct Case
    {
        const char* name;
        CellPos gravel;
        std::vector<CellPos> rocks;
        CellPos landing;
    };
    const std::vector<Case> cases = {
        {"both sides free: left", {3, 1}, {}, {2, 2}},
        {"left blocked beside it: right", {3, 1}, {{2, 1}}, {4, 2}},
        {"left blocked below: right", {3, 1}, {{2, 2}}, {4, 2}},
        {"neither side: stays", {3, 1}, {{2, 2}, {4, 1}}, {3, 1}},
        {"the side outside the grid is never free", {0, 1}, {{1, 2}}, {0, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        world.ClearContents();
        world.Create(8, 12);
        Floor(3);
        Front(c.gravel.x, c.gravel.y, "gravel");
        Front(c.gravel.x, 2, "rock");
        for (const CellPos& rock : c.rocks)
            Front(rock.x, rock.y, "rock");
        Request(c.gravel.x, 2, 0);
        Run(1.0f);
        EXPECT_EQ(At(c.landing.x, c.landing.y), Id("gravel"));
        // In the cases where the gravel stays, the landing is its own cell, which must not be
        // expected empty.
        if (!(c.landing == c.gravel))
        {
            EXPECT_EQ(At(c.gravel.x, c.gravel.y), -1);
        }
        EXPECT_TRUE(world.GetFallingBlocks().empty());
    }
}

TEST_F(WorldFallingTest, LavaSwallowsTheBlockAndABreakingBlockDropsWhereItLands)
{
    Floor(4);
    Front(2, 2, "lava");
    Front(2, 1, "icicle");
    Front(5, 1, "boulder");
    Request(2, 2, 0);
    Request(5, 2, 0);
    Run(1.0f);
    // The icicle is lost in the lava without drops; the boulder breaks in the cell it fell into.
    EXPECT_EQ(At(2, 1), -1);
    EXPECT_EQ(At(2, 2), Id("lava"));
    EXPECT_EQ(At(5, 1), -1);
    EXPECT_EQ(At(5, 2), -1);
    ASSERT_EQ(world.GetDroppedEntities().size(), 1u);
    EXPECT_EQ(world.GetDroppedEntities()[0]->GetResource(), world.FindResourceIndex(HashString("stone")));
    EXPECT_TRUE(world.GetFallingBlocks().empty());
}

// Both crumbles stand on rock, so neither has room to fall: the quick request breaks its block in
// the same update, while the slow one leaves its block standing without a record.
TEST_F(WorldFallingTest, CrashAfterFallBreaksAtOnceUnlessTheRequestIsSlow)
{
    Floor(3);
    Front(1, 1, "crumble");
    Front(4, 1, "crumble");
    Front(1, 2, "rock");
    Front(4, 2, "rock");
    Request(1, 2, 1);
    Request(4, 2, 0);
    world.Update(kFrame);
    EXPECT_EQ(At(1, 1), Id("crumble"));
    EXPECT_EQ(At(4, 1), -1);
    EXPECT_TRUE(world.GetFallingBlocks().empty());
}

TEST_F(WorldFallingTest, ChecksWaitWhileAResetIsPending)
{
    Floor(3);
    Front(1, 1, "sand");
    // A landed request would normally become a record in the very next update, so an empty list
    // afterwards is down to the pending reset.
    Request(1, 2, 0, 1);
    world.Reset();
    world.Update(kFrame);
    EXPECT_TRUE(world.GetFallingBlocks().empty());
    // The requests of the frame are gone with it.
    EXPECT_TRUE(world.GetCellEffects().empty());
}

// The record moves rock from row 1 to row 3 in one second, so after half of it the block is shown
// at row 2. The update that completes the time leaves the target cell empty; the following one
// writes the block and drops the record.
TEST_F(WorldFallingTest, MovingBlocksShowTheirWayAndArrive)
{
    world.GetMovingBlocks().push_back(WorldMovingBlock{{1, 1}, {1, 3}, 0.0f, 1.0f, Id("rock"), 0, 0.0f, 0.0f});
    world.Update(0.5f);
    ASSERT_EQ(world.GetMovingBlocks().size(), 1u);
    const float size = static_cast<float>(world.GetCellSize());
    EXPECT_FLOAT_EQ(world.GetMovingBlocks()[0].shownY, 2.0f * 0.5f * size + size);
    world.Update(0.5f);
    EXPECT_EQ(At(1, 3), -1);
    world.Update(kFrame);
    EXPECT_TRUE(world.GetMovingBlocks().empty());
    EXPECT_EQ(At(1, 3), Id("rock"));
}

TEST_F(WorldFallingTest, TheHostAnnouncesAFallAndAPeerAppliesOnlyValidMessages)
{
    Game::Instance()->SetNetworkMode(2);
    HLK_Client::CreateInstance()->SetHasLobby(true);
    Floor(3);
    Front(1, 1, "sand");
    Request(1, 2, 0, 1);
    // Two updates are needed: the first makes the record, the second starts the fall, which is
    // when the message goes out. Its timer of -1 is that of a started fall, and the count of one
    // shows that it is not repeated per frame.
    world.Update(kFrame);
    world.Update(kFrame);
    const auto& sent = NetworkHelper::GetSentMessages();
    const auto falls = std::count_if(sent.begin(), sent.end(), [](const auto& m) { return m.bytes[0] == 48; });
    ASSERT_EQ(falls, 1);
    const auto message = *std::find_if(sent.begin(), sent.end(), [](const auto& m) { return m.bytes[0] == 48; });
    Bytes expected;
    expected.U8(48).I32(1).I32(1).I32(1).I32(2).F32(-1.0f).I32(Id("sand"));
    EXPECT_EQ(message.bytes, expected.v);
    EXPECT_FALSE(message.reliable);

    // The peer: a joined client of the same layer.
    HLK_Client::Instance()->SetHasLobby(false);
    world.GetFallingBlocks().clear();
    Front(1, 1, "sand");
    struct Case
    {
        const char* name;
        Bytes bytes;
        bool applied;
    };
    const int32_t sand = Id("sand");
    // The rejected messages each depart from the valid one in a single respect. "source outside"
    // keeps its target directly below, for instance, so it is the grid's bounds that refuse it.
    // The NaN timer needs a check of its own, because NaN compares false with every number.
    std::vector<Case> cases = {
        {"valid", Bytes().U8(48).I32(1).I32(1).I32(1).I32(2).F32(-1.0f).I32(sand), true},
        {"short", Bytes().U8(48).I32(1).I32(1).I32(1).I32(2).F32(-1.0f), false},
        {"another id", Bytes().U8(23).I32(1).I32(1).I32(1).I32(2).F32(-1.0f).I32(sand), false},
        {"source outside", Bytes().U8(48).I32(-1).I32(1).I32(-1).I32(2).F32(-1.0f).I32(sand), false},
        {"target not below", Bytes().U8(48).I32(1).I32(1).I32(5).I32(9).F32(-1.0f).I32(sand), false},
        {"unknown block", Bytes().U8(48).I32(1).I32(1).I32(1).I32(2).F32(-1.0f).I32(9999), false},
        {"timer not a number",
         Bytes().U8(48).I32(1).I32(1).I32(1).I32(2).F32(std::bit_cast<float>(0x7fc00000)).I32(sand), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(world.ApplyFallingBlock(c.bytes.v.data(), c.bytes.v.size()), c.applied) << c.name;
    // One record, from the valid message: the refused ones must leave the list as it was.
    ASSERT_EQ(world.GetFallingBlocks().size(), 1u);
    // The peer moves the fall and lands it without changing a cell: the host's block changes do.
    Run(0.5f);
    EXPECT_TRUE(world.GetFallingBlocks().empty());
    EXPECT_EQ(At(1, 1), sand);
    EXPECT_EQ(At(1, 2), -1);
}
} // namespace
