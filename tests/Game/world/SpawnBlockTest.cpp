// The block spawner: its configuration, the first spawn, respawns after the random delay, the
// clean-up when its anchor block goes, and a spawner read from a save.
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/world/BlocksManager.h"
#include "Source/Game/world/SpawnBlockBehaviour.h"
#include "core/Config.h"
#include "core/Random.h"
#include "tests/Game/world/GridTable.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace
{
// Fixture for driving one spawner by hand on a small painted grid. Spawner builds the game object
// and its behaviour, and the tests then empty cells, step time through Update and read the front
// layer back. Each call to Spawner replaces the object, so a pointer returned by an earlier call
// must not be used after the next one.
class SpawnBlockTest : public worldtest::GridTableTest
{
protected:
    void SetUp() override
    {
        // The block size is set before the base set-up runs, so whatever that builds already finds
        // it. TearDown releases the Config again, which is why each test sets it anew.
        Config::Instance()->blocksize = 60;
        GridTableTest::SetUp();
        // A fixed seed makes the random delays the same on every run.
        Random::Seed(9);
        // The spawner stands on rock at (1, 1); it spawns into the cell above.
        Paint({"...", "...", "###"});
    }
    void TearDown() override
    {
        // The object goes first, while the world it points to and the managers its behaviour uses
        // still exist.
        object.reset();
        BlocksManager::ReleaseInstance();
        Config::ReleaseInstance();
        GridTableTest::TearDown();
    }
    // A spawner on the cell, configured and awoken; started unless told otherwise.
    SpawnBlockBehaviour* Spawner(int32_t x, int32_t y, const std::string& params, bool start = true,
                                 bool fromSave = false)
    {
        object = std::make_unique<GameObject>(true, false);
        object->SetWorld(&world);
        object->GetTransform()->SetCell(x, y);
        auto* spawner =
            static_cast<SpawnBlockBehaviour*>(GameBehaviourFactory::Instance()->Create("SpawnBlockBehaviour"));
        spawner->SetConfigText(String("<c>" + params + "</c>"));
        object->AddComponent(spawner);
        // A save is imitated by writing the fresh spawner's own state and reading it straight
        // back. This comes before LoadConfig, Awake and Start, so the spawner already counts as
        // restored when Start decides whether to spawn.
        if (fromSave)
        {
            testsupport::MemoryByteStream stream;
            spawner->SaveState(stream);
            stream.Rewind();
            EXPECT_TRUE(spawner->LoadState(stream));
        }
        spawner->LoadConfig();
        spawner->Awake();
        if (start)
            spawner->Start();
        return spawner;
    }
    // The index of the block in the cell's front layer, -1 when the cell is empty.
    int32_t Front(int32_t x, int32_t y) const { return world.GetFrontBlockIndex(x, y); }
    // Frames of 0.1 s until the cell holds a block again (or 20 s pass); the seconds it took.
    float UntilFilled(SpawnBlockBehaviour* spawner, int32_t x, int32_t y)
    {
        // A cell that is already filled gives 0. Running out of time gives about 20 rather than a
        // failure, so callers have to check an upper bound or the cell itself.
        float t = 0.0f;
        while (Front(x, y) == -1 && t < 20.0f)
        {
            spawner->Update(0.1f);
            t += 0.1f;
        }
        return t;
    }

    // Owns the object under test; the spawner pointers the tests hold are to its component.
    std::unique_ptr<GameObject> object;
};

TEST_F(SpawnBlockTest, TheConfigurationIsReadAsWritten)
{
    // One configuration text and the values expected from it; fields left out of the text show the
    // defaults.
    struct Case
    {
        const char* what;
        const char* params;
        vec2i offset;
        vec2f period;
        size_t names;
        bool once;
        int32_t destroy;
    };
    // Offsets round to the nearest cell: 0.4,-0.6 becomes 0,-1, where truncation would give 0,0. A
    // single number fills both parts of a pair. Texts that differ only in case are not recognised
    // and leave the default, so "Behaviour" still means destroying the object.
    const Case cases[] = {
        {"nothing given", "", {0, 0}, {0, 0}, 0, false, SpawnBlockBehaviour::kDestroyObject},
        {"all given",
         R"(<offset value="0.4,-0.6"/><spawn value="dirt,moss"/><period value="2,7"/>
                        <spawn_once value="true"/><destroy value="none"/>)",
         {0, -1},
         {2, 7},
         2,
         true,
         SpawnBlockBehaviour::kDestroyNone},
        {"one number sets both",
         R"(<offset value="1"/><period value="5"/><destroy value="behaviour"/>)",
         {1, 1},
         {5, 5},
         0,
         false,
         SpawnBlockBehaviour::kDestroyBehaviour},
        {"only the exact texts count",
         R"(<spawn_once value="TRUE"/><destroy value="Behaviour"/>)",
         {0, 0},
         {0, 0},
         0,
         false,
         SpawnBlockBehaviour::kDestroyObject},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Not started, so nothing is spawned and only the configuration and the anchor are looked
        // at. The anchor is the block in the spawner's own cell, here the rock at (1, 2).
        const SpawnBlockBehaviour* spawner = Spawner(1, 2, c.params, false);
        EXPECT_EQ(spawner->GetOffset(), c.offset);
        EXPECT_EQ(spawner->GetPeriod(), c.period);
        EXPECT_EQ(spawner->GetSpawnNames().size(), c.names);
        EXPECT_EQ(spawner->IsSpawnOnce(), c.once);
        EXPECT_EQ(spawner->GetDestroyMode(), c.destroy);
        EXPECT_EQ(spawner->GetAnchorBlock(), Index("rock"));
    }
}

