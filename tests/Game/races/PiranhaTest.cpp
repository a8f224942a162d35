// The piranha: the "fish" kinds' class, its type code and the fish's record.
#include "Source/Game/races/Piranha.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "core/Config.h"
#include "core/XmlLoader.h"
#include "tests/Game/world/GridTable.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

namespace
{
class PiranhaTest : public worldtest::GridTableTest
{
protected:
    void SetUp() override
    {
        GridTableTest::SetUp();
        Paint({"........", "........", "........", "########"});
        Config::Instance()->workerruntotaltimelimit = 1000;
        new GameObjectManager();
        dir.Write("data/creatures.xml", R"(<creatures><creature name="biter"><params><ai value="fish"/>
            <healt value="3"/><walk_speed value="40"/></params></creature></creatures>)");
        XmlLoader::ReleaseInstance();
        XmlLoader::Instance();
    }
    void TearDown() override
    {
        MonstersManager::ReleaseInstance();
        delete GameObjectManager::InstanceIfExists();
        Config::ReleaseInstance();
        GridTableTest::TearDown();
    }
};

TEST_F(PiranhaTest, FishKindsArePiranhasWithTheirOwnCode)
{
    Creature* made = MonstersManager::Instance()->CreateCreature(String("biter"), vec2i(2, 2), true, nullptr);
    auto* piranha = dynamic_cast<Piranha*>(made);
    ASSERT_NE(piranha, nullptr);
    EXPECT_EQ(piranha->GetType(), 0x2407);
    struct Case
    {
        int32_t code;
        bool matches;
    };
    // The fish category and the exact code match; the bare fish code is a category only, and an
    // exact code of another fish kind does not match.
    const Case cases[] = {{0x2000, true}, {0x2407, true}, {0x2401, false}, {0x8000, false}, {0x0400, true}};
    for (const Case& c : cases)
        EXPECT_EQ(piranha->IsType(c.code), c.matches) << std::hex << c.code;
    EXPECT_EQ(MonstersManager::Instance()->CountCreaturesOfType(Fish::kTypeFish), 1);
    EXPECT_FLOAT_EQ(piranha->GetMaxHealth(), 3.0f);
}

TEST_F(PiranhaTest, ThePiranhaWritesAndReadsTheFishRecord)
{
    Creature* made = MonstersManager::Instance()->CreateCreature(String("biter"), vec2i(3, 1), true, nullptr);
    ASSERT_NE(made, nullptr);
    testsupport::MemoryByteStream saved;
    made->SaveState(saved);
    // A plain fish reads the same bytes and writes them back unchanged, and so does a piranha.
    auto* fish = new Fish(&world, String("biter"));
    auto* again = new Piranha(&world, String("biter"));
    for (Creature* reader : {static_cast<Creature*>(fish), static_cast<Creature*>(again)})
    {
        testsupport::MemoryByteStream in(saved.Bytes());
        ASSERT_TRUE(reader->LoadState(in));
        testsupport::MemoryByteStream out;
        reader->SaveState(out);
        EXPECT_EQ(out.Bytes(), saved.Bytes());
    }
    EXPECT_EQ(fish->GetType(), Fish::kTypeFish);
    EXPECT_EQ(again->GetType(), Piranha::kTypePiranha);
}
} // namespace
