// Recipe scrolls from a dying creature: dropped once, at death (also when already dead at the
// first update), for the recipes that exist, each recipe opened and its product made known.
#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/items/DropRecipeOnDieBehaviour.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/Recipe.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// The attackable side carried as a behaviour.
class Hide : public GameBehaviour, public IEnemyBase
{
};

// Builds a small world with one recipe, "chair", and an object manager whose updates drive the
// behaviours under test. Scrolls are then looked for among the world's dropped entities.
class DropRecipeOnDieTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        // The base prepares the data directory first. The files are written before they are
        // loaded, and resources come before the recipes that name them. The new manager is not
        // kept in a variable: the tests and TearDown reach it through InstanceIfExists.
        WorldDataTest::SetUp();
        Resources(R"(<resource name="recipe"/><resource name="chair"/><resource name="leg"/>)");
        Blocks("");
        dir.Write("data/recipes.xml",
                  R"(<recipes><recipe name="chair" produce="chair" ingredients="leg-2"/></recipes>)");
        world.LoadVoduvResources(String("data/voduv_resources.xml"));
        world.LoadRecipes(String("data/recipes.xml"));
        world.LoadBlocks(String("data/blocks.xml"), String(), 0);
        world.ClearContents();
        world.Create(8, 8);
        new GameObjectManager();
    }
    void TearDown() override
    {
        delete GameObjectManager::InstanceIfExists();
        WorldDataTest::TearDown();
    }
};
} // namespace

TEST_F(DropRecipeOnDieTest, DropsEachKnownRecipeOnceWhenTheCreatureDies)
{
    auto* creature = new GameObject(true, false);
    creature->GetTransform()->SetPosition(vec2f(130.0f, 70.0f));
    // The pointer is kept because the test kills the creature later by lowering the health of this
    // component.
    auto* hide = new Hide();
    creature->AddComponent(hide);
    GameBehaviour* drop = GameBehaviourFactory::Instance()->Create("DropRecipeOnDieBehaviour");
    // One of the two names has no recipe in the data. It must be passed over without stopping the
    // drop of the other.
    drop->SetConfigText(R"(<c><recipes><r name="chair"/><r name="no_such_recipe"/></recipes></c>)");
    creature->AddComponent(drop);
    GameObjectManager* manager = GameObjectManager::InstanceIfExists();
    manager->Update(0.1f);
    EXPECT_TRUE(world.GetDroppedEntities().empty()) << "alive";

    hide->SetCurrentHealth(0.0f);
    // Death lasts over five updates, so a behaviour that dropped on every update while dead would
    // leave five scrolls and not one.
    for (int i = 0; i < 5; ++i)
        manager->Update(0.1f);
    ASSERT_EQ(world.GetDroppedEntities().size(), 1u) << "one scroll, once, the unknown name passed over";
    const DynamicEntity* scroll = world.GetDroppedEntities()[0].Get();
    Recipe* chair = world.FindRecipe(HashString("chair"));
    ASSERT_NE(chair, nullptr);
    // All scrolls share the resource "recipe". The variant tells which recipe a scroll stands for,
    // by the recipe's index.
    EXPECT_EQ(scroll->GetResource(), world.FindResourceIndex(HashString("recipe")));
    EXPECT_EQ(scroll->GetVariant(), chair->index) << "the scroll carries the recipe";
    EXPECT_EQ(scroll->GetRestState(), DropRecipeOnDieBehaviour::kScrollDropMode);
    EXPECT_TRUE(scroll->IsMarked());
    EXPECT_TRUE(chair->known);
    ASSERT_NE(chair->GetProduct(), nullptr);
    EXPECT_TRUE(chair->GetProduct()->known);

    // Dead before its first update: drops at once. Without an attackable side: nothing.
    auto* dead = new GameObject(true, false);
    auto* deadHide = new Hide();
    // The health is set before the first update, so the behaviour never sees the creature alive
    // and cannot rely on a change from living to dead. A value below zero counts as dead just like
    // zero.
    deadHide->SetCurrentHealth(-5.0f);
    dead->AddComponent(deadHide);
    GameBehaviour* second = GameBehaviourFactory::Instance()->Create("DropRecipeOnDieBehaviour");
    second->SetConfigText(R"(<c><recipes><r name="chair"/></recipes></c>)");
    dead->AddComponent(second);
    auto* plain = new GameObject(true, false);
    GameBehaviour* third = GameBehaviourFactory::Instance()->Create("DropRecipeOnDieBehaviour");
    third->SetConfigText(R"(<c><recipes><r name="chair"/></recipes></c>)");
    plain->AddComponent(third);
    manager->Update(0.1f);
    // One scroll from the first creature and one from the dead one. The object without a Hide adds
    // none, and the first creature, still dead, does not drop again.
    EXPECT_EQ(world.GetDroppedEntities().size(), 2u);
}