TEST_F(SpawnBlockTest, SpawnOnceWithDestroyBehaviourPlacesTheBlockAndLeavesTheObject)
{
    SpawnBlockBehaviour* spawner =
        Spawner(1, 2, R"(<offset value="0,-1"/><spawn value="dirt"/><spawn_once value="true"/>
                         <destroy value="behaviour"/>)");
    EXPECT_EQ(Front(1, 1), Index("dirt"));
    // The manager is told of the placement; plain dirt has no instance kind, so it makes none.
    EXPECT_EQ(BlocksManager::Instance()->GetInstanceAt(CellPos{1, 1}).Get(), nullptr);
    // The behaviour alone is marked for removal; its object stays alive.
    EXPECT_TRUE(spawner->IsDestroyPending());
    EXPECT_FALSE(object->IsDestroyed());
    EXPECT_EQ(spawner->GetScheduler().PendingCount(), 0u) << "no check task";
}

TEST_F(SpawnBlockTest, ARespawnComesThePeriodAfterTheCheckThatFoundTheCellEmpty)
{
    SpawnBlockBehaviour* spawner = Spawner(1, 2, R"(<offset value="0,-1"/><spawn value="dirt"/><period value="5"/>)");
    ASSERT_EQ(Front(1, 1), Index("dirt"));
    for (int round = 0; round < 4; ++round)
    {
        // Waits 0, 3, 6 and 9 frames, so the cell is emptied at different moments between two
        // checks.
        for (int i = 0; i < round * 3; ++i)
            spawner->Update(0.1f);
        // The cell is written directly, so the spawner is not told and has to find the gap at its
        // next check.
        world.GetCell(1, 1)->front = -1;
        const float back = UntilFilled(spawner, 1, 1);
        // The period of 5 s starts at the check, not when the cell was emptied. The check may come
        // up to a second later, hence 5 to 6 s; the 0.01 absorbs the error of summing 0.1 as
        // floats.
        EXPECT_GE(back, 5.0f - 0.01f);
        EXPECT_LE(back, 6.0f + 0.01f);
        EXPECT_EQ(Front(1, 1), Index("dirt"));
    }
}

TEST_F(SpawnBlockTest, DelaysAreWholeSecondsBetweenTheTruncatedBoundsInEitherOrder)
{
    for (const char* period : {"2.9,4.9", "4.9,2.9"})
    {
        SCOPED_TRACE(period);
        SpawnBlockBehaviour* spawner = Spawner(
            1, 2, std::string(R"(<offset value="0,-1"/><spawn value="dirt"/>)") + "<period value=\"" + period + "\"/>");
        // Forty rounds are plenty for each of the three possible delays to turn up, so the set
        // shows both that the bounds 2 and 4 are included and that nothing lies outside them.
        std::set<int> delays;
        for (int round = 0; round < 40; ++round)
        {
            world.GetCell(1, 1)->front = -1;
            // Steps to the check that schedules the respawn, so that the time measured next is the
            // delay alone.
            while (!spawner->IsSpawnPending())
                spawner->Update(0.1f);
            const float delay = UntilFilled(spawner, 1, 1);
            // Summed steps of 0.1 can end just under a whole number; without the added 0.05 a
            // delay of 3 s read as 2.9999 would be cut to 2.
            delays.insert(static_cast<int>(delay + 0.05f));
        }
        EXPECT_EQ(delays, (std::set<int>{2, 3, 4}));
    }
}

