// The fish: the factory's "fish" row, the hooked state, the swim through the water to a bait, suffocation out of
// the water and the fishing catch table.
#include "Source/Game/races/Fish.h"
#include "Source/Game/ai/BlockWaterPond.h"
#include "Source/Game/ai/PathContainer.h"
#include "Source/Game/ai/PathSearchBudget.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/render/Frustum.h"
#include "core/Config.h"
#include "core/XmlLoader.h"
#include "framework/engParticleManager.h"
#include "tests/Game/world/GridTable.h"
#include "tests/framework/ParticleTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// Puts single fish into a small painted world, steps them frame by frame and checks state,
// activity, position and timers. SetUp paints a pond and defines the minnow, Make places one
// through MonstersManager, and Frame resets the path search budget before it updates the fish; a
// test that needs another shape calls Pond before Make. OnBait, RequestSwimPath or Post gives the
// fish a goal, the following frames carry out the search and the swim, and the timed idle activity
// marks the arrival. A derived fixture adds effects and a screen for the bubbles.
class FishTest : public worldtest::GridTableTest
{
protected:
    void SetUp() override
    {
        GridTableTest::SetUp();
        // The resource is declared before the load and its index checked at once, because the
        // minnow's drops are compared with that index later on.
        Resources(R"(<resource name="fish"/>)");
        LoadResourcesAndBlocks();
        ASSERT_GE(world.FindResourceIndex(HashString("fish")), 0);
        // Row 0 stays dry above the water of rows 1 and 2; the suffocation test needs it to hold a
        // fish out of the pond.
        Paint({"........", "........", "........", "########"});
        // A pond over the two rows above the floor.
        for (int32_t x = 0; x < 8; ++x)
            for (int32_t y = 1; y < 3; ++y)
                Water::SetCellWater(world, CellPos{x, y}, 5);
        Config::Instance()->workerruntotaltimelimit = 1000;
        // The game's own braking of what moves in water.
        Config::Instance()->waterslowdown = 0.5f;
        new GameObjectManager();
        Definitions(R"(<creature name="minnow"><params><ai value="fish"/><healt value="2"/>
                         <walk_speed value="40"/><resources value="fish"/></params></creature>)");
    }
    void TearDown() override
    {
        // The creatures go first, then the object manager, then the configuration: the reverse of
        // the order in which they came up.
        MonstersManager::ReleaseInstance();
        delete GameObjectManager::InstanceIfExists();
        Config::ReleaseInstance();
        GridTableTest::TearDown();
    }
    void Definitions(const std::string& creatures)
    {
        // The file is replaced as a whole, so a call drops the definitions given before. The
        // loader has to be made again after the write, or it could still answer from the old text.
        dir.Write("data/creatures.xml", "<creatures>" + creatures + "</creatures>");
        XmlLoader::ReleaseInstance();
        XmlLoader::Instance();
    }
    Fish* Make(const vec2i& cell)
    {
        // The cast gives null when no creature was made or when it is not a Fish, so the tests
        // check the pointer before they use it.
        return dynamic_cast<Fish*>(MonstersManager::Instance()->CreateCreature(String("minnow"), cell, true, nullptr));
    }
    // A pond: rows of '~' are full water, '#' rock, '.' air; the creatures made before are gone.
    void Pond(const std::vector<std::string>& rows)
    {
        std::vector<std::string> blocks = rows;
        for (std::string& row : blocks)
            for (char& c : row)
                if (c == '~')
                    c = '.';
        Paint(blocks);
        // Cells without '~' are set to 0 and not skipped: the water of SetUp's pond, or of an
        // earlier case in a loop, would otherwise stay where this pond has rock or air.
        for (int32_t y = 0; y < static_cast<int32_t>(rows.size()); ++y)
            for (int32_t x = 0; x < static_cast<int32_t>(rows[0].size()); ++x)
                Water::SetCellWater(world, CellPos{x, y},
                                    rows[static_cast<size_t>(y)][static_cast<size_t>(x)] == '~' ? 5 : 0);
    }
    // One game frame of the fish: the path searches' frame budget starts again, as the game's
    // update does.
    static void Frame(Fish& fish, float dt)
    {
        // Without the reset, the searches of a long loop would draw on one frame's budget and
        // could be put off once it is spent.
        PathSearchBudget::Reset();
        fish.Update(dt);
    }
    vec2f Centre(const vec2i& cell) const
    {
        const float size = static_cast<float>(world.GetCellSize());
        // Half a cell is added on each axis: cell (2, 1) has its centre at 2.5 and 1.5 cell sizes.
        return vec2f((cell.x + 0.5f) * size, (cell.y + 0.5f) * size);
    }
};
} // namespace

