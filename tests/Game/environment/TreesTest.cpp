// The tree registry: vegetation templates, growth, saplings and their places, groves, felled
// cells, and the trees block of the world save at its versions.
#include "Source/Game/environment/Trees.h"
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/CharTask.h"
#include "Source/Game/environment/EnvironmentRecordVersions.h"
#include "Source/Game/environment/VegetationTemplate.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/WorldClock.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/LevelPrism.h"
#include "Source/Game/world/World.h"
#include "Source/Game/world/WorldCell.h"
#include "core/Config.h"
#include "core/FileUtils.h"
#include "core/Random.h"
#include "core/SaveVersion.h"
#include "core/XmlLoader.h"
#include "tests/Game/world/WorldTestSupport.h"
#include "tests/support/AllocationProbe.h"
#include "tests/support/LittleEndianBytes.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testsupport::MemoryByteStream;

namespace
{
constexpr int32_t kWidth = 40;
constexpr int32_t kHeight = 20;
// Rows count downwards: the dirt fills rows 10 to 19, and a tree's foot stands in row kGround - 1
// = 9 and grows towards smaller rows.
constexpr int32_t kGround = 10;

// The fixture gives the tests a flat 40 by 20 world with dirt from kGround down, a forest template
// and small round config numbers, so that the expected times and counts can be worked out by hand.
// The helpers put up trunks and ask the registry for its planting places.
class TreesTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, since the description files and the world used below belong
        // to it.
        WorldDataTest::SetUp();
        Resources(R"(<resource name="wood"/>)");
        // An oak's column is built from other blocks (top and pillar), so a grown trunk need not
        // consist of the oak index alone; OfTree allows for this. Both trees ask for dirt, which
        // is why tests turn ground to rock to take a column out of play.
        Blocks(R"(<block name="dirt" properties="dirt"><block name="dirt_roots" properties="roots,dirt"/></block>
                  <block name="rock" properties="stone"/>
                  <block name="oak" through="true" properties="tree,props=dirt">
                      <collumn><block name="top"/><block name="pillar"/></collumn></block>
                  <block name="pine" through="true" properties="tree,props=dirt,max_height=2"><collumn><block name="top"/></collumn></block>
                  <block name="pillar" through="true"><collumn/></block>)");
        // The four forest items cover the forms an entry can take: percent points and a fractional
        // height range, plain numbers, a name without a block type, and a second entry for a block
        // type already listed. The bare template exists but has no items.
        Templates(R"(<vegetation><forest><item name="oak" points="10%" height="2.4,5.6" width="3"/>
                     <item name="pine" points="7" height="3"/><item name="nothing"/><item name="oak" height="9"/></forest>
                     <bare/></vegetation>)");
        dir.Write("levels/woods.xml", R"(<level name="woods"><params><vegetationTemplate value="forest"/>
                  </params></level>)");
        // The loader is made anew after the description files are written, so that its Load reads
        // this test's files.
        XmlLoader::ReleaseInstance();
        (new XmlLoader())->Load();
        LoadResourcesAndBlocks();
        world.Create(kWidth, kHeight);
        world.SetHorizonRow(kGround);
        world.InitServices();
        for (int32_t x = 0; x < kWidth; ++x)
            for (int32_t y = kGround; y < kHeight; ++y)
                world.GetCell(CellPos{x, y})->front = static_cast<int16_t>(Index("dirt"));
        // Start and shop share the leftmost column, so the ground kept free around them takes
        // little of the row. Tests that check this exclusion move them inland.
        world.SetStartCell(CellPos{0, kGround - 1});
        world.SetShopCell(CellPos{0, kGround - 1});
        Config* config = Config::Instance();
        // One tree grows a step in 100 s, the count limit is 50% of the 40 columns, and a felled
        // cell stays closed for 10 s. Tests that need other limits overwrite them after SetUp.
        config->treesgrowthtime = 100.0f;
        config->maxtreecountprocent = 50;
        config->radiusneartree = 3;
        config->grovemaxnumber = 3;
        config->grovebetweendistance = 4;
        config->treefelledtime = 10.0f;
        (new LevelConfig())->ReadDescription(String("levels/woods.xml"));
        // Felled cells are timed against this global clock, so it restarts at zero, and the fixed
        // seed keeps the random choice of places and kinds repeatable.
        WorldClock = 0.0f;
        Random::Seed(11);
    }
    void TearDown() override
    {
        // Tests create an AIManager with new and may leave it alive; releasing the singletons here
        // keeps orders and settings from reaching the next test.
        AIManager::ReleaseInstance();
        LevelPrism::ReleaseInstance();
        LevelConfig::ReleaseInstance();
        Config::ReleaseInstance();
        // The interval test ends with the client flag set, and the flag is static, so it is put
        // back here.
        NetworkHelper::SetHlkClientExists(false);
        WorldDataTest::TearDown();
    }
    int32_t Index(const char* name) const { return world.FindBlockTypeIndex(HashString(name)); }
    // Whether the cell's front block is the tree type or one of its column blocks.
    bool OfTree(int32_t x, int32_t y, int32_t blockIndex) const
    {
        // An empty cell gives no front block and counts as no tree. A column block has its own id,
        // so its base type is compared as well.
        const BlockType* front = world.GetFrontBlock(x, y);
        return front && (front->id == blockIndex || (front->GetBase() && front->GetBase()->id == blockIndex));
    }
    // The registry is asked from the world at each use, so no reference is held while a test
    // recreates or reloads the world.
    Trees& T() { return *world.GetTrees(); }
    // A trunk of the block type standing on the ground at the column, registered.
    void Stand(int32_t x, int32_t height, int32_t maxHeight, const char* type = "oak")
    {
        // The trunk is filled from the foot upwards: a height of 2 takes rows 9 and 8, which
        // leaves row 7 (kGround - 3) as the next cell to grow into.
        for (int32_t i = 0; i < height; ++i)
            world.GetCell(CellPos{x, kGround - 1 - i})->front = static_cast<int16_t>(Index(type));
        // The record takes the height limit before the current height. Blocks and record are set
        // separately, because the registry keeps its own list and does not find trunks by itself
        // here.
        T().RegisterTree(TreeRec{x, kGround - 1, maxHeight, height, Index(type)});
    }
    std::vector<int32_t> CandidateColumns()
    {
        // The list is collected afresh at each call, so the answer reflects the orders, flags and
        // blocks set just before.
        std::vector<Trees::Candidate> out;
        T().CollectCandidates(out);
        std::vector<int32_t> columns;
        for (const Trees::Candidate& c : out)
            columns.push_back(c.x);
        return columns;
    }
    bool IsCandidate(int32_t x)
    {
        const std::vector<int32_t> columns = CandidateColumns();
        return std::find(columns.begin(), columns.end(), x) != columns.end();
    }
};

