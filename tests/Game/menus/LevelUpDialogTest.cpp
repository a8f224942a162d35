// The level-up window's rewards: the initial-equipment entries of the new level go into the stock,
// open their recipes and fill their quick slots; entries of other levels, unknown resources and
// slots outside the HUD's eighteen are left out. Showing the window grants them with up to two
// random awards (their amounts by level, the sandbox's mining goods), shows each in its place
// (a spell with "+" and its mana cost), and an offered recipe opens the recipe window over it.
#include "Source/Game/menus/LevelUpDialog.h"
#include "Source/Game/dwarves/InitialEquipmentManager.h"
#include "Source/Game/hud/FastPanelDialog.h"
#include "Source/Game/items/Recipe.h"
#include "Source/Game/items/Reciper.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/GameSession.h"
#include "Tarnex/portable/Portable.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutHint.h"
#include "framework/layout/engLayoutText.h"
#include "framework/layout/engRequest.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The data files hold one entry for each case, and the tests only ask what a level gives. The
// stock, the recipes and the quick slots are read from the world and the HUD, not from the window,
// so a reward that is listed but not granted still fails.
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
        // For level 3, torch matches through its list "1,3" and has the usable slot 4. Pick asks
        // for slot 18, one past the last index 17, and rope for -1, so both are given without
        // touching the HUD. The unknown name is dropped even though its level and slot are good,
        // and lamp belongs to level 2.
        dir.Write("data/initial_equipment.xml", R"(<equipment>
            <equip name="torch" count="20" slot="4" levels="1,3" enable_recipe="true"/>
            <equip name="pick" count="2" slot="18" levels="3"/>
            <equip name="rope" count="3" slot="-1" levels="3"/>
            <equip name="no_such_thing" count="9" slot="3" levels="3"/>
            <equip name="lamp" count="1" levels="2"/></equipment>)");
        InitialEquipmentManager::Instance()->Load();
        // Awards are granted by a window whose layout has places for them.
        dir.Write("Layouts/mess_levelup.xml", R"(<root size="500|300"><obj class="object" name="awards" var="awards"
            size="400|100"><obj class="object" name="header" var="header" size="10|10"/></obj></root>)");
        // The window is never handed this HUD, so it has to exist before Show for the reward of
        // slot 4 to land anywhere.
        hud = std::make_unique<FastPanelDialog>();
        hud->Reset();
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp: the HUD goes first, while the resources its
        // slots refer to are still there, then the manager's entries, and the world last.
        hud.reset();
        InitialEquipmentManager::ReleaseInstance();
        WorldDataTest::TearDown();
    }
    int32_t Index(const char* name) const { return world.FindResourceIndex(HashString(String(name))); }
    // The name is resolved on each call, so the helper holds no index that could go stale when
    // resources are loaded again.
    int32_t Stock(const char* name) const { return world.GetStockCount(Index(name)); }

    std::unique_ptr<FastPanelDialog> hud;
};
} // namespace

TEST_F(LevelUpDialogTest, TheNewLevelsEntriesAreGivenAndListed)
{
    // The constructor only takes the level. The grant happens in Show, so a window that is built
    // and never shown leaves the stock as it was.
    Ref<LevelUpDialog> window(new LevelUpDialog(3));
    EXPECT_TRUE(window->GetRewards().empty()) << "nothing is given before the window shows";
    EXPECT_EQ(Stock("torch"), 0);
    window->Show();
    EXPECT_EQ(window->GetLevel(), 3);
    std::vector<std::string> listed;
    for (const LevelUpDialog::Reward& reward : window->GetRewards())
    {
        listed.push_back(reward.name);
        // The listed amount is 1 even for torch, whose entry puts 20 into the stock. The two
        // numbers are separate, and the stock is checked on its own below.
        EXPECT_EQ(reward.amount, 1);
        EXPECT_EQ(reward.resource, Index(reward.name.c_str()));
    }
    // The order is that of the equipment file, with the unknown resource and lamp left out rather
    // than listed as blanks.
    EXPECT_EQ(listed, (std::vector<std::string>{"torch", "pick", "rope"}));
    EXPECT_EQ(Stock("torch"), 20);
    EXPECT_EQ(Stock("pick"), 2);
    EXPECT_EQ(Stock("rope"), 3);
    EXPECT_EQ(Stock("lamp"), 0) << "another level's entry";
    // Torch carries enable_recipe="true" and pick does not, so being given a resource does not by
    // itself open its recipe.
    EXPECT_TRUE(world.FindRecipe(HashString(String("torch")))->enabled);
    EXPECT_FALSE(world.FindRecipe(HashString(String("pick")))->enabled);
    EXPECT_EQ(hud->GetSlot(4), Index("torch"));
    for (int32_t slot = 0; slot < FastPanelDialog::kSlotCount; ++slot)
    {
        // Looking at the other slots catches a bad number being clamped or wrapped into range,
        // such as 18 landing in 17 or -1 in 0. It also covers slot 3, which the unknown resource
        // asked for.
        if (slot != 4)
        {
            EXPECT_EQ(hud->GetSlot(slot), -1) << slot;
        }
    }
}

