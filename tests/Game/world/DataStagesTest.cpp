// The world's data loading stages: resources with removed names and planet bindings, recipes,
// item templates, masks with crack and layer pictures, images, services, and the stages in order.
#include "Source/Game/buildings/Houses.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/Recipe.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/render/qoMPImage.h"
#include "Source/Game/world/WorldVisuals.h"
#include "tests/Game/world/WorldTestSupport.h"
#include "tests/support/TextForms.h"

#include <gtest/gtest.h>

#include <algorithm>

using worldtest::WorldDataTest;

namespace
{
// Each test writes small XML and text files, runs one or more loading stages of the world on them,
// and checks the tables, links and log lines that come out. Links between tables are kept as
// indices and as pointers, so the order of the calls matters: recipes look up their products in
// the resource table, and blocks point into it. Several tests load twice to check that a second
// run replaces the first. Resource lookups go through static functions of VoduvResource and not
// through the world, so a second world in the same test shares that state.
class DataStagesTest : public WorldDataTest
{
protected:
    // A call replaces the whole table, so a reference or pointer into the old one must not be used
    // after it.
    void LoadResources() { world.LoadVoduvResources(String("data/voduv_resources.xml")); }
    // Looks the name up in the shared resource state, so it needs a load before it. A missing name
    // is a non-fatal failure: the function has to return a reference and so cannot use an ASSERT
    // macro, which returns nothing.
    const VoduvResource& Resource(const char* name)
    {
        const VoduvResource* r = VoduvResource::FindByName(HashString(name));
        if (!r)
        {
            ADD_FAILURE() << "no resource " << name;
            // Static, so the reference stays valid after the return and the test can go on to its
            // other checks.
            static const VoduvResource s_missing;
            return s_missing;
        }
        return *r;
    }
    // Planet types with the given elements under "planets".
    void Planets(const std::string& inner) { Templates("<planets>" + inner + "</planets>"); }
};
} // namespace

TEST_F(DataStagesTest, ResourcesAreReadInOrderWithTheirClassesAndLinks)
{
    // Green and frost are default planets and ash is not. Frost gives no id and gets one more than
    // the id before it, 4 + 1 = 5.
    Planets(
        R"(<planet id="1" name="green" default="true"/><planet id="4" name="ash"/><planet name="frost" default="true"/>)");
    // The entries mix good and bad values: a negative ratio, an unknown application and class, two
    // containers for the same resource, a title with spaces around it and a path with a mod
    // placeholder.
    Resources(R"(<resource name="water" application="Halfstuff" extractratio="-3"/>
        <resource name="bucket" class="PICK" extractratio="4" properties="container_for=water"/>
        <resource name="jug" properties="container_for=water,diver_helm"/>
        <note name="not_a_resource"/>
        <resource name="helm" properties="diver_helm" build="anvil" title=" Helm " mod="castle" file="%mod%/gfx/helm"/>
        <resource name="odd" application="blocks" class="shield"/>)");
    LoadResources();
    const std::vector<VoduvResource>& table = world.GetResources();
    // From the first "resource" element on, every element is a definition, whatever its name.
    ASSERT_EQ(table.size(), 6u);
    // The note element takes index 3, so leaving it out would shift the index of helm and odd.
    EXPECT_EQ(table[3].name, HashString("not_a_resource"));
    for (size_t i = 0; i < table.size(); ++i)
        EXPECT_EQ(table[i].index, static_cast<int32_t>(i));
    EXPECT_EQ(Resource("water").application, VoduvResource::kAppHalfstuff);
    // The written ratio of -3 is not kept and reads as 1, while the 4 of the bucket is kept.
    EXPECT_EQ(Resource("water").extractRatio, 1);
    EXPECT_EQ(Resource("bucket").extractRatio, 4);
    EXPECT_EQ(Resource("bucket").itemClass, VoduvResource::kClassPick);
    // "blocks" and "shield" are not known names. Both fall back to none and the resource stays in
    // the table.
    EXPECT_EQ(Resource("odd").application, VoduvResource::kAppNone);
    EXPECT_EQ(Resource("odd").itemClass, VoduvResource::kClassNone);
    // Bucket (index 1) and jug (index 2) both name water as their content, and the earlier one is
    // linked. The link is stored on the content and not on the container, which keeps -1.
    EXPECT_EQ(Resource("water").linkedResource, Resource("bucket").index) << "the first container for it";
    EXPECT_EQ(Resource("bucket").linkedResource, -1);
    EXPECT_EQ(Resource("helm").title, "Helm");
    // The placeholder in the file attribute becomes the folder of the mod attribute under "mods".
    EXPECT_EQ(Resource("helm").imagePath, "mods/castle/gfx/helm");
    EXPECT_EQ(Resource("helm").buildName, HashString("anvil"));
    EXPECT_EQ(Resource("helm").blockIndex, -1);
    const std::vector<VoduvResource*>& helms = VoduvResource::DiverHelms();
    ASSERT_EQ(helms.size(), 2u);
    // The list holds pointers to the table's own entries, in table order, so addresses are
    // compared here and not names.
    EXPECT_EQ(helms[0], &Resource("jug"));
    EXPECT_EQ(helms[1], &Resource("helm"));
    EXPECT_EQ(VoduvResource::ListWithProperty(Prop_container_for).size(), 2u);
    {
        // The list of helms is shared between worlds. The second load leaves two entries and not
        // four, and when this world is destroyed the list is empty, although the first world still
        // has its table.
        World other;
        other.LoadVoduvResources(String("data/voduv_resources.xml"));
        EXPECT_EQ(VoduvResource::DiverHelms().size(), 2u);
    }
    EXPECT_TRUE(VoduvResource::DiverHelms().empty()) << "a world that goes takes its entries along";
    // Without bindings every resource goes to the default planets: green (1) and frost (4 + 1).
    EXPECT_EQ(Resource("odd").planets, (std::vector<int32_t>{1, 5}));
    EXPECT_EQ(VoduvResource::Get(-1), nullptr);
    // The table has six entries, so 5 is the last valid index. An index on either side of the
    // range gives null, as does an empty name.
    EXPECT_EQ(VoduvResource::Get(6), nullptr);
    EXPECT_EQ(VoduvResource::FindByName(HashString()), nullptr);
    // Names are found whatever their case, and jug is the third entry.
    EXPECT_EQ(world.FindResourceIndex(HashString("JUG")), 2);
}