TEST_F(TreesTest, VegetationTemplateEntriesReadTheirForms)
{
    // The world is made 300 columns wide so that the oak's 10% gives 30 points, a value that
    // cannot be mistaken for the number 10 read as it stands.
    world.Create(300, kHeight);
    std::vector<VegetationTemplate> entries;
    LoadVegetationTemplates(IGameWorld::Of(&world), "forest", entries);
    // The size is asserted because the loop below indexes the four expected rows by it.
    ASSERT_EQ(entries.size(), 4u);
    struct Expect
    {
        const char* name;
        int32_t points, heightMin, heightMax, widthMin, widthMax;
    };
    // Height bounds are rounded, so 2.4 becomes 2 and 5.6 becomes 6. A single number sets both
    // bounds, an omitted range gives 0 and 0, and omitted points give 2.
    const Expect expected[] = {
        {"oak", 30, 2, 6, 3, 3}, {"pine", 7, 3, 3, 0, 0}, {"nothing", 2, 0, 0, 0, 0}, {"oak", 2, 9, 9, 0, 0}};
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const Expect& e = expected[i];
        EXPECT_EQ(entries[i].name, e.name);
        EXPECT_EQ(entries[i].points, e.points) << e.name;
        EXPECT_EQ(entries[i].heightMin, e.heightMin) << e.name;
        EXPECT_EQ(entries[i].heightMax, e.heightMax) << e.name;
        EXPECT_EQ(entries[i].widthMin, e.widthMin) << e.name;
        EXPECT_EQ(entries[i].widthMax, e.widthMax) << e.name;
        EXPECT_TRUE(entries[i].cells.empty());
    }
    EXPECT_EQ(entries[0].blockIndex, Index("oak"));
    EXPECT_EQ(entries[2].blockIndex, -1) << "an entry whose block type is missing stays";

    for (const char* missing : {"bare", "nowhere"})
    {
        // The list starts with one entry of its own, so the test shows that a template without
        // items and an unknown template name neither add to the list nor empty it.
        std::vector<VegetationTemplate> kept(1);
        LoadVegetationTemplates(IGameWorld::Of(&world), missing, kept);
        EXPECT_EQ(kept.size(), 1u) << missing;
    }
}

TEST_F(TreesTest, KindsComeFromTheTemplateOncePerBlockType)
{
    T().LoadKinds();
    // Four template entries give three kinds because oak is listed twice. The second oak's height
    // of 9 is dropped, and the entry without a block type still takes a place with index -1.
    ASSERT_EQ(T().GetKinds().size(), 3u);
    EXPECT_EQ(T().GetKinds()[0].blockIndex, Index("oak"));
    EXPECT_EQ(T().GetKinds()[0].maxHeight, 6) << "the first entry of a block type decides";
    EXPECT_EQ(T().GetKinds()[1].blockIndex, Index("pine"));
    EXPECT_EQ(T().GetKinds()[2].blockIndex, -1);
}