TEST_F(LevelUpDialogTest, ALevelWithoutEntriesGivesNothing)
{
    // The grant can be called without a window. Level 7 is in no entry's list, so the result is
    // empty and the stock stays untouched.
    EXPECT_TRUE(LevelUpDialog::GiveLevelRewards(7).empty());
    EXPECT_EQ(Stock("torch"), 0);
}

namespace
{
// Reciper is given a plain pointer to this object, which the tests keep on their stack. The
// fixture's TearDown sets the pointer back to null so that no later test reaches it.
class SandboxServices : public RecipeServices
{
public:
    int32_t GetTechMode() const override { return kSandbox; }
};

// The window with awards on a layout: a header and three places.
class LevelUpAwardsTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        // Each resource stands for one rule of the random draw. Torch, pick and ore pass from the
        // start. Rope and secret wait on their recipes, and gold, cloth, gem and book are held
        // back by their properties. The last one has no application at all.
        Resources(R"(<resource name="torch" application="furniture" title="Torch" file="gfx/torch"/>
            <resource name="pick" application="equip" title="Pick"/>
            <resource name="rope" application="halfstuff" title="Rope"/>
            <resource name="ore" application="mining" title="Ore"/>
            <resource name="gold" application="money" properties="money"/>
            <resource name="cloth" application="equip" properties="base_cloth"/>
            <resource name="gem" application="mining" properties="exclusive"/>
            <resource name="book" application="halfstuff" properties="library_book"/>
            <resource name="secret" application="halfstuff"/>
            <resource name="nothing"/>)");
        LoadResourcesAndBlocks();
        dir.Write("data/recipes.xml", R"(<recipes><recipe name="secret" produce="secret"/>
            <recipe name="rope" produce="rope"/></recipes>)");
        world.LoadRecipes(String("data/recipes.xml"));
        // With no equipment entries, whatever a window awards must come from the random draw. The
        // test that needs entries writes this file again and reloads it.
        dir.Write("data/initial_equipment.xml", R"(<equipment/>)");
        InitialEquipmentManager::Instance()->Load();
        std::string places;
        // The three places are identical in name and var, so they can only be told apart by their
        // position in the group.
        for (int i = 0; i < 3; ++i)
            places += R"(<obj class="object" name="place" var="place" size="50|50">
                <obj class="image" name="ico" var="ico" size="50|50"/>
                <obj class="text" name="t" var="t" size="50|20" string="0"/>
                <obj class="object" name="m" var="m" size="50|20"><obj class="text" name="c" var="c" size="50|20" string="0"/></obj></obj>)";
        // The header is child 0 of "awards", which puts the places at 1 to 3. The two offer
        // buttons also share one name and are told apart by position.
        dir.Write("Layouts/mess_levelup.xml",
                  R"(<root size="500|300"><obj class="text" name="level" var="level" size="50|20" string="0"/>
            <obj class="object" name="awards" var="awards" size="400|100"><obj class="text" name="header" var="header" size="50|20" string="0"/>)" +
                      places + R"(</obj>
            <obj class="object" name="offers" var="offers" size="100|30"><obj class="button" name="r" var="r" size="30|30"/>
            <obj class="button" name="r" var="r" size="30|30"/></obj></root>)");
        dir.Write("Layouts/mess_recipe_new.xml",
                  R"(<root size="300|200"><obj class="text" name="name" var="name" size="50|20" string="0"/></root>)");
    }
    void TearDown() override
    {
        // The services and the unlimited flag are static and outlive the fixture. Resetting them
        // here also covers a test that stops early at a failed ASSERT.
        Reciper::SetServices(nullptr);
        GameSession::SetUnlimitedResources(false);
        InitialEquipmentManager::ReleaseInstance();
        WorldDataTest::TearDown();
    }
    int32_t Index(const char* name) const { return world.FindResourceIndex(HashString(String(name))); }
    // Show has already granted the awards when this returns, so every call changes the stock.
    Ref<LevelUpDialog> Open(int32_t level)
    {
        Ref<LevelUpDialog> window(new LevelUpDialog(level));
        window->Show();
        return window;
    }
    static engLayoutObject* Place(const LevelUpDialog& window, int j)
    {
        // Child 0 is the header, so award a stands at a + 1 and index 3 is the last place.
        return window.FindElement("awards")->GetChild(j);
    }
    static std::u16string Argument(engLayoutObject* parent, const char* var)
    {
        // A missing element and one that is not a text both give "?", because dynamic_cast of a
        // null pointer is null. The comparison then fails instead of crashing.
        auto* text = dynamic_cast<engLayoutText*>(parent->FindByVar(var));
        return text ? text->GetArgument(1) : u"?";
    }
};
} // namespace

