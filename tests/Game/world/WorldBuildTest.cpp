// Building blocks: the layer a built block goes to, walls replaced, scaffolds given back, water,
// lights in water, the manufacturer's count and timed crashes; the marks of work orders; a peer's
// block change checked before it is applied.
#include "Source/Game/app/Game.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/WorldClock.h"
#include "Source/Game/render/StaticLight.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/world/BlocksManager.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "core/PropertyEnum.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

using worldtest::WorldDataTest;

namespace
{
// Builds blocks in an 8 x 8 world and checks everything a build sets off: the layer chosen,
// neighbouring pieces, block instances, drops, stock, water, lights, achievements and timed
// removals. It also covers marks on cells and block changes sent by a peer. The block table has
// one type for each effect. Several results live outside the world, in the store, the network
// helper, the device count and the clock, so SetUp starts the store and TearDown puts all of these
// back.
class WorldBuildTest : public WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        Resources(R"(<resource name="stone"/><resource name="wood"/><resource name="plank"/>)");
        dir.Write("data/items.xml",
                  R"(<items><item name="scaffold" properties="staging"/><item name="lantern" light="3"/>
                     <item name="depot" properties="warehouse"/></items>)");
        Blocks(R"(
            <block name="rock" resource="stone"/>
            <block name="wall" draw_layer="back" resource="wood"/>
            <block name="brick" resource="stone" properties="crash_back"/>
            <block name="scaffoldblock" item="scaffold" resource="plank"/>
            <block name="lanternblock" item="lantern"/>
            <block name="lamp" properties="light=3"/>
            <block name="pool" properties="water"/>
            <block name="machine" properties="device"/>
            <block name="fuse" properties="crash_time=5"/>
            <block name="dud" properties="crash_time=0"/>
            <block name="pillar"><collumn>
                <block name="top"/><block name="trunk"/><block name="bottom"/></collumn></block>
            <block name="shelf"><row><block name="top"/><block name="bottom"/></row></block>
            <block name="deposit" properties="spawn_resource"/>
            <block name="rootstock" properties="roots_growth"/>
            <block name="depotblock" item="depot"/>
            <block name="plank" draw_layer="front"/>)");
        // Resources come first, then items, then blocks, because block definitions name both.
        world.LoadVoduvResources(String("data/voduv_resources.xml"));
        world.LoadItems(String("data/items.xml"));
        world.LoadBlocks(String("data/blocks.xml"), String(), 0);
        world.ClearContents();
        world.Create(8, 8);
        // The order matters: the achievements need a running store, and the user's statistics
        // arrive only once callbacks are run.
        Store::Init();
        StoreAchievements::Init(nullptr);
        Store::RunCallbacks(); // the user's statistics arrive
    }
    void TearDown() override
    {
        // The achievement is cleared while the store is still running, so the test that earns it
        // finds it unset on the next run.
        Store::ClearAchievement("ACH_MANUFACTURER");
        StoreAchievements::Shutdown();
        Store::Shutdown();
        NetworkHelper::SetRole(NetworkHelper::Role::Alone);
        NetworkHelper::GetSentGameEvents().clear();
        // The count belongs to the class and not to one world, so machines built here would
        // otherwise count towards the next test's ten.
        World::SetBuiltDeviceCount(0);
        WorldClock = 0.0f;
        WorldDataTest::TearDown();
    }
    int32_t Id(const char* name) { return Block(name).id; }
    // Front first, then back, with -1 for an empty layer.
    std::array<int32_t, 2> Layers(int32_t x, int32_t y)
    {
        return {world.GetFrontBlockIndex(x, y), world.GetBackBlockIndex(x, y)};
    }
};

TEST_F(WorldBuildTest, TheLayerABuiltBlockGoesTo)
{
    world.BuildBlock(1, 1, Id("rock"), true, false); // empty cell: the back layer
    // Written straight into the cell, so that it holds a wall and nothing else the build would
    // add.
    world.GetCell(2, 1)->back = static_cast<int16_t>(Id("wall"));
    world.BuildBlock(2, 1, Id("rock"), true, false); // a cell with only a wall: the front
    world.BuildBlock(3, 1, Id("rock"), true, true);  // forced: the front
    EXPECT_EQ(Layers(1, 1), (std::array<int32_t, 2>{-1, Id("rock")}));
    EXPECT_EQ(Layers(2, 1), (std::array<int32_t, 2>{Id("rock"), Id("wall")}));
    EXPECT_EQ(Layers(3, 1), (std::array<int32_t, 2>{Id("rock"), -1}));
    EXPECT_TRUE(world.TestCellFlags(1, 1, CellFlags::kBuilt));
    EXPECT_TRUE(World::HasBlockBeenBuilt());
    // Indices outside the table and cells outside the grid build nothing.
    world.BuildBlock(4, 4, 999, true, true);
    world.BuildBlock(-1, 4, Id("rock"), true, true);
    EXPECT_EQ(Layers(4, 4), (std::array<int32_t, 2>{-1, -1}));
    // Through the resource it builds.
    world.BuildResourceBlock(5, 5, -1, true, true);
    EXPECT_EQ(Layers(5, 5), (std::array<int32_t, 2>{-1, -1}));
}

