// The blocks manager: which kind of instance a placed block gets, the once-a-second tick, dead
// instances, refused removals and replacements, moves with the peers' move message, attacks,
// and the regrowing resource block.
#include "Source/Game/world/BlocksManager.h"
#include "Source/Game/app/Game.h"
#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/net/HLK_Server.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/world/AffectBlock.h"
#include "Source/Game/world/BlocksPrefabBehaviuor.h"
#include "Source/Game/world/Garland.h"
#include "Source/Game/world/IceSnow.h"
#include "Source/Game/world/SpawnResource.h"
#include "Source/Game/world/SpineBlock.h"
#include "core/NetNotifyFlag.h"
#include "core/Random.h"
#include "tests/Game/world/WorldTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using worldtest::Bytes;
using worldtest::WorldDataTest;

namespace
{
// An instance that records what the manager asks of it.
class ProbeInstance : public BlockInstance
{
public:
    // The log belongs to the test and is shared by its probes, so the order of entries shows the
    // order in which the manager called different instances. The pointer is kept, not a copy, so
    // the vector must outlive the probe.
    ProbeInstance(const CellPos& cell, std::vector<std::string>* log, const char* name)
        : BlockInstance(cell, 0), m_log(log), m_name(name)
    {
    }
    void Update(float dt) override
    {
        // Logged before the probe can die, so the fatal update still appears. std::to_string
        // writes six decimals, which hides the small rounding errors of summed float steps.
        m_log->push_back(m_name + " update " + std::to_string(dt));
        if (dieOnUpdate)
            SetDead();
    }
    void Tick(float elapsed) override { m_log->push_back(m_name + " tick " + std::to_string(elapsed)); }
    // The answer decides whether a removal may go on. The logged cell is the one asked about,
    // which can differ from the probe's own cell when it claims several.
    bool OnCrash(const CellPos& cell) override
    {
        m_log->push_back(m_name + " crash " + std::to_string(cell.x) + "," + std::to_string(cell.y));
        return allowCrash;
    }
    // Answers from the claims alone: with an empty list a probe does not claim even the cell it
    // stands on, so a test that needs claims must list that cell too.
    bool OccupiesCell(const CellPos& cell, int32_t typeIndex) const override
    {
        (void)typeIndex;
        for (const CellPos& c : claims)
            if (c == cell)
                return true;
        return false;
    }
    void OnAttack(IEnemyBase* attacker) override { lastAttacker = attacker, ++attacks; }
    // Sets the base class's flag directly, since a probe is not made from a block whose kind would
    // set it.
    void SetReplaceable() { m_replaceable = 1; }

