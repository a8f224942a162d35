// Creatures made from their definitions: the class the definition names, the refusals, and the
// kind name and owner set on what is made.
#include "Source/Game/creatures/MobFactory.h"
#include "Source/Game/ai/AI.h"
#include "Source/Game/app/Game.h"
#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/creatures/CreatureGameObject.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/SaveableGameObject.h"
#include "core/XmlLoader.h"
#include "tests/Game/objects/ObjectTestSupport.h"
#include "tests/support/MemoryXmlDataSource.h"

#include <gtest/gtest.h>

using namespace objtest;

namespace
{
// Creature classes that the tests register under names of their own, beginning with "Test".
class TestCreature : public CreatureGameObject, public IEnemyBase
{
public:
    // The 5 is a marker: a game played alone must leave it, a networked one must replace it.
    TestCreature() { SetOwnerPlayerIndex(5); }
};
// Built on AI rather than directly on CreatureGameObject, so that the naming is tested on a second
// base.
class TestCrawler : public AI
{
};

class CreateMobTest : public ObjectTest
{
protected:
    // The source and its definitions are in place before the XmlLoader is constructed, so they are
    // there whenever it reads them.
    void SetUp() override
    {
        ObjectTest::SetUp();
        IXmlDataSource::Install(m_source);
        GameObjectFactory::RegisterClass<TestCreature>("TestCreature");
        GameObjectFactory::RegisterClass<TestCrawler>("TestCrawler");
        // Each refused kind fails for a reason of its own: "ghost" is disabled, "blob" names no
        // class and "imp" names one that is not registered. "testcrawler" differs in case from the
        // registered name and must still be found.
        m_source->kinds[IXmlDataSource::kCreatures] = R"(<creatures>
            <creature name="rat"><params><ai value="SaveableGameObject"/></params></creature>
            <creature name="ghost"><disabled/><params><ai value="SaveableGameObject"/></params></creature>
            <creature name="blob"><params><scale value="2"/></params></creature>
            <creature name="orc"><params><ai value="TestCreature"/></params></creature>
            <creature name="worm"><params><ai value="testcrawler"/></params></creature>
            <creature name="imp"><params><ai value="NoSuchClass"/></params></creature>
        </creatures>)";
        new XmlLoader();
    }
    // The singletons are released while the source is still installed. Game holds the network mode
    // that a test may set, so releasing it keeps that mode out of the next test.
    void TearDown() override
    {
        XmlLoader::ReleaseInstance();
        MonstersManager::ReleaseInstance();
        Game::ReleaseInstance();
        IXmlDataSource::Install(nullptr);
        ObjectTest::TearDown();
    }
    std::shared_ptr<testsupport::MemoryXmlDataSource> m_source = std::make_shared<testsupport::MemoryXmlDataSource>();
};
} // namespace

TEST_F(CreateMobTest, CreatesTheClassTheDefinitionNames)
{
    GameObject* rat = MobFactory::CreateMob("rat", vec2f(130.0f, -45.0f));
    ASSERT_NE(rat, nullptr);
    // typeid asks for the exact class; a dynamic_cast would also accept a derived one.
    EXPECT_EQ(typeid(*rat), typeid(SaveableGameObject));
    // At its place at once, before the manager has seen it.
    EXPECT_EQ(rat->GetTransform()->GetPosition(), vec2f(130.0f, -45.0f));
    // A y of -45 gives row 0, where rounding down would give -1.
    EXPECT_EQ(rat->GetTransform()->GetCell(), vec2i(2, 0));
    EXPECT_FALSE(rat->IsAwoken());
    // A new object waits in the pending list and is not awoken until the manager's next pass.
    EXPECT_EQ(m_manager->GetPending(), (std::vector<GameObject*>{rat}));
}

TEST_F(CreateMobTest, RefusesWhatCannotBeMade)
{
    // "nobody" has no definition at all, which must give null like the other refusals.
    const char* const names[] = {"ghost", "blob", "imp", "nobody"};
    for (const char* name : names)
        EXPECT_EQ(MobFactory::CreateMob(name, vec2f()), nullptr) << name;
    EXPECT_TRUE(m_manager->GetObjects().empty());
}

TEST_F(CreateMobTest, NamesTheCreatureAndItsOwner)
{
    auto* orc = dynamic_cast<TestCreature*>(MobFactory::CreateMob("orc", vec2f()));
    ASSERT_NE(orc, nullptr);
    EXPECT_EQ(orc->GetCreatureName(), "orc");
    EXPECT_EQ(orc->GetOwnerPlayerIndex(), 5); // alone: left as it was

    auto* worm = dynamic_cast<TestCrawler*>(MobFactory::CreateMob("worm", vec2f()));
    ASSERT_NE(worm, nullptr);
    // The definition says "worm", so this comparison holds only because the hash ignores case.
    EXPECT_EQ(worm->GetCreatureName(), HashString("WORM"));

    // In a networked game the creature belongs to this machine's player.
    Game::Instance()->SetNetworkMode(2);
    // The owner is set during creation, so a second orc is made after the change of mode.
    orc = dynamic_cast<TestCreature*>(MobFactory::CreateMob("orc", vec2f()));
    ASSERT_NE(orc, nullptr);
    EXPECT_EQ(orc->GetOwnerPlayerIndex(), NetworkHelper::GetLocalPlayerIndex());
}