TEST_F(WorldBuildTest, BuiltShapesJoinThePiecesBesideThem)
{
    // A column built cell by cell chooses its top, middle and bottom pieces as it grows; a row
    // likewise its ends.
    const BlockType& pillar = Block("pillar");
    ASSERT_EQ(pillar.trunkIds.size(), 1u);
    // Each call passes the same id, and the piece is chosen from the neighbours. Adding the cell
    // at row 4 must also turn the one at row 3 into a trunk, since it is no longer the end.
    for (int32_t y = 2; y <= 4; ++y)
        world.BuildBlock(4, y, pillar.id, true, true);
    EXPECT_EQ((std::vector<int32_t>{world.GetFrontBlockIndex(4, 2), world.GetFrontBlockIndex(4, 3),
                                    world.GetFrontBlockIndex(4, 4)}),
              (std::vector<int32_t>{pillar.top, pillar.trunkIds[0], pillar.bottom}));
    // A row uses the same two fields as a column: top is its left end and bottom its right end.
    const BlockType& shelf = Block("shelf");
    world.BuildBlock(1, 6, shelf.id, true, true);
    world.BuildBlock(2, 6, shelf.id, true, true);
    EXPECT_EQ(world.GetFrontBlockIndex(1, 6), shelf.top);
    EXPECT_EQ(world.GetFrontBlockIndex(2, 6), shelf.bottom);
}

TEST_F(WorldBuildTest, ABlockPutInWithItsInstanceReplacesTheOldInstance)
{
    // The manager is created before any block is placed, as it holds the instances checked below.
    new BlocksManager();
    BlocksManager* blocks = BlocksManager::Instance();
    world.SetFrontBlockWithInstance(3, 3, Id("deposit"), true);
    ASSERT_TRUE(blocks->GetInstanceAt(CellPos{3, 3}));
    EXPECT_EQ(blocks->GetInstanceAt(CellPos{3, 3})->GetBlockType(), Id("deposit"));
    // The old instance goes even though it would refuse a break, and the new type's comes.
    world.SetFrontBlockWithInstance(3, 3, Id("rootstock"), true);
    ASSERT_TRUE(blocks->GetInstanceAt(CellPos{3, 3}));
    EXPECT_EQ(blocks->GetInstanceAt(CellPos{3, 3})->GetBlockType(), Id("rootstock"));
    EXPECT_EQ(world.GetFrontBlockIndex(3, 3), Id("rootstock"));
    // A type without an instance leaves the cell without one.
    world.SetFrontBlockWithInstance(3, 3, Id("rock"), true);
    EXPECT_FALSE(blocks->GetInstanceAt(CellPos{3, 3}));
    // The total is checked as well as the cell, so an instance that was only detached from its
    // cell would still be noticed.
    EXPECT_EQ(blocks->GetInstanceCount(), 0u);
    BlocksManager::ReleaseInstance();
}

TEST_F(WorldBuildTest, ACrashBackBlockReplacesTheWallWithItsDrops)
{
    world.GetCell(2, 2)->back = static_cast<int16_t>(Id("wall"));
    // Plain rock on a cell with a wall goes to the front, but crash_back makes brick take the
    // wall's place in the back layer. The old wall falls as one wood, the resource it is defined
    // with.
    world.BuildBlock(2, 2, Id("brick"), true, false);
    EXPECT_EQ(Layers(2, 2), (std::array<int32_t, 2>{-1, Id("brick")}));
    ASSERT_EQ(world.GetDroppedEntities().size(), 1u);
    EXPECT_EQ(world.GetDroppedEntities()[0]->GetResource(), ResourceIndex("wood"));
}

TEST_F(WorldBuildTest, BuildingOverAScaffoldGivesItsResourceBack)
{
    world.BuildBlock(3, 3, Id("scaffoldblock"), true, false);
    ASSERT_EQ(world.FindEntitiesAtCell(CellPos{3, 3}).size(), 1u);
    // The scaffold is an item entity standing at the cell, not just a block. Building over it
    // removes the entity and puts the plank it cost into the stock, so nothing is left lying on
    // the ground.
    world.BuildBlock(3, 3, Id("rock"), true, true);
    EXPECT_TRUE(world.FindEntitiesAtCell(CellPos{3, 3}).empty());
    EXPECT_EQ(world.GetStockCount(ResourceIndex("plank")), 1);
    EXPECT_EQ(world.GetFrontBlockIndex(3, 3), Id("rock"));
}