    std::vector<CellPos> claims;
    bool allowCrash = true;
    bool dieOnUpdate = false;
    IEnemyBase* lastAttacker = nullptr;
    int attacks = 0;

private:
    std::vector<std::string>* m_log;
    std::string m_name;
};

// Gives each test an empty 8 x 8 world, a small block catalogue and a new manager. Tests either
// place catalogue blocks, to get real instances, or register probes, to see which calls the
// manager makes.
class BlocksManagerTest : public WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        Resources(R"(<resource name="stone"/>)");
        // The order of the quartz blocks matters: the regrowth tests compute ids backwards from
        // quartz, so quartz3 must be one below it, quartz2 two and quartz1 three. A block inserted
        // between them would break that arithmetic.
        Blocks(R"(
            <block name="rock" resource="stone"/>
            <block name="desk" properties="table"><childs><block name="smalldesk"/></childs></block>
            <block name="coiner" properties="affect_block,unique"/>
            <block name="lever" properties="affect_block"/>
            <block name="bunk" properties="bed"/>
            <block name="lights" properties="garland,spawn_resource"/>
            <block name="icy" properties="ice"/>
            <block name="fern" properties="spine_block"/>
            <block name="quartz1" resource="stone"/>
            <block name="quartz2" resource="stone"/>
            <block name="quartz3" resource="stone"/>
            <block name="quartz" resource="stone" properties="spawn_resource"/>)");
        LoadResourcesAndBlocks();
        world.ClearContents();
        // Valid cells run from 0 to 7 on both axes; the move test relies on 8 being outside.
        world.Create(8, 8);
        // A fixed seed makes the drawn hit counts and regrowth times repeat from run to run.
        Random::Seed(11);
        // The pointer is not kept: tests reach the manager through BlocksManager::Instance(), and
        // TearDown ends it through ReleaseInstance().
        new BlocksManager();
    }
    void TearDown() override
    {
        // The manager goes first, while the world and the log its probes point to still exist. The
        // server, sent messages, network role and game are shared by the whole process, so a value
        // left behind would leak into the next test.
        BlocksManager::ReleaseInstance();
        HLK_Server::DestroyInstance();
        NetworkHelper::GetSentMessages().clear();
        NetworkHelper::SetRole(NetworkHelper::Role::Alone);
        Game::ReleaseInstance();
        WorldDataTest::TearDown();
    }
    BlocksManager& Manager() { return *BlocksManager::Instance(); }
    int32_t Id(const char* name) { return Block(name).id; }
    // The manager's reference takes over ownership and the raw pointer is just for the test's
    // convenience. It must not be used after the instance has been removed, unless another Ref
    // still holds it.
    ProbeInstance* Probe(int32_t x, int32_t y, const char* name)
    {
        auto* probe = new ProbeInstance(CellPos{x, y}, &log, name);
        Manager().Register(Ref<BlockInstance>(probe));
        return probe;
    }
    // Writes the world first and then tells the manager, as two separate steps. A test can
    // therefore report a block that differs from the one in the cell, as the stored-state test
    // does.
    void Place(int32_t x, int32_t y, const char* name)
    {
        world.SetFrontBlock(x, y, Id(name), false);
        Manager().OnBlockPlaced(CellPos{x, y}, Id(name), false);
    }

    std::vector<std::string> log;
};

// Runs each block through CreateInstance and checks both the class made and the kind byte. Blocks
// with two properties show the precedence: lights has garland and spawn_resource and becomes a
// garland.
TEST_F(BlocksManagerTest, TheFirstMatchingPropertyChoosesTheKind)
{
    struct Case
    {
        const char* block;
        bool made;
        const char* kind;
        uint8_t kindByte;
    } cases[] = {
        {"rock", false, "", 0},        {"desk", true, "plain", 0},     {"coiner", true, "affect", 0},
        {"bunk", true, "plain", 1},    {"lights", true, "garland", 0}, // the garland comes before the regrowing resource
        {"quartz", true, "spawn", 0},  {"icy", true, "ice", 0},        // below the frozen line
        {"fern", true, "skeleton", 0},
    };
    for (const Case& c : cases)
    {
        const Ref<BlockInstance> made = Manager().CreateInstance(&Block(c.block), CellPos{2, 6});
        ASSERT_EQ(static_cast<bool>(made), c.made) << c.block;
        // The rock case ends here, because there is no instance to examine.
        if (!made)
            continue;
        // "plain" means that none of the casts succeeded. Desk and bunk both end there and differ
        // in the kind byte, 0 against 1.
        const std::string kind = dynamic_cast<SpawnResource*>(made.Get()) ? "spawn"
                                 : dynamic_cast<AffectBlock*>(made.Get()) ? "affect"
                                 : dynamic_cast<IceSnow*>(made.Get())     ? "ice"
                                 : dynamic_cast<Garland*>(made.Get())     ? "garland"
                                 : dynamic_cast<SpineBlock*>(made.Get())  ? "skeleton"
                                                                          : "plain";
        EXPECT_EQ(kind, c.kind) << c.block;
        EXPECT_EQ(made->GetKindByte(), c.kindByte) << c.block;
        EXPECT_EQ(made->GetBlockType(), Id(c.block)) << c.block;
        EXPECT_EQ(made->GetCell(), (CellPos{2, 6})) << c.block;
        EXPECT_FALSE(made->IsDead());
        EXPECT_EQ(made->IsReplaceable(), std::string(c.kind) == "garland") << c.block;
    }
    EXPECT_FALSE(Manager().CreateInstance(nullptr, CellPos{1, 1}));
}

