// The monster spawn cube: the countdowns with and without "time", the releases up to the count
// during "monster_spawn", pruning of the dead, the copy that shows only the effect, the template's
// marks, and its record with the layouts of older files.
#include "Source/Game/races/SpawnCubeEntity.h"

#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/Creature.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/items/Item.h"
#include "core/FileUtils.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"
#include "core/SaveVersion.h"
#include "tests/Game/creatures/CreatureTestSupport.h"
#include "tests/Game/dwarves/FakeAnimation.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

using testsupport::MemoryByteStream;

namespace
{
// A cube whose skeleton is a stand-in: the test says when "monster_spawn" plays.
class TestCube : public SpawnCubeEntity
{
public:
    bool spawnPlaying = false;
    FakeAnimation animation;

protected:
    bool IsSpawnAnimationPlaying() const override { return spawnPlaying; }
    IAnimation* GetStateAnimation() override { return &animation; }
    bool IsStateOwnerReady() override { return true; }
};

class SpawnCubeTest : public creaturetest::CreatureWorldTest
{
protected:
    void SetUp() override
    {
        CreatureWorldTest::SetUp();
        std::vector<std::string> rows(9, std::string(30, '.'));
        rows.push_back(std::string(30, '#'));
        Paint(rows);
        CurrentWorld = &world;
        Creatures(R"(
            <creature name="portal_beast"><params><ai value="madness_rider"/><healt value="20"/><height value="30"/>
                <width value="30"/><walk_speed value="40"/></params></creature>)");
        const char* states = R"(<states><state name="idle" next_state="idle"/><state name="spawn" next_state="_active"/>
            <state name="_active" next_state="idle"/></states>)";
        dir.Write("data/items.xml",
                  std::string("<items>") + R"(<item name="cube3" properties="spawn_cube,spawn=portal_beast,count=3">)" +
                      states + "</item>" +
                      R"(<item name="cube_timed" properties="spawn_cube,spawn=portal_beast,count=3,time=30">)" +
                      states + "</item>" + R"(<item name="cube_empty" properties="spawn_cube,count=2">)" + states +
                      "</item></items>");
        world.LoadItems(String("data/items.xml"));
        Config::Instance()->blocksize = world.GetCellSize();
        world.InitServices();
        EnemyManager::Instance();
        MonstersManager::Instance();
        Random::Seed(3);
    }
    void TearDown() override
    {
        for (TestCube* cube : m_cubes)
            delete cube;
        MonstersManager::ReleaseInstance();
        EnemyManager::ReleaseInstance();
        CurrentWorld = nullptr;
        CreatureWorldTest::TearDown();
    }
    TestCube* Cube(const char* name)
    {
        auto* cube = new TestCube();
        cube->SetItem(world.FindItem(HashString(name)));
        cube->SetCellXY(10, 8);
        m_cubes.push_back(cube);
        return cube;
    }
    std::vector<TestCube*> m_cubes;
};
} // namespace

TEST_F(SpawnCubeTest, TheTemplateGivesTheLimitAndIsMarkedForTheHost)
{
    TestCube* cube = Cube("cube3");
    EXPECT_EQ(cube->GetLimit(), 3);
    EXPECT_TRUE(world.FindItem(HashString("cube3"))->properties.HasFlag(Prop_server_entity));
    EXPECT_EQ(cube->GetRange(), 4);
    EXPECT_FLOAT_EQ(cube->GetIntensity(), 0.7f);
    EXPECT_EQ(cube->DLight::GetColour(), Color3i(255, 0, 0));
}

TEST_F(SpawnCubeTest, CountdownsWithAndWithoutTime)
{
    // Without "time" every countdown ends at once and asks for "spawn" on the first frame.
    TestCube* untimed = Cube("cube3");
    untimed->Update(0.1f);
    EXPECT_TRUE(untimed->IsState(SpawnCubeEntity::kSpawnState));
    EXPECT_LE(untimed->GetSpawnTimer(), -5.0f);
    EXPECT_GE(untimed->GetSpawnTimer(), -10.0f);

    // With "time" 30 the first countdown is 30 s, the later ones 20 to 25 s.
    TestCube* timed = Cube("cube_timed");
    timed->Update(0.0f);
    EXPECT_FLOAT_EQ(timed->GetSpawnInterval(), 30.0f);
    EXPECT_FLOAT_EQ(timed->GetSpawnTimer(), 30.0f);
    timed->Update(29.0f);
    EXPECT_FALSE(timed->IsState(SpawnCubeEntity::kSpawnState));
    timed->Update(1.0f);
    EXPECT_TRUE(timed->IsState(SpawnCubeEntity::kSpawnState));
    for (int i = 0; i < 20; ++i)
    {
        timed->SetSpawnTimer(0.0f);
        timed->Update(0.0f);
        EXPECT_GE(timed->GetSpawnTimer(), 20.0f);
        EXPECT_LE(timed->GetSpawnTimer(), 25.0f);
    }
}

