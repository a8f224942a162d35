// Recipe discovery: the growing dig thresholds in the tree and sandbox modes, the sandbox's
// discovery groups and upgrade chains, requirements and skill scrolls.
#include "tests/Game/items/RecipeTestSupport.h"

#include <gtest/gtest.h>

using recipetest::RecipeBookTest;

namespace
{
// These tests drive the recipe book as the game would, digging blocks, reporting requirement
// events or asking it directly for a sandbox find, and then read what the recording services and
// the book's counters hold. In the tree and skill scroll tests a dig adds to the dug counter until
// a threshold is reached, where the book opens a recipe or throws out a scroll and raises the
// counter that sets the next threshold. Mode and config values are set before Load, so the fresh
// book meets the rules under test from its first block.
class RecipeDiscoveryTest : public RecipeBookTest
{
protected:
    int32_t Stone() { return Res("stone").index; }
};

// With the fixture's base of 0.5 the gaps between finds are 3, 4 and 5 blocks, so finds fall on
// blocks 3, 7 and 12. The next gap of 6 ends on block 18.
TEST_F(RecipeDiscoveryTest, TreeRootsAreFoundAtTheThirdSeventhAndTwelfthBlock)
{
    services.mode = RecipeServices::kCraftTree;
    Load(SimpleRecipes(5, R"(group="1")"));
    for (Recipe& recipe : world.GetRecipes())
        recipe.treeRoot = true;
    std::vector<int> finds;
    for (int dug = 1; dug <= 12; ++dug)
    {
        // The number of drops before and after the dig shows on which block a find came, without
        // looking at the book's counters.
        const size_t before = services.drops.size();
        book->OnResourceDug(1, 2, Stone());
        if (services.drops.size() > before)
            finds.push_back(dug);
    }
    EXPECT_EQ(finds, (std::vector<int>{3, 7, 12}));
    ASSERT_EQ(services.drops.size(), 3u);
    const auto& drop = services.drops[0];
    EXPECT_EQ(drop.resource, Res("recipe").index);
    EXPECT_TRUE(Reciper::IsRecipeAvailable(drop.variant));
    // The drop lies at the middle of the dug cell: cell (1, 2) with cells of size 10 gives 1.5 *
    // 10 = 15 and 2.5 * 10 = 25.
    EXPECT_FLOAT_EQ(drop.x, 15.0f);
    EXPECT_FLOAT_EQ(drop.y, 25.0f);
    EXPECT_EQ(services.experience, (std::vector<std::string>{"new_recipe", "new_recipe", "new_recipe"}));
    // The counter starts at 1 and goes up with each find, so three finds leave 4.
    EXPECT_EQ(book->GetRecipeDropCounter(), 4);
    // At the none cell the recipe opens but nothing drops.
    for (int dug = 13; dug <= 18; ++dug)
        book->OnResourceDug(0, 0, Stone());
    EXPECT_EQ(services.drops.size(), 3u);
    int open = 0;
    for (const Recipe& recipe : world.GetRecipes())
        open += recipe.enabled ? 1 : 0;
    // Three recipes came with a drop and one without; the fifth stays closed because block 18 ends
    // only the fourth gap.
    EXPECT_EQ(open, 4);
}

TEST_F(RecipeDiscoveryTest, WithoutCandidatesTheThresholdStillAdvances)
{
    services.mode = RecipeServices::kTechTree;
    Load(SimpleRecipes(1));
    for (int dug = 0; dug < 3; ++dug)
        book->OnResourceDug(1, 1, Stone());
    // The third block reached the threshold and moved the counter from 1 to 2 although there was
    // no recipe to give.
    EXPECT_EQ(book->GetRecipeDropCounter(), 2);
    EXPECT_TRUE(services.drops.empty());
    // Another index than -1 that names no resource still counts a block.
    book->OnResourceDug(1, 1, 999);
    EXPECT_EQ(book->GetDugCounter(), 4);
    book->OnResourceDug(1, 1, -1);
    EXPECT_EQ(book->GetDugCounter(), 4);
}

TEST_F(RecipeDiscoveryTest, TheSandboxMovesThroughItsGroupsAndTurnsToGroupFour)
{
    services.mode = RecipeServices::kSandbox;
    Load(R"(<recipe name="a" produce="p0" group="1"/><recipe name="b" produce="p1" group="2"/>
            <recipe name="c" produce="p2" group="2"/><recipe name="d" produce="p3" group="3"/>
            <recipe name="e" produce="p4" group="4"/><recipe name="f" produce="p5" group="4"/>)");
    for (Recipe& recipe : world.GetRecipes())
        recipe.inTechTree = true;
    std::vector<int32_t> groups;
    for (int i = 0; i < 6; ++i)
    {
        // Asking for a find directly skips the digging threshold, so six calls give six results in
        // a row.
        const int32_t found = book->DiscoverSandboxRecipe();
        ASSERT_GE(found, 0) << i;
        groups.push_back(Reciper::GetRecipe(found)->group);
    }
    // Group 1, then 2 for good, then 3; the three finds above group 1 send the next to group 4,
    // and the walk then climbs from the exhausted group 3 to 4.
    EXPECT_EQ(groups, (std::vector<int32_t>{1, 2, 2, 3, 4, 4}));
    EXPECT_EQ(book->GetSandboxGroup(), 4);
    // No block was dug here: the six finds themselves raised the dug counter to 6.
    EXPECT_EQ(book->GetDugCounter(), 6);
    EXPECT_EQ(services.messages.front(), "enable recipe from 1 group.");
    // With the six recipes open the result is -1, which callers must check before using it as an
    // index.
    EXPECT_EQ(book->DiscoverSandboxRecipe(), -1);
}

TEST_F(RecipeDiscoveryTest, RequirementsCountTheirSubjectUntilMet)
{
    services.mode = RecipeServices::kSandbox;
    Load(R"(<recipe name="jar" produce="p0" group="5" require="stone-10"/>
            <recipe name="deep" produce="p1" require="any-2-deep"/>
            <recipe name="done" produce="p2" require="stone-1"/>)");
    // An open recipe no longer counts, so the stone events below must leave its count at 0.
    Named("done").enabled = true;
    Named("jar").inTechTree = true;
    for (int dug = 1; dug <= 10; ++dug)
    {
        // The check comes before the event, so it holds after 0 to 9 stones; the tenth event, in
        // the last round, meets the requirement.
        EXPECT_FALSE(Named("jar").requirementMet) << dug;
        book->CountRequirementEvent(String("stone"), String());
    }
    EXPECT_TRUE(Named("jar").requirementMet);
    EXPECT_EQ(Named("done").requirementCount, 0);
    book->CountRequirementEvent(String("any"), String("deep"));
    // The requirement asks for a count of 2, so this event without a second word has to count
    // beside the "deep" one.
    book->CountRequirementEvent(String("any"), String());
    EXPECT_TRUE(Named("deep").requirementMet);
    // The sandbox opens a group-5 recipe whose requirement is met before anything else.
    EXPECT_EQ(book->DiscoverSandboxRecipe(), Named("jar").index);
    EXPECT_EQ(services.messages.back(), "enable recipe from 5 group.");
}

TEST_F(RecipeDiscoveryTest, TheBestOfAChainIsTheLowestPriorityBelowTheDrawnOne)
{
    Load(R"(<recipe name="a" produce="p0" priority="3,Blades"/><recipe name="b" produce="p1" priority="1,blades"/>
            <recipe name="c" produce="p2" priority="5,blades"/><recipe name="d" produce="p3" priority="0,picks"/>
            <recipe name="e" produce="p4" priority="1,blades"/>)");
    // Index 77 names no recipe and has to be passed over without harm to the choice.
    const std::vector<int32_t> all = {0, 1, 2, 3, 4, 77};
    // Recipe 2 has priority 5 in "blades"; recipes 1 and 4 share the lowest priority there, 1, and
    // the earlier one wins. Recipe 3 has priority 0 but belongs to "picks", so it is not taken.
    EXPECT_EQ(Reciper::BestOfChain(all, 2), 1);
    EXPECT_EQ(Reciper::BestOfChain(all, 1), 1);
    EXPECT_EQ(Reciper::BestOfChain(all, 3), 3);
    // A drawn index that names no recipe comes back unchanged.
    EXPECT_EQ(Reciper::BestOfChain(all, 99), 99);
}

TEST_F(RecipeDiscoveryTest, SkillScrollsDropAtTheirOwnThresholdExceptOnBiomeLevels)
{
    // The fixture sets this to 1000 to keep scrolls out of the other tests; at 1 the first scroll
    // comes on the third block.
    Config::Instance()->skillscrollproportion = 1;
    services.mode = RecipeServices::kTechTree;
    Load(SimpleRecipes(1), StandardResources() + R"(<resource name="scroll" properties="skill_scroll"/>)");
    for (int dug = 0; dug < 3; ++dug)
        book->OnResourceDug(2, 2, Stone());
    ASSERT_EQ(services.drops.size(), 1u);
    EXPECT_EQ(services.drops[0].resource, Res("scroll").index);
    // A skill scroll stands for no recipe, so its variant is -1, where a recipe drop carries the
    // recipe's index.
    EXPECT_EQ(services.drops[0].variant, -1);
    EXPECT_EQ(book->GetSkillScrollCounter(), 2);
    services.biome = true;
    for (int dug = 0; dug < 10; ++dug)
        book->OnResourceDug(2, 2, Stone());
    EXPECT_EQ(services.drops.size(), 1u);
}
} // namespace
