// The behaviour that breaks the block under its object: the drop rule of its parameter, the
// object's removal, and an object outside any world.
#include "Source/Game/world/BlockCrashBehaviour.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "core/Config.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Puts a rock into a 6 x 6 world, lets an object carrying the behaviour run on that cell through
// the object manager, then checks the cell, the drops and the object. One world and one manager
// serve all cases of the table, so each case sets its rock anew.
class BlockCrashBehaviourTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        Config::Instance()->blocksize = 60;
        Resources(R"(<resource name="stone"/>)");
        Blocks(R"(<block name="rock" resource="stone"/>)");
        LoadResourcesAndBlocks();
        world.ClearContents();
        world.Create(6, 6);
        new GameObjectManager();
    }
    void TearDown() override
    {
        // The manager goes first, while the configuration and the world still exist.
        delete GameObjectManager::InstanceIfExists();
        Config::ReleaseInstance();
        WorldDataTest::TearDown();
    }
};
} // namespace

TEST_F(BlockCrashBehaviourTest, BreaksTheBlockUnderItDroppingOnlyForTrueOrNothing)
{
    struct Case
    {
        const char* what;
        const char* config;
        bool drops;
    };
    // The match is case-sensitive: an empty value drops like "true", but "True" does not. A null
    // config skips SetConfigText altogether.
    const Case cases[] = {
        {"no parameter", nullptr, true},
        {"empty", "<c><drop value=\"\"/></c>", true},
        {"true", "<c><drop value=\"true\"/></c>", true},
        {"True with a capital", "<c><drop value=\"True\"/></c>", false},
        {"false", "<c><drop value=\"false\"/></c>", false},
    };
    const int32_t rock = Block("rock").id;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        world.GetCell(2, 3)->front = static_cast<int16_t>(rock);
        // Nothing here clears the drops between cases, so the check takes the difference from this
        // count.
        const size_t before = world.GetDroppedEntities().size();
        auto* object = new GameObject(true, false);
        object->GetTransform()->SetCell(2, 3);
        GameBehaviour* crash = GameBehaviourFactory::Instance()->Create("BlockCrashBehaviour");
        if (c.config)
            crash->SetConfigText(c.config);
        object->AddComponent(crash);
        GameObjectManager::InstanceIfExists()->Update(0.01f);
        EXPECT_EQ(world.GetFrontBlockIndex(2, 3), -1);
        EXPECT_EQ(world.GetDroppedEntities().size() - before, c.drops ? 1u : 0u);
        EXPECT_TRUE(object->IsDestroyed());
        // The destroyed flag is read before this second update, which gives the manager a pass
        // over the destroyed object before the next case puts another on the same cell.
        GameObjectManager::InstanceIfExists()->Update(0.01f);
    }
}