TEST_F(DataStagesTest, StockReadsUnlimitedOnlyWhenPositive)
{
    // The property alone does not make the stock unlimited: a count of 0 still reads 0, and a
    // count of 1 reads as kUnlimitedStock. Without the property the count reads back as it was
    // set, here 7.
    Resources(R"(<resource name="mana" properties="infinity_count"/><resource name="stone"/>)");
    LoadResources();
    VoduvResource& mana = world.GetResources()[0];
    EXPECT_EQ(mana.GetStockCount(), 0);
    mana.SetStockCount(1);
    EXPECT_EQ(mana.GetStockCount(), VoduvResource::kUnlimitedStock);
    world.GetResources()[1].SetStockCount(7);
    EXPECT_EQ(world.GetResources()[1].GetStockCount(), 7);
}

TEST_F(DataStagesTest, AModRemovesAResourceTheGameDefines)
{
    Resources(R"(<resource name="copper"/><resource name="tin"/><resource name="gold"/>)");
    // The capital letter and the Windows line end check that neither keeps a name from matching.
    Mod("lean", "data/remove_items.txt", "Copper\r\ngold\n");
    // This list would remove tin too, but its mod is disabled in mods.txt and so must have no
    // effect.
    Mod("off", "data/remove_items.txt", "tin\n");
    dir.Write("mods/mods.txt", "0;lean;enabled\n1;off;disabled\n");
    LoadResources();
    ASSERT_EQ(world.GetResources().size(), 1u);
    EXPECT_EQ(world.GetResources()[0].name, HashString("tin"));
    // Tin was second in the file. Indices are given to what remains, so it moves from 1 to 0 and
    // index and position still agree.
    EXPECT_EQ(world.GetResources()[0].index, 0);
    // Copper and gold count, and the name from the disabled mod does not.
    EXPECT_EQ(world.GetRemovedResources().size(), 2u);
}