TEST_F(FishTest, TheFishRowMakesANeutralWaterCreature)
{
    Fish* fish = Make(vec2i(2, 2));
    ASSERT_NE(fish, nullptr);
    EXPECT_EQ(fish->GetMoveWorld(), &world);
    EXPECT_TRUE(fish->IsType(MonstersManager::kCategoryFish));
    EXPECT_EQ(fish->GetKind(), Fish::kNeutral);
    EXPECT_EQ(fish->GetSide(), Fish::kSideNeutral);
    EXPECT_TRUE(fish->IsWaterImmune());
    ASSERT_EQ(fish->GetDrops().size(), 1u);
    // The definition names its drop by text; the fish holds the index of that resource in the
    // world.
    EXPECT_EQ(fish->GetDrops()[0].resource, world.FindResourceIndex(HashString("fish")));
}

TEST_F(FishTest, AHookedFishStaysOnTheLineThenIsIdleAgainAndADeadOneIsNotHooked)
{
    Fish* fish = Make(vec2i(2, 2));
    ASSERT_NE(fish, nullptr);
    // The bait comes first so that a search is already asked for when the hook takes hold; the
    // frames at the end of the hooked part check that its result no longer moves the fish.
    fish->OnBait(vec2i(5, 2));
    ASSERT_TRUE(fish->Hook(vec2f(100.0f, 40.0f)));
    EXPECT_EQ(fish->GetState(), Fish::kStateHooked);
    EXPECT_FALSE(fish->HasBait()) << "the hook ends the swim to the bait";
    EXPECT_EQ(fish->GetPosition(), vec2f(100.0f, 40.0f));
    // A bait while on the line is ignored.
    fish->OnBait(vec2i(5, 2));
    EXPECT_FALSE(fish->HasBait());
    // Out of the water on the line it does not suffocate; after half a second it is idle.
    fish->Update(0.3f);
    EXPECT_EQ(fish->GetState(), Fish::kStateHooked);
    EXPECT_EQ(fish->GetPosition(), vec2f(100.0f, 40.0f)) << "the dwarf moves it, not the fish";
    // 0.3 + 0.3 = 0.6 s is past the half second on the line, while the 0.3 s before was not.
    fish->Update(0.3f);
    EXPECT_EQ(fish->GetState(), AI::kStateStanding);
    EXPECT_EQ(fish->GetActivity(), Creature::kActivityNone);
    // The search for the bait asked before the hook is gone: off the line it swims nowhere.
    for (int i = 0; i < 5; ++i)
    {
        Frame(*fish, 0.05f);
        EXPECT_NE(fish->GetActivity(), Fish::kActivitySwimPath) << "frame " << i;
    }

    fish->Die();
    // A dead fish refuses the hook by returning false, and its state is left as it was.
    EXPECT_FALSE(fish->Hook(vec2f(0.0f, 0.0f)));
    EXPECT_NE(fish->GetState(), Fish::kStateHooked);
}