TEST_F(BlocksManagerTest, PlacementKeepsAnExistingInstanceAndFallsBackToTheBase)
{
    Place(1, 1, "desk");
    const Ref<BlockInstance> first = Manager().GetInstanceAt(CellPos{1, 1});
    ASSERT_TRUE(first);
    // The world now holds coiner in this cell, but the manager keeps the desk's instance, so an
    // instance's type can differ from the block in front.
    Place(1, 1, "coiner");
    EXPECT_EQ(Manager().GetInstanceAt(CellPos{1, 1}), first) << "the old instance stays";
    EXPECT_EQ(Manager().GetInstanceCount(), 1u);
    // A block without instance properties whose base has one gets the base's kind.
    Place(2, 1, "desk_smalldesk");
    // A child block is named parent_child. Its instance carries the id of desk, not its own, so
    // code reading GetBlockType() sees the base block.
    ASSERT_TRUE(Manager().GetInstanceAt(CellPos{2, 1}));
    EXPECT_EQ(Manager().GetInstanceAt(CellPos{2, 1})->GetBlockType(), Id("desk"));
    // A cell that another instance claims gets none of its own.
    ProbeInstance* wide = Probe(4, 4, "wide");
    // The claims are filled in after registration, so this works because the manager asks about
    // occupancy when a block is placed.
    wide->claims = {CellPos{4, 4}, CellPos{4, 5}};
    Place(4, 5, "desk");
    EXPECT_FALSE(Manager().GetInstanceAt(CellPos{4, 5}));
    // Nothing for a plain block, and an empty cell answers an empty reference.
    Place(3, 3, "rock");
    EXPECT_FALSE(Manager().GetInstanceAt(CellPos{3, 3}));
    EXPECT_FALSE(Manager().GetInstanceAt(CellPos{7, 7}));
}

TEST_F(BlocksManagerTest, AJoinedClientLeavesHostRunKindsToTheHost)
{
    // The role must be set before placing, because placement decides whether an instance is made.
    // TearDown sets it back.
    NetworkHelper::SetRole(NetworkHelper::Role::JoinedClient);
    Place(1, 1, "quartz");
    Place(2, 1, "icy");
    Place(3, 1, "desk");
    EXPECT_FALSE(Manager().GetInstanceAt(CellPos{1, 1}));
    EXPECT_FALSE(Manager().GetInstanceAt(CellPos{2, 1}));
    EXPECT_TRUE(Manager().GetInstanceAt(CellPos{3, 1}));
}

TEST_F(BlocksManagerTest, UniqueAffectingBlocksAreListedOnce)
{
    Place(1, 1, "coiner");
    Place(2, 1, "coiner");
    Place(3, 1, "lever");
    Place(4, 1, "lever");
    std::vector<CellPos> listed;
    for (const AffectBlock* block : AffectBlock::GetList())
        listed.push_back(block->GetCell());
    // The second coiner at (2, 1) is absent because the block is unique, while both levers are
    // listed.
    EXPECT_EQ(listed, (std::vector<CellPos>{{1, 1}, {3, 1}, {4, 1}}));
    Manager().RemoveInstance(CellPos{1, 1}, false);
    // Three entries become two: the coiner still standing at (2, 1) does not move up into the
    // freed place.
    EXPECT_EQ(AffectBlock::GetList().size(), 2u) << "a removed instance leaves the list";
    // TearDown releases the manager again, so ReleaseInstance() has to accept being called when
    // none is left.
    BlocksManager::ReleaseInstance();
    EXPECT_TRUE(AffectBlock::GetList().empty());
}

TEST_F(BlocksManagerTest, TheTickGetsTheAccumulatedSecondsOnceASecond)
{
    Probe(1, 1, "a");
    Probe(2, 1, "b");
    for (int i = 0; i < 3; ++i)
        Manager().Update(0.3f);
    // Two probes times three updates makes six entries; one tick would already make it more.
    EXPECT_EQ(log.size(), 6u) << "0.9 s: updates only";
    log.clear();
    Manager().Update(0.2f);
    // 0.9 + 0.2 passes one second, so each probe gets the whole 1.1 s right after its own update,
    // not a rounded 1.0.
    EXPECT_EQ(log, (std::vector<std::string>{"a update 0.200000", "a tick 1.100000", "b update 0.200000",
                                             "b tick 1.100000"}));
    // The accumulator restarts at zero; the 0.1 s above the second is not carried over, since the
    // tick has already passed it on.
    EXPECT_EQ(Manager().GetTickAccumulator(), 0.0f);
}