TEST_F(TreesTest, TheSaplingIntervalFollowsTheNumberOfTrees)
{
    struct Case
    {
        int32_t trees;
        const char* param;
        bool client;
        float interval;
    };
    // Without trees the interval is 30 s, with or without the level parameter; 100 trees with
    // parameter 2 bring it to 20 s. A client multiplies the result by 0.6: 30 becomes 18 and 20
    // becomes 12.
    const Case cases[] = {{0, nullptr, false, 30.0f}, {0, "2", false, 30.0f},    {100, "2", false, 20.0f},
                          {4, nullptr, false, 30.0f}, {0, nullptr, true, 18.0f}, {100, "2", true, 12.0f}};
    for (const Case& c : cases)
    {
        // The level settings are rebuilt for each case, so a case without the parameter does not
        // inherit the value of the one before.
        LevelConfig::ReleaseInstance();
        dir.Write("levels/p.xml", std::string("<level name=\"p\"><params>") +
                                      (c.param ? std::string("<newTreeParam value=\"") + c.param + "\"/>" : "") +
                                      "</params></level>");
        (new LevelConfig())->ReadDescription(String("levels/p.xml"));
        NetworkHelper::SetHlkClientExists(c.client);
        // The interval depends on the number of records, so the cases register bare records
        // without blocks in the world and must first drop those of the previous case.
        T().Clear();
        for (int32_t i = 0; i < c.trees; ++i)
            T().RegisterTree(TreeRec{i, 0, 3, 1, -1});
        EXPECT_FLOAT_EQ(T().NewTreeInterval(), c.interval) << c.trees << " trees, client " << c.client;
    }
}

TEST_F(TreesTest, TheFirstSaplingComesThirtySecondsAfterTheStartAndGrows)
{
    T().LoadKinds();
    // The first Update starts the registry and its timers; with a step of zero no time is used up
    // yet.
    T().Update(0.0f);
    EXPECT_TRUE(T().IsStarted());
    T().Update(29.5f);
    EXPECT_TRUE(T().GetRecords().empty());
    // 29.5 + 0.6 = 30.1 s passes the 30 s of an empty world, so the first sapling falls into this
    // step.
    T().Update(0.6f);
    ASSERT_EQ(T().GetRecords().size(), 1u);
    // The record is copied, since the growth step below changes the list while the planted
    // position is still needed.
    const TreeRec tree = T().GetRecords()[0];
    EXPECT_EQ(tree.y, kGround - 1);
    EXPECT_EQ(tree.height, 1);
    EXPECT_GE(tree.maxHeight, 2);
    EXPECT_EQ(world.GetFrontBlockIndex(tree.x, tree.y), tree.blockIndex);
    EXPECT_NEAR(T().GetGrowTimer(), 69.9f, 1e-3f) << "the first timer ran 30.1 s and stays below 100 / 1";
    // The first timer is for growth and the second for new trees. Growth is made due at once and
    // planting is put far off, so the next Update can change the height but not the number of
    // trees.
    T().SetTimers(0.0f, 1000.0f);
    // The growth step works on the record at this index, so it is set to the tree under test.
    T().SetGrowIndex(0);
    T().Update(0.1f);
    EXPECT_EQ(T().GetRecords()[0].height, 2);
    EXPECT_TRUE(OfTree(tree.x, tree.y - 1, tree.blockIndex)) << "the column grew by a part of its type";
    EXPECT_TRUE(OfTree(tree.x, tree.y, tree.blockIndex));
}

TEST_F(TreesTest, NoSaplingAtTheCountLimitUntilATreeGoes)
{
    // The limit is 5% of 40 columns = 2, which the two trees put up below already reach.
    Config::Instance()->maxtreecountprocent = 5; // 2 trees on 40 columns
    T().LoadKinds();
    Stand(20, 1, 3);
    Stand(30, 1, 3);
    // Starting sets the timers, so the test starts the registry first and puts in its own values
    // afterwards.
    T().Update(0.0f);
    T().SetTimers(1000.0f, 0.0f);
    // Several steps show that an expired timer does not let a tree through later while the count
    // stays at the limit.
    for (int i = 0; i < 3; ++i)
        T().Update(0.1f);
    EXPECT_EQ(T().GetRecords().size(), 2u);
    EXPECT_LE(T().GetNewTreeTimer(), 0.0f) << "the timer stays expired";
    // The position is enough to name the tree. With one record gone the count falls to 1, and the
    // expired timer lets the next Update plant at once and then restarts.
    T().RemoveTree(TreeRec{30, kGround - 1});
    T().Update(0.1f);
    EXPECT_EQ(T().GetRecords().size(), 2u) << "one removed, one planted";
    EXPECT_GT(T().GetNewTreeTimer(), 0.0f);
}

