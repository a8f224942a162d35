// The chicken: the factory's "chicken" row makes an animal with its world.
#include "Source/Game/races/Chicken.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "core/Config.h"
#include "core/XmlLoader.h"
#include "tests/Game/world/GridTable.h"

#include <gtest/gtest.h>

namespace
{
class ChickenTest : public worldtest::GridTableTest
{
protected:
    void TearDown() override
    {
        MonstersManager::ReleaseInstance();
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
    XmlLoader::ReleaseInstance();
    XmlLoader::Instance();
    Creature* made = MonstersManager::Instance()->CreateCreature(String("hen"), vec2i(1, 0), true, nullptr);
    auto* chicken = dynamic_cast<Chicken*>(made);
    ASSERT_NE(chicken, nullptr);
    EXPECT_EQ(chicken->GetMoveWorld(), &world);
    EXPECT_TRUE(chicken->IsType(Animal::kTypeAnimal));
    EXPECT_FLOAT_EQ(chicken->GetMaxHealth(), 9.0f);
    EXPECT_EQ(chicken->GetCell(), vec2i(1, 0));
}
