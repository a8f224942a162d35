// The level-up window's rewards: the initial-equipment entries of the new level go into the stock,
// open their recipes and fill their quick slots; entries of other levels, unknown resources and
// slots outside the HUD's eighteen are left out.
#include "Source/Game/menus/LevelUpDialog.h"
#include "Source/Game/dwarves/InitialEquipmentManager.h"
#include "Source/Game/hud/FastPanelDialog.h"
#include "Source/Game/items/VoduvResource.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
class LevelUpDialogTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        Resources(R"(<resource name="torch"/><resource name="pick"/><resource name="rope"/>
            <resource name="lamp"/>)");
        LoadResourcesAndBlocks();
        dir.Write("data/recipes.xml", R"(<recipes><recipe name="torch" produce="torch"/>
            <recipe name="pick" produce="pick"/></recipes>)");
        world.LoadRecipes(String("data/recipes.xml"));
        dir.Write("data/initial_equipment.xml", R"(<equipment>
            <equip name="torch" count="20" slot="4" levels="1,3" enable_recipe="true"/>
            <equip name="pick" count="2" slot="18" levels="3"/>
            <equip name="rope" count="3" slot="-1" levels="3"/>
            <equip name="no_such_thing" count="9" slot="3" levels="3"/>
            <equip name="lamp" count="1" levels="2"/></equipment>)");
        InitialEquipmentManager::Instance()->Load();
        hud = std::make_unique<FastPanelDialog>();
        hud->Reset();
    }
    void TearDown() override
    {
        hud.reset();
        InitialEquipmentManager::ReleaseInstance();
        WorldDataTest::TearDown();
    }
    int32_t Index(const char* name) const { return world.FindResourceIndex(HashString(String(name))); }
    int32_t Stock(const char* name) const { return world.GetStockCount(Index(name)); }

    std::unique_ptr<FastPanelDialog> hud;
};
} // namespace

TEST_F(LevelUpDialogTest, TheNewLevelsEntriesAreGivenAndListed)
{
    Ref<LevelUpDialog> window(new LevelUpDialog(3));
    EXPECT_EQ(window->GetLevel(), 3);
    std::vector<std::string> listed;
    for (const LevelUpDialog::Reward& reward : window->GetRewards())
    {
        listed.push_back(reward.name);
        EXPECT_EQ(reward.amount, 1);
        EXPECT_EQ(reward.resource, Index(reward.name.c_str()));
    }
    EXPECT_EQ(listed, (std::vector<std::string>{"torch", "pick", "rope"}));
    EXPECT_EQ(Stock("torch"), 20);
    EXPECT_EQ(Stock("pick"), 2);
    EXPECT_EQ(Stock("rope"), 3);
    EXPECT_EQ(Stock("lamp"), 0) << "another level's entry";
    EXPECT_TRUE(world.FindRecipe(HashString(String("torch")))->enabled);
    EXPECT_FALSE(world.FindRecipe(HashString(String("pick")))->enabled);
    EXPECT_EQ(hud->GetSlot(4), Index("torch"));
    for (int32_t slot = 0; slot < FastPanelDialog::kSlotCount; ++slot)
    {
        if (slot != 4)
        {
            EXPECT_EQ(hud->GetSlot(slot), -1) << slot;
        }
    }
}

TEST_F(LevelUpDialogTest, ALevelWithoutEntriesGivesNothing)
{
    EXPECT_TRUE(LevelUpDialog::GiveLevelRewards(7).empty());
    EXPECT_EQ(Stock("torch"), 0);
}
