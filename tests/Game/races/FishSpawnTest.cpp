// The fish's pond spawner and idle swims: pond limits by range, puddles, deep and shallow kinds, a
// range of 0, the culling, and the wander timer all fish share.
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/races/Fish.h"
#include "core/Config.h"
#include "core/Random.h"
#include "core/XmlLoader.h"
#include "tests/Game/world/GridTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Paints small basins of rock and water, gives the fish spawner its parameters and steps it by
// hand, then counts the fish that result. SetUp writes the creature definitions and seeds the
// random numbers; a spawning test then calls Basin, Params and Passes in that order, since a pass
// works on the grid and settings already in place. The spawner's state is static and shared by the
// fish, so SetUp and TearDown both reset it. CountFish and LivingFish read the outcome from
// MonstersManager, the second leaving out the dead.
class FishSpawnTest : public worldtest::GridTableTest
{
protected:
    void SetUp() override
    {
        GridTableTest::SetUp();
        Config::Instance()->workerruntotaltimelimit = 1000;
        new GameObjectManager();
        // Two enabled fish kinds that differ in depth, a disabled one and a chicken: the last two
        // are there to be left out when the spawner reads its kinds.
        dir.Write("data/creatures.xml", R"(<creatures>
            <creature name="minnow"><params><ai value="fish"/><healt value="2"/><walk_speed value="40"/></params></creature>
            <creature name="eel"><params><ai value="fish"/><deep value="true"/><healt value="2"/></params></creature>
            <creature name="off"><disabled/><params><ai value="fish"/></params></creature>
            <creature name="hen"><params><ai value="chicken"/></params></creature></creatures>)");
        // The loader is let go and made again only after the file is written, so that no instance
        // from before answers with older definitions.
        XmlLoader::ReleaseInstance();
        XmlLoader::Instance();
        MonstersManager::Instance();
        Fish::ResetSpawner();
        // A fixed seed gives the same random draws on each run, so the counts below can be exact.
        Random::Seed(3);
    }
    void TearDown() override
    {
        Fish::ResetSpawner();
        MonstersManager::ReleaseInstance();
        delete GameObjectManager::InstanceIfExists();
        Config::ReleaseInstance();
        GridTableTest::TearDown();
    }
    // A basin: rows of '~' are full water, '#' rock, '.' air.
    void Basin(const std::vector<std::string>& rows)
    {
        // Paint gets a copy with '~' turned into air; the water is laid afterwards, cell by cell,
        // from the original rows. The width comes from the first row, so there must be at least
        // one row and the others must be as long.
        std::vector<std::string> blocks = rows;
        for (std::string& row : blocks)
            for (char& c : row)
                if (c == '~')
                    c = '.';
        Paint(blocks);
        for (int32_t y = 0; y < static_cast<int32_t>(rows.size()); ++y)
            for (int32_t x = 0; x < static_cast<int32_t>(rows[0].size()); ++x)
                if (rows[static_cast<size_t>(y)][static_cast<size_t>(x)] == '~')
                    Water::SetCellWater(world, CellPos{x, y}, 5);
    }
    void Params(int range, float spawnTime = 1.0f)
    {
        TiXmlDocument doc;
        const std::string xml = "<spawn name=\"fish\"><params><spawn_time value=\"" + std::to_string(spawnTime) +
                                "\"/><range value=\"" + std::to_string(range) + "\"/></params></spawn>";
        doc.Parse(xml.c_str());
        Fish::LoadSpawnParams(doc.RootElement());
    }
    int32_t CountFish() const { return MonstersManager::Instance()->CountCreaturesOfType(Fish::kTypeFish); }
    std::vector<Fish*> LivingFish() const
    {
        // A killed fish can stay in the manager while it fades, so the list is filtered by state
        // before it is counted.
        std::vector<Creature*> all;
        MonstersManager::Instance()->CollectCreaturesOfType(Fish::kTypeFish, all);
        std::vector<Fish*> out;
        for (Creature* c : all)
            if (auto* fish = dynamic_cast<Fish*>(c); fish && fish->GetState() != AI::kStateDead && !fish->IsDead())
                out.push_back(fish);
        return out;
    }
    // Spawn passes of one spawn interval each.
    void Passes(int count)
    {
        // One second is a full interval only with the default spawn time of Params; with a longer
        // one a pass would not spawn each time.
        for (int i = 0; i < count; ++i)
            Fish::UpdateSpawning(1.0f);
    }
};
} // namespace

