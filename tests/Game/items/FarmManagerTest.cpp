// Farm runs: joining, splitting, capacity and spawn column, breeding rate, eggs on full runs and
// the recount that restarts the breeding.
#include "Source/Game/items/FarmManager.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/world/WorldCell.h"
#include "core/XmlLoader.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace
{
// Stands in for the creatures. It hands out a fixed list and notes what the farms ask for. A
// created animal is not added to the list, so a recount after breeding finds the same animals as
// before.
struct FakeAnimals : IFarmAnimals
{
    std::vector<Animal> list;
    std::vector<AI*> cleared;
    std::vector<std::pair<HashString, vec2i>> created;
    void CollectFarmAnimals(std::vector<Animal>& out) override { out = list; }
    void ClearFarmMark(AI* creature) override { cleared.push_back(creature); }
    bool CreateFarmAnimal(const HashString& kind, const vec2i& cell) override
    {
        created.emplace_back(kind, cell);
        return true;
    }
};

// Farm blocks are reported to the manager by hand in row 5, above a row of soil. The tests then
// read the runs of neighbouring blocks that result.
class FarmManagerTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        Resources(R"(<resource name="Egg"/><resource name="wool"/>)");
        Blocks(R"(<block name="pen" properties="farm"/><block name="soil" properties="dirt"/>)");
        LoadResourcesAndBlocks();
        // The wolf has no farm ratio and so is not a farm kind, which leaves three. The pig has a
        // ratio but no resource, which gives -1. The hen's "egg" finds the resource "Egg" in spite
        // of the capital letter.
        dir.Write("data/creatures.xml", R"(<creatures>
            <creature name="hen"><params><farm_population_ratio value="1"/><farm_resource value="egg"/></params></creature>
            <creature name="sheep"><params><farm_population_ratio value="1"/><farm_resource value="wool"/></params></creature>
            <creature name="pig"><params><farm_population_ratio value="1"/></params></creature>
            <creature name="wolf"/></creatures>)");
        // The creature file has just been written, so the shared loader is released and cannot
        // answer from what it read before.
        XmlLoader::ReleaseInstance();
        world.Create(20, 10);
        CurrentWorld = &world;
        pen = world.FindBlockTypeIndex(HashString("pen"));
        // Soil under row 5.
        const int32_t soil = world.FindBlockTypeIndex(HashString("soil"));
        for (int32_t x = 0; x < 20; ++x)
            world.GetCell(CellPos{x, 6})->front = static_cast<int16_t>(soil);
        objects = std::make_unique<GameObjectManager>();
        // The manager is given the address of a member of this fixture. TearDown therefore takes
        // it back before the fixture is destroyed.
        FarmManager::SetAnimals(&animals);
    }
    void TearDown() override
    {
        FarmManager::SetAnimals(nullptr);
        FarmManager::ReleaseInstance();
        objects.reset();
        CurrentWorld = nullptr;
        WorldDataTest::TearDown();
    }
    // Adds the blocks from left to right, both ends included. The manager handles them one at a
    // time, so a run grows with every call.
    void Row(int32_t from, int32_t to)
    {
        for (int32_t x = from; x <= to; ++x)
            FarmManager::Instance()->AddFarm(vec2i(x, 5), pen);
    }
    std::vector<std::pair<int32_t, int32_t>> Runs() const
    {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (const Ref<Farms>& run : FarmManager::Instance()->GetRuns())
            out.emplace_back(run->first, run->last);
        return out;
    }

    int32_t pen = -1;
    FakeAnimals animals;
    std::unique_ptr<GameObjectManager> objects;
};

using Spans = std::vector<std::pair<int32_t, int32_t>>;

TEST_F(FarmManagerTest, TheKindsComeFromTheCreatureDefinitions)
{
    const std::vector<FarmManager::Kind>& kinds = FarmManager::Instance()->GetKinds();
    ASSERT_EQ(kinds.size(), 3u);
    EXPECT_EQ(kinds[0].name, HashString("hen"));
    EXPECT_EQ(kinds[0].resource, world.FindResourceIndex(HashString("Egg")));
    EXPECT_EQ(kinds[2].resource, -1);
}