TEST_F(WorldBuildTest, WaterAndLights)
{
    // A water type places no block: water here, only the event on a joined client.
    world.BuildBlock(1, 6, Id("pool"), true, false);
    // The fifth is set at the water's next step.
    EXPECT_EQ(Water::For(world).GetQueuedUnits(), (std::vector<vec2i>{Water::CellToUnit(world, CellPos{1, 6})}));
    EXPECT_EQ(Layers(1, 6), (std::array<int32_t, 2>{-1, -1}));
    NetworkHelper::SetRole(NetworkHelper::Role::JoinedClient);
    world.BuildBlock(2, 6, Id("pool"), true, false);
    // The client leaves its own water untouched and sends event 10 instead.
    EXPECT_EQ(Water::GetWaterLevel(world, CellPos{2, 6}), 0);
    ASSERT_EQ(NetworkHelper::GetSentGameEvents().size(), 1u);
    EXPECT_EQ(NetworkHelper::GetSentGameEvents()[0].kind, 10);
    // Back to playing alone, so the builds below take effect in this world.
    NetworkHelper::SetRole(NetworkHelper::Role::Alone);
    // A light built into 3 fifths of water is out.
    Water::SetCellWater(world, CellPos{4, 6}, 3);
    world.BuildBlock(4, 6, Id("lamp"), true, true);
    world.BuildBlock(5, 6, Id("lamp"), true, true);
    EXPECT_TRUE(world.TestCellFlags(4, 6, CellFlags::kAlternate));
    EXPECT_FALSE(world.TestCellFlags(5, 6, CellFlags::kAlternate));
    // The lamp that is out still has its light record: kAlternate on the cell marks it as out, and
    // the record is not removed.
    EXPECT_EQ(world.GetStaticLights().size(), 2u);
    // A lit entity at a cell adds its light; at no cell it adds none.
    world.CreateItemEntity(world.FindItem(HashString("lantern")), InvalidCellPosition, nullptr, -1);
    EXPECT_EQ(world.GetStaticLights().size(), 2u);
    world.BuildBlock(6, 2, Id("lanternblock"), true, false);
    ASSERT_EQ(world.GetStaticLights().size(), 3u);
    // The radius is taken from the light="3" of the item, as the block itself defines none.
    EXPECT_EQ(world.GetStaticLights()[2].radius, 3);
}

TEST_F(WorldBuildTest, TheTenthDeviceAndTimedCrashes)
{
    // Fills row 7 with eight machines, and the ninth goes to (0, 6), since 7 - 8 / 8 is 6.
    for (int32_t i = 0; i < 9; ++i)
        world.BuildBlock(i % 8, 7 - i / 8, Id("machine"), true, true);
    // Were this one counted, it would be the tenth and unlock the achievement too early.
    world.BuildBlock(1, 5, Id("machine"), false, true); // not the colony's
    EXPECT_FALSE(Store::IsAchievementSet("ACH_MANUFACTURER"));
    world.BuildBlock(2, 5, Id("machine"), true, true);
    EXPECT_TRUE(Store::IsAchievementSet("ACH_MANUFACTURER"));
    WorldClock = 10.0f;
    world.BuildBlock(3, 3, Id("fuse"), true, true);
    world.BuildBlock(4, 3, Id("dud"), true, true);
    // Fuse, dud and fuse again must leave one record: a crash time of 0 makes none, and the second
    // fuse takes over the record of its cell. Its time is the clock plus crash_time, 10 + 5 = 15.
    world.BuildBlock(3, 3, Id("fuse"), true, true); // replaces the cell's record
    const auto& removals = world.GetRunningState().timedRemovals;
    ASSERT_EQ(removals.size(), 1u);
    EXPECT_EQ(removals[0].index, world.CellToIndex(3, 3));
    EXPECT_EQ(removals[0].blockIndex, Id("fuse"));
    EXPECT_FLOAT_EQ(removals[0].time, 15.0f);
}

