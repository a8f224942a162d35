// The sheep: the factory's "sheep" row, the wool's stages and the shearing answers.
#include "Source/Game/races/Sheep.h"
#include "Source/Game/ai/PathContainer.h"
#include "Source/Game/ai/PathPoint.h"
#include "Source/Game/ai/PathSearchBudget.h"
#include "Source/Game/ai/PathSheepGoGrass.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/WorldClock.h"
#include "Source/Game/races/CreatureRecordVersions.h"
#include "core/Config.h"
#include "core/FileUtils.h"
#include "core/HashString.h"
#include "core/XmlLoader.h"
#include "tests/Game/world/GridTable.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Makes sheep from a definition written for each test and drives their wool through the global
// WorldClock. Make writes the file, reloads the definitions and creates the animal through the
// MonstersManager. Grow moves the clock and lets the sheep catch up, while SetGrowingStage puts it
// at a chosen stage and starts the progress anew. The clock is shared by all sheep and outlives a
// test, so it is set to zero at both ends. The later tests drive Update instead, for the modes and
// the path searches.
class SheepTest : public worldtest::GridTableTest
{
protected:
    void SetUp() override
    {
        GridTableTest::SetUp();
        // Both names are used by the drop and cut lists of the definitions below, and the drop
        // test looks up their indices.
        Resources(R"(<resource name="meat"/><resource name="wool"/>)");
        LoadResourcesAndBlocks();
        Paint({"....", "####"});
        WorldClock = 0.0f;
        Config::Instance()->workerruntotaltimelimit = 1000;
        // The pointer is not kept: the object registers itself as the instance, and TearDown
        // deletes it through InstanceIfExists.
        new GameObjectManager();
    }
    void TearDown() override
    {
        MonstersManager::ReleaseInstance();
        delete GameObjectManager::InstanceIfExists();
        Config::ReleaseInstance();
        WorldClock = 0.0f;
        GridTableTest::TearDown();
    }

    // The world clock moves on by the seconds and the wool grows by it.
    static void Grow(Sheep* sheep, float seconds)
    {
        // The clock has to move first. UpdateGrowth takes no time of its own and works from the
        // clock and the time the stage began.
        WorldClock += seconds;
        sheep->UpdateGrowth();
    }

    // The text goes inside the params element, so a caller may close that element, add others and
    // open it again. The result is null when the row does not make a Sheep, which is why the tests
    // assert on it before use.
    Sheep* Make(const char* params)
    {
        dir.Write("data/creatures.xml", std::string("<creatures><creature name=\"ewe\"><params><ai value=\"sheep\"/>") +
                                            params + "</params></creature></creatures>");
        // The loader keeps what it has read. Without the release a second Make in the same test
        // would still see the earlier definition.
        XmlLoader::ReleaseInstance();
        XmlLoader::Instance();
        return dynamic_cast<Sheep*>(
            MonstersManager::Instance()->CreateCreature(String("ewe"), vec2i(1, 0), true, nullptr));
    }
};
} // namespace

TEST_F(SheepTest, TheSheepRowMakesAWoollyAnimalOnTheWorld)
{
    Sheep* sheep = Make("<healt value=\"12\"/>");
    ASSERT_NE(sheep, nullptr);
    EXPECT_EQ(sheep->GetMoveWorld(), &world);
    EXPECT_TRUE(sheep->IsType(Animal::kTypeAnimal));
    EXPECT_TRUE(sheep->IsType(Sheep::kTypeSheep));
    EXPECT_FLOAT_EQ(sheep->GetMaxHealth(), 12.0f);
    // Without a stage count the wool has none: the sheep starts at 1 and falls to the last, 0.
    Grow(sheep, 0.1f);
    EXPECT_EQ(sheep->GetGrowingStage(), 0);
    EXPECT_FALSE(sheep->CanBeShorn());
}