TEST_F(DataStagesTest, EveryFormOfTheRemovedItemsGivesTheSameRemovals)
{
    Resources(R"(<resource name="copper"/><resource name="tin"/><resource name="gold"/>)");
    dir.Write("mods/mods.txt", "0;lean;enabled\n");
    // The forms carry the same two names in different bytes, so the expected result is the same
    // for each of them.
    for (const testsupport::TextForm& form : testsupport::TextForms("copper\ngold\n"))
    {
        Mod("lean", "data/remove_items.txt", form.bytes);
        // The list of mods is dropped before each load, so that no pass depends on what an earlier
        // one had found.
        ModSystem::ClearModList();
        LoadResources();
        ASSERT_EQ(world.GetResources().size(), 1u) << form.name;
        EXPECT_EQ(world.GetResources()[0].name, HashString("tin")) << form.name;
    }
}

TEST_F(DataStagesTest, TheRemovedItemsTellOnceTheLinesTheyCouldNotUse)
{
    using Reported = std::vector<std::pair<int, std::string>>;
    // With three resources, the number left tells how many names were used: 2 for one name, 1 for
    // both, 3 for none.
    Resources(R"(<resource name="copper"/><resource name="tin"/><resource name="gold"/>)");
    dir.Write("mods/mods.txt", "0;lean;enabled\n");
    const std::string file = "Data file 'mods/lean/data/remove_items.txt'";
    // This text is part of the message that is compared word for word, so a change of wording in
    // the loader has to be made here too.
    const std::string expected = "one item name a line, without quotes, tabs or spaces around it";
    const struct
    {
        const char* what;
        std::string text;
        // Quotes or a tab spoil just their own line: gold on the next line is still removed and
        // two are left. A comma joins both names into one line that matches nothing, so three are
        // left.
        size_t left; // resources after the removals
        // The level and the text of each expected message. A file that yields no name at all is an
        // error, a line that could not be used is information, and an empty line between good
        // names is not reported.
        Reported says;
    } cases[] = {
        {"a spreadsheet's quotes",
         "\"copper\"\ngold\n",
         2,
         {{CoreServices::kInfo, file + ": 1 line not used as written: line 1 (expected " + expected + ")"}}},
        {"',' separators",
         "copper,gold\n",
         3,
         {{CoreServices::kInfo, file + ": 1 line not used as written: line 1 (expected " + expected + ")"}}},
        {"a tab",
         "copper\t\ngold\n",
         2,
         {{CoreServices::kInfo, file + ": 1 line not used as written: line 1 (expected " + expected + ")"}}},
        {"an empty line only", "\n", 3, {{CoreServices::kError, file + " gives no item name"}}},
        {"every line read", "copper\n\ngold\n", 1, {}},
    };
    for (const auto& c : cases)
        for (const testsupport::TextForm& form : testsupport::TextForms(c.text))
        {
            Mod("lean", "data/remove_items.txt", form.bytes);
            ModSystem::ClearModList();
            // Without this the messages of the earlier passes would be counted again, and the
            // check for a single report would fail.
            log.Clear();
            LoadResources();
            EXPECT_EQ(world.GetResources().size(), c.left) << c.what << ", " << form.name;
            // The whole list is compared, so a message given twice fails as much as a missing one.
            EXPECT_EQ(log.Containing("remove_items"), c.says) << c.what << ", " << form.name;
        }
}