TEST_F(FishTest, ABaitedFishSwimsThroughTheWaterAroundARockToTheBaitAndRests)
{
    // A rock stands in the pond between the fish and the bait: the way goes down and round it.
    Pond({"#........#", "#~~~#~~~~#", "#~~~#~~~~#", "#~~~~~~~~#", "##########"});
    Fish* fish = Make(vec2i(2, 1));
    ASSERT_NE(fish, nullptr);
    fish->SetPosition(Centre(vec2i(2, 1)));
    fish->OnBait(vec2i(6, 1));
    EXPECT_TRUE(fish->HasBait());
    EXPECT_EQ(fish->GetBaitCell(), vec2i(6, 1));
    EXPECT_FALSE(fish->RequestSwimPath(vec2i(7, 2))) << "one search of its own at a time";
    bool deepest = false;
    int frames = 0;
    // The cap of 600 frames, 30 s of game time, ends the loop for a fish that does not arrive; the
    // check on the frame count afterwards tells the two endings apart.
    for (; frames < 600 && fish->GetActivity() != AI::kActivityTimedIdle; ++frames)
    {
        Frame(*fish, 0.05f);
        const CellPos cell = world.PointToCell(fish->GetPosition());
        const vec2i at(cell.x, cell.y);
        // Checked after each frame and not only at the end, so a short cut through rock or air on
        // the way is caught where it happens.
        ASSERT_GT(Water::GetWaterLevel(world, CellPos{at.x, at.y}), 0) << "never out of the water, frame " << frames;
        EXPECT_FALSE(world.IsCellBlocked(at.x, at.y, false, false, CellPos{at.x, at.y})) << at.x << "," << at.y;
        deepest = deepest || at.y == 3;
        // Every path step is to a cell beside the last one, never across a corner.
        if (fish->GetActivity() == Fish::kActivitySwimPath)
        {
            // The path is read only during the swim activity. The two distances are added up: a
            // step to a side neighbour gives 1, a diagonal one would give 1 + 1 = 2.
            const auto& points = fish->GetPath()->GetPoints();
            for (size_t k = 1; k < points.size(); ++k)
                EXPECT_EQ(std::abs(points[k]->Cell().x - points[k - 1]->Cell().x) +
                              std::abs(points[k]->Cell().y - points[k - 1]->Cell().y),
                          1);
        }
    }
    ASSERT_LT(frames, 600) << "it arrives";
    EXPECT_TRUE(deepest) << "round the rock through the bottom row";
    EXPECT_EQ(fish->GetCell(), vec2i(6, 1));
    // Arriving also clears the speed and the bait; a speed left over would carry the resting fish
    // out of the cell.
    EXPECT_EQ(fish->GetVelocity(), vec2f(0.0f, 0.0f));
    EXPECT_FALSE(fish->HasBait());
    EXPECT_FALSE(fish->IsDead());
}

TEST_F(FishTest, AFishThatDiesWhileItsSearchRunsStaysDead)
{
    Fish* fish = Make(vec2i(2, 2));
    ASSERT_NE(fish, nullptr);
    fish->OnBait(vec2i(6, 2));
    ASSERT_TRUE(fish->HasBait());
    // No frame has run since the bait, so the search is still open when the fish dies and any
    // result meets a dead fish.
    fish->Die();
    for (int i = 0; i < 5; ++i)
    {
        // Five frames of 0.05 s make 0.25 s, well inside the one second fade, so the fish still
        // exists while it is checked.
        Frame(*fish, 0.05f);
        EXPECT_EQ(fish->GetState(), AI::kStateDead) << "frame " << i;
        EXPECT_NE(fish->GetActivity(), Fish::kActivitySwimPath);
    }
}

TEST_F(FishTest, AFishSwimsOnlyThroughCellsWithTwoFifthsOfWater)
{
    // Two basins joined by a channel along the bottom row of the given depth.
    for (const auto& [fifths, reaches] : {std::pair{1, false}, std::pair{2, true}, std::pair{5, true}})
    {
        SCOPED_TRACE(fifths);
        // The three '.' cells of the bottom row are the only link between the basins. Pond leaves
        // them dry and the loop below fills them to the depth of the case, where 5 is a full cell
        // and 2 therefore two fifths.
        Pond({"#.......#", "#~~###~~#", "#~~###~~#", "#~~...~~#", "#########"});
        for (int32_t x = 3; x <= 5; ++x)
            Water::SetCellWater(world, CellPos{x, 3}, fifths);
        Fish* fish = Make(vec2i(1, 2));
        ASSERT_NE(fish, nullptr);
        fish->SetPosition(Centre(vec2i(1, 2)));
        ASSERT_TRUE(fish->RequestSwimPath(vec2i(7, 1)));
        for (int i = 0; i < 1500 && fish->GetActivity() != AI::kActivityTimedIdle; ++i)
        {
            Frame(*fish, 0.05f);
            // In the case without a way there is no arrival to wait for, so the loop stops once
            // the fish holds no goal.
            if (!reaches && !fish->HasBait())
                break;
        }
        // One comparison serves both outcomes: the fish must be in the target cell when the
        // channel is deep enough and must not be there when it is too shallow.
        EXPECT_EQ(fish->GetCell() == vec2i(7, 1), reaches);
        if (!reaches)
        {
            EXPECT_NE(fish->GetActivity(), Fish::kActivitySwimPath) << "no way: it stays in its basin";
            // Columns 1 and 2 are the left basin, so the fish has not entered the channel either.
            EXPECT_LE(fish->GetCell().x, 2);
        }
        fish->Die();
    }
}