TEST_F(WorldBuildTest, MarksOfWorkAndDigOrders)
{
    // Two different clock values show which call the start time comes from.
    WorldClock = 4.0f;
    world.MarkCell(CellPos{2, 2}, 0);
    WorldClock = 6.0f;
    world.MarkCell(CellPos{2, 2}, 7); // a free mark only takes the time and owner
    // at() would throw if the mark were missing, where operator[] would quietly add an empty one.
    CellMark& mark = world.GetCellMarks().at(world.CellToIndex(2, 2));
    EXPECT_FLOAT_EQ(mark.startTime, 6.0f);
    EXPECT_EQ(mark.duration, 7);
    EXPECT_TRUE(world.TestCellFlags(2, 2, CellFlags::kMarked));
    // A strike mark keeps a mark that is not done and replaces a done one.
    world.MarkCellForStrike(CellPos{2, 2}, 3.0f);
    EXPECT_EQ(world.GetCellMarks().at(world.CellToIndex(2, 2)).duration, 7);
    world.GetCellMarks().at(world.CellToIndex(2, 2)).done = 1;
    world.MarkCellForStrike(CellPos{2, 2}, 3.0f);
    // Looked up again instead of read through the earlier reference, since the strike is expected
    // to have put a new mark in its place.
    const CellMark& strike = world.GetCellMarks().at(world.CellToIndex(2, 2));
    EXPECT_EQ(strike.done, 0);
    EXPECT_FLOAT_EQ(strike.strength, 3.0f);
    EXPECT_FLOAT_EQ(strike.initialStrength, 3.0f);
    world.MarkCell(CellPos{-1, 2}, 1);
    world.MarkCellForStrike(CellPos{2, 20}, 1.0f);
    // Neither position outside the 8 x 8 grid adds a mark, so the one from above is still the only
    // one.
    EXPECT_EQ(world.GetCellMarks().size(), 1u);
}

TEST_F(WorldBuildTest, APeersBlockChangeIsCheckedBeforeItIsApplied)
{
    // Builds a message of 20 bytes: the id 23, then x, y and block as four bytes each with the
    // lowest first, then seven more. The first of those seven chooses the front layer, and the
    // fourth is the player, here 2.
    auto message = [](int32_t x, int32_t y, int32_t block, uint8_t front) {
        std::vector<uint8_t> out{23};
        for (int32_t v : {x, y, block})
            for (int i = 0; i < 4; ++i)
                out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
        out.insert(out.end(), {front, 0, 0, 2, 0, 0, 0});
        return out;
    };
    // Each refused message breaks one rule: a position outside the grid, a block index too large
    // or negative, a length of 19, or the id 22. The short one is filled with 23 so that its id is
    // right and only its length is wrong.
    struct Case
    {
        std::vector<uint8_t> bytes;
        bool applied;
    } cases[] = {
        {message(1, 1, Id("rock"), 1), true},
        {message(2, 1, Id("wall"), 0), true},
        {message(8, 1, Id("rock"), 1), false}, // outside the grid
        {message(1, -1, Id("rock"), 1), false},
        {message(3, 3, 999, 1), false}, // not in the table
        {message(3, 3, -2, 1), false},
        {std::vector<uint8_t>(19, 23), false},                                                      // short
        {std::vector<uint8_t>{22, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}, false}, // another id
    };
    for (const Case& c : cases)
        EXPECT_EQ(world.ApplyBlockChange(c.bytes.data(), c.bytes.size()), c.applied);
    EXPECT_EQ(world.GetFrontBlockIndex(1, 1), Id("rock"));
    // The player comes from the message itself, which shows that the tail is read as well as the
    // position and block.
    EXPECT_EQ(world.GetCellPlayer(1, 1), 2);
    EXPECT_EQ(world.GetBackBlockIndex(2, 1), Id("wall"));
    // Both messages with a bad block index aimed at this cell, and a refusal must leave it as it
    // was.
    EXPECT_EQ(world.GetFrontBlockIndex(3, 3), -1);
    // The length given is the valid one, so it is the null pointer that has to be caught, before
    // the id is read.
    EXPECT_FALSE(world.ApplyBlockChange(nullptr, 20));
}
} // namespace

TEST_F(WorldBuildTest, APlatformBuiltOnBothSidesOfAWarehouseDoorClosesTheGap)
{
    // The warehouse made joins the world's warehouse list.
    world.BuildBlock(3, 2, Id("depotblock"), true, true);
    ASSERT_NE(world.FindItemEntity(Prop_warehouse), nullptr);
    const int32_t plank = Id("plank");
    world.BuildBlock(5, 3, plank, true, true);
    EXPECT_EQ(world.GetFrontBlockIndex(4, 3), -1) << "one side alone bridges nothing";
    // The second side completes the pair: with planks at x = 1 and 5 in row 3, the three cells
    // between them, 2 to 4, are filled in the front layer.
    world.BuildBlock(1, 3, plank, true, true);
    for (int32_t x = 2; x <= 4; ++x)
        EXPECT_EQ(world.GetFrontBlockIndex(x, 3), plank) << x;
    // A block of the normal layer bridges nothing.
    world.BuildBlock(5, 4, Id("rock"), true, true);
    world.BuildBlock(1, 4, Id("rock"), true, true);
    EXPECT_EQ(world.GetFrontBlockIndex(3, 4), -1);
}