TEST_F(DataStagesTest, BindingsGiveResourcesTheirPlanets)
{
    Planets(R"(<planet id="1" name="green" default="true"/><planet id="2" name="ash"/><planet id="3" name="frost"/>)");
    // Each resource stands for one way to be bound, and "unbound" has no bind element at all.
    Resources(R"(<resource name="only_ash"/><resource name="everywhere"/><resource name="nowhere"/>
        <resource name="not_frost"/><resource name="unbound"/>)");
    // A binding starts from all planets unless all="false", and an attribute with a planet's name
    // then switches that planet on or off. So not_frost gets 1, 2, 3 without 3. The bind of an
    // unknown resource is passed over.
    dir.Write(World::kResourceBindFile, R"(<binds>
        <bind res="only_ash" all="false" ash="true"/>
        <bind res="everywhere"/>
        <bind res="nowhere" all="false"/>
        <bind res="not_frost" frost="false"/>
        <bind res="no_such_resource"/>
    </binds>)");
    LoadResources();
    EXPECT_EQ(Resource("only_ash").planets, (std::vector<int32_t>{2}));
    EXPECT_EQ(Resource("everywhere").planets, (std::vector<int32_t>{1, 2, 3}));
    // The binding selects no planet at all, and an empty selection is treated like a missing one,
    // so green is used.
    EXPECT_EQ(Resource("nowhere").planets, (std::vector<int32_t>{1})) << "no binding: the default planets";
    EXPECT_EQ(Resource("not_frost").planets, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(Resource("unbound").planets, (std::vector<int32_t>{1}));
}

TEST_F(DataStagesTest, AModBindingIsMergedOverTheGames)
{
    // Neither planet is a default one, so the planets found below come from the bindings.
    Planets(R"(<planet id="1" name="green"/><planet id="2" name="ash"/>)");
    Resources(R"(<resource name="ore"/><resource name="gem"/><resource name="salt"/>)");
    // The name attribute is what pairs an element with the mod's element of the same name.
    dir.Write(World::kResourceBindFile, R"(<binds><bind name="ore" res="ore" all="false" ash="true"/>
        <bind name="salt" res="salt" all="false" ash="true"/></binds>)");
    Mod("extra", World::kResourceBindFile, R"(<binds><bind name="ore" res="ore" all="false" green="true"/>
        <bind name="gem" res="gem"/></binds>)");
    LoadResources();
    // The mod's element replaces the game's as a whole. Had the attributes been joined, ash="true"
    // would have survived and the result would be 1 and 2.
    EXPECT_EQ(Resource("ore").planets, (std::vector<int32_t>{1}));
    // The mod does not mention salt, so the game's binding stays. Gem is found in the mod's file
    // alone and is added.
    EXPECT_EQ(Resource("salt").planets, (std::vector<int32_t>{2}));
    EXPECT_EQ(Resource("gem").planets, (std::vector<int32_t>{1, 2}));
}

TEST_F(DataStagesTest, AMissingBindingFileIsShownAndSkipped)
{
    Planets(R"(<planet id="1" name="green" default="true"/>)");
    Resources(R"(<resource name="ore"/>)");
    // The file has to be taken away here, as the fixture's folder would otherwise have one.
    std::filesystem::remove(dir / World::kResourceBindFile);
    LoadResources();
    // One line is expected: the failure is reported once, and the resource stage still finishes
    // with the default planets.
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "Error loading xml: data/resource_bind.xml corrupt.");
    EXPECT_EQ(Resource("ore").planets, (std::vector<int32_t>{1}));
}

TEST_F(DataStagesTest, RecipesNeedAProductAndLinkIt)
{
    Resources(R"(<resource name="wood"/><resource name="stone"/><resource name="torch"/><resource name="axe"/>)");
    // Of the five ingredients of the torch two are usable. "wood" has no cell number, "ghost" is
    // not a resource and "stone-3-x" has a part too many.
    dir.Write("data/recipes.xml", R"(<recipes>
        <recipe name="torch" produce="TORCH=4" ingredients="wood-1,stone-5,wood,ghost-2,stone-3-x" voduv_need="workbench"/>
        <recipe name="magic" produce="wand" ingredients="wood-1"/>
        <recipe name="axe" produce="axe" group="3" allow="false"/>
        <recipe name="axe_again" produce="axe=2" allow="1"/>
    </recipes>)");
    // Products and ingredients are stored as resource indices, so the resources must be there
    // first.
    LoadResources();
    world.LoadRecipes(String("data/recipes.xml"));
    std::vector<Recipe>& recipes = world.GetRecipes();
    // Four are written and three kept. The dropped one takes no index, so axe is 1 and axe_again
    // is 2.
    ASSERT_EQ(recipes.size(), 3u);
    EXPECT_EQ(world.FindRecipe(HashString("magic")), nullptr) << "its product does not exist";
    const Recipe& torch = recipes[0];
    EXPECT_EQ(torch.index, 0);
    EXPECT_EQ(torch.product, Resource("torch").index);
    EXPECT_EQ(torch.produceCount, 4);
    // A recipe read without a group gets 2, while a Recipe made by its constructor has 1, as
    // checked further down.
    EXPECT_EQ(torch.group, 2);
    EXPECT_TRUE(torch.allowed);
    EXPECT_FALSE(torch.enabled);
    EXPECT_EQ(torch.workplace, Prop_workbench);
    ASSERT_EQ(torch.ingredients.size(), 2u);
    EXPECT_EQ(torch.ingredients[1].resource, Resource("stone").index);
    EXPECT_EQ(torch.ingredients[1].cell, 5);
    EXPECT_EQ(Resource("torch").GetRecipe(), &recipes[0]);
    EXPECT_EQ(Resource("torch").recipeIndex, 0);
    EXPECT_EQ(recipes[0].GetProduct(), &Resource("torch"));
    EXPECT_EQ(recipes[1].index, 1);
    EXPECT_EQ(recipes[1].group, 3);
    EXPECT_FALSE(recipes[1].allowed);
    // Both axe recipes stay in the list, but the resource holds one link, which the later recipe
    // overwrites.
    EXPECT_EQ(Resource("axe").GetRecipe(), &recipes[2]) << "the last recipe of a product wins";
    EXPECT_EQ(Recipe().group, 1);
    EXPECT_EQ(Resource("wood").GetRecipe(), nullptr);

    // A second load drops the links of the first.
    dir.Write("data/recipes.xml", "<recipes/>");
    // The file now has no recipes. An index left at 0 would point past the end of the empty list,
    // so the resource must go back to -1.
    world.LoadRecipes(String("data/recipes.xml"));
    EXPECT_EQ(Resource("torch").GetRecipe(), nullptr);
    EXPECT_EQ(Resource("torch").recipeIndex, -1);
}

