// Block destruction: the layer chosen, the blocks that go with the dug one (walls, columns, blocks
// standing on it), locks, the drops and ingredients thrown out, the coin reward, the peers'
// message and the rewards of the colony.
#include "Source/Game/app/Game.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/HLK_Client.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/world/BlocksManager.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "core/GlobalEvents.h"
#include "core/Random.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using worldtest::WorldDataTest;

namespace
{
// These names come back as the keys of Dropped(), so the tests compare drops by the text written
// here. The recipe written in SetUp makes "chair" out of "leg" and "seat".
const char* const kCrashResources = R"(
    <resource name="stone"/><resource name="wood"/><resource name="coal"/><resource name="ore"/>
    <resource name="coin" properties="money"/><resource name="chair"/><resource name="leg"/>
    <resource name="seat"/>)";

// A block with a column gets one type per part, named part first: "trunk" yields "toptrunk",
// "pillartrunk" and "bottomtrunk". The order of gem1 to gem4 matters, because the stages of a
// deposit are found as consecutive types. Each gem has a resource of its own, so a drop tells
// which stage was broken.
const char* const kCrashBlocks = R"(
    <block name="rock" resource="stone" properties="stone"/>
    <block name="wall" draw_layer="back" resource="coal"/>
    <block name="torch" backneed="true" resource="wood"/>
    <block name="trunk" resource="wood"><collumn>
        <block name="top"/><block name="pillar"/><block name="bottom"/></collumn></block>
    <block name="stalk" resource="wood" properties="no_chain_crash"><collumn>
        <block name="top"/><block name="pillar"/><block name="bottom"/></collumn></block>
    <block name="bedrock" resource="stone" properties="no_break"/>
    <block name="flower" resource="wood" properties="plant"/>
    <block name="vein" resource="ore" properties="resource"/>
    <block name="moss" resource="wood" nodigunder="true"/>
    <block name="pyramid" properties="pyramid_block"/>
    <block name="chairblock" resource="chair" properties="back_voduv_oncrash,lost=5"/>
    <block name="stoolblock" resource="chair" properties="back_voduv_oncrash"/>
    <block name="crystal" resource="stone" properties="spawn_resource"/>
    <block name="coiner" properties="affect_block,drop_money_chance=5"/>
    <block name="desk" properties="table"/>
    <block name="gem1" resource="coal" properties="spawn_resource"/>
    <block name="gem2" resource="ore" properties="spawn_resource"/>
    <block name="gem3" resource="wood" properties="spawn_resource"/>
    <block name="gem4" resource="stone" properties="spawn_resource"/>)";

