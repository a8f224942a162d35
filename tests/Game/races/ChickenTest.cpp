// The chicken: the factory's "chicken" row makes an animal with its world; feather times while
// penned, dash widths, running home, and the achievement across a reload.
#include "Source/Game/races/Chicken.h"
#include "Source/Game/ai/PathChicken.h"
#include "Source/Game/ai/PathInstance.h"
#include "Source/Game/ai/PathSearchBudget.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "core/Config.h"
#include "core/FileUtils.h"
#include "core/Random.h"
#include "core/SaveVersion.h"
#include "core/XmlLoader.h"
#include "tests/Game/dwarves/FakeAnimation.h"
#include "tests/Game/world/GridTable.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
// These tests make chickens through the creature factory on a small painted grid and check their
// feathers, dashes, deaths and idle animations. This base fixture tears down the singletons a test
// created. The derived ChickenLifeTest adds a fenced row, a fuller hen row and a fixed random
// seed, and the tests then drive the hen by calling its methods or by stepping Update by hand.
class ChickenTest : public worldtest::GridTableTest
{
protected:
    void TearDown() override
    {
        // The creatures point at the base fixture's world, so the managers are released before
        // GridTableTest tears down.
        MonstersManager::ReleaseInstance();
        // The tests create this manager with a bare new and keep no pointer, so it is found
        // through its instance here. Deleting null does nothing if a test never made one.
        delete GameObjectManager::InstanceIfExists();
        Config::ReleaseInstance();
        GridTableTest::TearDown();
    }
};
} // namespace

TEST_F(ChickenTest, TheChickenRowMakesAnAnimalOnTheWorld)
{
    Paint({"....", "####"});
    Config::Instance()->workerruntotaltimelimit = 1000;
    new GameObjectManager();
    dir.Write("data/creatures.xml",
              R"(<creatures><creature name="hen"><params><ai value="chicken"/><healt value="9"/></params>
                 </creature></creatures>)");
    // The loader is dropped and made again after creatures.xml is written, so that the hen row is
    // there when CreateCreature asks for it.
    XmlLoader::ReleaseInstance();
    XmlLoader::Instance();
    Creature* made = MonstersManager::Instance()->CreateCreature(String("hen"), vec2i(1, 0), true, nullptr);
    // The creature is named hen, so the cast shows that the row's ai value picks the class, not
    // its name.
    auto* chicken = dynamic_cast<Chicken*>(made);
    ASSERT_NE(chicken, nullptr);
    EXPECT_EQ(chicken->GetMoveWorld(), &world);
    EXPECT_TRUE(chicken->IsType(Animal::kTypeAnimal));
    EXPECT_FLOAT_EQ(chicken->GetMaxHealth(), 9.0f);
    EXPECT_EQ(chicken->GetCell(), vec2i(1, 0));
}

namespace
{
class ChickenLifeTest : public ChickenTest
{
protected:
    void SetUp() override
    {
        ChickenTest::SetUp();
        Resources(R"(<resource name="feather"/>)");
        // The grid's blocks in their order, and a farm's fence.
        Blocks(std::string(worldtest::kGridBlocks) + R"(<block name="pen" through="true" properties="farm_fence"/>)");
        LoadResourcesAndBlocks();
        Paint({"..........", "..........", "##########"});
        // The fence fills the front of the whole middle row, where the hens stand; the row below
        // is their ground.
        for (int32_t x = 0; x < world.GetWidth(); ++x)
            world.GetCell(x, 1)->front = Index("pen");
        Config::Instance()->workerruntotaltimelimit = 1000;
        // The bodies move on cells of the world's size.
        Config::Instance()->blocksize = world.GetCellSize();
        new GameObjectManager();
        dir.Write("data/creatures.xml",
                  R"(<creatures><creature name="hen"><params><ai value="chicken"/><healt value="9"/>
                     <radius value="3"/><height value="30"/><width value="28"/><walk_speed value="45"/>
                     </params></creature></creatures>)");
        XmlLoader::ReleaseInstance();
        XmlLoader::Instance();
        // Achievement progress is static and outlives a test, so it is cleared both before and
        // after each one.
        StoreAchievements::ResetProgress();
        // Feather times and dash widths are random; a fixed seed keeps the runs repeatable.
        Random::Seed(11);
    }
    void TearDown() override
    {
        StoreAchievements::ResetProgress();
        // The dashes' searches used this frame's and the last frame's search budget.
        PathSearchBudget::Reset();
        PathSearchBudget::Reset();
        ChickenTest::TearDown();
    }
    // Returns null if the factory made something other than a Chicken, so callers assert on it.
    // The default column 5 of 0 to 9 leaves room for a dash of three either way, to columns 2 to
    // 8.
    Chicken* Hen(const vec2i& cell = vec2i(5, 1))
    {
        return dynamic_cast<Chicken*>(MonstersManager::Instance()->CreateCreature(String("hen"), cell, true, nullptr));
    }
    // The run of the chicken's pending dash search; 0 without one.
    static int32_t PendingRun(Chicken& hen)
    {
        // A missing request and a request of another kind both give 0, which cannot be mistaken
        // for a dash because a dash is never 0 columns wide.
        PathInstance* request = hen.FindRequest(&hen);
        const auto* search = request ? dynamic_cast<const PathChicken*>(request->maker.Get()) : nullptr;
        return search ? search->GetRun() : 0;
    }
    // Counts every dropped entity, not feathers alone, so the test compares it with an earlier
    // count.
    size_t Feathers() const { return world.GetDroppedEntities().size(); }
};
} // namespace