TEST_F(DataStagesTest, ItemTemplates)
{
    Resources("");
    // The sizes cover two numbers, one number, no attribute and an empty one. Some attributes are
    // written twice or in another case to show which reading wins.
    dir.Write("data/items.xml", R"(<items>
        <item name="bench" gameobject="Workbench" size="2,3" light="300" tags="work,,wood" mod="castle" file="%mod%/b"
              properties="workbench" align="down">
            <params><param name="slots" value="4"/><param name="slots" value="6"/></params>
        </item>
        <item name="tall" size="40,2" align="Down" light_intensity="0.5" draw_to_chunks="true"/>
        <item name="square" size="2"/>
        <item name="plain"/>
        <item name="flat" size=""/>
    </items>)");
    LoadResources();
    world.LoadItems(String("data/items.xml"));
    ASSERT_EQ(world.GetItems().size(), 5u);
    const Item* bench = world.FindItem(HashString("Bench"));
    ASSERT_NE(bench, nullptr);
    EXPECT_EQ(bench->gameObject, "Workbench");
    // Small numbers count cells of 60: 2 x 60 = 120 and 3 x 60 = 180.
    EXPECT_EQ(bench->size, vec2f(120, 180));
    // The light is kept in eight bits, so 300 becomes 44.
    EXPECT_EQ(bench->light, 300 % 256);
    // The empty entry between the two commas gives no tag.
    EXPECT_EQ(bench->tags, (std::vector<uint32_t>{HashName("work"), HashName("wood")}));
    EXPECT_EQ(bench->imagePath, "mods/castle/b");
    EXPECT_EQ(bench->alignDown, 1);
    EXPECT_TRUE(bench->HasProperty(Prop_workbench));
    // The parameter is given twice, and the later value wins.
    EXPECT_EQ(bench->GetParam(HashString("slots")), "6");
    EXPECT_EQ(bench->blockIndex, -1);
    const Item* tall = world.FindItem(HashString("tall"));
    // The two numbers are judged one by one: 40 is taken as it is, while 2 is multiplied by 60.
    EXPECT_EQ(tall->size, vec2f(40, 120));
    // The value of align is compared with its case, so "Down" does not count, unlike item names,
    // where "Bench" finds "bench".
    EXPECT_EQ(tall->alignDown, 0);
    EXPECT_FLOAT_EQ(tall->lightIntensity, 0.5f);
    EXPECT_EQ(tall->drawToChunks, 1);
    EXPECT_EQ(world.FindItem(HashString("square"))->size, vec2f(120, 120));
    // No size attribute means one cell, while the empty attribute below gives a size of zero.
    EXPECT_EQ(world.FindItem(HashString("plain"))->size, vec2f(60, 60));
    EXPECT_EQ(world.FindItem(HashString("flat"))->size, vec2f(0, 0));
    EXPECT_EQ(world.FindItem(HashString("none")), nullptr);
}