// Each test writes blocks straight into the cells of an 8 x 8 grid, breaks them through
// World::CrashBlock and then reads back the cells, the dropped entities, the counters and the sent
// messages. The world, the store, the blocks manager and the network settings are shared state, so
// SetUp builds them and TearDown puts them back.
class WorldCrashTest : public WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        Resources(kCrashResources);
        Blocks(kCrashBlocks);
        dir.Write("data/recipes.xml",
                  R"(<recipes><recipe name="chair" produce="chair" ingredients="leg-1,seat-2"/></recipes>)");
        // Resources go first, since both the recipes and the blocks refer to them by name.
        world.LoadVoduvResources(String("data/voduv_resources.xml"));
        world.LoadRecipes(String("data/recipes.xml"));
        world.LoadBlocks(String("data/blocks.xml"), String(), 0);
        // A fresh world's running state: no coin threshold drawn, the dig history on.
        world.ClearContents();
        world.Create(8, 8);
        // With all flags at zero a cell is neither locked nor built by the colony, so a test sees
        // just the flags it sets itself.
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 8; ++x)
                world.GetCell(x, y)->flags = 0;
        // The coin threshold is drawn at random; a fixed seed makes a run repeatable.
        Random::Seed(7);
        Store::Init();
        StoreAchievements::Init(nullptr);
        Store::RunCallbacks(); // the user's statistics arrive
        // The pointer is not kept: the tests reach the manager through BlocksManager::Instance(),
        // and TearDown gives it up with ReleaseInstance().
        new BlocksManager();
    }
    void TearDown() override
    {
        // Achievements are cleared while the store is still running. The tests first check that an
        // achievement is not set, so one left over from an earlier run would fail them.
        for (const char* name : {"ACH_MINER_MASTER", "ACH_PERSISTENCE"})
            Store::ClearAchievement(name);
        StoreAchievements::Shutdown();
        Store::Shutdown();
        BlocksManager::ReleaseInstance();
        // From here on the process-wide settings that single tests change go back to their
        // defaults: unlimited resources, the sent messages, the player index, the role and, with
        // the Game instance, the network mode.
        HLK_Client::SetUnlimitedResources(false);
        NetworkHelper::GetSentMessages().clear();
        NetworkHelper::SetLocalPlayerIndex(-1);
        NetworkHelper::SetRole(NetworkHelper::Role::Alone);
        Game::ReleaseInstance();
        // Listeners are removed by their owner. The event counter of the unlimited resources test
        // points to a local variable of the test body, which is gone by now, so it must not stay
        // registered.
        RemoveGlobalEventListeners(this);
        WorldDataTest::TearDown();
    }
    int32_t Id(const char* name) { return Block(name).id; }
    // Writes the cell directly, without telling the BlocksManager. A test that needs a block
    // instance, as for deposits and coin devices, has to call OnBlockPlaced itself afterwards.
    void Front(int32_t x, int32_t y, const char* name) { world.GetCell(x, y)->front = static_cast<int16_t>(Id(name)); }
    void Back(int32_t x, int32_t y, const char* name) { world.GetCell(x, y)->back = static_cast<int16_t>(Id(name)); }
    // The dropped entities by resource name.
    std::map<std::string, int> Dropped()
    {
        // Counts entities, not units, and covers everything dropped since the test began, so
        // expected values add up from dig to dig. The map is a copy: asking it for a missing name
        // gives 0 and leaves the world alone.
        std::map<std::string, int> counts;
        for (const Ref<DynamicEntity>& e : world.GetDroppedEntities())
            ++counts[std::string(world.GetResource(e->GetResource())->name.Text())];
        return counts;
    }
    // A dig by a dwarf (digger 1) with drops.
    void Dig(int32_t x, int32_t y, int32_t blockIndex = -1) { world.CrashBlock(x, y, blockIndex, 1, 0, false, true); }
};

TEST_F(WorldCrashTest, FrontFirstThenTheWall)
{
    Front(2, 2, "rock");
    Back(2, 2, "wall");
    Dig(2, 2);
    EXPECT_EQ(world.GetFrontBlockIndex(2, 2), -1);
    EXPECT_EQ(world.GetBackBlockIndex(2, 2), Id("wall"));
    EXPECT_EQ(Dropped(), (std::map<std::string, int>{{"stone", 1}}));
    Dig(2, 2);
    EXPECT_EQ(world.GetBackBlockIndex(2, 2), -1);
    EXPECT_EQ(Dropped(), (std::map<std::string, int>{{"stone", 1}, {"coal", 1}}));
    // A block index that matches neither layer, or an empty cell, changes nothing.
    Front(3, 3, "rock");
    // The cell holds a rock in front and nothing behind, so the wall's index fits neither layer.
    world.CrashBlock(3, 3, Id("wall"), 1, 0, false, true);
    EXPECT_EQ(world.GetFrontBlockIndex(3, 3), Id("rock"));
    world.CrashBlock(-1, 3, -1, 1, 0, false, true);
    world.CrashBlock(3, 99, -1, 1, 0, false, true);
    // Just the two successful digs count; the mismatched index and the two positions outside the
    // grid add nothing.
    EXPECT_EQ(world.GetDugBlockCount(), 2);
}

TEST_F(WorldCrashTest, AWallTakesTheBlockThatNeedsItEvenWithoutDrops)
{
    Front(2, 2, "torch");
    Back(2, 2, "wall");
    // Naming the wall's index reaches the back layer although a torch stands in front. The torch
    // has "backneed", so it cannot stay without the wall.
    world.CrashBlock(2, 2, Id("wall"), 1, 0, false, false);
    EXPECT_EQ(world.GetFrontBlockIndex(2, 2), -1);
    EXPECT_EQ(world.GetBackBlockIndex(2, 2), -1);
    EXPECT_EQ(Dropped(), (std::map<std::string, int>{{"wood", 1}})) << "the torch drops, the wall does not";
}