TEST_F(LevelUpAwardsTest, OnlyOrdinaryOpenGoodsAreDrawnAtRandom)
{
    // Mining, half-finished and equipment goods without a recipe or with an open one; a library
    // book only once the colony has one.
    EXPECT_EQ(LevelUpDialog::RandomCandidates(), (std::vector<int32_t>{Index("torch"), Index("pick"), Index("ore")}));
    // Rope is left out above while its recipe is closed. Both flags are set together here, so this
    // test does not show what either one does alone.
    Recipe* rope = Reciper::GetRecipe(VoduvResource::Get(Index("rope"))->recipeIndex);
    rope->SetEnabled(true);
    rope->treeOpened = true;
    // One copy in the stock is enough to let the library book into the draw.
    VoduvResource::Get(Index("book"))->SetStockCount(1);
    const std::vector<int32_t> candidates = LevelUpDialog::RandomCandidates();
    EXPECT_NE(std::find(candidates.begin(), candidates.end(), Index("rope")), candidates.end());
    EXPECT_NE(std::find(candidates.begin(), candidates.end(), Index("book")), candidates.end());

    // The sandbox draws from mining goods alone. Gem comes in despite being exclusive, while torch
    // and pick drop out, and so do the rope and book opened just above.
    SandboxServices sandbox;
    Reciper::SetServices(&sandbox);
    EXPECT_EQ(LevelUpDialog::RandomCandidates(), (std::vector<int32_t>{Index("ore"), Index("gem")}));
}

TEST_F(LevelUpAwardsTest, TwoRandomAwardsAreGrantedAndShownTheThirdPlaceIsHidden)
{
    // The amount follows the level: level 12 gives 4 to 6 of each award, and level 2 always gives
    // exactly 1.
    const struct
    {
        int32_t level;
        int32_t low;
        int32_t high;
    } cases[] = {{12, 4, 6}, {2, 1, 1}};
    for (const auto& c : cases)
    {
        // Get returns null past the last resource, which ends the loop. The stock is cleared
        // because both cases share one world; a resource drawn twice would otherwise hold the sum
        // of both grants and not equal the award.
        for (int32_t i = 0; VoduvResource::Get(i); ++i)
            VoduvResource::Get(i)->SetStockCount(0);
        Ref<LevelUpDialog> window = Open(c.level);
        // An ASSERT, since the loop below indexes both awards.
        ASSERT_EQ(window->GetAwards().size(), 2u) << c.level;
        for (size_t a = 0; a < 2; ++a)
        {
            const LevelUpDialog::LevelUpAward& award = window->GetAwards()[a];
            EXPECT_GE(award.amount, c.low) << c.level;
            EXPECT_LE(award.amount, c.high) << c.level;
            EXPECT_EQ(world.GetStockCount(award.resource), award.amount);
            EXPECT_TRUE(Place(*window, static_cast<int>(a) + 1)->IsVisible());
            // An award of 5 reads "+5".
            EXPECT_EQ(Argument(Place(*window, static_cast<int>(a) + 1), "t"),
                      u"+" + Utf8ToWideString(std::to_string(award.amount)));
            EXPECT_FALSE(Place(*window, static_cast<int>(a) + 1)->FindByVar("m")->IsVisible());
        }
        // The two draws must differ. The same resource twice would also put the sum of both
        // amounts into one stock count.
        EXPECT_NE(window->GetAwards()[0].resource, window->GetAwards()[1].resource);
        EXPECT_FALSE(Place(*window, 3)->IsVisible());
        EXPECT_TRUE(Place(*window, 0)->IsVisible());
    }
}