TEST_F(FarmManagerTest, RunsGrowJoinAndSplitWithTheirCapacityAndSpawnColumn)
{
    Row(2, 5);
    ASSERT_EQ(Runs(), (Spans{{2, 5}}));
    Farms* run = FarmManager::Instance()->FindRun(vec2i(3, 5));
    ASSERT_NE(run, nullptr);
    // Four blocks are narrower than the default minimum of 5.
    EXPECT_EQ(run->capacity, 0);
    EXPECT_EQ(run->spawnColumn, -1);
    // The fifth block reaches the minimum width. The capacity becomes 5 and the spawn column the
    // middle, (2 + 6) / 2 = 4. The pointer taken before still serves, as the run grew in place.
    Row(6, 6);
    EXPECT_EQ(run->capacity, 5);
    EXPECT_EQ(run->spawnColumn, 4);
    EXPECT_EQ(run->GetMiddleCell(), vec2i(4, 5));

    // A block in the gap joins two runs.
    Row(8, 12);
    EXPECT_EQ(Runs(), (Spans{{2, 6}, {8, 12}}));
    Row(7, 7);
    EXPECT_EQ(Runs(), (Spans{{2, 12}}));

    struct Case
    {
        const char* what;
        int32_t removed;
        Spans after;
    };
    // All cases start from the run 2 to 8. Taking out column 5 leaves a run on either side, while
    // taking out an end only shortens the run.
    const Case cases[] = {
        {"middle of seven", 5, {{2, 4}, {6, 8}}},
        {"leftmost", 2, {{3, 8}}},
        {"rightmost", 8, {{2, 7}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new manager knows no runs, so nothing left by the case before can join the row added
        // next.
        FarmManager::ReleaseInstance();
        Row(2, 8);
        FarmManager::Instance()->RemoveFarm(vec2i(c.removed, 5), pen);
        EXPECT_EQ(Runs(), c.after);
    }
    EXPECT_EQ(FarmManager::Instance()->FindRun(vec2i(8, 5)), nullptr);
}

TEST_F(FarmManagerTest, OneAnimalOnDirtBreedsOnceAMinuteAndARecountRestartsTheProgress)
{
    // The list is filled before the blocks are added, because the run counts its animals when it
    // changes.
    animals.list = {{nullptr, HashString("pig"), vec2i(4, 5), vec2f(70, 90)}};
    Row(2, 6);
    Farms* run = FarmManager::Instance()->FindRun(vec2i(4, 5));
    ASSERT_NE(run, nullptr);
    ASSERT_EQ(run->kindStates.size(), 1u);
    EXPECT_EQ(run->animals.size(), 1u);
    // One pig with a ratio of 1 breeds once in 60 seconds, which is 3600 of these frames. One
    // frame short of that the progress is about 0.9997 and nothing has been created.
    for (int i = 0; i < 3599; ++i)
        FarmManager::Instance()->Update(1.0f / 60.0f);
    EXPECT_NEAR(run->kindStates[0].progress, 3599.0f / 3600.0f, 1e-3f);
    EXPECT_TRUE(animals.created.empty());
    // The 3600th frame completes the minute in exact arithmetic. The second one allows for the
    // rounding of the summed steps.
    for (int i = 0; i < 2; ++i)
        FarmManager::Instance()->Update(1.0f / 60.0f);
    ASSERT_EQ(animals.created.size(), 1u);
    EXPECT_EQ(animals.created[0].second, vec2i(4, 5));
    // The spawn recounted the run: the progress starts again.
    EXPECT_FLOAT_EQ(run->kindStates[0].progress, 0.0f);
}

TEST_F(FarmManagerTest, AFullRunStillLaysEggsThatDoNotHatchAndBreedsNothingElse)
{
    // Capacity 5: five hens and one sheep make the run full.
    for (int i = 0; i < 5; ++i)
        animals.list.push_back({nullptr, HashString("hen"), vec2i(2 + i, 5), vec2f(40.0f + 16 * i, 90)});
    animals.list.push_back({nullptr, HashString("sheep"), vec2i(3, 5), vec2f(56, 90)});
    Row(2, 6);
    Farms* run = FarmManager::Instance()->FindRun(vec2i(4, 5));
    ASSERT_FALSE(run->HasRoom());
    ASSERT_EQ(run->kindStates.size(), 2u);
    // Both kinds are put just below completion, so one update of a second would finish either. The
    // hens still finish and drop an egg; the sheep's progress has to stay below 1.
    run->kindStates[0].progress = 0.9999f;
    run->kindStates[1].progress = 0.9999f;
    const size_t before = world.GetDroppedEntities().size();
    FarmManager::Instance()->Update(1.0f);
    // Exactly one new drop: the full run lays the egg but gives no wool, and no animal is created.
    ASSERT_EQ(world.GetDroppedEntities().size(), before + 1);
    const DynamicEntity* egg = world.GetDroppedEntities().back().Get();
    EXPECT_EQ(egg->GetResource(), world.FindResourceIndex(HashString("Egg")));
    EXPECT_FALSE(egg->IsHatchEnabled());
    EXPECT_LT(run->kindStates[1].progress, 1.0f);
    EXPECT_TRUE(animals.created.empty());
}
} // namespace