TEST_F(WorldCrashTest, AColumnGoesWholeBottomFirstUnlessItsBlocksGoAlone)
{
    struct Case
    {
        const char* column;
        std::vector<int32_t> left; // rows still holding a block, top to bottom
    } cases[] = {{"trunk", {}}, {"stalk", {1, 3, 4}}};
    // In "trunk" one dig takes all four rows. "stalk" has "no_chain_crash", so only the dug row 2
    // goes and rows 1, 3 and 4 stay.
    for (const Case& c : cases)
    {
        world.Create(8, 8);
        const std::string name(c.column);
        Front(2, 1, ("top" + name).c_str());
        Front(2, 2, ("pillar" + name).c_str());
        Front(2, 3, ("pillar" + name).c_str());
        Front(2, 4, ("bottom" + name).c_str());
        // The dropped entities of the previous case may still be in the list, so each case looks
        // only at those added after this point.
        const size_t before = world.GetDroppedEntities().size();
        Dig(2, 2);
        std::vector<int32_t> left;
        for (int32_t y = 0; y < 8; ++y)
            if (world.GetFrontBlockIndex(2, y) >= 0)
                left.push_back(y);
        EXPECT_EQ(left, c.left) << c.column;
        const auto& dropped = world.GetDroppedEntities();
        // One drop per block gone: 4 - 0 = 4 for the trunk, 4 - 3 = 1 for the stalk.
        ASSERT_EQ(dropped.size() - before, 4u - c.left.size()) << c.column;
        if (c.left.empty())
        {
            // Rows grow downwards, so a larger y lies lower. Falling y values along the list show
            // that the bottom block was broken first.
            for (size_t i = before; i + 1 < dropped.size(); ++i)
                EXPECT_GT(dropped[i]->GetTransform()->GetPosition().y, dropped[i + 1]->GetTransform()->GetPosition().y)
                    << "bottom first";
        }
    }
}

TEST_F(WorldCrashTest, LocksAndUnbreakableBlocksStay)
{
    Front(1, 1, "rock");
    world.GetCell(1, 1)->flags = CellFlags::kFrontLocked;
    Front(2, 1, "bedrock");
    Back(3, 1, "wall");
    world.GetCell(3, 1)->flags = CellFlags::kBackLocked;
    // Three reasons to refuse, one per column: a locked front, a "no_break" block and a locked
    // back behind an empty front. None of them may drop anything or count as dug.
    for (int32_t x = 1; x <= 3; ++x)
        Dig(x, 1);
    EXPECT_EQ(world.GetFrontBlockIndex(1, 1), Id("rock"));
    EXPECT_EQ(world.GetFrontBlockIndex(2, 1), Id("bedrock"));
    EXPECT_EQ(world.GetBackBlockIndex(3, 1), Id("wall"));
    EXPECT_TRUE(world.GetDroppedEntities().empty());
    EXPECT_EQ(world.GetDugBlockCount(), 0);
}

TEST_F(WorldCrashTest, PlantsYieldOnlyAtSomeStagesAndBlocksOnTopGoToo)
{
    // Pairs of growth stage and expected wood: stages 0, 3 and 5 yield one, the others nothing.
    const std::pair<int, int> stages[] = {{0, 1}, {1, 0}, {2, 0}, {3, 1}, {4, 0}, {5, 1}};
    for (auto [stage, wood] : stages)
    {
        world.Create(8, 8);
        Front(2, 2, "flower");
        // The stage sits in the top three bits of the extra flags, so stage 5 is stored as 5 << 5
        // = 160. The dig must set the whole byte back to 0, or the next block in the cell would
        // start with an old stage.
        world.GetCell(2, 2)->extraFlags = static_cast<uint8_t>(stage << 5);
        const size_t before = world.GetDroppedEntities().size();
        Dig(2, 2);
        EXPECT_EQ(world.GetDroppedEntities().size() - before, static_cast<size_t>(wood)) << stage;
        EXPECT_EQ(world.GetCellExtraFlags(2, 2), 0) << stage;
    }
    // A "nodigunder" block above falls with the block under it.
    Front(4, 3, "moss");
    Front(4, 4, "rock");
    Dig(4, 4);
    EXPECT_EQ(world.GetFrontBlockIndex(4, 3), -1);
}