TEST_F(FishTest, AnIdleFishSwimsItsWanderDistanceAndNeitherSinksNorStopsAtOnce)
{
    Pond({"#..........#", "#~~~~~~~~~~#", "#~~~~~~~~~~#", "#~~~~~~~~~~#", "############"});
    // The wander timer is shared and static, and this fixture's SetUp does not reset it. Tests of
    // the idle swim reset the spawner before and after, so that time left by another test does not
    // shift the start.
    Fish::ResetSpawner();
    Fish* fish = Make(vec2i(5, 2));
    ASSERT_NE(fish, nullptr);
    fish->SetPosition(Centre(vec2i(5, 2)));
    const vec2f start = fish->GetPosition();
    float farthest = 0.0f;
    for (int i = 0; i < 60; ++i)
    {
        Frame(*fish, 0.05f);
        // The greatest offset is kept, not the last one, since the fish may have turned back by
        // the end of the 3 s.
        farthest = std::max(farthest, std::fabs(fish->GetPosition().x - start.x));
    }
    EXPECT_GT(farthest, 10.0f) << "the swim goes on over the frames";
    EXPECT_EQ(world.PointToCell(fish->GetPosition()).y, 2) << "it stays at its depth";
    Fish::ResetSpawner();
}

TEST_F(FishTest, ALoadedFishHangsInTheWaterEvenFromAGameWhoseFishFell)
{
    for (const bool fell : {false, true})
    {
        SCOPED_TRACE(fell ? "saved falling" : "saved as made");
        Fish* fish = Make(vec2i(2, 2));
        ASSERT_NE(fish, nullptr);
        EXPECT_FALSE(fish->HasGravity());
        // The flag is forced by hand, so the second case saves a fish whose state says it falls.
        // Loading has to end without gravity whatever was saved.
        fish->SetGravity(fell);
        testsupport::MemoryByteStream stream;
        fish->SaveState(stream);
        // The copy is made in another cell, (4, 2), so equal cells at the end show that the load
        // brought the position over.
        Fish* copy = Make(vec2i(4, 2));
        ASSERT_NE(copy, nullptr);
        // A second stream over the same bytes reads from their beginning, where the first one
        // stands at the end of what it wrote.
        testsupport::MemoryByteStream reread(stream.Bytes());
        ASSERT_TRUE(copy->LoadState(reread));
        EXPECT_FALSE(copy->HasGravity());
        EXPECT_EQ(copy->GetCell(), fish->GetCell());
    }
}

TEST_F(FishTest, AnIdleSwimAgainstTheBankEndsAfterAFewFramesWithoutHeadway)
{
    // A shaft one cell wide: either way the swim soon meets the rock.
    Pond({"#.#", "#~#", "#~#", "#~#", "###"});
    Fish::ResetSpawner();
    Fish* fish = Make(vec2i(1, 2));
    ASSERT_NE(fish, nullptr);
    fish->SetPosition(Centre(vec2i(1, 2)));
    bool swam = false;
    int stuck = 0;
    for (int i = 0; i < 200; ++i)
    {
        // The position is taken before the frame, so that the comparison after it shows whether
        // this one frame made any headway.
        const float before = fish->GetPosition().x;
        Frame(*fish, 0.05f);
        if (fish->GetState() == AI::kStateWalking)
        {
            swam = true;
            // Counts frames without headway in a row: a single frame that moves the fish sets the
            // count back to 0.
            stuck = fish->GetPosition().x == before ? stuck + 1 : 0;
            continue;
        }
        // Frames before the swim starts are passed over; only the first standing frame after a
        // swim is judged.
        if (!swam)
            continue;
        // The first frame out of the swim: it stands, ended by the fish's own rule.
        EXPECT_EQ(fish->GetState(), AI::kStateStanding);
        // The count may be one above the limit, which leaves room for the frame in which the fish
        // notices and ends the swim.
        EXPECT_LE(stuck, Fish::kWanderStuckFrames + 1);
        break;
    }
    // Without this check a fish that did not start a swim at all would pass, as the checks inside
    // the loop would not be reached.
    EXPECT_TRUE(swam);
    Fish::ResetSpawner();
}