TEST_F(SheepTest, TheWoolGrowsAStagePerGrowingTimeAndCarriesPartialProgress)
{
    Sheep* sheep = Make("<can_cut value=\"true\"/><cut_resources value=\"wool-2\"/>"
                        "<growing_stage_max value=\"3\"/><growing_time value=\"10\"/>");
    ASSERT_NE(sheep, nullptr);
    // The time is drawn for each sheep, so the tests measure their steps in this value and not in
    // the definition's 10.
    const float t = sheep->GetGrowingTime();
    // Drawn between 80% and 120% of the definition's time.
    EXPECT_GE(t, 8.0f);
    EXPECT_LE(t, 12.0f);
    // A new sheep starts at stage 1, not 0, so two stages are left before the last one, 3.
    EXPECT_EQ(sheep->GetGrowingStage(), 1);
    EXPECT_FALSE(sheep->CanBeShorn());

    struct Step
    {
        float seconds;
        int32_t stage;
    };
    // Half a stage, then the other half: one stage; one long step grows several but stops at 3.
    const Step steps[] = {{0.5f, 1}, {0.5f, 2}, {0.25f, 2}, {5.0f, 3}, {5.0f, 3}};
    for (const Step& step : steps)
    {
        Grow(sheep, step.seconds * t);
        EXPECT_EQ(sheep->GetGrowingStage(), step.stage) << step.seconds;
    }
    EXPECT_TRUE(sheep->CanBeShorn());

    // Shorn: no wool, and it grows again from nothing (no progress kept from before).
    sheep->SetGrowingStage(0);
    EXPECT_FALSE(sheep->CanBeShorn());
    Grow(sheep, 0.9f * t);
    EXPECT_EQ(sheep->GetGrowingStage(), 0);
    // 0.9 + 0.2 = 1.1 growing times since the shearing, so the first stage is reached here.
    Grow(sheep, 0.2f * t);
    EXPECT_EQ(sheep->GetGrowingStage(), 1);
}

TEST_F(SheepTest, ReadinessNeedsTheKindToBeCutAndTheWoolAtItsLastStage)
{
    // A kind that may not be cut is never ready, whatever its wool.
    Sheep* uncut = Make("<growing_stage_max value=\"1\"/>");
    ASSERT_NE(uncut, nullptr);
    // The starting stage 1 is already the last stage of this kind, so the missing can_cut alone
    // makes the answer no.
    EXPECT_EQ(uncut->GetGrowingStage(), 1);
    EXPECT_FALSE(uncut->CanBeShorn());
}

TEST_F(SheepTest, AGrowingTimeOfZeroLeavesTheWoolAsItIs)
{
    Sheep* sheep = Make("<can_cut value=\"true\"/><growing_stage_max value=\"2\"/><growing_time value=\"0\"/>");
    ASSERT_NE(sheep, nullptr);
    // If zero counted as a stage that takes no time, the sheep would jump to its last stage 2 and
    // could be shorn. Here zero means no growth.
    Grow(sheep, 1000.0f);
    EXPECT_EQ(sheep->GetGrowingStage(), 1);
    EXPECT_FALSE(sheep->CanBeShorn());
}

TEST_F(SheepTest, TheDwarvesShearingServicesAskTheSheep)
{
    const Worker::TaskServices& services = Worker::GetTaskServices();
    // The dwarves reach the sheep through these function slots, so each slot has to be filled
    // before it is called.
    ASSERT_TRUE(services.isReadyToShear && services.takeWool && services.collectShearDrops);
    Sheep* sheep = Make("<can_cut value=\"true\"/><cut_resources value=\"wool-2\"/>"
                        "<growing_stage_max value=\"1\"/><growing_time value=\"10\"/>");
    ASSERT_NE(sheep, nullptr);
    // With a single stage the new sheep is ready at once, without any growing.
    EXPECT_TRUE(services.isReadyToShear(*sheep));
    std::vector<Worker::CreatureDrop> drops;
    services.collectShearDrops(*sheep, drops);
    // "wool-2" reads as one entry of the resource wool with a count of 2.
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0].minCount, 2);

    // Shearing puts the stage back to 0 and reports true. Collecting the drops is a separate call,
    // and here it is made before the wool is taken.
    EXPECT_TRUE(services.takeWool(*sheep));
    EXPECT_EQ(sheep->GetGrowingStage(), 0);
    EXPECT_FALSE(services.isReadyToShear(*sheep)) << "shorn: not ready again until the wool grows";

    // Another creature is neither ready nor shorn.
    dir.Write("data/creatures.xml", R"(<creatures><creature name="hen"><params><ai value="chicken"/>
        <can_cut value="true"/></params></creature></creatures>)");
    XmlLoader::ReleaseInstance();
    XmlLoader::Instance();
    Creature* hen = MonstersManager::Instance()->CreateCreature(String("hen"), vec2i(2, 0), true, nullptr);
    ASSERT_NE(hen, nullptr);
    EXPECT_FALSE(services.isReadyToShear(*hen));
    EXPECT_FALSE(services.takeWool(*hen));
}