TEST_F(ChickenLifeTest, APennedChickenDropsAFeatherEveryFourToTwelveMinutes)
{
    Chicken* hen = Hen();
    ASSERT_NE(hen, nullptr);
    EXPECT_EQ(hen->GetTypeCode(), Chicken::kTypeChicken);
    hen->Update(0.0f);
    EXPECT_FLOAT_EQ(hen->GetFeatherTimer(), Chicken::kFeatherOff) << "no feathers outside a pen";
    hen->SetCaughtByFarm(true);
    // Resting in the pen: the feathers alone.
    hen->ResetToIdle(10000.0f, AI::kActivityNone, AI::kStateStanding, false);
    // The second round shows that the timer is set again after a feather drops.
    for (int round = 0; round < 2; ++round)
    {
        const size_t before = Feathers();
        float elapsed = 0.0f;
        // The 800 cap ends the loop if no feather comes; the count check below then fails.
        while (Feathers() == before && elapsed < 800.0f)
        {
            hen->Update(1.0f);
            elapsed += 1.0f;
        }
        ASSERT_FALSE(hen->IsDead()) << "round " << round;
        EXPECT_EQ(Feathers(), before + 1) << "round " << round;
        EXPECT_GE(elapsed, 240.0f) << "round " << round;
        // Twelve minutes are 720 seconds, and the one-second steps may overshoot by one.
        EXPECT_LE(elapsed, 721.0f) << "round " << round;
        EXPECT_TRUE(world.GetDroppedEntities().back()->IsMarked());
    }
}

TEST_F(ChickenLifeTest, DashesAreOneToRadiusColumnsAndRunHomeWhenOrdered)
{
    Chicken* hen = Hen();
    ASSERT_NE(hen, nullptr);
    std::set<int32_t> runs;
    for (int i = 0; i < 60; ++i)
    {
        // Without this the previous dash's request could still be pending, and PendingRun might
        // read that one.
        hen->CancelRequests();
        const int32_t run = hen->StartDash();
        runs.insert(run);
        EXPECT_EQ(PendingRun(*hen), run) << "the dash's search runs that far";
    }
    // The hen row's radius is 3, so 60 draws must give every width from 1 to 3 in both directions
    // and never 0.
    EXPECT_EQ(runs, (std::set<int32_t>{-3, -2, -1, 1, 2, 3}));

    world.SetHomeCell(CellPos{1, 1});
    for (int i = 0; i < 10; ++i)
    {
        hen->CancelRequests();
        // StartDash uses the chance up, as the check for 0 below shows, so it is set again on each
        // pass. The hen is never updated here and stays in column 5, with home in column 1 to its
        // left.
        hen->SetRunHomeChance(1.0f);
        const int32_t run = hen->StartDash();
        EXPECT_LT(run, 0) << "home lies to the left";
        EXPECT_EQ(PendingRun(*hen), run);
        EXPECT_FLOAT_EQ(hen->GetRunHomeChance(), 0.0f);
    }
}