// The bubbles of idle fish: the catalogue knows the effect and the whole pond is on screen.
class FishBubblesTest : public FishTest
{
protected:
    void SetUp() override
    {
        FishTest::SetUp();
        Effecter::ReleaseInstance();
        engine.AddPicture(u"gfx/particles/dot", 16, 16);
        engine.existing.insert(u"gfx/particles/dot.png");
        particletest::EffectText text;
        dir.Write("gfx/particles/bubbles.xml", text.Text());
        // A fresh Effecter takes the place of any left before. It gets a catalogue that belongs to
        // the fixture, which is why TearDown releases it while that member still exists.
        new Effecter();
        Effecter::Instance()->SetCatalogue(&catalogue);
        // A screen of 40 by 40 cells with no camera offset covers the whole pond of 12 by 5 cells.
        world.SetScreenSize(40 * world.GetCellSize(), 40 * world.GetCellSize());
        world.SetCameraOffset(0.0f, 0.0f);
        Pond({"#..........#", "#~~~~~~~~~~#", "#~~~~~~~~~~#", "#~~~~~~~~~~#", "############"});
        Fish::ResetSpawner();
        // No fish starts an idle swim while the shared timer runs.
        Fish::Spawner().wanderTimer = 1000.0f;
        fish = Make(vec2i(5, 2));
        ASSERT_NE(fish, nullptr);
        fish->SetPosition(Centre(vec2i(5, 2)));
    }
    void TearDown() override
    {
        Effecter::ReleaseInstance();
        Fish::ResetSpawner();
        FishTest::TearDown();
    }
    // The bubbles effects that are playing.
    int Playing() const
    {
        // Goes through the first 64 record indices; an index without a record gives null and is
        // skipped.
        int count = 0;
        for (int32_t i = 0; i < 64; ++i)
            if (const Effecter::Record* record = Effecter::Instance()->GetRecord(i))
                count += record->nameHash == HashString("bubbles").Hash() ? 1 : 0;
        return count;
    }

    engParticleManager catalogue;
    // Not owned here: MonstersManager makes the fish, and the base TearDown releases that manager.
    Fish* fish = nullptr;
};

TEST_F(FishBubblesTest, AnIdleFishOnScreenBlowsBubblesWhenItsTimerRunsOutAndThenWaitsFiveToFifteenSeconds)
{
    // The first look comes with the timer already below -1: no bubbles, the timer starts.
    Frame(*fish, 0.1f);
    EXPECT_EQ(Playing(), 0);
    EXPECT_EQ(fish->GetBubbleEffect(), -1);
    EXPECT_GE(fish->GetBubbleTimer(), 5.0f);
    EXPECT_LT(fish->GetBubbleTimer(), 15.0f);

    // 0.05 - 0.1 = -0.05: the timer has run out but is still above -1, the range in which a look
    // at the screen starts the bubbles.
    fish->SetBubbleTimer(0.05f);
    Frame(*fish, 0.1f);
    ASSERT_GE(fish->GetBubbleEffect(), 0);
    const Effecter::Record* bubbles = Effecter::Instance()->GetRecord(fish->GetBubbleEffect());
    ASSERT_NE(bubbles, nullptr);
    EXPECT_EQ(bubbles->nameHash, HashString("bubbles").Hash());
    EXPECT_EQ(bubbles->layer, Fish::kBubbleLayer);
    EXPECT_FALSE(bubbles->looping);
    EXPECT_GE(bubbles->lifeTime, 1.0f);
    EXPECT_LT(bubbles->lifeTime, 3.0f);
    EXPECT_FLOAT_EQ(bubbles->endTime, Fish::kBubbleEnd);
    EXPECT_GE(fish->GetBubbleTimer(), 5.0f);
    EXPECT_LT(fish->GetBubbleTimer(), 15.0f);
    // They rise from its mouth, at the front of the way it swims.
    const float half = static_cast<float>(fish->GetWidth()) * 0.5f;
    for (const float vx : {30.0f, -30.0f})
    {
        SCOPED_TRACE(vx);
        fish->SetPosition(Centre(vec2i(4, 2)));
        fish->SetVelocity(vec2f(vx, 0.0f));
        // Called directly and not through a frame, so the fish stays exactly where it was put and
        // the effect's place can be compared without any movement in between. With vx = -30 the
        // mouth is half the width to the left, with 30 to the right.
        fish->UpdateBubbles();
        const vec2f at = fish->GetPosition();
        EXPECT_EQ(Effecter::Instance()->GetRecord(fish->GetBubbleEffect())->position,
                  vec2f(at.x + (vx < 0.0f ? -half : half), at.y));
    }
    EXPECT_EQ(Playing(), 1) << "one effect, not one a frame";

    // Once the effect has ended its index is let go.
    const int32_t index = fish->GetBubbleEffect();
    Effecter::Instance()->Stop(index);
    fish->UpdateBubbles();
    EXPECT_EQ(fish->GetBubbleEffect(), -1);
}