TEST_F(TreesTest, GrowthStopsUnderACoverAndWaitsOnAMarkedTrunk)
{
    Stand(20, 2, 5);
    T().Update(0.0f);
    // A block over the top cuts the tree's height limit to its height for good.
    world.GetCell(CellPos{20, kGround - 3})->front = static_cast<int16_t>(Index("rock"));
    T().SetTimers(0.0f, 1000.0f);
    T().SetGrowIndex(0);
    T().Update(0.1f);
    // The limit falls from 5 to the present height of 2, so the tree is fully grown from now on,
    // even if the cover is taken away later.
    EXPECT_EQ(T().GetRecords()[0].maxHeight, 2);
    EXPECT_EQ(T().GetRecords()[0].height, 2);

    // A trunk cell marked for a job: nothing grows and the timer does not restart.
    T().Clear();
    // The rock is removed and the tree registered anew with its limit of 5, so that the mark alone
    // can hold the growth back.
    world.GetCell(CellPos{20, kGround - 3})->front = -1;
    Stand(20, 2, 5);
    world.SetCellFlags(20, kGround - 1, 0x4);
    T().SetTimers(0.0f, 1000.0f);
    T().SetGrowIndex(0);
    T().Update(0.1f);
    EXPECT_EQ(T().GetRecords()[0].height, 2);
    EXPECT_LE(T().GetGrowTimer(), 0.0f);
    world.ClearCellFlags(20, kGround - 1, 0x4);
    // The growth timer is still expired and needs no setting; the index is set again so that the
    // step looks at this tree.
    T().SetGrowIndex(0);
    T().Update(0.1f);
    EXPECT_EQ(T().GetRecords()[0].height, 3);
    // The restarted timer is the growth time divided by the number of trees, here 100 / 1.
    EXPECT_FLOAT_EQ(T().GetGrowTimer(), 100.0f);

    // A record whose trunk went is dropped at its growth step.
    world.GetCell(CellPos{20, kGround - 1})->front = -1;
    // With the foot cell emptied the record no longer matches the world. The growth step is what
    // notices this, so it is made due once more.
    T().SetTimers(0.0f, 1000.0f);
    T().SetGrowIndex(0);
    T().Update(0.1f);
    EXPECT_TRUE(T().GetRecords().empty());
}

// The player's orders keep their cells: a trunk that grew under a cut order would change the block
// the order was given for, and the order could never be done.
TEST_F(TreesTest, GrowthWaitsWhileAnOrderLiesOnTheTrunkOrAboveIt)
{
    struct Case
    {
        int32_t row;
        uint32_t kind;
        const char* where;
    };
    // The trunk takes rows 9 and 8, so the three orders lie on its top, on its foot and in row 7,
    // the cell it would grow into.
    const Case cases[] = {{kGround - 2, CharTask::kDig, "a cut order on the top cell"},
                          {kGround - 1, CharTask::kDig, "a cut order on the foot"},
                          {kGround - 3, CharTask::kBuild, "a build order where the trunk would grow"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.where);
        // A case ends with the tree grown to 3, so both the record and the whole column above the
        // ground are cleared before the next trunk is put up.
        T().Clear();
        for (int32_t y = 0; y < kGround; ++y)
            world.GetCell(CellPos{20, y})->front = -1;
        Stand(20, 2, 5);
        // The manager is not handed to the registry: the growth step finds it as the singleton,
        // and releasing it below removes the orders with it.
        AIManager* jobs = new AIManager();
        // The dig order is kept for the readiness check further down. It stays null for the build
        // order, which has no trunk block to find.
        CharTask* order = c.kind == CharTask::kDig ? jobs->AddDigTask(CellPos{20, c.row}) : nullptr;
        if (c.kind == CharTask::kBuild)
            jobs->AddTaskUnlessPresent(Ref<CharTask>(new CharTask(20, c.row, CharTask::kBuild)));
        // Without this check a refused order would make the case test nothing about waiting.
        ASSERT_TRUE(jobs->FindTask(CellPos{20, c.row}, c.kind));
        T().Update(0.0f);
        T().SetTimers(0.0f, 1000.0f);
        T().SetGrowIndex(0);
        T().Update(0.1f);
        EXPECT_EQ(T().GetRecords()[0].height, 2);
        EXPECT_EQ(world.GetFrontBlockIndex(20, kGround - 3), -1);
        EXPECT_LE(T().GetGrowTimer(), 0.0f) << "the step is tried again";
        if (order)
        {
            // The order remembers what it was given for, so this must hold while the trunk is
            // unchanged. It is asked before the manager, and the order with it, is released.
            EXPECT_EQ(world.GetJobReadiness(order->cell, order->layer, order->removeBlock, false), World::kJobReady)
                << "the order still finds its block";
        }
        // Once the order is gone the tree grows.
        AIManager::ReleaseInstance();
        // The timer was left expired by the waiting step, so resetting the index is enough for the
        // tree to grow from 2 to 3.
        T().SetGrowIndex(0);
        T().Update(0.1f);
        EXPECT_EQ(T().GetRecords()[0].height, 3);
    }
}