TEST_F(ChickenLifeTest, TheTenthDeadChickenUnlocksTheAchievementAcrossAReload)
{
    Store::Init();
    StoreAchievements::Init(nullptr);
    // This comes after both Init calls, so the statistics arrive once the achievements are ready
    // for them.
    Store::RunCallbacks(); // the user's statistics arrive
    for (int i = 0; i < 6; ++i)
    {
        Chicken* hen = Hen(vec2i(1 + i, 1));
        ASSERT_NE(hen, nullptr);
        hen->Die();
        // The second death of the same hen must not count, so six hens give 6 and not 12.
        hen->Die();
    }
    EXPECT_EQ(StoreAchievements::GetProgress(Chicken::kChaserRow), 6) << "each chicken counts once";
    testsupport::MemoryByteStream saved;
    ASSERT_TRUE(StoreAchievements::SaveState(saved));
    // Clearing the progress first means that the 6 checked below can only come from the saved
    // stream.
    StoreAchievements::ResetProgress();
    saved.Rewind();
    {
        // The stream was written just now, so it is read as the current save version, for this
        // block only.
        FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
        ASSERT_TRUE(StoreAchievements::LoadState(saved));
    }
    EXPECT_EQ(StoreAchievements::GetProgress(Chicken::kChaserRow), 6);
    for (int i = 0; i < 4; ++i)
    {
        // Checked before each death, at 6, 7, 8 and 9 chickens; the fourth death here makes ten.
        EXPECT_FALSE(StoreAchievements::IsAchieved(Chicken::kChaserAchievement));
        Chicken* hen = Hen(vec2i(1 + i, 1));
        ASSERT_NE(hen, nullptr);
        hen->Die();
    }
    EXPECT_TRUE(StoreAchievements::IsAchieved(Chicken::kChaserAchievement));
    // The unlock is taken back while the store is still running, so it is not left behind for
    // later tests.
    Store::ClearAchievement(Chicken::kChaserAchievement);
    StoreAchievements::Shutdown();
    Store::Shutdown();
}
TEST_F(ChickenLifeTest, AFreeChickenDashesAboutItsRowBetweenPauses)
{
    Chicken* hen = Hen();
    ASSERT_NE(hen, nullptr);
    std::set<int32_t> columns;
    // 240 steps of 0.1 make 24 seconds, time enough for pauses and dashes.
    for (int i = 0; i < 240; ++i)
    {
        hen->Update(0.1f);
        ASSERT_FALSE(hen->IsDead()) << "frame " << i;
        columns.insert(hen->GetCell().x);
        EXPECT_EQ(hen->GetCell().y, 1) << "frame " << i;
    }
    EXPECT_GE(columns.size(), 2u) << "it has dashed to other columns";
}

// A peck ends in a stand that shows a special idle at once; the chicken dashes again only once that
// idle has played to its end. A wing marker is taken once per flap.
TEST_F(ChickenLifeTest, APeckShowsASpecialIdleThatEndsBeforeTheNextDashAndAFlapIsTakenOnce)
{
    Chicken* hen = Hen();
    ASSERT_NE(hen, nullptr);
    auto& animations = hen->GetAnimations();
    // The list is the hen's own, taken by reference, and it must be long enough for the slots
    // written below.
    if (animations.size() < 19)
        animations.resize(19);
    FakeAnimation* idle = nullptr;
    for (int32_t slot : {2, Chicken::kAnimPeckIdle, Chicken::kAnimPeckIdle2})
    {
        auto* made = new FakeAnimation();
        // The hen's list holds the fake through a Ref; idle is only a plain pointer to it, usable
        // while its slot keeps it.
        animations[static_cast<size_t>(slot)] = Ref<IAnimation>(made);
        if (slot == Chicken::kAnimPeckIdle2)
            idle = made;
    }
    hen->ChangeState(AI::kStateEating);
    hen->Update(0.1f);
    EXPECT_EQ(hen->GetState(), AI::kStateStanding);
    EXPECT_GE(hen->GetStandingTime(), Chicken::kPeckStandingTime);
    EXPECT_EQ(hen->GetAnimationIndex(), Chicken::kAnimPeckIdle2) << "the idle rule picked the special idle";
    // While it plays, no dash is asked for.
    for (int i = 0; i < 5; ++i)
        hen->Update(0.1f);
    EXPECT_EQ(PendingRun(*hen), 0);
    EXPECT_EQ(hen->GetState(), AI::kStateStanding);
    // The fake ends only when told to, so the test decides when the hen may go on.
    idle->finished = true;
    hen->Update(0.1f);
    EXPECT_NE(hen->GetState(), AI::kStateStanding) << "the idle's end lets the chicken go on";

    idle->event = String(Chicken::kWingEvent);
    // The hen has left its stand by now, so the idle is put back for the next update to read its
    // marker.
    hen->SetAnimationIndex(Chicken::kAnimPeckIdle2);
    hen->Update(0.1f);
    // Taking the marker empties it, so a later update finds nothing to take again.
    EXPECT_TRUE(idle->event.empty()) << "the flap's marker is taken";
}