namespace
{
// Starts at stage 1 of 2, so one more stage makes it ready. Both drops are above 50, which lets
// the death test see which of them is cut down.
const char* const kWoolly = "<healt value=\"30\"/><can_cut value=\"true\"/><cut_resources value=\"wool-2\"/>"
                            "<growing_stage_max value=\"2\"/><growing_time value=\"100\"/>"
                            "<drops value=\"meat-70;wool-60\"/>";
} // namespace

TEST_F(SheepTest, MissedTimeGrowsSeveralStagesAtOnceAndKeepsTheUnfinishedStage)
{
    Sheep* sheep = Make(kWoolly);
    ASSERT_NE(sheep, nullptr);
    const float t = sheep->GetGrowingTime();
    // From the starting stage 1 the cap of 2 would hide the second stage grown, so the count
    // begins at 0.
    sheep->SetGrowingStage(0);
    // Two and a half growing times missed at once (held, or off screen): two stages, and the half
    // stays as progress towards a third that the last stage caps.
    Grow(sheep, 2.5f * t);
    EXPECT_EQ(sheep->GetGrowingStage(), 2);
    // The stage time moves on by whole growing times and is not set to the present: after 2.5 of
    // them, half of one is left. The tolerance scales with the drawn time because the clock is a
    // float.
    EXPECT_NEAR(WorldClock - sheep->GetStageTime(), 0.5f * t, 1e-3f * t);
    Grow(sheep, 10.0f * t);
    EXPECT_EQ(sheep->GetGrowingStage(), 2);

    // From stage 0 the first stage comes after one growing time, not before.
    sheep->SetGrowingStage(0);
    // 0.99 of the time is not enough; the next 0.02 brings it to 1.01 and over the edge.
    Grow(sheep, 0.99f * t);
    EXPECT_EQ(sheep->GetGrowingStage(), 0);
    Grow(sheep, 0.02f * t);
    EXPECT_EQ(sheep->GetGrowingStage(), 1);
}

TEST_F(SheepTest, EachStageShowsItsSkinAndStagesPastTheThirdShowTheThird)
{
    // The text closes the params element to place the skins beside it, then opens an empty one for
    // the closing tag that Make adds.
    Sheep* sheep = Make("<growing_stage_max value=\"5\"/></params><skins><stage1 value=\"bare\"/>"
                        "<stage2 value=\"fleecy\"/><stage3 value=\"woolly\"/></skins><params>");
    ASSERT_NE(sheep, nullptr);
    const struct
    {
        int32_t stage;
        const char* skin;
    } cases[] = {{0, "bare"}, {1, "fleecy"}, {2, "woolly"}, {3, "woolly"}, {5, "woolly"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.stage);
        sheep->SetGrowingStage(c.stage);
        sheep->ApplyStageSkin();
        EXPECT_EQ(std::string(sheep->GetSkin().c_str()), c.skin);
    }
    // A definition without skins names the default skin for every stage.
    Sheep* plain = Make("");
    ASSERT_NE(plain, nullptr);
    // The names are filled in even when the definition has no skins element, so no stage is left
    // with an empty one.
    for (const String& skin : plain->GetStageSkins())
        EXPECT_EQ(std::string(skin.c_str()), "default");
}

