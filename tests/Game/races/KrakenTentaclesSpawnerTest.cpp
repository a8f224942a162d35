// The kraken's tentacle spawner: the limit by difficulty, its params and rounding, the column's
// ground, occupied cells, lost attempts, the repeating task, and the general spawner's construction.
#include "Source/Game/races/KrakenTentaclesSpawner.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/races/TentaclesSpawner.h"
#include "core/Random.h"
#include "tests/Game/creatures/CreatureTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

namespace
{
// Drives the spawner on a small painted grid and checks where and when it adds creatures.
// Spawner() puts one on a cell's centre and runs a frame of no length; after that a test either
// calls TrySpawn itself or lets m_objects->Update run the repeating task. Spawned creatures hang
// below the spawner's transform, so its child list serves as the population, and ChildCells turns
// it into cells to compare with the grid. The random seed, the world pointer and the managers are
// shared state, set up before each test and taken down after it.
class KrakenTentaclesSpawnerTest : public creaturetest::CreatureWorldTest
{
protected:
    void SetUp() override
    {
        CreatureWorldTest::SetUp();
        Config::Instance()->blocksize = 60;
        // 30 by 10: open above a floor at row 8; a pillar at column 12 from row 4.
        std::vector<std::string> rows(10, std::string(30, '.'));
        rows[8] = std::string(30, '#');
        rows[9] = std::string(30, '#');
        for (int y = 4; y < 8; ++y)
            rows[static_cast<size_t>(y)][12] = '#';
        Paint(rows);
        Creatures(
            R"(<creature name="tentacle"><params><ai value="RecordingCreature"/><healt value="5"/></params></creature>)");
        // Sides and distances are drawn at random; the fixed seed lets the same tries land on the
        // same columns in every run.
        Random::Seed(21);
        CurrentWorld = &world;
        MonstersManager::Instance();
    }
    void TearDown() override
    {
        // The objects go while the world pointer is still set, and m_objects is cleared so that
        // the base TearDown finds no stale pointer.
        MonstersManager::ReleaseInstance();
        delete GameObjectManager::InstanceIfExists();
        m_objects = nullptr;
        CurrentWorld = nullptr;
        CreatureWorldTest::TearDown();
    }
    KrakenTentaclesSpawner* Spawner(const std::string& config, const vec2i& cell = vec2i(15, 5))
    {
        auto* object = new GameObject(true, false);
        object->GetTransform()->SetPosition(vec2f(cell.x * 60.0f + 30.0f, cell.y * 60.0f + 30.0f));
        auto* spawner = new KrakenTentaclesSpawner();
        // The text must be in place before the component is added and the first frame runs, since
        // the tests read the parsed values right after this call.
        spawner->SetConfigText(String(("<c>" + config + "</c>").c_str()));
        object->AddComponent(spawner);
        m_objects->Update(0.0f);
        return spawner;
    }
    static std::vector<vec2i> ChildCells(const KrakenTentaclesSpawner& spawner)
    {
        std::vector<vec2i> cells;
        for (const Transform* child : spawner.GetTransform()->GetChildren())
            cells.push_back(KrakenTentaclesSpawner::CellOf(*child));
        return cells;
    }
};

// The limit is the base plus (difficulty - 2) x ratio x base, cut towards zero. With 1.3 and 5 one
// step is 6.5: difficulty 3 gives 11.5, so 11, and difficulty 1 gives -1.5, so -1 and not -2.
TEST_F(KrakenTentaclesSpawnerTest, TheLimitByDifficulty)
{
    struct Case
    {
        int32_t difficulty;
        int32_t limit;
    };
    const Case cases[] = {{0, -8}, {1, -1}, {2, 5}, {3, 11}, {4, 18}, {5, 24}};
    for (const Case& c : cases)
        EXPECT_EQ(KrakenTentaclesSpawner::PopulationLimit(c.difficulty, 1.3f, 5), c.limit) << c.difficulty;
    // Below 1 nothing is ever spawned.
    EXPECT_EQ(KrakenTentaclesSpawner::PopulationLimit(1, 1.0f, 5), 0);
}

TEST_F(KrakenTentaclesSpawnerTest, ParamsDefaultsAndRounding)
{
    KrakenTentaclesSpawner* plain = Spawner("");
    EXPECT_EQ(plain->GetCooldown(), 10);
    EXPECT_EQ(plain->GetMaxPopulation(), 5);
    EXPECT_FLOAT_EQ(plain->GetDifficultyRatio(), 1.3f);
    EXPECT_EQ(plain->GetPopulationLimit(), 5) << "the normal difficulty without a level";
    EXPECT_TRUE(plain->GetSpawnKinds().empty());
    EXPECT_FALSE(plain->IsSaveable());
    EXPECT_TRUE(plain->GetTransform()->IsRelative());

    KrakenTentaclesSpawner* set = Spawner(R"(<radius value="2.5,4.4"/><cooldown value="3"/><max_population value="2"/>
        <spawn value="tentacle,other"/>)");
    // Radii go to the nearest whole cell, each end by itself: 2.5 becomes 3 and 4.4 becomes 4.
    EXPECT_EQ(set->GetRadiusMin(), 3);
    EXPECT_EQ(set->GetRadiusMax(), 4);
    EXPECT_EQ(set->GetCooldown(), 3);
    EXPECT_EQ(set->GetPopulationLimit(), 2);
    EXPECT_EQ(set->GetSpawnKinds().size(), 2u);
}

// From column 20 the radius 3 to 6 covers columns 14 to 17 and 23 to 26, clear of the pillar. The
// limit of 40 is out of reach of 30 tries, so only taken cells can stop the growth.
TEST_F(KrakenTentaclesSpawnerTest, SpawnsOnTheGroundToEitherSideWithinTheRadiusUpToTheLimit)
{
    KrakenTentaclesSpawner* spawner =
        Spawner(R"(<radius value="3,6"/><spawn value="tentacle"/><max_population value="40"/>
        <difficult_ratio value="0.01"/>)",
                vec2i(20, 2));
    std::set<int> sides;
    for (int i = 0; i < 30; ++i)
        spawner->TrySpawn();
    const std::vector<vec2i> cells = ChildCells(*spawner);
    ASSERT_FALSE(cells.empty());
    for (const vec2i& cell : cells)
    {
        const int d = std::abs(cell.x - 20);
        EXPECT_GE(d, 3);
        EXPECT_LE(d, 6);
        EXPECT_EQ(cell.y, 7) << "on the floor";
        sides.insert(cell.x < 20 ? -1 : 1);
    }
    EXPECT_EQ(sides.size(), 2u);
    // Each cell at most once: the ones taken fail the tries that land on them.
    std::set<std::pair<int, int>> unique;
    for (const vec2i& cell : cells)
        unique.insert({cell.x, cell.y});
    EXPECT_EQ(unique.size(), cells.size());
    EXPECT_LE(cells.size(), 8u) << "eight columns, then every try fails";
}