TEST_F(SpawnBlockTest, LosingTheAnchorBreaksASpawnedBlockOfTheListAndRemovesTheObject)
{
    struct Case
    {
        const char* what;
        const char* spawned; // what stands in the target cell when the anchor goes
        bool broken;
    };
    const Case cases[] = {
        {"a block of the list is broken", "dirt", true},
        {"a block of another type stays", "rock", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The case before removed the anchor, so the grid is painted afresh.
        Paint({"...", "...", "###"});
        SpawnBlockBehaviour* spawner =
            Spawner(1, 2, R"(<offset value="0,-1"/><spawn value="dirt"/><period value="5"/>)");
        // Replaces the spawned dirt; for the second case this puts rock, which is not in the spawn
        // list, in the target cell.
        world.GetCell(1, 1)->front = Index(c.spawned);
        spawner->Update(0.1f);
        EXPECT_FALSE(object->IsDestroyed()) << "the anchor is still there";
        world.GetCell(1, 2)->front = -1;
        // One frame is enough: the anchor is looked at on each update, without waiting for the
        // check that refills the cell.
        spawner->Update(0.1f);
        EXPECT_EQ(Front(1, 1) == -1, c.broken);
        EXPECT_TRUE(object->IsDestroyed());
    }
}

TEST_F(SpawnBlockTest, ASpawnerWithoutAnAnchorBreaksItsBlockAtItsFirstUpdate)
{
    // Destroy mode none: it breaks the block again on every frame.
    SpawnBlockBehaviour* spawner =
        Spawner(1, 0, R"(<offset value="0,1"/><spawn value="dirt"/><destroy value="none"/>)");
    // The spawner's own cell (1, 0) is empty, so there is no anchor, yet Start still places the
    // block below it.
    EXPECT_EQ(spawner->GetAnchorBlock(), -1);
    EXPECT_EQ(Front(1, 1), Index("dirt"));
    spawner->Update(0.1f);
    EXPECT_EQ(Front(1, 1), -1);
    world.GetCell(1, 1)->front = Index("dirt");
    spawner->Update(0.1f);
    EXPECT_EQ(Front(1, 1), -1);
    EXPECT_FALSE(object->IsDestroyed());
    EXPECT_FALSE(spawner->IsDestroyPending());
}

TEST_F(SpawnBlockTest, ASpawnerReadFromASaveDoesNotSpawnAtStartButRefillsAnEmptyCell)
{
    SpawnBlockBehaviour* spawner =
        Spawner(1, 2, R"(<offset value="0,-1"/><spawn value="dirt"/><period value="1"/>)", true, true);
    EXPECT_TRUE(spawner->IsRestored());
    EXPECT_EQ(Front(1, 1), -1);
    const float back = UntilFilled(spawner, 1, 1);
    // The wait is one second until the first check finds the cell empty, plus the period of 1 s.
    // The upper bound leaves room for one extra frame.
    EXPECT_GE(back, 2.0f - 0.01f);
    EXPECT_LE(back, 2.0f + 0.11f);
}

TEST_F(SpawnBlockTest, AnEmptyOrUnknownSpawnListPlacesNothing)
{
    for (const char* params : {R"(<period value="1"/>)", R"(<spawn value="nosuchblock"/><period value="1"/>)"})
    {
        SCOPED_TRACE(params);
        Paint({"...", "...", "###"});
        SpawnBlockBehaviour* spawner = Spawner(1, 2, std::string(R"(<offset value="0,-1"/>)") + params);
        // Five seconds, well beyond the first check and the period of 1 s, so a respawn would have
        // shown by now.
        for (int i = 0; i < 50; ++i)
            spawner->Update(0.1f);
        EXPECT_EQ(Front(1, 2), Index("rock")) << "the anchor stays";
        for (int32_t x = 0; x < 3; ++x)
            for (int32_t y = 0; y < 2; ++y)
                EXPECT_EQ(Front(x, y), -1);
        EXPECT_FALSE(object->IsDestroyed());
    }
}

// The grid tests' blocks and a shelf that forms rows.
class ShapedSpawnTest : public SpawnBlockTest
{
protected:
    // The block table is replaced after the base set-up, so the grid is painted again with indices
    // from the new table.
    void SetUp() override
    {
        SpawnBlockTest::SetUp();
        Blocks(std::string(worldtest::kGridBlocks) + R"(<block name="shelf"><row>
            <block name="top"/><block name="bottom"/><block name="trunk"/><block name="trunk"/></row></block>)");
        LoadResourcesAndBlocks();
        Paint({"...", "...", "###"});
        // Only cells the colony built join a row.
        for (int32_t x = 0; x < 3; ++x)
            world.GetCell(x, 1)->flags = CellFlags::kBuilt;
    }
};

// Shows that a spawned block is shaped like a placed one. Had the spawner only written the block's
// index, both cells would still hold the plain shelf.
TEST_F(ShapedSpawnTest, ASpawnedRowBlockJoinsTheRowBesideIt)
{
    const BlockType& shelf = Block("shelf");
    world.PlaceBlock(0, 1, shelf.id, true);
    ASSERT_EQ(Front(0, 1), shelf.id) << "a row of one";
    Spawner(1, 2, R"(<offset value="0,-1"/><spawn value="shelf"/><spawn_once value="true"/>
                     <destroy value="behaviour"/>)");
    // The two cells now make a row: its left end and its right end.
    EXPECT_EQ(Front(0, 1), shelf.top);
    EXPECT_EQ(Front(1, 1), shelf.bottom);
}
} // namespace