TEST_F(LevelUpAwardsTest, TheSandboxAwardsMiningGoodsOfOneToFive)
{
    SandboxServices sandbox;
    Reciper::SetServices(&sandbox);
    // The draw is random, so it is repeated to give a wrong amount more chances to appear. Level
    // 30 lies far above the level 12 that gives up to 6 elsewhere, yet the range here stays 1 to
    // 5.
    for (int run = 0; run < 10; ++run)
    {
        Ref<LevelUpDialog> window = Open(30);
        for (const LevelUpDialog::LevelUpAward& award : window->GetAwards())
        {
            EXPECT_EQ(VoduvResource::Get(award.resource)->application, VoduvResource::kAppMining);
            EXPECT_GE(award.amount, 1);
            EXPECT_LE(award.amount, 5);
        }
    }
}

TEST_F(LevelUpAwardsTest, EquipmentComesFirstASpellReadsPlusWithItsCostAndACreativeGameHidesTheHeader)
{
    // SetUp has already loaded an empty list, so the manager must load again after the file is
    // rewritten.
    dir.Write("data/initial_equipment.xml", R"(<equipment><equip name="torch" count="5" levels="4"/>
        <equip name="pick" count="1" levels="4"/><equip name="ore" count="1" levels="4"/></equipment>)");
    InitialEquipmentManager::Instance()->Load();
    // Ore becomes a spell by its properties alone. The cost of 12.9 is shown as 12, so the
    // fraction is cut off and not rounded up to 13.
    VoduvResource::Get(Index("ore"))->properties.ParseText("magic,use_mana=12.9");
    // Set before the window opens, because the header is checked right after Show with no update
    // in between.
    GameSession::SetUnlimitedResources(true);
    Ref<LevelUpDialog> window = Open(4);
    ASSERT_EQ(window->GetAwards().size(), 3u) << "three entries leave no place to draw";
    EXPECT_EQ(window->GetAwards()[0].resource, Index("torch"));
    EXPECT_EQ(Argument(Place(*window, 1), "t"), u"+1") << "five in the stock, one shown";
    EXPECT_EQ(Argument(Place(*window, 3), "t"), u"+");
    EXPECT_TRUE(Place(*window, 3)->FindByVar("m")->IsVisible());
    EXPECT_EQ(Argument(Place(*window, 3)->FindByVar("m"), "c"), u"12");
    EXPECT_FALSE(Place(*window, 0)->IsVisible());
    // The hints are keyed by the place's own element. at() throws if the place was never
    // registered, which fails the test.
    EXPECT_EQ(window->GetHint()->GetRegistry().at(Place(*window, 1)).text, u"Torch");
}

TEST_F(LevelUpAwardsTest, AnOfferedRecipeOpensOverTheWindowUntilItAnswers)
{
    Ref<LevelUpDialog> window = Open(2);
    engLayoutObject* offers = window->FindElement("offers");
    // Both buttons send the request name "r", so the sender's pointer is all that tells the window
    // which offer was clicked.
    const auto click = [&](int k) {
        engLayoutObject* r = offers->GetChild(k);
        window->OnRequest(engRequest(r, engLayoutObject::kRequestEvent, "r", engRequestParam::FromText("unclick")));
    };
    click(0);
    EXPECT_EQ(window->GetRecipePopup(), nullptr) << "no recipe offered";
    // The slot takes a recipe index, not a resource index. The popup is then checked by the
    // resource that recipe produces.
    window->SetRecipeSlot(1, VoduvResource::Get(Index("rope"))->recipeIndex);
    click(1);
    ASSERT_NE(window->GetRecipePopup(), nullptr);
    EXPECT_EQ(window->GetRecipePopup()->GetResourceIndex(), Index("rope"));
    // Both windows hold a result before the update. Update returns 0 and not the "ok" hash, so the
    // parent's answer waits while the popup is handled first.
    window->GetRecipePopup()->SetResult(HashString("cancel"));
    window->SetResult(HashString("ok"));
    EXPECT_EQ(window->Update(0.0f), 0u) << "the popup runs instead";
}
