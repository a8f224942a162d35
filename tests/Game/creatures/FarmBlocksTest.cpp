// Farm blocks in a world: placing, moving and removing them keeps the farm runs in step, the
// animals penned in a run breed, and a world torn down with its runs and animals leaves nothing
// that points at freed creatures.
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/Farm.h"
#include "Source/Game/items/FarmManager.h"
#include "Source/Game/world/BlocksManager.h"
#include "tests/Game/creatures/CreatureTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace creaturetest;

namespace
{
using Spans = std::vector<std::pair<int32_t, int32_t>>;

// Blocks are set through the world, which makes a Farm instance for each one, while the farm
// manager joins neighbouring blocks into runs. The tests change blocks or animals and then read
// the runs back. Runs, farm instances and creatures belong to different managers, so much of what
// is checked is that they still agree after one of them changed or went away.
class FarmBlocksTest : public CreatureWorldTest
{
protected:
    // The creature world of the other creature tests with a farm block (a pen the animals keep
    // to) and dirt under the pen's row.
    void SetUp() override
    {
        // The creature fixture's own SetUp is skipped because this world needs different blocks
        // and resources. The configuration, object manager and class registration it would have
        // made are therefore repeated below.
        WorldDataTest::SetUp();
        Resources(R"(<resource name="meat"/><resource name="egg" properties="spawn=hen,spawn_hide"/>)");
        Blocks(std::string(worldtest::kGridBlocks) +
               R"(<block name="farm" through="true" properties="farm,farm_fence"/>)");
        LoadResourcesAndBlocks();
        legendFront['#'] = Index("rock");
        legendFront['d'] = Index("dirt");
        Paint({"............", "............", "............", "dddddddddddd"});
        farm = Index("farm");
        Config* config = Config::Instance();
        config->daytime = 400.0f;
        config->nighttime = 100.0f;
        config->risefalltime = 50.0f;
        config->doagaintime = 2.0f;
        m_objects = new GameObjectManager();
        GameObjectFactory::RegisterClass<RecordingCreature>("RecordingCreature");
        Creature::ResetGodDeaths();
        // Only the hen has a population ratio, which is what lets it breed; the wolf is there to
        // be penned without multiplying.
        Creatures(R"(
            <creature name="hen"><params><ai value="RecordingCreature"/><farm_population_ratio value="1"/></params></creature>
            <creature name="wolf"><params><ai value="RecordingCreature"/></params></creature>)");
        MonstersManager::InstallFarmAnimals();
        // The new manager registers itself as the instance, so no pointer is kept; it is reached
        // through Instance and freed by ReleaseInstance.
        new BlocksManager();
        monsters = MonstersManager::Instance();
    }
    void TearDown() override
    {
        // Creatures and their objects go before the blocks, and the farm manager loses its link to
        // the animals before it is released. The world goes last, in the base TearDown.
        MonstersManager::ReleaseInstance();
        delete GameObjectManager::InstanceIfExists();
        BlocksManager::ReleaseInstance();
        FarmManager::SetAnimals(nullptr);
        FarmManager::ReleaseInstance();
        EnemyManager::ReleaseInstance();
        Config::ReleaseInstance();
        GridTableTest::TearDown();
    }

public:
    // Both ends are included. The helpers are public because the step lambdas below call them
    // through a FarmBlocksTest reference, and the test classes derived from this one may not reach
    // protected members that way.
    void Place(int32_t from, int32_t to)
    {
        for (int32_t x = from; x <= to; ++x)
            world.SetFrontBlockWithInstance(x, kRow, farm, false);
    }
    void Clear(int32_t x) { world.SetFrontBlockWithInstance(x, kRow, -1, false); }
    // Looking must not create a farm manager, so a missing one reads as no runs. The order is the
    // manager's own, not sorted by column.
    static Spans Runs()
    {
        Spans out;
        if (const FarmManager* farms = FarmManager::InstanceIfExists())
            for (const Ref<Farms>& run : farms->GetRuns())
                out.emplace_back(run->first, run->last);
        return out;
    }
    static Farms* RunAt(int32_t x) { return FarmManager::Instance()->FindRun(vec2i(x, kRow)); }
    // Null when the cell holds no instance or one that is not a farm.
    Farm* FarmAt(int32_t x) const
    {
        return dynamic_cast<Farm*>(BlocksManager::Instance()->GetInstanceAt(CellPos{x, kRow}).Get());
    }
    // The farm mark is set by hand, so an animal can be penned before there are blocks around it.
    // Null is passed on when no creature could be made.
    Creature* Penned(const char* kind, int32_t x)
    {
        Creature* creature = monsters->CreateCreature(String(kind), vec2i(x, kRow), true, nullptr);
        if (creature)
            creature->SetCaughtByFarm(true);
        return creature;
    }

protected:
    // The row just above the dirt, so penned animals stand on dirt.
    static constexpr int32_t kRow = 2;
    int16_t farm = -1;
    MonstersManager* monsters = nullptr;
};

TEST_F(FarmBlocksTest, PlacingMovingAndRemovingFarmBlocksKeepsTheRunsInStep)
{
    Place(1, 4);
    ASSERT_NE(FarmAt(1), nullptr) << "a farm block makes a farm instance";
    EXPECT_EQ(Runs(), (Spans{{1, 4}}));
    EXPECT_EQ(RunAt(2)->capacity, 0) << "four blocks are narrower than the minimum of five";
    Place(5, 5);
    EXPECT_EQ(RunAt(2)->capacity, 5);
    // The spawn column is the middle of the run: 3 for columns 1 to 5.
    EXPECT_EQ(RunAt(2)->spawnColumn, 3);

    struct Step
    {
        const char* what;
        void (*act)(FarmBlocksTest&);
        Spans after;
    };
    // The steps share one world, so each starts from the runs the previous one left. In the split
    // the left part keeps its place in the list and the right part is added at the end, which is
    // why {4, 5} comes after {8, 9}. Moving column 5 to 7 shortens the first run to {1, 4} and
    // stretches {8, 9} to {7, 9}.
    const Step steps[] = {
        {"a block apart starts its own run", [](FarmBlocksTest& t) { t.Place(8, 9); }, {{1, 5}, {8, 9}}},
        {"the middle block splits", [](FarmBlocksTest& t) { t.Clear(3); }, {{1, 2}, {8, 9}, {4, 5}}},
        {"the gap filled joins", [](FarmBlocksTest& t) { t.Place(3, 3); }, {{1, 5}, {8, 9}}},
        {"a moved block leaves one run and joins another",
         [](FarmBlocksTest&) {
             BlocksManager::Instance()->MoveInstance(CellPos{5, kRow}, CellPos{7, kRow});
         },
         {{1, 4}, {7, 9}}},
        {"the last block of a run removes it",
         [](FarmBlocksTest& t) {
             for (int32_t x = 1; x <= 4; ++x)
                 t.Clear(x);
         },
         {{7, 9}}},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        step.act(*this);
        EXPECT_EQ(Runs(), step.after);
    }
    ASSERT_NE(FarmAt(7), nullptr) << "the moved farm went with its block";
    // The instance must also know its new cell, not just be found there.
    EXPECT_EQ(FarmAt(7)->GetCell().x, 7);
}

TEST_F(FarmBlocksTest, TheSpawnColumnsFarmShowsItWhileTheRunIsWideEnough)
{
    Place(1, 5);
    Farm* column = FarmAt(3);
    ASSERT_NE(column, nullptr);
    // Refresh is called by hand because no frames run here. Column 3 is the middle of the five
    // blocks; its neighbour in column 2 must stay inactive.
    column->Refresh();
    EXPECT_TRUE(column->IsActive());
    FarmAt(2)->Refresh();
    EXPECT_FALSE(FarmAt(2)->IsActive());
    // Narrower than the minimum: no spawn column; without an animation the farm simply stops.
    Clear(5);
    column->Refresh();
    EXPECT_FALSE(column->IsActive());
}

TEST_F(FarmBlocksTest, PennedAnimalsBreedInTheirRunAndAWolfDoesNot)
{
    Creature* hen = Penned("hen", 2);
    ASSERT_NE(hen, nullptr);
    Penned("wolf", 4);
    Place(1, 5);
    Farms* run = RunAt(3);
    ASSERT_NE(run, nullptr);
    ASSERT_EQ(run->animals.size(), 2u);
    ASSERT_EQ(run->kindStates.size(), 2u);
    const size_t before = monsters->GetCreatures().size();
    // One hen, ratio 1, all on dirt: one chick a minute.
    for (int i = 0; i < 3601; ++i)
        FarmManager::Instance()->Update(1.0f / 60.0f);
    ASSERT_EQ(monsters->GetCreatures().size(), before + 1);
    Creature* chick = monsters->GetCreatures().back();
    EXPECT_EQ(chick->GetCreatureName(), HashString("hen"));
    // The chick appears on the run's spawn cell and is marked as penned without help from the
    // test.
    EXPECT_EQ(chick->GetCell(), run->GetSpawnCell());
    EXPECT_TRUE(chick->IsCaughtByFarm());
    EXPECT_EQ(run->animals.size(), 3u) << "the birth recounted the run";

    // The run shrinks below its minimum: its animals lose their farm mark.
    Clear(5);
    Farms* rest = RunAt(3);
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(rest->capacity, 0);
    EXPECT_FALSE(hen->IsCaughtByFarm());
}

TEST_F(FarmBlocksTest, AnEggThatEndsItsLifeInARunWithRoomHatchesTheRunsAnimal)
{
    Place(1, 5);
    const auto size = static_cast<float>(world.GetCellSize());
    const int32_t egg = world.FindResourceIndex(HashString("egg"));
    // Drops an egg in the middle of column x and ends its life in one step: it lives 1 second and
    // the update passes 1.1.
    auto hatch = [&](int32_t x) {
        DynamicEntity* drop = world.SpawnDroppedResource(egg, vec2f((x + 0.5f) * size, (kRow + 0.5f) * size), -1);
        ASSERT_NE(drop, nullptr);
        drop->SetHatchEnabled(true);
        drop->SetLifeTime(1.0f, 0.0f);
        drop->Update(1.1f);
    };
    hatch(2);
    Farms* run = RunAt(3);
    ASSERT_EQ(run->animals.size(), 1u) << "the hatchling is the run's and counted";
    EXPECT_EQ(run->animals[0].kind, HashString("hen"));
    EXPECT_TRUE(dynamic_cast<Creature*>(run->animals[0].creature)->IsCaughtByFarm());

    // This is a reference to the live list, so it shows the second hatchling without being fetched
    // again. The size is copied first for comparison.
    const std::vector<IEnemyBase*>& registry = EnemyManager::Instance()->GetActive();
    const size_t before = registry.size();
    hatch(9);
    ASSERT_EQ(registry.size(), before + 1);
    auto* wild = dynamic_cast<Creature*>(registry.back());
    ASSERT_NE(wild, nullptr);
    EXPECT_FALSE(wild->IsCaughtByFarm()) << "outside the farm it is wild";
    EXPECT_EQ(run->animals.size(), 1u);
}

TEST_F(FarmBlocksTest, ARunWhoseAnimalsAreGoneRecountsWithoutFollowingThem)
{
    Penned("hen", 2);
    Penned("hen", 3);
    Place(1, 5);
    ASSERT_EQ(RunAt(3)->animals.size(), 2u);
    // The creatures go while the world and its farms stay.
    MonstersManager::ReleaseInstance();
    delete GameObjectManager::InstanceIfExists();
    m_objects = new GameObjectManager();
    monsters = MonstersManager::Instance();
    // Capacity falls to 0: the run's old animals would lose their mark, but they are gone.
    Clear(5);
    ASSERT_NE(RunAt(3), nullptr);
    EXPECT_TRUE(RunAt(3)->animals.empty());
}

TEST_F(FarmBlocksTest, AWorldTornDownWithItsRunsAndAnimalsForgetsTheRuns)
{
    struct Case
    {
        const char* what;
        bool replaced;
    };
    for (const Case c : {Case{"released", false}, Case{"replaced by the next world's", true}})
    {
        SCOPED_TRACE(c.what);
        // The first case leaves no blocks manager and both cases leave no object manager, so
        // whatever is missing is made again.
        if (!BlocksManager::InstanceIfExists())
            new BlocksManager();
        if (!GameObjectManager::InstanceIfExists())
            m_objects = new GameObjectManager();
        monsters = MonstersManager::Instance();
        // The world keeps its blocks between the cases although their instances went with the
        // manager. Clearing them first makes Place build the run anew.
        for (int32_t x = 1; x <= 5; ++x)
            Clear(x);
        Penned("hen", 2);
        Penned("hen", 4);
        Place(1, 5);
        ASSERT_EQ(RunAt(3)->animals.size(), 2u);
        // The game's order: the creatures first, then the block objects.
        MonstersManager::ReleaseInstance();
        delete GameObjectManager::InstanceIfExists();
        // Here the new manager is made while the old one still stands, as when the next world
        // loads; the old runs must be forgotten in this case too.
        if (c.replaced)
            new BlocksManager();
        else
            BlocksManager::ReleaseInstance();
        EXPECT_TRUE(Runs().empty());
    }
}
// Not a farm matter, but the same world: a dropped resource forgets the creature sent for it once
// that one's activity says it gave up (none, 31 or 22).
TEST_F(FarmBlocksTest, ADropForgetsACollectorThatGaveUp)
{
    Creature* collector = monsters->CreateCreature(String("wolf"), vec2i(2, kRow), true, nullptr);
    ASSERT_NE(collector, nullptr);
    const auto size = static_cast<float>(world.GetCellSize());
    DynamicEntity* drop =
        world.SpawnDroppedResource(world.FindResourceIndex(HashString("meat")), vec2f(4.5f * size, 2.5f * size), -1);
    ASSERT_NE(drop, nullptr);
    struct Case
    {
        int32_t activity;
        bool kept;
    };
    for (const Case c : {Case{23, true}, Case{2, true}, Case{0, false}, Case{31, false}, Case{22, false}})
    {
        SCOPED_TRACE(c.activity);
        // The claim is renewed for each case because an earlier one may have cleared it; a single
        // frame is enough for the drop to decide.
        drop->SetClaimant(collector);
        collector->SetActivity(c.activity);
        drop->Update(1.0f / 60.0f);
        EXPECT_EQ(drop->GetClaimant() == collector, c.kept);
    }
}
} // namespace