TEST_F(SpawnCubeTest, MonsterSpawnReleasesUpToTheCountAndAPrunedDeathFreesAPlace)
{
    // A timed cube, so that no countdown asks for "spawn" during the release.
    TestCube* cube = Cube("cube_timed");
    cube->Update(0.0f);
    cube->SetState(SpawnCubeEntity::kActiveState);
    cube->spawnPlaying = true;
    const size_t before = MonstersManager::Instance()->GetCreatures().size();
    for (size_t frame = 1; frame <= 4; ++frame)
    {
        cube->Update(0.016f);
        EXPECT_EQ(cube->GetSpawned().size(), std::min<size_t>(frame, 3)) << "frame " << frame;
    }
    ASSERT_EQ(MonstersManager::Instance()->GetCreatures().size(), before + 3);
    const float timer = cube->GetSpawnTimer();
    cube->Update(5.0f);
    EXPECT_FLOAT_EQ(cube->GetSpawnTimer(), timer) << "a full cube's timer stands";

    cube->PruneSpawned();
    EXPECT_EQ(cube->GetSpawned().size(), 3u) << "all alive";
    auto* first = dynamic_cast<Creature*>(EnemyManager::Instance()->FindById(cube->GetSpawned()[0]));
    ASSERT_NE(first, nullptr);
    first->Die();
    cube->OnSecondTick(1.0f);
    EXPECT_EQ(cube->GetSpawned().size(), 2u);
    cube->Update(0.016f);
    EXPECT_EQ(cube->GetSpawned().size(), 3u) << "the freed place is filled again";

    // Outside "_active", or without the animation, nothing comes out.
    TestCube* idle = Cube("cube3");
    idle->spawnPlaying = true;
    idle->Update(0.016f);
    EXPECT_TRUE(idle->GetSpawned().empty());
    TestCube* empty = Cube("cube_empty");
    empty->Update(0.0f);
    empty->SetState(SpawnCubeEntity::kActiveState);
    empty->spawnPlaying = true;
    empty->Update(0.016f);
    EXPECT_TRUE(empty->GetSpawned().empty()) << "no kind, no creature";
}

TEST_F(SpawnCubeTest, ACopyNeitherCountsDownNorReleasesNorPrunes)
{
    TestCube* copy = Cube("cube3");
    copy->SetFlag(1);
    copy->Update(0.0f);
    const float timer = copy->GetSpawnTimer();
    copy->Update(1.0f);
    EXPECT_FLOAT_EQ(copy->GetSpawnTimer(), timer);
    EXPECT_FALSE(copy->IsState(SpawnCubeEntity::kSpawnState));
    copy->spawnPlaying = true;
    copy->Update(0.016f);
    EXPECT_TRUE(copy->GetSpawned().empty());
    EXPECT_TRUE(MonstersManager::Instance()->GetCreatures().empty());
}

TEST_F(SpawnCubeTest, TheRecordKeepsTimerAndStateAndOlderProjectFilesKeepTheFreshState)
{
    TestCube* cube = Cube("cube_timed");
    cube->Update(0.0f);
    cube->SetSpawnTimer(12.5f);
    cube->SetState(SpawnCubeEntity::kSpawnState);
    MemoryByteStream out;
    cube->SaveState(out);

    {
        FileUtils::LoadVersionScope version(SaveVersion::kSpawnCubeRecord);
        TestCube* loaded = Cube("cube_timed");
        MemoryByteStream in(out.Bytes());
        ASSERT_TRUE(loaded->LoadState(in));
        EXPECT_FLOAT_EQ(loaded->GetSpawnTimer(), 12.5f);
        EXPECT_TRUE(loaded->GetSpawned().empty()) << "the list is not saved";
        MemoryByteStream again;
        loaded->SaveState(again);
        EXPECT_EQ(again.Bytes(), out.Bytes());
    }

    // A project file from before the cube's record holds the placed entity's record alone.
    MemoryByteStream plain;
    cube->ItemEntity::SaveState(plain);
    {
        FileUtils::LoadVersionScope version(SaveVersion::kSpawnCubeRecord - 1);
        TestCube* older = Cube("cube_timed");
        older->SetSpawnTimer(30.0f);
        MemoryByteStream olderIn(plain.Bytes());
        EXPECT_TRUE(older->LoadState(olderIn));
        EXPECT_FLOAT_EQ(older->GetSpawnTimer(), 30.0f);
    }

    // A cut record fails the load.
    std::vector<uint8_t> cut = out.Bytes();
    cut.resize(2);
    FileUtils::LoadVersionScope version(SaveVersion::kCurrent);
    MemoryByteStream cutIn(cut);
    EXPECT_FALSE(Cube("cube_timed")->LoadState(cutIn));
}