TEST_F(FishSpawnTest, TheSpawnEntryReadsTheEnabledFishKindsWithTheirDepth)
{
    Params(10, 30.0f);
    const Fish::SpawnerState& spawner = Fish::Spawner();
    EXPECT_FLOAT_EQ(spawner.interval, 30.0f);
    EXPECT_FLOAT_EQ(spawner.countdown, 30.0f);
    EXPECT_EQ(spawner.range, 10);
    ASSERT_EQ(spawner.kinds.size(), 2u);
    EXPECT_EQ(spawner.kinds[0].name, String("minnow"));
    EXPECT_FALSE(spawner.kinds[0].deep);
    EXPECT_EQ(spawner.kinds[1].name, String("eel"));
    EXPECT_TRUE(spawner.kinds[1].deep);
}

TEST_F(FishSpawnTest, APondHoldsItsCellsByRangeAndTheCullingKillsTheExtraFish)
{
    // 10 x 3 = 30 water cells, range 10: 3 fish.
    Basin({"#..........#", "#~~~~~~~~~~#", "#~~~~~~~~~~#", "#~~~~~~~~~~#", "############"});
    // The pond's top row is 1, so with the horizon at 0 it lies one row below: shallow.
    world.SetHorizonRow(0);
    Params(10);
    // Eight passes for three places: the count shows the limit, not a lack of time.
    Passes(8);
    EXPECT_EQ(CountFish(), 3);
    for (Fish* fish : LivingFish())
        EXPECT_EQ(fish->GetCreatureName(), HashString("minnow")) << "a shallow pond takes the shallow kind";
    // A fourth swims in: the next culling (every 4 s) kills one.
    ASSERT_NE(MonstersManager::Instance()->CreateCreature(String("minnow"), vec2i(5, 2), true, nullptr), nullptr);
    EXPECT_EQ(LivingFish().size(), 4u);
    Fish::CullFish();
    EXPECT_EQ(LivingFish().size(), 3u);
}

TEST_F(FishSpawnTest, TheSpawnerCapsAPondAtTenFish)
{
    // 10 x 4 = 40 cells with range 2: the spawner stops at 10; the culling would keep 20.
    Basin({"#..........#", "#~~~~~~~~~~#", "#~~~~~~~~~~#", "#~~~~~~~~~~#", "#~~~~~~~~~~#", "############"});
    Params(2);
    Passes(20);
    EXPECT_EQ(CountFish(), 10);
    Fish::CullFish();
    EXPECT_EQ(LivingFish().size(), 10u);
    // Twelve more swim in: the culling keeps its 40 / 2 = 20 and kills two.
    for (int32_t i = 0; i < 12; ++i)
        ASSERT_NE(
            MonstersManager::Instance()->CreateCreature(String("minnow"), vec2i(1 + i % 10, 1 + i / 10), true, nullptr),
            nullptr);
    Fish::CullFish();
    EXPECT_EQ(LivingFish().size(), 20u);
}

TEST_F(FishSpawnTest, APuddleOneRowHighNeverGetsAFishAndLosesItsFishToTheCulling)
{
    // Nine cells at range 2 would allow 9 / 2 = 4 fish, so it is the height of one row that keeps
    // the puddle empty.
    Basin({"#.........#", "#~~~~~~~~~#", "###########"});
    Params(2);
    Passes(5);
    EXPECT_EQ(CountFish(), 0);
    ASSERT_NE(MonstersManager::Instance()->CreateCreature(String("minnow"), vec2i(3, 1), true, nullptr), nullptr);
    Fish::CullFish();
    EXPECT_TRUE(LivingFish().empty());
}