TEST_F(WorldCrashTest, ARegrowingDepositDropsItsStageAtEachBreakAndStays)
{
    // The stages of a deposit are consecutive block types, the full one last. Its instance
    // refuses every removal: each break drops the resources of the stage broken, and the block
    // stays, one stage smaller once the stage's hits are used up.
    Front(2, 2, "gem4");
    // Creates the instance that keeps the deposit in place; Front() alone would leave an ordinary
    // block.
    BlocksManager::Instance()->OnBlockPlaced(CellPos{2, 2}, Id("gem4"), false);
    ASSERT_TRUE(BlocksManager::Instance()->GetInstanceAt(CellPos{2, 2}));
    int breaks = 0;
    // The limit of 20 ends the loop if the deposit never shrinks.
    while (world.GetFrontBlockIndex(2, 2) == Id("gem4") && breaks < 20)
    {
        Dig(2, 2);
        ++breaks;
    }
    EXPECT_GE(breaks, 5);
    EXPECT_LE(breaks, 15);
    EXPECT_EQ(world.GetFrontBlockIndex(2, 2), Id("gem3"));
    // Every break gives one stone, including the last one, which turns gem4 into gem3: the drop
    // belongs to the stage broken, not to the one that follows.
    EXPECT_EQ(Dropped(), (std::map<std::string, int>{{"stone", breaks}}));
    Dig(2, 2);
    EXPECT_EQ(world.GetFrontBlockIndex(2, 2), Id("gem3"));
    EXPECT_EQ(Dropped(), (std::map<std::string, int>{{"stone", breaks}, {"wood", 1}}));

    // Without its instance the block goes like any other, with its drops.
    BlocksManager::Instance()->RemoveInstance(CellPos{2, 2}, true);
    Dig(2, 2);
    EXPECT_EQ(world.GetFrontBlockIndex(2, 2), -1);
    EXPECT_FALSE(BlocksManager::Instance()->GetInstanceAt(CellPos{2, 2}));
    EXPECT_EQ(Dropped(), (std::map<std::string, int>{{"stone", breaks}, {"wood", 2}}));
}

TEST_F(WorldCrashTest, IngredientsComeBackLessTheLostShare)
{
    // No share lost: one unit of every ingredient entry; a share above 1 loses all of them.
    Front(1, 1, "stoolblock");
    Front(2, 1, "chairblock");
    Dig(1, 1);
    // The recipe asks for one leg and two seats, yet one of each comes back, because an entry
    // gives one unit whatever its amount.
    EXPECT_EQ(Dropped(), (std::map<std::string, int>{{"leg", 1}, {"seat", 1}}));
    Dig(2, 1);
    // "lost=5" is above 1, so the second block adds nothing to the counts, although the block
    // itself is gone.
    EXPECT_EQ(Dropped(), (std::map<std::string, int>{{"leg", 1}, {"seat", 1}}));
    EXPECT_EQ(world.GetFrontBlockIndex(2, 1), -1);
}

TEST_F(WorldCrashTest, TheCoinFallsWhenTheCountReachesTheThreshold)
{
    // A fresh world: the first colony dig draws a threshold from 20 to 50.
    for (int32_t x = 0; x < 8; ++x)
        for (int32_t y = 0; y < 8; ++y)
            Front(x, y, "rock");
    // -1 stands for a threshold not drawn yet.
    EXPECT_EQ(world.GetRunningState().coinThreshold, -1);
    Dig(0, 0);
    const int32_t threshold = world.GetRunningState().coinThreshold;
    EXPECT_GE(threshold, 20);
    EXPECT_LE(threshold, 50);
    int32_t digs = 1;
    while (Dropped()["coin"] == 0 && digs < 64)
    {
        // Walks the grid row by row, starting after the cell already dug: digs = 1 is (1, 0), digs
        // = 8 is (0, 1).
        Dig(digs % 8, digs / 8);
        ++digs;
    }
    // The coin falls on the dig that makes the count equal to the threshold, and the count then
    // starts again from 0.
    EXPECT_EQ(digs, threshold);
    EXPECT_EQ(world.GetRunningState().coinCounter, 0);
    // Blocks the colony built count for nothing, and neither do destructions by no one.
    Front(0, 0, "rock");
    world.SetCellFlags(0, 0, CellFlags::kBuilt);
    Dig(0, 0);
    Front(0, 0, "rock");
    // Digger 0 is no one, so the count stays where it was even though the rock is not marked as
    // built.
    world.CrashBlock(0, 0, -1, 0, 0, false, true);
    EXPECT_EQ(world.GetRunningState().coinCounter, 0);
}

