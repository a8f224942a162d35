// Recipes: what each attribute of a recipe element reads to, the stock a recipe needs by grid
// cell, random ingredient rolls, the product links, crafting, opening and the saved per-recipe
// state in its older layouts.
#include "core/Container.h"
#include "core/FileUtils.h"
#include "core/GlobalEvents.h"
#include "core/HashNoCaseSdbm.h"
#include "core/PropertyEnum.h"
#include "core/SaveVersion.h"
#include "tests/Game/items/RecipeTestSupport.h"
#include "tests/support/LittleEndianBytes.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <set>

using recipetest::RecipeBookTest;
using testsupport::Bytes;
using testsupport::MemoryByteStream;

namespace
{
// The tests follow a recipe from its XML element through linking, rolling, opening and crafting to
// its saved record. Most load a few recipes through the fixture, act on them by name and compare
// fields, stock counts or the calls kept by the recording services. The save tests build records
// byte by byte with RecordHead or write them with SaveState, then read them back through
// LoadState, which finds the recipe by the name in the record. The order of fields in those bytes
// is therefore part of what is tested and must follow the loader.
class RecipeTest : public RecipeBookTest
{
};

TEST_F(RecipeTest, ARecipeElementReadsEveryAttribute)
{
    Load(R"(<recipe name="Full" produce="P1=3" ingredients="stone-1,wood-2,bogus-3,stone,wood-4-5"
                random="stone|sand-2,nothing-1,wood-1" group="4" search_group="tools" priority="300,picks"
                voduv_need="workbench" save="true" require="stone-10-deep" allow="1"/>
            <recipe name="plain" produce="p2"/>
            <recipe name="none" produce="missing"/>
            <recipe name="off" produce="p3" allow="false"/>)");
    // Four elements leave three recipes: "none" is left out because its product is no known
    // resource, while "off" is kept and merely not allowed.
    ASSERT_EQ(world.GetRecipes().size(), 3u);
    const Recipe& full = Named("full");
    EXPECT_EQ(full.index, 0);
    EXPECT_EQ(full.product, Res("p1").index);
    // The number after the equals sign in "P1=3" is the amount made, and the name before it is
    // found whatever its case.
    EXPECT_EQ(full.produceCount, 3);
    EXPECT_EQ(full.group, 4);
    EXPECT_EQ(full.searchGroup.Hash(), HashName("tools"));
    EXPECT_EQ(full.priority, 44); // 300 in 8 bits
    EXPECT_EQ(full.chain.Text(), String("picks"));
    EXPECT_EQ(full.workplace, Prop_workbench);
    EXPECT_TRUE(full.save);
    EXPECT_TRUE(full.allowed);
    EXPECT_TRUE(full.allowedInData);
    EXPECT_FALSE(full.enabled);
    // Two of the five items survive. "bogus-3" names no resource, "stone" has no cell and
    // "wood-4-5" has one part too many.
    ASSERT_EQ(full.ingredients.size(), 2u);
    EXPECT_EQ(full.ingredients[0].resource, Res("stone").index);
    EXPECT_EQ(full.ingredients[0].cell, 1);
    EXPECT_EQ(full.ingredients[1].resource, Res("wood").index);
    // "nothing-1" is dropped because its one name is unknown, which leaves the groups
    // "stone|sand-2" and "wood-1". The number is how many ingredients the group gives, not a cell.
    ASSERT_EQ(full.randomGroups.size(), 2u);
    EXPECT_EQ(full.randomGroups[0].resources, (std::vector<int32_t>{Res("stone").index, Res("sand").index}));
    EXPECT_EQ(full.randomGroups[0].count, 2);
    EXPECT_EQ(full.randomGroups[1].count, 1);
    EXPECT_EQ(full.require, (std::vector<String>{"stone", "10", "deep"}));
    // Loading alone already links the product back to its recipe, before any call to Init.
    EXPECT_EQ(Res("p1").recipeIndex, 0);

    const Recipe& plain = Named("plain");
    EXPECT_EQ(plain.index, 1);
    // An element without a group reads as group 2, while a recipe built in code starts in group 1,
    // as the check on Recipe() below shows.
    EXPECT_EQ(plain.group, 2);
    EXPECT_EQ(plain.produceCount, 1);
    EXPECT_EQ(plain.priority, 0);
    EXPECT_TRUE(plain.chain.Text().empty());
    EXPECT_EQ(Recipe().group, 1);
    EXPECT_FALSE(Named("off").allowed);
    EXPECT_FALSE(Named("off").allowedInData);
}

// The number in an ingredient is its grid cell, so "stone-5" asks for one stone in cell 5 and not
// for five stones. What is needed of a resource is the number of entries that name it.
TEST_F(RecipeTest, TheStockNeededCountsGridCells)
{
    // Recipe "b" names cell 1 twice and both entries count, so it needs two wood.
    Load(R"(<recipe name="a" produce="p1" ingredients="wood-1,wood-2,stone-5"/>
            <recipe name="b" produce="p2" ingredients="wood-1,wood-1"/>)");
    struct Case
    {
        int32_t wood;
        int32_t stone;
        bool a;
        bool b;
    };
    // With 1 wood and 1 stone both recipes fall short by one wood. With 2 wood and no stone "b" is
    // satisfied while "a" lacks its stone.
    for (const Case& c :
         {Case{2, 1, true, true}, Case{1, 1, false, false}, Case{2, 0, false, true}, Case{5, 5, true, true}})
    {
        Res("wood").SetStockCount(c.wood);
        Res("stone").SetStockCount(c.stone);
        EXPECT_EQ(Named("a").HasIngredientsInStock(), c.a) << c.wood << " wood, " << c.stone << " stone";
        EXPECT_EQ(Named("b").HasIngredientsInStock(), c.b) << c.wood << " wood";
    }
}

TEST_F(RecipeTest, RandomRollsUseDistinctCellsAndStopAtTheGrid)
{
    Load(R"(<recipe name="two" produce="p1" random="stone|sand-2,wood-1"/>
            <recipe name="many" produce="p2" random="stone|wood|sand-12"/>
            <recipe name="fixed" produce="p3" ingredients="coal-4"/>)");
    // Repeated rolls on the same recipe show that a roll replaces the earlier ingredients: the
    // size stays 3 and does not grow. Twenty rounds also give a clash of cells a fair chance to
    // appear.
    for (int round = 0; round < 20; ++round)
    {
        Recipe& two = Named("two");
        two.RollRandomIngredients();
        // Two from "stone|sand" and one wood make three ingredients, in the order of their groups,
        // which is why the last one is wood.
        ASSERT_EQ(two.ingredients.size(), 3u);
        std::set<int32_t> cells;
        for (const Recipe::Ingredient& i : two.ingredients)
        {
            cells.insert(i.cell);
            EXPECT_GE(i.cell, 1);
            EXPECT_LE(i.cell, 9);
        }
        EXPECT_EQ(cells.size(), 3u);
        EXPECT_EQ(two.ingredients[2].resource, Res("wood").index);
        Recipe& many = Named("many");
        many.RollRandomIngredients();
        // The group asks for 12 ingredients but the grid has nine cells, so the roll ends at nine.
        // Without that stop, the search for a free cell could not succeed.
        EXPECT_EQ(many.ingredients.size(), 9u);
    }
    // A recipe without random groups keeps the ingredients written in its element.
    Named("fixed").RollRandomIngredients();
    ASSERT_EQ(Named("fixed").ingredients.size(), 1u);
    EXPECT_EQ(Named("fixed").ingredients[0].cell, 4);
}

TEST_F(RecipeTest, TheLastRecipeOfAProductWins)
{
    Load(R"(<recipe name="first" produce="P1"/><recipe name="second" produce="p1"/>
            <recipe name="third" produce="p1" allow="false"/>)");
    // Right after loading the link goes to the last recipe in the file, index 2, even though that
    // one is not allowed.
    EXPECT_EQ(Res("p1").recipeIndex, 2);
    book->Init();
    // The last one that is allowed (or rolled) after linking.
    EXPECT_EQ(Res("p1").recipeIndex, 1);
    EXPECT_EQ(Res("p1").recipe, &Named("second"));
    EXPECT_EQ(Reciper::RecipeIndexOfProduct(Res("p1").index), 1);
    // Indices outside the tables are answered, not followed: -1 for a product, null for a recipe
    // and an empty text for a name.
    EXPECT_EQ(Reciper::RecipeIndexOfProduct(-1), -1);
    EXPECT_EQ(Reciper::GetRecipe(7), nullptr);
    EXPECT_TRUE(Reciper::GetRecipeName(-3).Text().empty());
}

TEST_F(RecipeTest, ACraftCountsResearchesAndTellsQuestsAndListeners)
{
    Load(SimpleRecipes(1));
    struct Listener
    {
        std::vector<int> heard;
        void Hear(int product) { heard.push_back(product); }
    };
    Listener listener;
    Recipe& recipe = Named("r0");
    // The listener is a local object registered under this test as owner. It has to be removed
    // before the function ends, or the event would keep a pointer to an object that is gone.
    AddGlobalEventListener(HashString("Inventory_Voduv"),
                           {new Container<Listener, void(int)>(&listener, &Listener::Hear), this});
    recipe.OnCrafted(false);
    recipe.OnCrafted(true);
    RemoveGlobalEventListeners(this);
    // Two crafts count as one, because OnCrafted(true) leaves the count alone. Experience, the
    // quest event and the listeners are served both times.
    EXPECT_EQ(recipe.craftedCount, 1);
    EXPECT_EQ(services.experience, (std::vector<std::string>{"voduv_recipe", "voduv_recipe"}));
    ASSERT_EQ(services.questEvents.size(), 2u);
    EXPECT_EQ(services.questEvents[0].first, 2);
    EXPECT_EQ(services.questEvents[0].second, (std::vector<int32_t>{recipe.product}));
    EXPECT_EQ(listener.heard, (std::vector<int>{recipe.product, recipe.product}));
}

// The first unit comes with the change from closed to open. A second SetEnabled(true) on an open
// recipe must not hand out another, or repeated calls would multiply the product.
TEST_F(RecipeTest, OpeningGivesAMagicProductItsFirstUnitOutsideTheSandbox)
{
    Load(R"(<recipe name="light" produce="mlight"/><recipe name="gem" produce="gem"/>)");
    Named("light").SetEnabled(true);
    EXPECT_EQ(Res("mlight").GetStockCount(), 1);
    Named("light").SetEnabled(true);
    EXPECT_EQ(Res("mlight").GetStockCount(), 1);
    // The recipe is closed first so that the call in the sandbox really opens it; otherwise it
    // would repeat the case above.
    Named("light").SetEnabled(false);
    services.mode = RecipeServices::kSandbox;
    Named("light").SetEnabled(true);
    EXPECT_EQ(Res("mlight").GetStockCount(), 1);
    // A secret product stays blocked until its recipe is open.
    EXPECT_TRUE(Named("gem").IsBlocked());
    // Setting the field directly avoids what SetEnabled does besides, and shows that IsBlocked
    // looks at the recipe's present state.
    Named("gem").enabled = true;
    EXPECT_FALSE(Named("gem").IsBlocked());
}

TEST_F(RecipeTest, ABiomeLevelTakesItsRecipesAndTheirProductsOut)
{
    Load(R"(<recipe name="magician_training" produce="p1"/><recipe name="warehouse" produce="p2"/>)");
    // The two recipes fall under different conditions: the biome level alone takes out
    // "magician_training", while "warehouse" stays until the network mode is 2 as well.
    services.biome = true;
    Reciper::ApplyLevelRestrictions();
    EXPECT_FALSE(Named("magician_training").allowed);
    EXPECT_EQ(Res("p1").enabled, 0);
    // Taking out a recipe also disables its product, and a disabled resource refuses to have its
    // stock raised.
    EXPECT_FALSE(Res("p1").ChangeStock(1, false));
    EXPECT_TRUE(Named("warehouse").allowed);
    NetworkHelper::SetGameNetworkMode(2);
    Reciper::ApplyLevelRestrictions();
    EXPECT_FALSE(Named("warehouse").allowed);
}

// ---- The saved per-recipe state ----

// A record as a file of the version writes it; rolled: the ingredient list as the version stores
// its resources (already built by the caller).
Bytes RecordHead(const std::string& name, int version)
{
    Bytes b;
    // After the name come the open flag, the spare count of 7, the requirement flag and its count
    // of 3, then two more flags. The values differ from a fresh recipe's so that a field read from
    // the wrong place shows.
    b.Str(name).U8(1).I32(7).U8(1).I32(3).U8(1).U8(0);
    // Later fields are appended in the order they were introduced: tree root, tree opened, known
    // and the crafted count of 5. An older record just ends sooner, and the ingredient part
    // follows directly.
    if (version >= SaveVersion::kRecipeField6)
        b.U8(1);
    if (version >= SaveVersion::kRecipeField7)
        b.U8(1);
    if (version >= SaveVersion::kRecipeField8)
        b.U8(1);
    if (version >= SaveVersion::kRecipeField9)
        b.I32(5);
    return b;
}

// Comparing the bytes of a second save covers the whole record, including fields that are not
// checked one by one.
TEST_F(RecipeTest, TheSavedStateRoundTripsByteForByte)
{
    Load(R"(<recipe name="dice" produce="p1" random="stone|wood-3"/><recipe name="plain" produce="p2"/>)");
    Recipe& dice = Named("dice");
    dice.RollRandomIngredients();
    dice.enabled = dice.requirementMet = dice.treeOpened = dice.known = true;
    dice.craftedCount = 4;
    dice.requirementCount = 2;
    MemoryByteStream out;
    ASSERT_TRUE(dice.SaveState(out));
    ASSERT_TRUE(Named("plain").SaveState(out));
    // A copy is needed because the next line wipes the recipe together with its rolled list.
    const std::vector<Recipe::Ingredient> rolled = dice.ingredients;
    // The recipe is blanked so that what matches afterwards can only come from the record. Its
    // name is put back because LoadState looks the recipe up by it.
    dice = Recipe();
    dice.name = HashString("dice");
    // One group, even an empty one, keeps this a recipe with random ingredients, as it was when
    // saved.
    dice.randomGroups.resize(1);
    MemoryByteStream in(out.Bytes());
    // Each call takes one record from the stream, so two calls read "dice" and "plain" in the
    // order they were written.
    ASSERT_TRUE(Recipe::LoadState(in, world.GetRecipes(), world.GetResources()));
    ASSERT_TRUE(Recipe::LoadState(in, world.GetRecipes(), world.GetResources()));
    EXPECT_TRUE(dice.enabled);
    EXPECT_EQ(dice.craftedCount, 4);
    ASSERT_EQ(dice.ingredients.size(), rolled.size());
    for (size_t i = 0; i < rolled.size(); ++i)
        EXPECT_EQ(dice.ingredients[i].cell, rolled[i].cell);
    MemoryByteStream again;
    dice.SaveState(again);
    Named("plain").SaveState(again);
    EXPECT_EQ(again.Bytes(), out.Bytes());
}

TEST_F(RecipeTest, OlderRecordsReadTheirFieldsAndIngredientForms)
{
    Load(R"(<recipe name="dice" produce="p1" random="stone|wood-3"/>)");
    const int32_t wood = Res("wood").index;
    struct Case
    {
        int version;
        bool root, opened, known;
        int32_t crafted;
    };
    // The cases step through the versions at which a record gains a field. At 120 none of the four
    // later fields is present, 121 adds the root flag, 125 the opened flag, 133 the known flag and
    // 151 the crafted count. The rest vary how an ingredient names its resource.
    for (const Case& c :
         {Case{120, false, false, false, 0}, Case{121, true, false, false, 0}, Case{125, true, true, false, 0},
          Case{133, true, true, true, 0}, Case{151, true, true, true, 5}, Case{262, true, true, true, 5},
          Case{263, true, true, true, 5}, Case{SaveVersion::kNamesNotHashes, true, true, true, 5}})
    {
        Recipe& dice = Named("dice");
        // The cases share one recipe, and an old record does not carry these fields. Without the
        // reset, values from the case before would remain and hide a wrong read.
        dice.treeRoot = dice.treeOpened = dice.known = false;
        dice.craftedCount = 0;
        dice.ingredients.clear();
        // The name is written in capitals to show that the lookup ignores case.
        Bytes b = RecordHead("DICE", c.version);
        // A flag says that an ingredient list follows, then comes its length. Eleven entries with
        // cells 1 to 11 go two past the grid.
        b.U8(1).I32(11);
        for (int i = 0; i < 11; ++i)
        {
            // A resource is stored by name in the newest form, by a hash of its name before that,
            // and by its table index in the oldest. The three must lead to the same wood.
            if (c.version >= SaveVersion::kNamesNotHashes)
                b.Str("wood");
            else if (c.version >= SaveVersion::kIngredientKeys)
                b.I32(static_cast<int32_t>(HashNoCaseSdbm("wood")));
            else
                b.I32(wood);
            b.I32(i + 1);
        }
        MemoryByteStream in(b.v);
        // The loader takes the version from this scope, which must therefore be open before
        // LoadState is called.
        FileUtils::LoadVersionScope scope(c.version);
        ASSERT_TRUE(Recipe::LoadState(in, world.GetRecipes(), world.GetResources())) << c.version;
        EXPECT_TRUE(dice.enabled);
        EXPECT_EQ(dice.spareCount, 7);
        EXPECT_TRUE(dice.requirementMet);
        EXPECT_EQ(dice.requirementCount, 3);
        EXPECT_EQ(dice.treeRoot, c.root) << c.version;
        EXPECT_EQ(dice.treeOpened, c.opened) << c.version;
        EXPECT_EQ(dice.known, c.known) << c.version;
        EXPECT_EQ(dice.craftedCount, c.crafted) << c.version;
        // Only the grid's nine cells come back.
        ASSERT_EQ(dice.ingredients.size(), 9u) << c.version;
        EXPECT_EQ(dice.ingredients[8].resource, wood) << c.version;
        EXPECT_EQ(dice.ingredients[8].cell, 9);
    }
}

TEST_F(RecipeTest, AnUnknownRecordIsDroppedAndABadCountRefused)
{
    Load(R"(<recipe name="dice" produce="p1"/>)");
    // A record for a recipe that no longer exists is still read to its end and reported as
    // success, so the records after it can be loaded.
    Bytes unknown = RecordHead("gone", SaveVersion::kCurrent);
    unknown.U8(0);
    MemoryByteStream in(unknown.v);
    EXPECT_TRUE(Recipe::LoadState(in, world.GetRecipes(), world.GetResources()));
    EXPECT_FALSE(Named("dice").enabled);

    Bytes huge = RecordHead("dice", SaveVersion::kCurrent);
    // The count claims a million ingredients while one follows. LoadState has to return false for
    // such a count.
    huge.U8(1).I32(1000000).Str("wood").I32(1);
    MemoryByteStream bad(huge.v);
    EXPECT_FALSE(Recipe::LoadState(bad, world.GetRecipes(), world.GetResources()));
    Bytes cut = RecordHead("dice", SaveVersion::kCurrent);
    // Two bytes short, the record breaks off inside its last field, and the load must fail.
    cut.v.resize(cut.v.size() - 2);
    MemoryByteStream short_(cut.v);
    EXPECT_FALSE(Recipe::LoadState(short_, world.GetRecipes(), world.GetResources()));
}

TEST_F(RecipeTest, ASavedFalseAllowLeavesTheRecipeAllowedAndCoalIsKnownInTreeModes)
{
    Load(R"(<recipe name="coal" produce="coal"/>)");
    Bytes b;
    // The record holds zeros after the name, so the allowed and known flags are saved as false.
    // Both are true after loading: a saved false does not forbid the recipe, and coal counts as
    // known in the fixture's default craft tree mode.
    b.Str("coal").U8(0).I32(0).U8(0).I32(0).U8(0).U8(0).U8(0).U8(0).U8(0).I32(0).U8(0);
    MemoryByteStream in(b.v);
    ASSERT_TRUE(Recipe::LoadState(in, world.GetRecipes(), world.GetResources()));
    EXPECT_TRUE(Named("coal").allowed);
    EXPECT_TRUE(Named("coal").known);
}
} // namespace