TEST_F(BlocksManagerTest, ADeadInstanceLeavesAndTheNextIsStillUpdated)
{
    Probe(1, 1, "a");
    // b dies in the middle of the pass. If the loop removed it and still stepped forward, c would
    // slide into its place and miss its update.
    Probe(2, 1, "b")->dieOnUpdate = true;
    Probe(3, 1, "c");
    Probe(4, 1, "d");
    Manager().Update(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"a update 0.100000", "b update 0.100000", "c update 0.100000",
                                             "d update 0.100000"}));
    EXPECT_EQ(Manager().GetInstanceCount(), 3u);
    EXPECT_FALSE(Manager().GetInstanceAt(CellPos{2, 1}));
    // The later cells are renumbered and still found.
    EXPECT_EQ(Manager().GetInstanceAt(CellPos{3, 1}), Manager().GetInstances()[1]);
    EXPECT_EQ(Manager().GetInstanceAt(CellPos{4, 1}), Manager().GetInstances()[2]);
    Manager().RemoveInstance(CellPos{1, 1}, true);
    // Removing a from the front shifts the list again, and d moves from index 2 to 1.
    EXPECT_EQ(Manager().GetInstanceAt(CellPos{4, 1}), Manager().GetInstances()[1]);
}

TEST_F(BlocksManagerTest, RefusedRemovalsAndReplacements)
{
    ProbeInstance* wide = Probe(1, 1, "wide");
    // wide claims (1, 2) although below is registered there, which separates the claimant of a
    // cell from the cell's own instance.
    wide->claims = {CellPos{1, 1}, CellPos{1, 2}};
    wide->allowCrash = false;
    ProbeInstance* below = Probe(1, 2, "below");
    // The claimant says no: nothing goes.
    EXPECT_FALSE(Manager().RemoveInstance(CellPos{1, 2}, false));
    // The single entry shows that the claimant is asked and that below, the cell's own instance,
    // is not.
    EXPECT_EQ(log, (std::vector<std::string>{"wide crash 1,2"}));
    EXPECT_EQ(Manager().GetInstanceCount(), 2u);
    // Quiet: the claimant is not asked.
    EXPECT_TRUE(Manager().RemoveInstance(CellPos{1, 2}, true));
    EXPECT_FALSE(Manager().GetInstanceAt(CellPos{1, 2}));
    (void)below;
    // A replacement ends only a replaceable instance of the cell's own.
    EXPECT_FALSE(Manager().TryReplaceInstance(CellPos{1, 1}, true)) << "not replaceable";
    EXPECT_TRUE(Manager().GetInstanceAt(CellPos{1, 1}));
    // With crashes allowed, the next refusal cannot come from the claimant's veto; it comes from
    // (1, 2) having no instance of its own since below was removed.
    wide->allowCrash = true;
    EXPECT_FALSE(Manager().TryReplaceInstance(CellPos{1, 2}, false)) << "claimed, but not its own";
    Probe(5, 5, "garland")->SetReplaceable();
    EXPECT_TRUE(Manager().TryReplaceInstance(CellPos{5, 5}, false));
    EXPECT_FALSE(Manager().GetInstanceAt(CellPos{5, 5}));
    // A cell without any instance is released.
    EXPECT_TRUE(Manager().RemoveInstance(CellPos{6, 6}, false));
}