TEST_F(WorldCrashTest, CoinDevicesShortenTheWay)
{
    for (int32_t x = 0; x < 8; ++x)
        for (int32_t y = 1; y < 8; ++y)
            Front(x, y, "rock");
    Front(0, 0, "coiner");
    world.SetCellFlags(0, 0, CellFlags::kBuilt);
    BlocksManager::Instance()->OnBlockPlaced(CellPos{0, 0}, Id("coiner"), false);
    // After a reset the threshold -1 with a device truncates to 0: the coin falls at once.
    Dig(0, 1);
    EXPECT_EQ(Dropped()["coin"], 1);
    // One device with strength 5 divides the threshold by 6; a second adds half of that.
    struct Case
    {
        int devices;
        int32_t threshold;
        // With one device 30 / 6 = 5, and 35 / 6 = 5.83 is cut to 5, not rounded up. The case with
        // two devices has to come last, since the second device stays in the world once placed.
        int32_t digs;
    } cases[] = {{1, 30, 5}, {1, 35, 5}, {2, 30, 3}};
    for (const Case& c : cases)
    {
        if (c.devices == 2)
        {
            Front(1, 0, "coiner");
            world.SetCellFlags(1, 0, CellFlags::kBuilt);
            BlocksManager::Instance()->OnBlockPlaced(CellPos{1, 0}, Id("coiner"), false);
        }
        // Count and threshold are set by hand for each case, which keeps the random draw out of
        // the expected number of digs.
        world.GetRunningState().coinCounter = 0;
        world.GetRunningState().coinThreshold = c.threshold;
        const int before = Dropped()["coin"];
        int32_t digs = 0;
        while (Dropped()["coin"] == before && digs < 40)
        {
            ++digs;
            // The same cell is filled again before each dig, so the rocks cannot run out.
            Front(2, 2, "rock");
            Dig(2, 2);
        }
        EXPECT_EQ(digs, c.digs) << c.devices << " " << c.threshold;
    }
}

TEST_F(WorldCrashTest, UnlimitedResourcesDropNothingButStillCount)
{
    HLK_Client::SetUnlimitedResources(true);
    Front(2, 2, "rock");
    int events = 0;
    struct Counter : IContainer
    {
        int* count;
        explicit Counter(int* c) : count(c) {}
        void Invoke(const IArguments& arguments) override
        {
            // Only an event carrying a position and a block index is counted; one with other
            // arguments would leave the count at 0 and fail the test.
            if (dynamic_cast<const Arguments2<vec2i, int32_t>*>(&arguments))
                ++*count;
        }
    };
    AddGlobalEventListener(HashString("World_CrashBlock"), GlobalEventListener{new Counter(&events), this});
    Dig(2, 2);
    EXPECT_EQ(world.GetFrontBlockIndex(2, 2), -1);
    EXPECT_TRUE(world.GetDroppedEntities().empty());
    EXPECT_EQ(world.GetDugBlockCount(), 1);
    EXPECT_EQ(events, 1);
    EXPECT_EQ(world.GetRunningState().digHistory.size(), 1u);
}