TEST_F(SheepTest, TheNetworkStageIsTakenOnlyWithinTheSheepsStages)
{
    Sheep* sheep = Make(kWoolly);
    ASSERT_NE(sheep, nullptr);
    const uint32_t param = HashName("NET_PARAM_GROWING_STAGE");
    const struct
    {
        NetParamValue value;
        int32_t stage;
    } cases[] = {
        {{NetParamValue::kInt, 2, 0}, 2},
        {{NetParamValue::kInt, 0, 0}, 0},
        // Outside 0 to the last stage, or not an integer: ignored.
        {{NetParamValue::kInt, 3, 0}, 0},
        {{NetParamValue::kInt, -1, 0}, 0},
        {NetParamValue::Float(1.0f), 0},
        {{NetParamValue::kInt, 1, 0}, 1},
    };
    // Starts at a stage other than the first case's 2, so that case has to make a change.
    sheep->SetGrowingStage(1);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value.a);
        sheep->OnNetParamReceived(param, c.value);
        EXPECT_EQ(sheep->GetGrowingStage(), c.stage);
    }
}

TEST_F(SheepTest, ASheepKilledBeforeItsLastStageGivesAtMostFiftyWoolPerEntry)
{
    const int32_t wool = world.FindResourceIndex(HashString("wool"));
    const int32_t meat = world.FindResourceIndex(HashString("meat"));
    ASSERT_GE(wool, 0);
    const struct
    {
        int32_t stage;
        int32_t woolCount;
    } cases[] = {{0, 50}, {1, 50}, {2, 60}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.stage);
        // Each case takes a new sheep, because a death is final and the limit is written into the
        // sheep's own drops.
        Sheep* sheep = Make(kWoolly);
        ASSERT_NE(sheep, nullptr);
        sheep->SetGrowingStage(c.stage);
        sheep->Die();
        for (const DropEntry& drop : sheep->GetDrops())
        {
            if (drop.resource == wool)
            {
                EXPECT_EQ(drop.maxCount, c.woolCount);
            }
            if (drop.resource == meat)
            {
                EXPECT_EQ(drop.maxCount, 70) << "other drops keep their amount";
            }
        }
    }
}

TEST_F(SheepTest, TheRecordCarriesStageAndClockAndOlderLayoutsReadWhatTheyHold)
{
    Sheep* sheep = Make(kWoolly);
    ASSERT_NE(sheep, nullptr);
    // 40 is stored as the float bytes 00 00 20 42, low byte first, which the expected record shows
    // after the stage.
    WorldClock = 40.0f;
    sheep->SetGrowingStage(2);
    testsupport::MemoryByteStream out;
    sheep->SaveState(out);
    const std::vector<uint8_t> bytes = out.Bytes();
    ASSERT_GT(bytes.size(), 8u);
    // The stage comes first as a four-byte integer, then the time the stage began. The animal's
    // own record follows, so the whole is longer than these eight bytes.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8),
              std::vector<uint8_t>({2, 0, 0, 0, 0x00, 0x00, 0x20, 0x42}));
    {
        Sheep* copy = Make(kWoolly);
        ASSERT_NE(copy, nullptr);
        FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
        testsupport::MemoryByteStream in(bytes);
        ASSERT_TRUE(copy->LoadState(in));
        EXPECT_EQ(copy->GetGrowingStage(), 2);
        EXPECT_EQ(copy->GetShownStage(), 2);
        EXPECT_FLOAT_EQ(copy->GetStageTime(), 40.0f);
        testsupport::MemoryByteStream again;
        copy->SaveState(again);
        // Saving the loaded copy must give the same bytes, which also covers the fields of the
        // animal's record that are not compared one by one.
        EXPECT_EQ(again.Bytes(), bytes);
    }

    // The leading fields alone: every load then fails in the animal's record after them, having
    // taken what the layout holds.
    WorldClock = 7.0f;
    const struct
    {
        int version;
        int32_t stage;
        float stageTime;
    } cases[] = {
        {SaveVersion::kSheepStageAbove, 1, 7.0f},
        {SaveVersion::kSheepStageAbove + 1, 2, 7.0f},
        {SaveVersion::kSheepStageTimeAbove + 1, 2, 40.0f},
        {SaveVersion::kSheepRecordsMissing - 1, 2, 40.0f},
        {SaveVersion::kSheepRecordsMissing, 1, 7.0f},
        {SaveVersion::kSheepRecords - 1, 1, 7.0f},
        {SaveVersion::kSheepRecords, 2, 40.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.version);
        Sheep* copy = Make(kWoolly);
        ASSERT_NE(copy, nullptr);
        FileUtils::LoadVersionScope scope(c.version);
        testsupport::MemoryByteStream in(std::vector<uint8_t>({2, 0, 0, 0, 0x00, 0x00, 0x20, 0x42}));
        EXPECT_FALSE(copy->LoadState(in));
        EXPECT_EQ(copy->GetGrowingStage(), c.stage);
        EXPECT_FLOAT_EQ(copy->GetStageTime(), c.stageTime);
    }
    // A cut stage fails the load.
    Sheep* cut = Make(kWoolly);
    ASSERT_NE(cut, nullptr);
    FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
    // Two bytes cannot fill the four-byte stage.
    testsupport::MemoryByteStream in(std::vector<uint8_t>({1, 2}));
    EXPECT_FALSE(cut->LoadState(in));
}