TEST_F(DataStagesTest, CrackPicturesEndAtTheFirstMissingNumber)
{
    // The path of x leaves the data folder and is refused, which drops the mask. The picture of
    // snow is merely missing, which keeps the mask with image -1.
    dir.Write("data/masks.xml", R"(<masks><mask name="grass" file="gfx/masks/grass"/><mask name="x" file="../x"/>
        <mask name="snow" file="gfx/masks/snow"/></masks>)");
    // Crack 5 is left out on purpose: crack 6 exists but is not reached, so four are loaded.
    for (const char16_t* picture : {u"gfx/level_tiles/cracks/crack1", u"gfx/level_tiles/cracks/crack2",
                                    u"gfx/level_tiles/cracks/crack3", u"gfx/level_tiles/cracks/crack4",
                                    u"gfx/level_tiles/cracks/crack6", u"gfx/masks/grass", u"gfx/templates/day_night"})
        engine.AddPicture(picture, 4, 4);
    world.LoadMasks(String("data/masks.xml"));
    EXPECT_EQ(world.GetCrackImages().size(), 4u);
    ASSERT_EQ(world.GetMasks().size(), 2u);
    EXPECT_EQ(world.GetMasks()[0].name, "grass");
    EXPECT_GE(world.GetMasks()[0].image, 0);
    EXPECT_EQ(world.GetMasks()[1].name, "snow");
    EXPECT_EQ(world.GetMasks()[1].image, -1);
    EXPECT_EQ(log.Count(CoreServices::kWarning), 1) << "the refused mask picture";
    EXPECT_GE(world.GetDayNightGradient(), 0);

    // Loading again releases what the first load made.
    const size_t made = engine.images.size();
    EXPECT_EQ(made, 5u);
    world.LoadMasks(String("data/masks.xml"));
    // An equal count shows that the old images were released, as otherwise it would grow with each
    // load.
    EXPECT_EQ(engine.images.size(), made);
}

TEST_F(DataStagesTest, UndergroundLayersWithTheirVariantsAndMasks)
{
    // The masks are longer than, shorter than and exactly eight characters. The first character is
    // bit 0, so the ninth one of empty_mask falls away, and the clay mask keeps its eight leading
    // zeros and becomes 0.
    Templates(R"(<underground_layers>
        <layer file="gfx/under/stone" mask="101" empty_mask="000000001" properties="stony"/>
        <layer file="gfx/under/clay" mask="0000000011111111"/>
        <layer file="gfx/under/none" mask="11111111"/>
    </underground_layers>)");
    Resources("");
    dir.Write("data/masks.xml", "<masks/>");
    // Stone has a gap at 3, so stone4 is not loaded. Clay has no base picture and starts at 1.
    for (const char16_t* picture : {u"gfx/under/stone", u"gfx/under/stone1", u"gfx/under/stone2", u"gfx/under/stone4",
                                    u"gfx/under/clay1", u"gfx/under/clay2"})
    {
        engine.AddPicture(picture, 4, 4);
        // A layer picture needs its file to exist as well as the engine's picture, and the file
        // has the suffix.
        Exists(std::u16string(picture) + u".png");
    }
    world.LoadMasks(String("data/masks.xml"));
    const std::vector<World::UndergroundLayer>& layers = world.GetUndergroundLayers();
    ASSERT_EQ(layers.size(), 3u);
    // These are positions in one list shared by the layers, so clay goes on at 3 where stone
    // ended.
    EXPECT_EQ(layers[0].images, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(layers[1].images, (std::vector<int32_t>{3, 4})) << "a missing base picture does not stop the numbers";
    EXPECT_TRUE(layers[2].images.empty());
    EXPECT_EQ(layers[0].mask, 0b101);
    EXPECT_EQ(layers[0].emptyMask, 0) << "bit 8 is not kept";
    EXPECT_EQ(layers[1].mask, 0);
    EXPECT_EQ(layers[2].mask, 0xFF);
    ASSERT_EQ(world.GetLayerImages().size(), 5u);
    EXPECT_TRUE(world.GetLayerImages()[0].properties.Has(1, Prop_stony));
    EXPECT_EQ(world.GetLayerImages()[3].image->GetName(), "gfx/under/clay1.png");
}

TEST_F(DataStagesTest, AMissingMaskFileIsShown)
{
    // The crack picture is there, so the empty list below comes from the stage stopping and not
    // from a missing picture.
    engine.AddPicture(u"gfx/level_tiles/cracks/crack1", 4, 4);
    world.LoadMasks(String("data/masks.xml"));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "Error loading xml: data/masks.xml corrupt.");
    EXPECT_TRUE(world.GetCrackImages().empty()) << "the stage ends there";
}

