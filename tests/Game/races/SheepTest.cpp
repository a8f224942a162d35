// The sheep: the factory's "sheep" row, the wool's stages and the shearing answers.
#include "Source/Game/races/Sheep.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "core/Config.h"
#include "core/XmlLoader.h"
#include "tests/Game/world/GridTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class SheepTest : public worldtest::GridTableTest
{
protected:
    void SetUp() override
    {
        GridTableTest::SetUp();
        Paint({"....", "####"});
        Config::Instance()->workerruntotaltimelimit = 1000;
        new GameObjectManager();
    }
    void TearDown() override
    {
        MonstersManager::ReleaseInstance();
        delete GameObjectManager::InstanceIfExists();
        Config::ReleaseInstance();
        GridTableTest::TearDown();
    }

    Sheep* Make(const char* params)
    {
        dir.Write("data/creatures.xml", std::string("<creatures><creature name=\"ewe\"><params><ai value=\"sheep\"/>") +
                                            params + "</params></creature></creatures>");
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
    sheep->UpdateGrowth(0.1f);
    EXPECT_EQ(sheep->GetGrowingStage(), 0);
    EXPECT_FALSE(sheep->CanBeShorn());
}

TEST_F(SheepTest, TheWoolGrowsAStagePerGrowingTimeAndCarriesPartialProgress)
{
    Sheep* sheep = Make("<can_cut value=\"true\"/><cut_resources value=\"wool-2\"/>"
                        "<growing_stage_max value=\"3\"/><growing_time value=\"10\"/>");
    ASSERT_NE(sheep, nullptr);
    const float t = sheep->GetGrowingTime();
    // Drawn between 80% and 120% of the definition's time.
    EXPECT_GE(t, 8.0f);
    EXPECT_LE(t, 12.0f);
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
        sheep->UpdateGrowth(step.seconds * t);
        EXPECT_EQ(sheep->GetGrowingStage(), step.stage) << step.seconds;
    }
    EXPECT_TRUE(sheep->CanBeShorn());

    // Shorn: no wool, and it grows again from nothing (no progress kept from before).
    sheep->SetGrowingStage(0);
    EXPECT_FALSE(sheep->CanBeShorn());
    sheep->UpdateGrowth(0.9f * t);
    EXPECT_EQ(sheep->GetGrowingStage(), 0);
    sheep->UpdateGrowth(0.2f * t);
    EXPECT_EQ(sheep->GetGrowingStage(), 1);
}

TEST_F(SheepTest, ReadinessNeedsTheKindToBeCutAndTheWoolAtItsLastStage)
{
    // A kind that may not be cut is never ready, whatever its wool.
    Sheep* uncut = Make("<growing_stage_max value=\"1\"/>");
    ASSERT_NE(uncut, nullptr);
    EXPECT_EQ(uncut->GetGrowingStage(), 1);
    EXPECT_FALSE(uncut->CanBeShorn());
}

TEST_F(SheepTest, AGrowingTimeOfZeroLeavesTheWoolAsItIs)
{
    Sheep* sheep = Make("<can_cut value=\"true\"/><growing_stage_max value=\"2\"/><growing_time value=\"0\"/>");
    ASSERT_NE(sheep, nullptr);
    sheep->UpdateGrowth(1000.0f);
    EXPECT_EQ(sheep->GetGrowingStage(), 1);
    EXPECT_FALSE(sheep->CanBeShorn());
}

TEST_F(SheepTest, TheDwarvesShearingServicesAskTheSheep)
{
    const Worker::TaskServices& services = Worker::GetTaskServices();
    ASSERT_TRUE(services.isReadyToShear && services.takeWool && services.collectShearDrops);
    Sheep* sheep = Make("<can_cut value=\"true\"/><cut_resources value=\"wool-2\"/>"
                        "<growing_stage_max value=\"1\"/><growing_time value=\"10\"/>");
    ASSERT_NE(sheep, nullptr);
    EXPECT_TRUE(services.isReadyToShear(*sheep));
    std::vector<Worker::CreatureDrop> drops;
    services.collectShearDrops(*sheep, drops);
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0].minCount, 2);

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