TEST_F(TreesTest, SaplingsKeepOffOrderedCellsAndTheirGround)
{
    T().LoadKinds();
    AIManager* jobs = new AIManager();
    // The order lies on the ground cell under the place, not on the place itself; digging it away
    // would leave the sapling without footing.
    ASSERT_TRUE(jobs->AddDigTask(CellPos{24, kGround}));
    jobs->AddTaskUnlessPresent(Ref<CharTask>(new CharTask(26, kGround - 1, CharTask::kBuild)));
    // The flag is set without a task in the manager, so the collection must look at the cell flags
    // as well as at the orders.
    world.SetCellFlags(28, kGround, CellFlags::kOrdered);
    EXPECT_FALSE(IsCandidate(24)) << "a dig order on the ground";
    EXPECT_TRUE(IsCandidate(25));
    EXPECT_FALSE(IsCandidate(26)) << "a build order on the cell";
    EXPECT_FALSE(IsCandidate(28)) << "an order on hold on the ground";

    // The planters' trunks stop below a block or an order, and an ordered cell takes none.
    world.GetCell(CellPos{12, kGround - 3})->front = static_cast<int16_t>(Index("rock"));
    jobs->AddTaskUnlessPresent(Ref<CharTask>(new CharTask(14, kGround - 2, CharTask::kBuild)));
    struct Case
    {
        int32_t x;
        int32_t most;
        const char* why;
    };
    // With the foot in row 9, a rock in row 7 leaves rows 9 and 8, and an order in row 8 leaves
    // row 9 alone. An order on the foot cell or on the ground leaves no room at all.
    const Case cases[] = {{12, 2, "a rock three rows up"},
                          {14, 1, "a build order two rows up"},
                          {24, 0, "a dig order on the ground"},
                          {26, 0, "a build order on the cell"}};
    for (const Case& c : cases)
    {
        // The call takes the ground cell, while the record it makes stands one row higher. The
        // height of 6 is more than any of these columns has room for.
        T().PlantTree(CellPos{c.x, kGround}, 6);
        const TreeRec* tree = T().FindTreeAt(CellPos{c.x, kGround - 1});
        EXPECT_EQ(tree != nullptr, c.most > 0) << c.why;
        if (tree)
        {
            // The planted height may turn out smaller than asked for, so the test holds it to the
            // upper bound and not to an exact value.
            EXPECT_LE(tree->height, c.most) << c.why;
        }
    }
    EXPECT_EQ(world.GetFrontBlockIndex(12, kGround - 3), Index("rock")) << "the rock stays";
    EXPECT_EQ(world.GetFrontBlockIndex(14, kGround - 2), -1) << "the ordered cell stays free";
    EXPECT_EQ(world.GetFrontBlockIndex(24, kGround), Index("dirt"));
}

TEST_F(TreesTest, CandidatesKeepOffExcludedCells)
{
    T().LoadKinds();
    // Start and shop are moved inland and apart, so that the neighbours on their sides can be
    // tested separately from the world's edge.
    world.SetStartCell(CellPos{10, kGround - 1});
    world.SetShopCell(CellPos{30, kGround - 1});
    world.GetCell(CellPos{15, kGround - 1})->water = 0x03; // two fifths
    world.GetCell(CellPos{16, kGround - 1})->water = 0x01; // one fifth is allowed
    world.SetCellFlags(18, kGround, 0x4);
    world.GetCell(CellPos{22, kGround})->front = static_cast<int16_t>(Index("rock"));
    struct Case
    {
        int32_t x;
        bool candidate;
        const char* why;
    };
    const Case cases[] = {{9, false, "next to the start"},  {10, false, "the start"},
                          {11, false, "next to the start"}, {12, true, "open ground"},
                          {15, false, "two fifths"},        {16, true, "one fifth"},
                          {18, false, "ground marked"},     {22, false, "stone ground"},
                          {29, false, "next to the shop"},  {32, true, "beyond the shop"}};
    for (const Case& c : cases)
        EXPECT_EQ(IsCandidate(c.x), c.candidate) << c.x << ": " << c.why;

    // The coast: five columns of every row's land edge stay free.
    LevelPrism::Build(kWidth, kHeight, CellPos{4, 0}, CellPos{4, kHeight - 1});
    const std::pair<int32_t, int32_t> range = LevelPrism::Instance()->GetRowRange(kGround - 1);
    // Five columns from the first land column are first to first + 4, so first + 5 is the earliest
    // one open. The same count from the other end closes second - 4.
    EXPECT_FALSE(IsCandidate(range.first + 4));
    // The open column may happen to fall on the start or just beside it, where it is closed for
    // that other reason.
    EXPECT_TRUE(IsCandidate(range.first + 5) || range.first + 5 == 9 || range.first + 5 == 10);
    EXPECT_FALSE(IsCandidate(range.second - 4));
}