TEST_F(DataStagesTest, TheStagesInOrder)
{
    Planets(R"(<planet id="1" name="green" default="true"/>)");
    Resources(R"(<resource name="dirt" application="block" build="dirt"/><resource name="torch" build="torch"/>
        <resource name="wood"/><resource name="coal"/>)");
    dir.Write("data/recipes.xml",
              R"(<recipes><recipe name="torch" produce="torch" ingredients="wood-1,coal-4"/></recipes>)");
    dir.Write("data/items.xml", R"(<items><item name="sconce"/></items>)");
    // Block ids follow the order of the elements: stone 0, dirt 1, torch 2, lava 3. The checks on
    // dirt and lava below rely on it.
    Blocks(
        R"(<block name="stone"/><block name="dirt" resource="dirt"/><block name="torch" item="sconce" resource="torch"/>
        <block name="lava"/>)");
    dir.Write("data/masks.xml", "<masks/>");
    for (const char16_t* picture : {u"gfx/level_tiles/BG/sky_day", u"gfx/extra/lock_ban_up"})
        engine.AddPicture(picture, 4, 4);

    RunLoadingStages();

    // Many pictures are absent here, and their absence must not be reported.
    EXPECT_EQ(log.Count(CoreServices::kWarning) + log.Count(CoreServices::kError), 0);
    EXPECT_EQ(Resource("torch").GetRecipe(), &world.GetRecipes()[0]);
    EXPECT_EQ(Resource("torch").GetBlockType(), &Block("torch"));
    EXPECT_EQ(Block("torch").item.Get(), world.FindItem(HashString("sconce")));
    // The link runs both ways: the block names its item, and the item gets the block's id in place
    // of -1.
    EXPECT_EQ(world.FindItem(HashString("sconce"))->blockIndex, Block("torch").id);
    EXPECT_EQ(Block("dirt").build, 1);
    EXPECT_EQ(world.GetDirtIndex(), 1);
    EXPECT_EQ(world.GetSandIndex(), -1);
    EXPECT_EQ(world.GetLavaIndex(), 3);
    ASSERT_NE(world.GetHouses(), nullptr);
    EXPECT_EQ(world.GetHouses()->GetWorld(), &world);
    ASSERT_NE(world.GetTrees(), nullptr);
    EXPECT_GE(world.GetSkyImages()[0], 0);
    EXPECT_EQ(world.GetSkyImages()[1], -1);
    EXPECT_GE(world.GetMarkerImages()[1], 0);
    EXPECT_EQ(world.GetSnowSurfaceBorder(), nullptr) << "no border file, no snow-surface border";

    // The editor runs the stages again: services are replaced, nothing is kept twice.
    Houses* first = world.GetHouses();
    // The extra reference keeps the old object alive after the world lets go of it. Without it,
    // reading its count below would touch a deleted object.
    first->AddRef();
    world.InitServices();
    EXPECT_NE(world.GetHouses(), first);
    // The one reference left is the test's own, so the world has given up its reference.
    EXPECT_EQ(first->GetRefCount(), 1);
    first->Release();
    world.LoadImages();
    // The two pictures added above are still held once each after the second load.
    EXPECT_EQ(engine.images.size(), 2u);
}

// A block holds pointers to the resources it drops, and loading replaces the table they point
// into. The resource stage therefore has to clear them itself, as the block stage does not run
// again here.
TEST_F(DataStagesTest, LoadingResourcesAgainLeavesNoPointerIntoTheOldTable)
{
    Resources(R"(<resource name="coal"/>)");
    Blocks(R"(<block name="vein" resource="coal"/>)");
    LoadResourcesAndBlocks();
    ASSERT_NE(Block("vein").firstDropResource, nullptr);
    LoadResources();
    EXPECT_EQ(Block("vein").firstDropResource, nullptr);
    EXPECT_TRUE(Block("vein").dropResources.empty());
    EXPECT_EQ(Block("vein").drops.size(), 1u) << "the indices stay until the blocks are loaded again";
}