TEST_F(BlocksManagerTest, MovesAndThePeersMoveMessage)
{
    ProbeInstance* probe = Probe(1, 1, "a");
    Probe(3, 3, "b");
    // The target cell is occupied by b, which the move drops, leaving one instance.
    Manager().MoveInstance(CellPos{1, 1}, CellPos{3, 3});
    EXPECT_EQ(Manager().GetInstanceAt(CellPos{3, 3}).Get(), probe) << "replaces the instance there";
    EXPECT_FALSE(Manager().GetInstanceAt(CellPos{1, 1}));
    EXPECT_EQ(probe->GetCell(), (CellPos{3, 3}));
    EXPECT_EQ(Manager().GetInstanceCount(), 1u);
    EXPECT_TRUE(NetworkHelper::GetSentMessages().empty()) << "no server runs";

    HLK_Server::CreateInstance();
    Manager().MoveInstance(CellPos{3, 3}, CellPos{4, 5});
    ASSERT_EQ(NetworkHelper::GetSentMessages().size(), 1u);
    // The layout is the id byte 93, then source x, source y, target x and target y as 32-bit
    // integers, 17 bytes in all.
    const Bytes expected = Bytes().U8(93).I32(3).I32(3).I32(4).I32(5);
    EXPECT_EQ(NetworkHelper::GetSentMessages()[0].bytes, expected.v);
    // Emptied so that the check after the received moves counts just what those moves would send.
    NetworkHelper::GetSentMessages().clear();

    // A received move is applied with the send switch off (nothing goes back); a bad one changes
    // nothing.
    struct Case
    {
        // The probe stands at (4, 5) when these run, and the good message comes last so that the
        // bad ones are tried against an instance they could have moved. The short message has 13
        // of the 17 bytes; the outside target has y = 8 in a world of 8 rows.
        const char* what;
        std::vector<uint8_t> bytes;
        bool applied;
    } cases[] = {
        {"short", Bytes().U8(93).I32(4).I32(5).I32(2).v, false},
        {"other id", Bytes().U8(92).I32(4).I32(5).I32(2).I32(2).v, false},
        {"source outside", Bytes().U8(93).I32(-1).I32(5).I32(2).I32(2).v, false},
        {"target outside", Bytes().U8(93).I32(4).I32(5).I32(2).I32(8).v, false},
        {"good", Bytes().U8(93).I32(4).I32(5).I32(2).I32(2).v, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Manager().ApplyMoveMessage(c.bytes.data(), c.bytes.size()), c.applied) << c.what;
    EXPECT_EQ(probe->GetCell(), (CellPos{2, 2}));
    EXPECT_TRUE(NetworkHelper::GetSentMessages().empty());
    // Applying a message must switch sending back on, or later local moves would go unreported.
    EXPECT_TRUE(NetNotifyFlag);
}

TEST_F(BlocksManagerTest, AttacksGoToTheClaimant)
{
    ProbeInstance* wide = Probe(1, 1, "wide");
    wide->claims = {CellPos{1, 1}, CellPos{2, 1}};
    IEnemyBase attacker;
    Manager().OnAttack(&attacker, CellPos{2, 1});
    // Nothing claims (5, 5), so this attack reaches nobody and the count below stays at 1.
    Manager().OnAttack(nullptr, CellPos{5, 5});
    EXPECT_EQ(wide->attacks, 1);
    EXPECT_EQ(wide->lastAttacker, &attacker);
    EXPECT_TRUE(Manager().GetPendingAttacks().empty()) << "a single-player game reports nothing";
    // With this mode set, an attack is also queued for reporting. The queue entry holds the
    // attacked cell (2, 1), not the claimant's own cell (1, 1), and is made even with a null
    // attacker.
    Game::Instance()->SetNetworkMode(2);
    Manager().OnAttack(nullptr, CellPos{2, 1});
    ASSERT_EQ(Manager().GetPendingAttacks().size(), 1u);
    EXPECT_EQ(Manager().GetPendingAttacks()[0].cellX, 2);
    EXPECT_EQ(Manager().GetPendingAttacks()[0].cellY, 1);
}

TEST_F(BlocksManagerTest, CollectsTheCellsOfAProperty)
{
    Place(1, 1, "desk");
    Place(2, 1, "coiner");
    Place(3, 1, "desk");
    std::vector<CellPos> cells;
    Manager().CollectCellsWithProperty(Prop_table, cells);
    EXPECT_EQ(cells, (std::vector<CellPos>{{1, 1}, {3, 1}}));
    std::vector<Ref<BlockInstance>> instances;
    Manager().CollectInstancesWithProperty(Prop_affect_block, instances);
    ASSERT_EQ(instances.size(), 1u);
    EXPECT_EQ(instances[0]->GetCell(), (CellPos{2, 1}));
    Manager().CollectCellsWithProperty(436, cells);
    // This query adds nothing and leaves the two earlier cells in place, so a caller reusing a
    // vector cannot count on it being cleared.
    EXPECT_EQ(cells.size(), 2u);
}

TEST_F(BlocksManagerTest, APrefabClearsItsCellsAndKeepsThemInItsRecord)
{
    BlocksPrefabBehaviuor prefab;
    prefab.GetCells() = {CellPos{1, 1}, CellPos{2, 3}};
    for (const CellPos& c : {CellPos{1, 1}, CellPos{2, 3}, CellPos{4, 4}})
    {
        // Both layers are filled so that the test can tell whether each is cleared; an index of -1
        // means no block.
        world.SetFrontBlock(c.x, c.y, Id("rock"), false);
        world.SetBackBlock(c.x, c.y, Id("rock"));
    }
    testsupport::MemoryByteStream stream;
    prefab.SaveState(stream);
    // The record is a byte of 1, a 32-bit count, then x and y for each cell: 1 + 4 + 2 * 8 = 21
    // bytes.
    EXPECT_EQ(stream.Bytes(), Bytes().U8(1).I32(2).I32(1).I32(1).I32(2).I32(3).v);
    // Clears the blocks in the world but keeps the prefab's own cell list, which is compared with
    // the loaded one further down.
    prefab.OnDestroy();
    for (const CellPos& c : {CellPos{1, 1}, CellPos{2, 3}})
    {
        EXPECT_EQ(world.GetFrontBlockIndex(c.x, c.y), -1);
        EXPECT_EQ(world.GetBackBlockIndex(c.x, c.y), -1);
    }
    EXPECT_EQ(world.GetFrontBlockIndex(4, 4), Id("rock")) << "a cell it did not write stays";
    // The record reads back; a record cut inside a cell or claiming more cells than it holds fails.
    stream.Rewind();
    BlocksPrefabBehaviuor loaded;
    // A cell set beforehand shows that loading replaces the list instead of adding to it.
    loaded.GetCells() = {CellPos{7, 7}};
    ASSERT_TRUE(loaded.LoadState(stream));
    EXPECT_EQ(loaded.GetCells(), prefab.GetCells());
    // The first record lacks the second cell's y, the second promises a million cells but holds
    // one, and the third has a negative count.
    for (const std::vector<uint8_t>& bad : {Bytes().U8(1).I32(2).I32(1).I32(1).I32(2).v,
                                            Bytes().U8(1).I32(1000000).I32(1).I32(1).v, Bytes().U8(1).I32(-1).v})
    {
        testsupport::MemoryByteStream cut(bad);
        EXPECT_FALSE(loaded.LoadState(cut));
    }
}

class SpawnResourceTest : public BlocksManagerTest
{
protected:
    // The cast holds because quartz makes a SpawnResource on a host or in a single game; the
    // reference lasts as long as the manager keeps the instance.
    SpawnResource& Quartz(int32_t x, int32_t y)
    {
        Place(x, y, "quartz");
        return *static_cast<SpawnResource*>(Manager().GetInstanceAt(CellPos{x, y}).Get());
    }
    // Breaks the block until its stage changes; the number of breaks it took.
    int BreaksToNextStage(SpawnResource& block)
    {
        const int32_t stage = block.GetStage();
        int breaks = 0;
        // The limit of 100 ends the loop for a block whose stage cannot change, such as an
        // exhausted one.
        while (block.GetStage() == stage && breaks < 100)
        {
            // A regrowing block refuses each removal and spends a hit instead, so the instance
            // stays registered and the reference stays valid.
            EXPECT_FALSE(Manager().RemoveInstance(block.GetCell(), false));
            ++breaks;
        }
        return breaks;
    }
};

TEST_F(SpawnResourceTest, BreaksStepTheStagesDownToTheExhaustedBlock)
{
    SpawnResource& block = Quartz(2, 2);
    EXPECT_EQ(block.GetStage(), 4);
    for (int32_t stage = 3; stage >= 1; --stage)
    {
        const int breaks = BreaksToNextStage(block);
        EXPECT_GE(breaks, 5);
        EXPECT_LE(breaks, 15);
        EXPECT_EQ(block.GetStage(), stage);
        // At stage 3 this is one id below quartz, which is quartz3; at stage 1 it is three below,
        // quartz1.
        EXPECT_EQ(world.GetFrontBlockIndex(2, 2), Id("quartz") - (4 - stage));
        // The cell keeps the stage in instanceStateB and the hits left in instanceStateA, the same
        // two fields a newly made instance reads back.
        EXPECT_EQ(world.GetCell(2, 2)->instanceStateB, stage);
        EXPECT_EQ(world.GetCell(2, 2)->instanceStateA, block.GetHitsLeft());
    }
    // Reaching stage 1 starts the countdown, with a drawn time between 600 and 3600 seconds.
    EXPECT_GE(block.GetRegrowTimer(), 600.0f);
    EXPECT_LE(block.GetRegrowTimer(), 3600.0f);
    // The exhausted block can be broken no further.
    const int32_t hits = block.GetHitsLeft();
    EXPECT_FALSE(Manager().RemoveInstance(CellPos{2, 2}, false));
    EXPECT_EQ(block.GetHitsLeft(), hits);
    EXPECT_EQ(world.GetFrontBlockIndex(2, 2), Id("quartz1"));
}

TEST_F(SpawnResourceTest, AStoredStateCarriesOverALoad)
{
    // The state must be in the cell before placement, because the instance takes it over when it
    // is made.
    world.GetCell(3, 3)->instanceStateA = 7;
    world.GetCell(3, 3)->instanceStateB = 2;
    world.SetFrontBlock(3, 3, Id("quartz2"), false);
    // The manager is told quartz although the cell shows quartz2, so the stored stage 2 has to win
    // over the full block's stage 4.
    Manager().OnBlockPlaced(CellPos{3, 3}, Id("quartz"), false);
    SpawnResource& block = *static_cast<SpawnResource*>(Manager().GetInstanceAt(CellPos{3, 3}).Get());
    // -1 stands for no regrowth running, as the block is not yet exhausted.
    EXPECT_EQ(block.GetRegrowTimer(), -1.0f);
    EXPECT_EQ(BreaksToNextStage(block), 7);
    EXPECT_EQ(block.GetStage(), 1);
    // A stored stage 1 starts a fresh regrowth; a stage no block has is ignored.
    world.GetCell(4, 4)->instanceStateA = 3;
    world.GetCell(4, 4)->instanceStateB = 1;
    EXPECT_GE(SpawnResource(CellPos{4, 4}, Id("quartz1")).GetRegrowTimer(), 600.0f);
    world.GetCell(5, 5)->instanceStateA = 3;
    world.GetCell(5, 5)->instanceStateB = -200;
    const SpawnResource odd(CellPos{5, 5}, Id("quartz"));
    // With -200 rejected the block starts full at stage 4, and the stored 3 hits are dropped as
    // well: a fresh count is at least 5.
    EXPECT_EQ(odd.GetStage(), 4);
    EXPECT_GE(odd.GetHitsLeft(), 5);
}

TEST_F(SpawnResourceTest, TheExhaustedBlockRegrowsAtOnceAndDropsTheSurplus)
{
    SpawnResource& block = Quartz(2, 2);
    for (int i = 0; i < 3; ++i)
        BreaksToNextStage(block);
    ASSERT_EQ(block.GetStage(), 1);
    const float timer = block.GetRegrowTimer();
    block.Tick(1.0f);
    EXPECT_EQ(block.GetRegrowTimer(), timer - 1.0f);
    // 499 + 2 more than the remaining time has passed: the timer stood at timer - 1, so 501
    // seconds are left over. They are dropped, and the block goes from stage 1 straight to 4.
    block.Tick(timer + 500.0f);
    EXPECT_EQ(block.GetRegrowTimer(), -1.0f);
    EXPECT_EQ(block.GetStage(), 4);
    EXPECT_EQ(world.GetFrontBlockIndex(2, 2), Id("quartz"));
    EXPECT_EQ(block.GetBlockType(), Id("quartz"));
    EXPECT_EQ(world.GetCell(2, 2)->instanceStateB, 4);
    // The timer is -1 here, so even a long tick must not be taken for a finished countdown.
    block.Tick(5000.0f);
    EXPECT_EQ(block.GetStage(), 4) << "a full block does not grow";
}
} // namespace