// A list collected into again (as the spreading step does with its own) holds what a fresh list
// would: fewer candidates, then more, each with its own kinds.
TEST_F(TreesTest, CandidatesCollectedIntoAReusedListMatchAFreshList)
{
    T().LoadKinds();
    // Start and shop near the two ends leave the middle of the row, where the ground is changed
    // below, free of other exclusions.
    world.SetStartCell(CellPos{2, kGround - 1});
    world.SetShopCell(CellPos{37, kGround - 1});
    // The order of the candidates and of their kinds counts too, as the lists are compared place
    // by place.
    const auto same = [](const std::vector<Trees::Candidate>& a, const std::vector<Trees::Candidate>& b) {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].weight != b[i].weight || a[i].kinds != b[i].kinds)
                return false;
        return true;
    };
    std::vector<Trees::Candidate> reused;
    T().CollectCandidates(reused);
    ASSERT_GT(reused.size(), 10u);
    // Weights and kinds a step left behind never carry over.
    for (Trees::Candidate& candidate : reused)
    {
        // These marks cannot come from a collection on this ground, so an element reused without
        // being reset would differ from the fresh list.
        candidate.weight = 5.0f;
        candidate.kinds.push_back(-7);
    }
    // Stone ground over most columns: fewer candidates.
    for (int32_t x = 5; x < 30; ++x)
        world.GetCell(CellPos{x, kGround})->front = static_cast<int16_t>(Index("rock"));
    T().CollectCandidates(reused);
    std::vector<Trees::Candidate> fresh;
    T().CollectCandidates(fresh);
    EXPECT_TRUE(same(reused, fresh));
    // Rock on columns 5 to 29 leaves 15 of 40. The three around the start and the three around the
    // shop are closed as well, so at most 9 remain.
    EXPECT_LT(reused.size(), 10u);
    // Back to dirt: more again.
    for (int32_t x = 5; x < 30; ++x)
        world.GetCell(CellPos{x, kGround})->front = static_cast<int16_t>(Index("dirt"));
    T().CollectCandidates(reused);
    // The comparison list is emptied first, so that it does not itself carry over elements from
    // the smaller collection.
    fresh.clear();
    T().CollectCandidates(fresh);
    EXPECT_TRUE(same(reused, fresh));
    EXPECT_GT(reused.size(), 10u);
    for (const Trees::Candidate& candidate : reused)
        EXPECT_FALSE(candidate.kinds.empty()) << candidate.x;
}

// A place's kind list is made once with room for every kind: a list that holds both kinds of
// the dirt takes one allocation, not one for each kind added.
TEST_F(TreesTest, ACandidatesKindListIsMadeWithRoomForEveryKind)
{
    T().LoadKinds();
    world.SetStartCell(CellPos{2, kGround - 1});
    world.SetShopCell(CellPos{37, kGround - 1});
    // A first collection sets up the step's own lists.
    std::vector<Trees::Candidate> first;
    T().CollectCandidates(first);
    std::vector<Trees::Candidate> out;
    // Room for all 40 columns is reserved beforehand, so the growth of the outer list does not
    // count among the measured allocations.
    out.reserve(static_cast<size_t>(kWidth));
    testsupport::allocprobe::Arm();
    T().CollectCandidates(out);
    // The count is taken before the assertions, whose own work might allocate.
    const int allocations = testsupport::allocprobe::Disarm();
    ASSERT_GT(out.size(), 10u);
    for (const Trees::Candidate& candidate : out)
        ASSERT_EQ(candidate.kinds.size(), 2u) << candidate.x;
    // Two kinds per place with one allocation for each place keeps the total within the number of
    // places; growing a list kind by kind would exceed it.
    EXPECT_LE(allocations, static_cast<int>(out.size()));
}

TEST_F(TreesTest, AFelledCellTakesNoTreeForAWhile)
{
    T().LoadKinds();
    Stand(20, 1, 3);
    // The cell is felled at 50 and the waiting time is 10, so it opens once the clock is past 60:
    // closed at 60, open at 60.5.
    WorldClock = 50.0f;
    T().RemoveTree(TreeRec{20, kGround - 1});
    // Removing the tree drops the record and leaves the block to the caller. The trunk is cleared
    // here so that the felled time is the only thing keeping the cell closed.
    world.GetCell(CellPos{20, kGround - 1})->front = -1;
    EXPECT_TRUE(T().GetRecords().empty());
    EXPECT_FALSE(IsCandidate(20));
    WorldClock = 60.0f;
    EXPECT_FALSE(IsCandidate(20)) << "felled time + 10 is not below the clock";
    WorldClock = 60.5f;
    EXPECT_TRUE(IsCandidate(20));

    // The felled cells are not saved: after a reload the cell takes a tree at once.
    WorldClock = 100.0f;
    Stand(21, 1, 3);
    T().RemoveTree(TreeRec{21, kGround - 1});
    world.GetCell(CellPos{21, kGround - 1})->front = -1;
    EXPECT_FALSE(IsCandidate(21));
    MemoryByteStream stream;
    ASSERT_TRUE(T().SaveState(stream));
    stream.Rewind();
    FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
    ASSERT_TRUE(T().LoadState(stream));
    // The clock still stands at 100, the moment of felling, so the cell is open because the load
    // forgot it and not because time went by.
    EXPECT_TRUE(IsCandidate(21));
}