// Radius 3 to 3 leaves two columns, 6 and 12. Column 6 is open at row 5, so the search goes down
// to row 7 above the floor; column 12 is blocked at row 5, so the answer is row 4, one up.
TEST_F(KrakenTentaclesSpawnerTest, ABlockedOwnRowGivesTheCellAboveIt)
{
    // The pillar at column 12 is blocked from row 4; a spawner at row 5 three cells left of it.
    KrakenTentaclesSpawner* spawner = Spawner(R"(<radius value="3,3"/><spawn value="tentacle"/>)", vec2i(9, 5));
    for (int i = 0; i < 40 && spawner->GetTransform()->GetChildren().size() < 2; ++i)
        spawner->TrySpawn();
    const std::vector<vec2i> cells = ChildCells(*spawner);
    ASSERT_EQ(cells.size(), 2u);
    for (const vec2i& cell : cells)
        EXPECT_TRUE((cell.x == 12 && cell.y == 4) || (cell.x == 6 && cell.y == 7)) << cell.x << "," << cell.y;
    // Both cells taken: every try fails and nothing more is spawned.
    spawner->TrySpawn();
    EXPECT_EQ(spawner->GetTransform()->GetChildren().size(), 2u);
}

// The cooldown is 2 seconds: nothing at 1.9, the first creature at 2.1, the second at 4.1. A try
// that lands on a taken cell is lost until the next period, so another seed or an extra random
// draw before this could change the counts.
TEST_F(KrakenTentaclesSpawnerTest, LostAttemptsAndTheRepeatingTask)
{
    KrakenTentaclesSpawner* unknown = Spawner(R"(<radius value="3,4"/><spawn value="nobody"/><cooldown value="2"/>)");
    unknown->TrySpawn();
    EXPECT_TRUE(unknown->GetTransform()->GetChildren().empty());

    KrakenTentaclesSpawner* timed =
        Spawner(R"(<radius value="3,4"/><spawn value="tentacle"/><cooldown value="2"/>)", vec2i(20, 5));
    m_objects->Update(1.9f);
    EXPECT_TRUE(timed->GetTransform()->GetChildren().empty());
    m_objects->Update(0.2f);
    EXPECT_EQ(timed->GetTransform()->GetChildren().size(), 1u);
    m_objects->Update(2.0f);
    EXPECT_EQ(timed->GetTransform()->GetChildren().size(), 2u);
    // A spawned creature that goes leaves the population.
    GameObject::Destroy(timed->GetTransform()->GetChildren()[0]->GetOwner());
    // Frames of no length let the destruction go through without moving the timer, so no new
    // creature can hide the drop from two to one.
    m_objects->Update(0.0f);
    m_objects->Update(0.0f);
    EXPECT_EQ(timed->GetTransform()->GetChildren().size(), 1u);
}

TEST_F(KrakenTentaclesSpawnerTest, TheGeneralSpawnersConstruction)
{
    // Built on the stack without an owner object, so the constructor and these getters must work
    // before any object is attached. Unlike the kraken's own spawner it is saved.
    TentaclesSpawner spawner;
    EXPECT_TRUE(spawner.IsSaveable());
    EXPECT_TRUE(spawner.GetTentacleInfos().empty());
    EXPECT_TRUE(spawner.GetTentaclePlaces().empty());
    EXPECT_TRUE(spawner.GetArea().IsZero());
}
} // namespace
