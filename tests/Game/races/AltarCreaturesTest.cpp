// The god altar's creatures: the "altar_shaman" row makes the shaman, which reads the altar's time
// left; the cave god's entity lets its god out once at a time and answers whether it can come.
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/races/AltarShaman.h"
#include "Source/Game/races/CaveGodEntity.h"
#include "core/Config.h"
#include "core/XmlLoader.h"
#include "tests/Game/world/GridTable.h"

#include <gtest/gtest.h>

namespace
{
// A god altar that answers the time left.
class FakeAltar : public ItemEntity
{
public:
    SimpleVariant Query(const String& message) override
    {
        return message == "time_left" ? SimpleVariant(123.0f) : SimpleVariant();
    }
};

class AltarCreaturesTest : public worldtest::GridTableTest
{
protected:
    void SetUp() override
    {
        GridTableTest::SetUp();
        Paint({"......", "######"});
        Config::Instance()->workerruntotaltimelimit = 1000;
        new GameObjectManager();
        dir.Write("data/creatures.xml",
                  R"(<creatures><creature name="altar_shaman"><params><ai value="altar_shaman"/></params></creature>
                     <creature name="takmak"><params><ai value="altar_shaman"/><healt value="50"/></params>
                     </creature></creatures>)");
        XmlLoader::ReleaseInstance();
        XmlLoader::Instance();
        MonstersManager::Instance();
    }
    void TearDown() override
    {
        items.clear();
        MonstersManager::ReleaseInstance();
        EnemyManager::ReleaseInstance();
        delete GameObjectManager::InstanceIfExists();
        Config::ReleaseInstance();
        GridTableTest::TearDown();
    }
    Item* Template(const char* properties)
    {
        Ref<Item> item(new Item());
        item->properties.ParseText(String(properties));
        items.push_back(item);
        return item.Get();
    }
    std::vector<Ref<Item>> items;
};
} // namespace

TEST_F(AltarCreaturesTest, TheShamanRowMakesTheShamanWhichReadsTheAltar)
{
    Creature* made = MonstersManager::Instance()->CreateCreature(String("altar_shaman"), vec2i(1, 0), true, nullptr);
    auto* shaman = dynamic_cast<AltarShaman*>(made);
    ASSERT_NE(shaman, nullptr);
    EXPECT_FLOAT_EQ(shaman->GetTimeLeft(), -1.0f) << "no altar";
    auto* altar = new FakeAltar();
    altar->SetItem(Template("god_altar"));
    world.CreateItemEntity(altar->GetItem(), CellPos{3, 0}, altar, -1);
    EXPECT_FLOAT_EQ(shaman->GetTimeLeft(), 123.0f);
}

TEST_F(AltarCreaturesTest, TheCaveGodComesOnceAtATime)
{
    Ref<CaveGodEntity> god(new CaveGodEntity());
    god->SetItem(Template("cave_god"));
    god->SetCellXY(2, 0);
    EXPECT_TRUE(god->Query(String("can_arrive")).AsBool(false));
    EXPECT_EQ(god->Query(String("other")).type, SimpleVariant::None);
    god->Post(String("ready"));
    EXPECT_TRUE(god->IsReady());
    god->Post(String("spawn"));
    ASSERT_EQ(god->GetSpawnCount(), 1);
    EXPECT_FALSE(god->IsReady());
    EXPECT_FALSE(god->Query(String("can_arrive")).AsBool(true)) << "its god is still about";
    god->Post(String("spawn"));
    EXPECT_EQ(god->GetSpawnCount(), 1);
}