TEST_F(TreesTest, NoSaplingNearARunOfTrees)
{
    T().LoadKinds();
    // Three adjacent tree columns (grovemaxnumber 3) at 20..22; one tree alone at 35.
    for (int32_t x : {20, 21, 22, 35})
        Stand(x, 1, 1);
    // Only the column just left of the run and a far column are open ground.
    for (int32_t x = 0; x < kWidth; ++x)
        if (x != 19 && x != 25 && x != 23 && x != 12)
            world.GetCell(CellPos{x, kGround})->front = static_cast<int16_t>(Index("rock"));
    // The open columns are 12, 19, 23 and 25. All four are candidates at first; the rule about
    // runs of trees is applied later, in the planting step.
    ASSERT_EQ(CandidateColumns().size(), 4u);
    T().Update(0.0f);
    T().SetTimers(1000.0f, 0.0f);
    T().Update(0.1f);
    // 19 sees the run and bans 16..26; 23 counts only trees to its right (none) and stays banned.
    ASSERT_EQ(T().GetRecords().size(), 5u);
    // The ban on 16..26 covers 19, 23 and 25, so 12 is the one place left, whatever the random
    // choice.
    EXPECT_EQ(T().GetRecords().back().x, 12);
}

TEST_F(TreesTest, SavedBlocksRoundTripAndCheckTheirTrees)
{
    Stand(20, 2, 4);
    Stand(25, 1, 3, "pine");
    T().RegisterTree(TreeRec{30, kGround - 1, 3, 1, Index("oak")}); // no trunk in its cell
    T().SetTimers(12.5f, 3.25f);
    T().SetGrowIndex(1);
    MemoryByteStream stream;
    ASSERT_TRUE(T().SaveState(stream));
    testsupport::Bytes expected;
    // The head is the growth timer, the new-tree timer, the growth index, a zero and the number of
    // records. All three records are written, including the one without a trunk, which is sorted
    // out on loading.
    expected.F32(12.5f).F32(3.25f).I32(1).I32(0).I32(3);
    // A saved record has the type's name between the height limit and the height, so it does not
    // depend on the block indices of the session that wrote it.
    expected.I32(20).I32(kGround - 1).I32(4).Str("oak").I32(2);
    expected.I32(25).I32(kGround - 1).I32(3).Str("pine").I32(1);
    expected.I32(30).I32(kGround - 1).I32(3).Str("oak").I32(1);
    expected.I32(0x7FFFFFFF);
    EXPECT_EQ(stream.Bytes(), expected.v);

    stream.Rewind();
    FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
    ASSERT_TRUE(T().LoadState(stream));
    ASSERT_EQ(T().GetRecords().size(), 2u) << "the record without a trunk goes";
    EXPECT_EQ(T().GetRecords()[1].blockIndex, Index("pine"));
    EXPECT_FLOAT_EQ(T().GetGrowTimer(), 12.5f);
    EXPECT_FLOAT_EQ(T().GetNewTreeTimer(), 3.25f);
    EXPECT_EQ(T().GetGrowIndex(), 1);
    // No Update ran in this test: loading marks the registry as started, so the next Update does
    // not begin the timers anew.
    EXPECT_TRUE(T().IsStarted());
    EXPECT_EQ(T().GetKinds().size(), 3u) << "the kinds come from the level's template";
}