TEST_F(FishSpawnTest, DeepPondsTakeOnlyDeepKinds)
{
    struct Case
    {
        int32_t horizon;
        // The depth is the top row less the horizon: 1 - (-3) = 4 is not more than 4 and stays
        // shallow, 1 - (-4) = 5 is deep.
        const char* kind;
    } cases[] = {{0, "minnow"}, {-3, "minnow"}, {-4, "eel"}, {-5, "eel"}};
    for (const Case& c : cases)
    {
        // The manager is made anew for each case, so the fish of the case before neither count
        // against the pond nor show up in LivingFish.
        MonstersManager::ReleaseInstance();
        MonstersManager::Instance();
        Basin({"#....#", "#~~~~#", "#~~~~#", "######"});
        world.SetHorizonRow(c.horizon);
        Params(4);
        Passes(1);
        const std::vector<Fish*> fish = LivingFish();
        ASSERT_EQ(fish.size(), 1u) << c.kind;
        // Deep means a top row more than 4 rows below the horizon.
        EXPECT_EQ(fish[0]->GetCreatureName(), HashString(c.kind)) << "top row 1, horizon " << c.horizon;
    }
}

TEST_F(FishSpawnTest, ARangeOfZeroSpawnsAndCullsNothing)
{
    Basin({"#....#", "#~~~~#", "#~~~~#", "######"});
    // The range divides the cell count, so 0 cannot give a limit; it turns both the spawning and
    // the culling off, and the fish placed by hand lives on.
    Params(0);
    EXPECT_EQ(Fish::Spawner().range, 0);
    Passes(5);
    EXPECT_EQ(CountFish(), 0);
    ASSERT_NE(MonstersManager::Instance()->CreateCreature(String("minnow"), vec2i(2, 1), true, nullptr), nullptr);
    Fish::CullFish();
    EXPECT_EQ(LivingFish().size(), 1u);
}

TEST_F(FishSpawnTest, IdleFishShareOneWanderTimerSoOneStartsAtATime)
{
    Basin({"#..........#", "#~~~~~~~~~~#", "#~~~~~~~~~~#", "############"});
    std::vector<Fish*> fish;
    for (int32_t x = 1; x <= 10; ++x)
        fish.push_back(dynamic_cast<Fish*>(
            MonstersManager::Instance()->CreateCreature(String("minnow"), vec2i(x, 2), true, nullptr)));
    for (Fish* f : fish)
        ASSERT_NE(f, nullptr);
    // Ten fish lower the shared timer ten times a frame; when it has run out the first fish that
    // sees it starts a swim and sets it to 1 s again.
    Fish::Spawner().wanderTimer = 0.5f;
    // Each fish takes 0.1 s from the 0.5 s left, so the timer runs out about halfway through the
    // ten. The rest lower the new 1 s by about half a second, too little for a second start.
    for (Fish* f : fish)
        f->Wander(0.1f);
    int32_t swimming = 0;
    for (Fish* f : fish)
        swimming += f->GetState() == AI::kStateWalking ? 1 : 0;
    EXPECT_EQ(swimming, 1);
    for (Fish* f : fish)
        if (f->GetState() == AI::kStateWalking)
        {
            // The swim may go either way, hence the absolute value; 30 to 50 is within 10 of the
            // minnow's walk speed of 40.
            EXPECT_GE(std::abs(f->GetVelocity().x), 30.0f);
            EXPECT_LE(std::abs(f->GetVelocity().x), 50.0f);
            EXPECT_GE(f->GetWanderDistance(), 2 * world.GetCellSize());
            EXPECT_LE(f->GetWanderDistance(), 6 * world.GetCellSize());
        }
}

TEST_F(FishSpawnTest, TheTempleMakesAFishAGuardianOfItsCell)
{
    Basin({"#....#", "#~~~~#", "#~~~~#", "######"});
    auto* fish =
        dynamic_cast<Fish*>(MonstersManager::Instance()->CreateCreature(String("minnow"), vec2i(2, 2), true, nullptr));
    ASSERT_NE(fish, nullptr);
    EXPECT_FALSE(fish->IsGuardian());
    EXPECT_EQ(fish->FindGuardTarget(), nullptr);
    // The post takes the cell the fish is in at that moment, here (2, 2), as the one to guard.
    fish->Post(String("TempleGuardian"));
    EXPECT_TRUE(fish->IsGuardian());
    EXPECT_EQ(fish->GetGuardCell(), vec2i(2, 2));
}