TEST_F(WorldCrashTest, AJoinedClientLeavesHostOnlyBlocksToTheHost)
{
    Game::Instance()->SetNetworkMode(2);
    NetworkHelper::SetLocalPlayerIndex(2);
    NetworkHelper::SetRole(NetworkHelper::Role::JoinedClient);
    Front(3, 4, "crystal");
    // The digger's eight bytes all differ, so the expected message below also fixes their order.
    // "crystal" is a "spawn_resource" block, which a joined client may only report: its own grid
    // and drops stay as they are.
    world.CrashBlock(3, 4, -1, 0x0102030405060708ull, 0, true, true);
    EXPECT_EQ(world.GetFrontBlockIndex(3, 4), Id("crystal"));
    EXPECT_TRUE(world.GetDroppedEntities().empty());
    auto& sent = NetworkHelper::GetSentMessages();
    ASSERT_EQ(sent.size(), 1u);
    // The 32 bytes are the message number 22, x, y and the block index -1 in four bytes each, the
    // digger and the entity in eight each, then three single-byte flags. Numbers go lowest byte
    // first, so the digger reads 8 down to 1. The last byte, at index 31, is the host-only flag.
    const std::vector<uint8_t> expected{22, 3, 0, 0, 0, 4, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 8, 7, 6,
                                        5,  4, 3, 2, 1, 0, 0, 0, 0, 0,    0,    0,    0,    1, 1, 1};
    EXPECT_EQ(sent[0].bytes, expected);
    // An ordinary block is sent with host-only 0 and goes locally, without a second message for
    // the layer change.
    sent.clear();
    Front(4, 4, "rock");
    world.CrashBlock(4, 4, -1, 0, 0, false, true);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].bytes[0], 22);
    EXPECT_EQ(sent[0].bytes[31], 0);
    EXPECT_EQ(world.GetFrontBlockIndex(4, 4), -1);
}

TEST_F(WorldCrashTest, TheLastOreAndTheTenthPyramidBlock)
{
    Front(1, 1, "vein");
    // The wall is not a "resource" block, so it does not take part in the search for remaining
    // ore.
    Back(2, 1, "wall");
    Front(3, 1, "vein");
    // The vein at (3, 1) is still there, so this is not yet the last one.
    Dig(1, 1);
    EXPECT_FALSE(Store::IsAchievementSet("ACH_MINER_MASTER"));
    Dig(3, 1);
    EXPECT_TRUE(Store::IsAchievementSet("ACH_MINER_MASTER"));
    // The pyramid counter lives for the whole program.
    int32_t y = 0;
    // Tops the count up to nine from the lower value it has at this point, so the dig after the
    // loop is the tenth. The row wraps at 8 to stay inside the grid.
    while (World::GetPyramidBlockCount() < 9)
    {
        Front(5, y % 8, "pyramid");
        Dig(5, y % 8);
        ++y;
    }
    EXPECT_FALSE(Store::IsAchievementSet("ACH_PERSISTENCE"));
    Front(6, 6, "pyramid");
    Dig(6, 6);
    EXPECT_TRUE(Store::IsAchievementSet("ACH_PERSISTENCE"));
}
TEST_F(WorldCrashTest, AnEntityGoesInsteadOfTheBlockAndATableDropsWhatLiesOnIt)
{
    Ref<Item> crate(new Item());
    crate->name = HashString("crate");
    Front(2, 2, "rock");
    ItemEntity* entity = world.CreateItemEntity(crate.Get(), CellPos{2, 2}, nullptr, -1);
    ASSERT_NE(entity, nullptr);
    // A nonzero entity identifier turns the strike on that entity: it is destroyed, and the rock
    // in the same cell neither breaks nor drops, although drops are asked for.
    world.CrashBlock(2, 2, -1, 1, entity->GetIdentifier(), false, true);
    EXPECT_TRUE(entity->IsDestroyed());
    EXPECT_EQ(world.GetFrontBlockIndex(2, 2), Id("rock")) << "the block stays";
    EXPECT_TRUE(world.GetDroppedEntities().empty());

    Front(4, 4, "desk");
    std::vector<DynamicEntity*> lying;
    // Cell 4 spans 4 to 5 cell sizes, so 4.5 is its middle, used for x and y alike.
    const float centre = 4.5f * static_cast<float>(world.GetCellSize());
    // The new entities are appended to the list: two pieces of wood over the desk become entries 0
    // and 1, and the one 80 units to the right becomes entry 2.
    world.DropResourcesAt(lying, ResourceIndex("wood"), -1, 2, centre, centre, 1);
    world.DropResourcesAt(lying, ResourceIndex("wood"), -1, 1, centre + 80.0f, centre, 1);
    Dig(4, 4);
    // Breaking the table takes the two pieces in its cell out of their resting state, while the
    // third keeps state 1.
    EXPECT_EQ(lying[0]->GetRestState(), 0);
    EXPECT_EQ(lying[1]->GetRestState(), 0);
    EXPECT_EQ(lying[2]->GetRestState(), 1) << "it lies on another cell";
}
} // namespace