TEST_F(SheepTest, TheSlowWalkOnGrassAndTheSkinChangeWithoutItsAnimation)
{
    Sheep* sheep = Make(kWoolly);
    ASSERT_NE(sheep, nullptr);
    const float base = sheep->GetSpeedFactor();
    sheep->SetMode(Sheep::kModeWalkOnGrass);
    // The slow walk is worked out from the base speed, so going back to roaming restores it
    // exactly and repeated changes do not add up.
    EXPECT_FLOAT_EQ(sheep->GetSpeedFactor(), base * 0.3f);
    sheep->SetMode(Sheep::kModeRoam);
    EXPECT_FLOAT_EQ(sheep->GetSpeedFactor(), base);

    // A definition with no skin-change animation grows the stage at once and starts anew.
    sheep->SetGrowingStage(0);
    // One and a half growing times are due, which is worth one stage and not two.
    WorldClock += sheep->GetGrowingTime() * 1.5f;
    sheep->SetMode(Sheep::kModeChangeSkin);
    // The frame itself lasts no time. The growth comes from the world clock, and the missing
    // animation means there is no end to wait for.
    sheep->Update(0.0f);
    EXPECT_EQ(sheep->GetGrowingStage(), 1);
    EXPECT_EQ(sheep->GetShownStage(), 1);
    EXPECT_NE(sheep->GetMode(), Sheep::kModeChangeSkin);
}

TEST_F(SheepTest, ANewSheepLooksForGrassAndWalksThePathTheSearchGives)
{
    Paint({"........", "dddddddd"});
    // The ground under columns 5 to 7 is marked as grass. The sheep walks in the row above it, so
    // the goal of the search is a cell of row 0.
    for (int32_t x = 5; x < 8; ++x)
        world.GetCell(x, 1)->flags |= PathSheepGoGrass::kGrassMark;
    Sheep* sheep = Make(kWoolly);
    ASSERT_NE(sheep, nullptr);
    sheep->SetCell(1, 0);
    EXPECT_EQ(sheep->GetMode(), Sheep::kModeStart);
    // The first update only moves the sheep from the start mode to seeking. The path search needs
    // the frames that follow.
    sheep->Update(0.0f);
    EXPECT_EQ(sheep->GetMode(), Sheep::kModeSeekGrass);
    // A search may take several frames. The limit of ten turns one that never ends into a failed
    // check below instead of an endless loop.
    for (int frame = 0; frame < 10 && sheep->GetState() == AI::kStateWaitingForPath; ++frame)
    {
        // The search budget is shared and used up as searches run, so it is refilled for each
        // frame.
        PathSearchBudget::Reset();
        sheep->Update(1.0f / 30.0f);
    }
    EXPECT_TRUE(sheep->GetLastPathResult());
    EXPECT_EQ(sheep->GetState(), AI::kStateWalking);
    EXPECT_EQ(sheep->GetActivity(), AI::kActivityMoveByInput);
    ASSERT_NE(sheep->GetPath(), nullptr);
    ASSERT_FALSE(sheep->GetPath()->GetPoints().empty());
    // From column 1 the first cell above marked ground is column 5, and the walk ends there and
    // not further along the grass.
    EXPECT_EQ(sheep->GetPath()->GetPoints().back()->Cell(), vec2i(5, 0)) << "the nearest cell over grass";
}