TEST_F(FishBubblesTest, NoBubblesOffScreenAfterALongWaitOrWhileTheFishSwimsToABait)
{
    const struct
    {
        const char* name;
        float timer;
        bool onScreen;
        bool baited;
        bool restarts;
    } cases[] = {
        {"off screen: the timer keeps falling", 0.05f, false, false, false},
        {"fallen below -1: only a new wait", -0.5f, true, false, true},
        {"swimming to a bait", 0.05f, true, true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The cases share one fish, so each begins by putting it back to standing without
        // activity. The baited case comes last, and its swim therefore disturbs no other.
        fish->SetVelocity(vec2f(0.0f, 0.0f));
        fish->SetState(AI::kStateStanding);
        fish->SetActivity(Creature::kActivityNone);
        // The offset of 100 cells is far more than the 40 cells of the screen, so the pond is
        // wholly out of view.
        world.SetCameraOffset(c.onScreen ? 0.0f : -100.0f * world.GetCellSize(), 0.0f);
        if (c.baited)
        {
            ASSERT_TRUE(fish->RequestSwimPath(vec2i(9, 2)));
            // This frame lets the search finish, so the fish is already on its path when the
            // bubble timer is set.
            Frame(*fish, 0.05f);
            ASSERT_EQ(fish->GetActivity(), Fish::kActivitySwimPath);
        }
        fish->SetBubbleTimer(c.timer);
        // The step of 0.6 s sorts the cases: 0.05 - 0.6 = -0.55 is above -1 and would give bubbles
        // to an idle fish on screen, while -0.5 - 0.6 = -1.1 is below -1 and only starts a new
        // wait.
        Frame(*fish, 0.6f);
        EXPECT_EQ(Playing(), 0);
        EXPECT_EQ(fish->GetBubbleEffect(), -1);
        if (c.restarts)
            EXPECT_GE(fish->GetBubbleTimer(), 5.0f);
        else
            EXPECT_LT(fish->GetBubbleTimer(), 0.0f);
    }
}

TEST_F(FishBubblesTest, TheBubblesLookLeavesTheSharedViewTestAlone)
{
    // Others hold the shared view test across a fish's update: the look at the screen must not
    // replace (and so delete) it.
    Frustum* shared = Frustum::Instance();
    // At -0.5 the timer has run out without passing -1, so the fish has to look at the screen. The
    // new wait of at least 5 s shows that it did; otherwise an untouched pointer would prove
    // nothing.
    fish->SetBubbleTimer(-0.5f);
    fish->UpdateBubbles();
    EXPECT_GE(fish->GetBubbleTimer(), 5.0f) << "the fish looked at the screen";
    // Read with InstanceIfExists, which leaves a missing instance missing, so the check cannot
    // make the object it looks for.
    EXPECT_EQ(Frustum::InstanceIfExists(), shared);
    Frustum::ReleaseInstance();
}

TEST_F(FishTest, AGuardianSentBackSwimsItsWayToItsGuardCell)
{
    Pond({"#........#", "#~~~#~~~~#", "#~~~#~~~~#", "#~~~~~~~~#", "##########"});
    Fish* fish = Make(vec2i(2, 1));
    ASSERT_NE(fish, nullptr);
    fish->Post(String("TempleGuardian"));
    ASSERT_EQ(fish->GetGuardCell(), vec2i(2, 1));
    // Moved to the other side of the rock after the guard cell was fixed: the guard cell stays (2,
    // 1), and the way back leads through the bottom row.
    fish->SetCell(7, 2);
    // This post turns the guard cell into the fish's goal, so the way home uses the same search
    // and swim as a bait.
    fish->Post(String("GuardTemple"));
    EXPECT_TRUE(fish->HasBait());
    EXPECT_EQ(fish->GetBaitCell(), vec2i(2, 1));
    for (int i = 0; i < 1500 && fish->GetActivity() != AI::kActivityTimedIdle; ++i)
        Frame(*fish, 0.05f);
    EXPECT_EQ(fish->GetCell(), vec2i(2, 1));
}

TEST_F(FishTest, AFishOutOfTheWaterSuffocatesAfterOneSecond)
{
    Fish* fish = Make(vec2i(2, 0));
    ASSERT_NE(fish, nullptr);
    // Held in the dry row above the pond, as a hand lifting it out would.
    const auto heldOut = [&](float dt) {
        // Put back before each update, because the fish could otherwise drop into the pond between
        // two steps and end the dry spell.
        fish->SetPosition(Centre(vec2i(2, 0)));
        fish->Update(dt);
    };
    // The first frame out of the water starts the timer at 1; it dies once it passes 2.
    heldOut(0.25f);
    EXPECT_FLOAT_EQ(fish->GetDryTimer(), 1.0f);
    // Three steps bring the timer to 1 + 3 x 0.25 = 1.75, still below 2; the 0.3 that follows
    // makes 2.05 and kills the fish.
    for (int i = 0; i < 3; ++i)
        heldOut(0.25f);
    EXPECT_NE(fish->GetState(), AI::kStateDead);
    heldOut(0.3f);
    EXPECT_EQ(fish->GetState(), AI::kStateDead);
    EXPECT_FALSE(fish->HasBait());

    // Back in the water the timer starts again from nothing.
    Fish* other = Make(vec2i(3, 0));
    ASSERT_NE(other, nullptr);
    other->SetPosition(Centre(vec2i(3, 0)));
    // One update in the dry row starts the timer, so the 0 after the move to row 2 is a reset and
    // not just a timer that has not begun.
    other->Update(0.1f);
    other->SetPosition(Centre(vec2i(3, 2)));
    other->Update(0.1f);
    EXPECT_FLOAT_EQ(other->GetDryTimer(), 0.0f);
}

TEST_F(FishTest, TheCatchTableHoldsTheFishKindsByDepth)
{
    // The eel has no ai value of its own and counts as a fish only through the minnow it inherits
    // from. The pike states a depth of false, which must give the same as the minnow's missing
    // entry.
    Definitions(R"(<creature name="minnow"><params><ai value="fish"/></params></creature>
                   <creature name="eel" from="minnow"><params><deep value="true"/></params></creature>
                   <creature name="ghost_carp"><disabled/><params><ai value="fish"/></params></creature>
                   <creature name="hen"><params><ai value="chicken"/></params></creature>
                   <creature name="pike"><params><ai value="fish"/><deep value="false"/></params></creature>)");
    std::vector<std::string> names;
    for (const Fish::CatchKind& kind : Fish::LoadCatchTable())
        names.push_back(std::string(kind.name.c_str()) + (kind.deep ? "+deep" : ""));
    // The inherited kind is resolved at the end of the document.
    EXPECT_EQ(names, (std::vector<std::string>{"minnow", "pike", "eel+deep"}));

    std::vector<String> shallow;
    std::vector<String> deep;
    Fish::CollectCatchKinds(false, shallow);
    Fish::CollectCatchKinds(true, deep);
    ASSERT_EQ(shallow.size(), 2u);
    // The collected kinds keep the order of the table, so the pike follows the minnow.
    EXPECT_EQ(shallow[1], String("pike"));
    ASSERT_EQ(deep.size(), 1u);
    EXPECT_EQ(deep[0], String("eel"));

    // Without definitions the table is empty.
    Definitions("");
    EXPECT_TRUE(Fish::LoadCatchTable().empty());
}

TEST_F(FishTest, TheDwarvesFishingServicesAskTheFish)
{
    const Worker::TaskServices& services = Worker::GetTaskServices();
    // The services are callables that can be empty, so the test stops here rather than call one
    // that has not been set.
    ASSERT_TRUE(services.callNearestFish && services.hookFish && services.collectCatchKinds &&
                services.findFishInPond && services.collectFishDrops);
    Fish* far = Make(vec2i(1, 2));
    Fish* near = Make(vec2i(5, 2));
    // A fish outside the pond is not called.
    Fish* other = Make(vec2i(7, 0));
    ASSERT_TRUE(far && near && other);
    // Built from cell (3, 2), the pond takes in the water connected to it. The fish at (7, 0) is
    // as near to the bait cell (6, 1) as the one at (5, 2), one column and one row, so only the
    // pond's bounds rule it out.
    Ref<BlockWaterPond> pond(new BlockWaterPond());
    pond->Build(CellPos{3, 2}, 5);
    ASSERT_TRUE(pond->Contains(CellPos{1, 2}));
    ASSERT_FALSE(pond->Contains(CellPos{7, 0}));
    EXPECT_NE(services.findFishInPond(*pond), nullptr);

    services.callNearestFish(*pond, CellPos{6, 1});
    // Only the nearest fish of the pond gets the bait: the one at (5, 2) is one column from it,
    // the one at (1, 2) five.
    EXPECT_TRUE(near->HasBait());
    EXPECT_EQ(near->GetBaitCell(), vec2i(6, 1));
    EXPECT_FALSE(far->HasBait());
    EXPECT_FALSE(other->HasBait());

    EXPECT_TRUE(services.hookFish(*near, vec2f(10.0f, 20.0f)));
    EXPECT_EQ(near->GetState(), Fish::kStateHooked);
    std::vector<int32_t> drops;
    services.collectFishDrops(*near, drops);
    EXPECT_EQ(drops, (std::vector<int32_t>{world.FindResourceIndex(HashString("fish"))}));

    std::vector<String> kinds;
    services.collectCatchKinds(false, kinds);
    EXPECT_EQ(kinds, (std::vector<String>{String("minnow")}));

    // A fish far from this machine's view is in view within the share of a networked player's.
    ASSERT_TRUE(services.isInAnyView);
    std::vector<NetworkHelper::PlayerView>& views = NetworkHelper::GetPlayerViews();
    // The answer of this machine's own view is measured first; with no player listed, or none near
    // enough, the service must give the same.
    const bool local = far->IsNearView(0.7f, false);
    const vec2f at = far->GetPosition();
    // The view is 100 wide and its centre is 60 from the fish. A share of 0.7 reaches 70 and takes
    // it in, a share of 0.5 reaches 50 and does not.
    views.push_back(NetworkHelper::PlayerView{1, at.x + 60.0f, at.y, 100.0f, 100.0f});
    EXPECT_TRUE(services.isInAnyView(*far, 0.7f));
    EXPECT_EQ(services.isInAnyView(*far, 0.5f), local) << "60 units off: outside half of the view";
    // The list is shared and was taken by reference, so the entry is removed again before other
    // code can see it.
    views.clear();
    EXPECT_EQ(services.isInAnyView(*far, 0.7f), local);
}

TEST_F(FishTest, AFishIsDrawnTiltedAlongItsSwimmingDirection)
{
    // Screen y grows downward: up-right and down-left tilt one way, up-left and down-right the
    // other; a fish without horizontal speed is level.
    struct Case
    {
        vec2f velocity;
        float degrees;
    };
    // The expected angles follow -atan(vy / vx) in degrees: for (30, -17.32) the quotient is
    // -0.577 and the tilt 30. With vx = 0 there is no quotient, and the fish is level by rule.
    const Case cases[] = {
        {{40.0f, 0.0f}, 0.0f},      {{-40.0f, 0.0f}, 0.0f},
        {{0.0f, 30.0f}, 0.0f},      {{40.0f, 40.0f}, -45.0f},
        {{-40.0f, -40.0f}, -45.0f}, {{40.0f, -40.0f}, 45.0f},
        {{-40.0f, 40.0f}, 45.0f},   {{30.0f, -10.0f * 1.7320508f}, 30.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.velocity.x) + ", " + std::to_string(c.velocity.y));
        EXPECT_NEAR(Fish::TiltDegrees(c.velocity), c.degrees, 0.01f);
    }
    Fish* fish = Make(vec2i(2, 2));
    ASSERT_NE(fish, nullptr);
    fish->SetVelocity(vec2f(40.0f, -40.0f));
    // The angle is set by the drawing and not by the change of speed, so it has to be drawn before
    // it is read.
    fish->Draw(vec2f(0.0f, 0.0f));
    EXPECT_NEAR(fish->GetAngle(), 45.0f, 0.01f) << "the drawing takes the tilt";
}

TEST_F(FishTest, ADeadFishFadesOutOverASecondAndIsGone)
{
    Fish* fish = Make(vec2i(2, 2));
    ASSERT_NE(fish, nullptr);
    fish->Die();
    EXPECT_EQ(fish->GetState(), AI::kStateDead);
    EXPECT_EQ(fish->Count(), 1u) << "the fade alone";
    // Dying again while the fade runs must change nothing, as a second entry would keep the body
    // longer.
    fish->Die();
    EXPECT_EQ(fish->Count(), 1u) << "a second death starts no second fade";
    fish->Update(0.6f);
    EXPECT_FALSE(fish->IsRemovable()) << "still fading";
    // 0.6 + 0.6 = 1.2 s is past the one second fade. The update of 0 s after it gives the fish one
    // more pass to notice the end without adding any time.
    fish->Update(0.6f);
    fish->Update(0.0f);
    EXPECT_TRUE(fish->IsRemovable()) << "the fade has ended: the fish is gone";
}