TEST_F(TreesTest, OlderBlocksAndBadBlocksLoadByTheirVersion)
{
    // The trunk in the world lets the loaded records pass the check against their cells; without
    // it the good cases would end with no records.
    Stand(20, 1, 3);
    const int32_t oak = Index("oak");
    struct Case
    {
        const char* what;
        int version;
        testsupport::Bytes bytes;
        bool loads;
        int32_t blockIndex; // of the one record, when it loads
    };
    const auto head = [](int32_t count) {
        testsupport::Bytes b;
        b.F32(1.0f).F32(2.0f).I32(-1).I32(0).I32(count);
        return b;
    };
    std::vector<Case> cases;
    // Up to this version the type is a raw index, and a list with its own count follows the
    // records. Its two values, 7 and 8, have to be read past to reach the end marker.
    cases.push_back({"527: raw index and the legacy list", 527,
                     head(1).I32(20).I32(kGround - 1).I32(3).I32(oak).I32(1).I32(2).I32(7).I32(8).I32(0x7FFFFFFF), true,
                     oak});
    cases.push_back({"71: raw index, no list", 71,
                     head(1).I32(20).I32(kGround - 1).I32(3).I32(oak).I32(1).I32(0x7FFFFFFF), true, oak});
    cases.push_back({"528: names, no list", 528,
                     head(1).I32(20).I32(kGround - 1).I32(3).Str("oak").I32(1).I32(0x7FFFFFFF), true, oak});
    // The name cannot be resolved, so the index becomes -1, but the oak in the cell keeps the
    // record alive.
    cases.push_back({"an unknown name stays while the cell holds a tree", SaveVersion::kCurrent,
                     head(1).I32(20).I32(kGround - 1).I32(3).Str("elm").I32(1).I32(0x7FFFFFFF), true, -1});
    cases.push_back({"a cut record", SaveVersion::kCurrent, head(1).I32(20).I32(kGround - 1), false, 0});
    // The count promises far more records than the bytes hold, so the load has to fail and not
    // trust the number.
    cases.push_back({"a count past the end", SaveVersion::kCurrent, head(1000000).I32(0x7FFFFFFF), false, 0});
    cases.push_back({"a negative count", SaveVersion::kCurrent, head(-1).I32(0x7FFFFFFF), false, 0});
    cases.push_back({"a legacy count past the end", 527, head(0).I32(1000).I32(0x7FFFFFFF), false, 0});
    cases.push_back({"no end marker", SaveVersion::kCurrent, head(0), false, 0});
    for (const Case& c : cases)
    {
        MemoryByteStream in(c.bytes.v);
        // The version applies until the end of this pass, so each case is read by its own rules.
        FileUtils::LoadVersionScope scope(c.version);
        EXPECT_EQ(T().LoadState(in), c.loads) << c.what;
        if (!c.loads)
            continue;
        ASSERT_EQ(T().GetRecords().size(), 1u) << c.what;
        EXPECT_EQ(T().GetRecords()[0].blockIndex, c.blockIndex) << c.what;
        // The reading position must end exactly behind the marker, or whatever follows the block
        // in a save would be read from the wrong place.
        EXPECT_EQ(in.Tell(), static_cast<int>(c.bytes.v.size())) << c.what;
    }
}

TEST_F(TreesTest, TheWorldStateCarriesTheTreesFromItsVersionOn)
{
    Stand(20, 2, 4);
    MemoryByteStream state;
    world.SaveState(state);
    const std::vector<uint8_t> withTrees = state.Bytes();
    // The trees block is the state's tail: the current one reads it back.
    MemoryByteStream block;
    ASSERT_TRUE(T().SaveState(block));
    // The tail below is cut by counting back from the end, which needs the state to be longer than
    // the block.
    ASSERT_GT(withTrees.size(), block.Bytes().size());
    const std::vector<uint8_t> tail(withTrees.end() - static_cast<std::ptrdiff_t>(block.Bytes().size()),
                                    withTrees.end());
    EXPECT_EQ(tail, block.Bytes());
    {
        // The registry is emptied so that the record checked below can come only from the loaded
        // state.
        T().Clear();
        MemoryByteStream in(withTrees);
        FileUtils::LoadVersionScope scope(SaveVersion::kWorldTrees);
        ASSERT_TRUE(world.LoadState(in));
        ASSERT_EQ(T().GetRecords().size(), 1u);
        EXPECT_EQ(T().GetRecords()[0].height, 2);
    }
    // This project's files before the trees came back hold no block: they load without trees,
    // the trunks stay as blocks and the kinds come from the template.
    const std::vector<uint8_t> without(withTrees.begin(),
                                       withTrees.end() - static_cast<std::ptrdiff_t>(block.Bytes().size()));
    // Both versions are read from the same bytes without the block. The registry still holds the
    // tree loaded above, so the empty list also shows that such a load drops old records.
    for (int version : {SaveVersion::kTreesBlockMissing, SaveVersion::kWorldTrees - 1})
    {
        MemoryByteStream in(without);
        FileUtils::LoadVersionScope scope(version);
        ASSERT_TRUE(world.LoadState(in)) << version;
        EXPECT_TRUE(T().GetRecords().empty()) << version;
        EXPECT_EQ(T().GetKinds().size(), 3u) << version;
        EXPECT_EQ(world.GetFrontBlockIndex(20, kGround - 1), Index("oak")) << version;
    }
    {
        MemoryByteStream in(without);
        FileUtils::LoadVersionScope scope(SaveVersion::kWorldTrees);
        // These are the bytes that loaded under the older versions; from kWorldTrees on the
        // missing block makes the load fail.
        EXPECT_FALSE(world.LoadState(in)) << "a current file must hold the block";
    }
}
} // namespace