TEST_F(SheepTest, EachWalkPlannedLeavesThePathsStillHeldAsTheyWere)
{
    Paint({"..........", "dddddddddd"});
    for (int32_t x = 5; x < 8; ++x)
        world.GetCell(x, 1)->flags |= PathSheepGoGrass::kGrassMark;
    Sheep* sheep = Make(kWoolly);
    ASSERT_NE(sheep, nullptr);
    sheep->SetCell(1, 0);
    // Drives frames while the sheep waits for a path and returns at once when it does not, so it
    // can be called after any plan.
    const auto runSearch = [sheep] {
        for (int frame = 0; frame < 10 && sheep->GetState() == AI::kStateWaitingForPath; ++frame)
        {
            PathSearchBudget::Reset();
            sheep->Update(1.0f / 30.0f);
        }
    };
    // Copies the cells out, so a later comparison still has the old values if the container itself
    // is refilled.
    const auto cells = [](const PathContainer& path) {
        std::vector<vec2i> out;
        for (const Ref<PathPoint>& point : path.GetPoints())
            out.push_back(point->Cell());
        return out;
    };
    sheep->Update(0.0f);
    runSearch();
    ASSERT_EQ(sheep->GetState(), AI::kStateWalking);
    // The first walk's path, held here as well.
    const Ref<PathContainer> first(sheep->GetPath());
    const std::vector<vec2i> firstCells = cells(*first);
    ASSERT_FALSE(firstCells.empty());

    // Walks planned one after another, each kind of search three times: while a search waits
    // the walk under way keeps its path, and no search refills a path that someone still holds.
    const int32_t modes[] = {Sheep::kModeRoam,        Sheep::kModeWalkOnGrass, Sheep::kModeSeekGrass,
                             Sheep::kModeRoam,        Sheep::kModeWalkOnGrass, Sheep::kModeSeekGrass,
                             Sheep::kModeWalkOnGrass, Sheep::kModeRoam,        Sheep::kModeSeekGrass};
    int32_t direction = 1;
    int walksFound = 0;
    for (const int32_t mode : modes)
    {
        SCOPED_TRACE(mode);
        // Put back on the same cell each time, so every path found has a known beginning to check
        // against.
        sheep->SetCell(5, 0);
        sheep->SetMode(mode);
        sheep->SetDirection(direction = -direction);
        // Held by the sheep alone.
        const PathContainer* const walking = sheep->GetPath();
        ASSERT_NE(walking, nullptr);
        const std::vector<vec2i> walkingCells = cells(*walking);
        sheep->PlanWalk();
        // Planning alone changes neither the path object nor its cells. The replacement comes with
        // the search that runs afterwards.
        EXPECT_EQ(sheep->GetPath(), walking);
        EXPECT_EQ(cells(*walking), walkingCells);
        runSearch();
        EXPECT_EQ(cells(*first), firstCells);
        ASSERT_NE(sheep->GetPath(), nullptr);
        // A search may end with no way to go. An empty path is accepted here and simply not
        // counted.
        if (!sheep->GetPath()->GetPoints().empty())
        {
            EXPECT_EQ(sheep->GetPath()->GetPoints().front()->Cell(), vec2i(5, 0));
            ++walksFound;
        }
    }
    // More than three of the nine walks must have found a path, or the comparisons above could
    // pass without any path having been filled.
    EXPECT_GT(walksFound, 3);
}
