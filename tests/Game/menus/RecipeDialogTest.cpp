// The recipe information window: the stat lines of resources, the two stat groups, the texts and
// the yield, the workshop, the large and the plain picture, the question marks of an unknown
// recipe and the learning of a picked-up scroll, and the click that fades the window out.
#include "Source/Game/menus/RecipeDialog.h"
#include "Source/Game/items/Recipe.h"
#include "Source/Game/items/Reciper.h"
#include "Source/Game/items/VoduvResource.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutImageHolder.h"
#include "framework/layout/engLayoutText.h"
#include "framework/layout/engRequest.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Builds the layout text of one stat group, named "gr_info" and the number. Each kind becomes an
// object of that name with a text "val" inside, which is where the dialog writes the value.
std::string StatGroup(int n, std::initializer_list<const char*> kinds)
{
    std::string group = "<obj class=\"object\" name=\"gr_info" + std::to_string(n) + "\" var=\"gr_info" +
                        std::to_string(n) + "\" size=\"200|60\">";
    for (const char* kind : kinds)
        group += std::string("<obj class=\"object\" name=\"") + kind + "\" var=\"" + kind +
                 "\" size=\"100|20\"><obj class=\"text\" name=\"val\" var=\"val\" size=\"80|20\" string=\"0\"/></obj>";
    return group + "</obj>";
}

class RecipeDialogTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        // The multipliers are static and built only once, so values left by an earlier test would
        // otherwise be used in place of those from the resources below.
        RecipeDialog::ResetStatMultipliersForTest();
        Resources(R"(<resource name="wood" title="Wood" file="gfx/wood" application="halfstuff"/>
            <resource name="gem" title="Gem" file="gfx/gem" application="mining" properties="shine"/>
            <resource name="plank" title="Plank" desc="Cut from %1 with %2." desc_param1="wood" desc_param2="a saw"
                file="gfx/plank.png" application="halfstuff"/>
            <resource name="sword" title="Sword" file="gfx/sword" application="equip"
                properties="attack=2.57,armor=0.5,apply_tool1,speed=1.5,apply_tool2,slowdown=20,healt=1.5"/>
            <resource name="chair" title="Chair" file="gfx/chair" application="furniture" properties="comfort=0.75"/>
            <resource name="stew" title="Stew" application="food" properties="satiety=45.9"/>
            <resource name="arrow" title="Arrow" application="equip" properties="attack=1.26,arrow"/>
            <resource name="needle" title="Needle" application="equip" properties="attack=0.05"/>
            <resource name="bow" title="Bow" application="equip" properties="attack=1,missile,accuracy=0.8,distance=7.4"/>
            <resource name="staff" title="Staff" application="equip" properties="attack=1,missile,magic_staff"/>)");
        LoadResourcesAndBlocks();
        dir.Write("data/recipes.xml", R"(<recipes>
            <recipe name="plank" produce="plank=3" ingredients="wood-1,gem-5" voduv_need="smithy" quest="make_planks"/>
            <recipe name="chair" produce="chair" ingredients="plank-2"/></recipes>)");
        // Recipes refer to resources by name, so they are loaded after the resource list.
        world.LoadRecipes(String("data/recipes.xml"));
        // The picture is registered without an extension and the file with ".png". The plank names
        // its file with the extension, while the test for the icon expects the name without it.
        engine.AddPicture(u"gfx/plank", 128, 64);
        Exists(u"gfx/plank.png");
        // The layout has what the dialog fills: texts, the workshop group, two stat groups, the
        // picture, nine ingredient cells and nine question marks. "armor" is in both stat groups
        // and "minning" only in the first, so the test of the groups can tell where a stat went.
        dir.Write("Layouts/mess_recipe_new.xml",
                  "<root size=\"600|400\"><obj class=\"button\" name=\"panel\" var=\"panel\" size=\"600|400\">"
                  "<obj class=\"text\" name=\"name\" var=\"name\" size=\"200|30\" string=\"0\"/>"
                  "<obj class=\"text\" name=\"desc\" var=\"desc\" size=\"200|30\" string=\"0\"/>"
                  "<obj class=\"text\" name=\"count\" var=\"count\" size=\"200|30\" string=\"0\"/>"
                  "<obj class=\"object\" name=\"req_group\" var=\"req_group\" size=\"10|10\">"
                  "<obj class=\"text\" name=\"req_text\" var=\"req_text\" size=\"200|30\" string=\"0\"/></obj>" +
                      StatGroup(1, {"armor", "damage", "minning"}) + StatGroup(2, {"lumbering", "armor", "healing"}) +
                      "<obj class=\"image\" name=\"res_ico\" var=\"res_ico\" size=\"128|128\"/>"
                      "<obj class=\"image\" name=\"ico_bg\" var=\"ico_bg\" size=\"128|128\"/>"
                      "<obj class=\"object\" name=\"recipe\" var=\"recipe\" size=\"90|90\">" +
                      Cells("cell", "<obj class=\"object\" name=\"ico\" var=\"ico\" size=\"30|30\"/>") +
                      "</obj><obj class=\"object\" name=\"qsign\" var=\"qsign\" size=\"90|90\">" + Cells("q", "") +
                      "</obj></obj></root>");
    }
    void TearDown() override
    {
        // Clears the static multipliers again, so that tests outside this fixture do not inherit
        // them.
        RecipeDialog::ResetStatMultipliersForTest();
        WorldDataTest::TearDown();
    }
    // Nine equal children make up the three by three crafting grid. They share one name, so the
    // tests reach them by child index, not by name.
    static std::string Cells(const char* name, const std::string& inner)
    {
        std::string cells;
        for (int k = 0; k < 9; ++k)
            cells += std::string("<obj class=\"object\" name=\"") + name + "\" var=\"" + name + "\" size=\"30|30\">" +
                     inner + "</obj>";
        return cells;
    }
    // Turns the lines into pairs of kind and text, which can be compared and printed as a whole.
    // The multipliers have to be built before this is called, as it does not build them.
    std::vector<std::pair<int32_t, std::string>> Lines(const char* name) const
    {
        std::vector<RecipeDialog::StatLine> lines;
        RecipeDialog::BuildStatList(ResourceIndex(name), lines);
        std::vector<std::pair<int32_t, std::string>> out;
        for (const RecipeDialog::StatLine& line : lines)
            out.emplace_back(line.kind, line.text);
        return out;
    }
    // An element that is missing or is not a text gives "?", so a test that expects an empty text
    // cannot pass by accident.
    static std::u16string Text(const Dialog& dialog, const char* name)
    {
        auto* text = dynamic_cast<engLayoutText*>(dialog.FindElement(name));
        return text ? text->GetArgument(1) : u"?";
    }
    // Only for resources that have a recipe: the index is used without a check. It returns the
    // shared recipe itself, so a change made by a window is visible here.
    Recipe& RecipeOf(const char* name)
    {
        return *Reciper::GetRecipe(VoduvResource::Get(ResourceIndex(name))->recipeIndex);
    }
    Ref<RecipeDialog> Open(const char* name, bool learn = false)
    {
        Ref<RecipeDialog> dialog(new RecipeDialog(String("mess_recipe_new")));
        // The resource and the learning flag are set before the show, because that is when the
        // window fills its elements and learns the recipe.
        dialog->SetResourceIndex(ResourceIndex(name));
        dialog->SetLearnOnShow(learn);
        dialog->Show();
        return dialog;
    }
    // Sends the panel's click straight to the dialog and returns its direct answer. The result of
    // a click comes later through Update, so 0 here does not mean that the click was ignored.
    static uint32_t Click(RecipeDialog& dialog)
    {
        engLayoutObject* panel = dialog.FindElement("panel");
        return dialog.OnRequest(
            engRequest(panel, engLayoutObject::kRequestEvent, "panel", engRequestParam::FromText("click")));
    }
};

using StatLines = std::vector<std::pair<int32_t, std::string>>;

TEST_F(RecipeDialogTest, TheMultipliersComeFromTheResourcesAndAreBuiltOnce)
{
    RecipeDialog::InitStatMultipliers();
    // The position in this array is the stat kind. Kinds 2 and 3 keep 0; satiety is kind 3 and is
    // listed without a multiplier.
    const float expected[] = {20, 10, 0, 0, 10, 10, 10};
    for (int32_t kind = 0; kind < RecipeDialog::kMultiplierCount; ++kind)
        EXPECT_FLOAT_EQ(RecipeDialog::GetStatMultiplier(kind), expected[kind]) << kind;
    // Other resource data later changes nothing.
    VoduvResource::Get(ResourceIndex("sword"))->application = VoduvResource::kAppFood;
    // The sword now counts as food, and a rebuild would no longer see it as equipment. The second
    // call must leave the values alone, so armor keeps its 20.
    RecipeDialog::InitStatMultipliers();
    EXPECT_FLOAT_EQ(RecipeDialog::GetStatMultiplier(RecipeDialog::kStatArmor), 20.0f);
}

TEST_F(RecipeDialogTest, StatLinesFollowTheResourcesProperties)
{
    // The lines are scaled by the multipliers, so these have to exist before the first list is
    // built.
    RecipeDialog::InitStatMultipliers();
    const struct
    {
        // Some values worked out: comfort 0.75 x 10 is 7.5 and is cut to 7, and satiety 45.9 is
        // cut to 45. The needle's 0.05 x 10 gives 0.5, which is below 1. The bow's accuracy 0.8
        // becomes 80% and its distance 7.4 becomes 7. The staff sets no distance and still lists
        // 3.
        const char* resource;
        StatLines lines;
    } cases[] = {
        // armor 0.5 x 20; slowdown 20; damage 2.57 x 10 truncated; mining and
        // lumbering 1.5 x 10; healing 1.5 x 10 rounded.
        {"sword", {{0, "10"}, {10, "-20%"}, {1, "25"}, {4, "15"}, {6, "15"}, {7, "15%"}}},
        {"chair", {{5, "7"}}},
        {"stew", {{3, "45"}}},
        // An arrow's damage is rounded and signed; a needle's below 1 is not listed.
        {"arrow", {{1, "+13"}}},
        {"needle", {}},
        // A missile's accuracy and distance; a magic staff has no accuracy.
        {"bow", {{1, "10"}, {8, "80%"}, {9, "7"}}},
        {"staff", {{1, "10"}, {9, "3"}}},
        {"wood", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Lines(c.resource), c.lines) << c.resource;
}

TEST_F(RecipeDialogTest, StatsFillTwoPlacesPerGroupTheFirstGroupFirst)
{
    // The sword has six lines: armor, slowdown, damage, mining, lumbering and healing. Slowdown
    // has no element in either group and takes up no place.
    Ref<RecipeDialog> dialog = Open("sword");
    engLayoutObject* first = dialog->FindElement("gr_info1");
    engLayoutObject* second = dialog->FindElement("gr_info2");
    EXPECT_TRUE(first->IsVisible());
    EXPECT_TRUE(second->IsVisible());
    // armor and damage take the first group; mining has an element there but no place left, so
    // it waits; the second group has no element for it, shows lumbering and healing.
    EXPECT_TRUE(first->FindByVar("armor")->IsVisible());
    EXPECT_TRUE(first->FindByVar("damage")->IsVisible());
    // Two places are taken already, so the third element of the group has to be hidden, not left
    // with its text from the layout.
    EXPECT_FALSE(first->FindByVar("minning")->IsVisible());
    EXPECT_EQ(dynamic_cast<engLayoutText*>(first->FindByVar("armor")->FindByVar("val"))->GetArgument(1), u"10");
    // Armor was placed in the first group, and a stat is shown once, so its element in the second
    // group stays hidden.
    EXPECT_FALSE(second->FindByVar("armor")->IsVisible());
    EXPECT_TRUE(second->FindByVar("lumbering")->IsVisible());
    EXPECT_TRUE(second->FindByVar("healing")->IsVisible());

    // A resource without stats hides both groups.
    Ref<RecipeDialog> plain = Open("wood");
    EXPECT_FALSE(plain->FindElement("gr_info1")->IsVisible());
    EXPECT_FALSE(plain->FindElement("gr_info2")->IsVisible());
}

TEST_F(RecipeDialogTest, TextsYieldAndWorkshop)
{
    Ref<RecipeDialog> dialog = Open("plank");
    EXPECT_EQ(Text(*dialog, "name"), u"Plank");
    EXPECT_EQ(Text(*dialog, "desc"), u"Cut from wood with a saw.");
    // The parameters replace %1 and %2 in the resource itself, not just in the window, so later
    // readers of the description get the finished sentence.
    EXPECT_EQ(std::string(VoduvResource::Get(ResourceIndex("plank"))->description.c_str()), "Cut from wood with a saw.")
        << "filled in the resource's own text";
    // The recipe produces "plank=3", and the window shows the amount with an x before it.
    EXPECT_EQ(Text(*dialog, "count"), u"x3");
    EXPECT_TRUE(dialog->FindElement("req_group")->IsVisible());
    EXPECT_EQ(Text(*dialog, "req_text"), u"Smithy");

    // One unit per craft shows no yield; no workshop hides the group.
    Ref<RecipeDialog> chair = Open("chair");
    // The chair's recipe gives no amount, which counts as one.
    EXPECT_EQ(Text(*chair, "count"), u"");
    EXPECT_FALSE(chair->FindElement("req_group")->IsVisible());
    // No recipe: texts, an empty yield, no workshop, no question marks.
    Ref<RecipeDialog> wood = Open("wood");
    EXPECT_EQ(Text(*wood, "name"), u"Wood");
    EXPECT_EQ(Text(*wood, "count"), u"");
    EXPECT_FALSE(wood->FindElement("req_group")->IsVisible());
    EXPECT_FALSE(wood->FindElement("qsign")->IsVisible());
    // The list has a slot for each of the nine cells even without a recipe. It is empty only for
    // an unknown recipe or an invalid resource.
    EXPECT_EQ(wood->GetIngredientIcons().size(), 9u);
}

TEST_F(RecipeDialogTest, TheLargePictureIsShownAt256AndThePlainOneAt64)
{
    Ref<RecipeDialog> plain = Open("plank");
    auto* icon = dynamic_cast<engLayoutImageHolder*>(plain->FindElement("res_ico"));
    EXPECT_EQ(icon->GetImageName(0), "gfx/plank");
    EXPECT_TRUE(plain->FindElement("ico_bg")->IsVisible());

    // The large picture is added after the first window was opened, so the second one must look
    // for it anew. Its presence alone decides which picture is used.
    engine.AddPicture(u"gfx/plank_large", 512, 300);
    Exists(u"gfx/plank_large.png");
    Ref<RecipeDialog> large = Open("plank");
    icon = dynamic_cast<engLayoutImageHolder*>(large->FindElement("res_ico"));
    EXPECT_EQ(icon->GetImageName(0), "gfx/plank_large");
    // The picture is 512 wide and is shown at 256, which gives the scale 0.5. The height of 300
    // has no part in it.
    EXPECT_FLOAT_EQ(icon->GetScale().x, 0.5f);
    // The background belongs to the plain picture and is hidden behind the large one.
    EXPECT_FALSE(large->FindElement("ico_bg")->IsVisible());
}

TEST_F(RecipeDialogTest, AnUnknownRecipeShowsQuestionMarksWhereItsIngredientsLie)
{
    Ref<RecipeDialog> dialog = Open("plank");
    EXPECT_FALSE(RecipeOf("plank").enabled);
    engLayoutObject* marks = dialog->FindElement("qsign");
    EXPECT_TRUE(marks->IsVisible());
    // The ingredients "wood-1,gem-5" count cells from 1, so they lie at the child indexes 0 and 4.
    // The other seven marks must be hidden.
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(marks->GetChild(k)->IsVisible(), k == 0 || k == 4) << k;
    // While the recipe is unknown its icons are not listed, so the draw hook has nothing that
    // would give the ingredients away.
    EXPECT_TRUE(dialog->GetIngredientIcons().empty());

    // Opened for a picked-up scroll the recipe is learnt first and its icons are listed.
    Ref<RecipeDialog> learnt = Open("plank", true);
    // Learning changes the shared recipe, not just this window, so any window opened afterwards
    // would show it as known.
    EXPECT_TRUE(RecipeOf("plank").enabled);
    EXPECT_FALSE(learnt->FindElement("qsign")->IsVisible());
    // Asserted because the checks below index up to 4.
    ASSERT_EQ(learnt->GetIngredientIcons().size(), 9u);
    EXPECT_NE(learnt->GetIngredientIcons()[0].icon.Get(), nullptr);
    // A cell without an ingredient keeps its slot with a null icon, so the list index always
    // equals the cell index.
    EXPECT_EQ(learnt->GetIngredientIcons()[1].icon.Get(), nullptr);
    EXPECT_NE(learnt->GetIngredientIcons()[4].icon.Get(), nullptr);
    // Only the range is checked, from 0 up to but not including 3 seconds; the exact delay is not
    // fixed by the test.
    EXPECT_GE(learnt->GetIngredientIcons()[4].glowDelay, 0.0f);
    EXPECT_LT(learnt->GetIngredientIcons()[4].glowDelay, 3.0f);
}

TEST_F(RecipeDialogTest, AClickIsIgnoredWhileOpeningThenFadesTheWindowOutToOk)
{
    Ref<RecipeDialog> dialog = Open("plank");
    ASSERT_TRUE(dialog->IsShown());
    EXPECT_EQ(Click(*dialog), 0u);
    EXPECT_EQ(dialog->GetPendingResult(), 0u) << "the opening fade runs";
    // These two updates add up to 0.25 seconds, after which the opening fade is over and a click
    // is accepted.
    EXPECT_EQ(dialog->Update(0.1f), 0u);
    EXPECT_EQ(dialog->Update(0.15f), 0u);
    Click(*dialog);
    // The click sets the result at once but does not hand it out; Update returns it when the
    // closing fade has ended.
    EXPECT_EQ(dialog->GetPendingResult(), HashString("ok").Hash());
    EXPECT_EQ(dialog->Update(0.3f), 0u);
    // A second click during the fade must not restart it. The answer comes 0.26 seconds after this
    // click, and the first one had already been followed by 0.3 seconds without an answer.
    Click(*dialog);
    EXPECT_EQ(dialog->Update(0.25f), 0u);
    EXPECT_EQ(dialog->Update(0.01f), HashString("ok").Hash());
    EXPECT_EQ(dialog->Update(0.01f), HashString("ok").Hash()) << "until the owner closes it";
}

TEST_F(RecipeDialogTest, AnIndexOutsideTheListLeavesTheLayoutAsItIs)
{
    // The name is not in the resource list, so its index is invalid. The window still opens, but
    // no text is filled in and no icon is listed.
    Ref<RecipeDialog> dialog = Open("no_such_thing");
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_EQ(Text(*dialog, "name"), u"");
    EXPECT_TRUE(dialog->GetIngredientIcons().empty());
}
} // namespace

// On the shipped layout every cell of the crafting grid has its own place in "recipe": the draw
// hook puts each ingredient's icon at the place of its own cell, not all at the first one's.
TEST_F(RecipeDialogTest, TheShippedLayoutDrawsEachIngredientAtItsOwnCell)
{
    // Needs the environment variable QM_SOURCE_DIR to point to the root of the sources, because
    // the real layout is read from there.
    const std::filesystem::path source = std::filesystem::path(std::getenv("QM_SOURCE_DIR"));
    // Opened as binary so that the layout is copied byte for byte.
    std::ifstream shipped(source / "content/Layouts/mess_recipe_new.xml", std::ios::binary);
    std::stringstream text;
    text << shipped.rdbuf();
    // Takes the place of the layout written in SetUp, and has to do so before the window is
    // opened.
    dir.Write("Layouts/mess_recipe_new.xml", text.str());
    Ref<RecipeDialog> dialog = Open("plank", true);
    engLayoutObject* grid = dialog->FindElement("recipe");
    ASSERT_NE(grid, nullptr);
    // Both asserts guard the loop, which uses the same index for the children and for the icons.
    ASSERT_EQ(grid->GetChildCount(), 9);
    const auto& icons = dialog->GetIngredientIcons();
    ASSERT_EQ(icons.size(), 9u);
    // The hook is fetched and called directly, so the placing of the icons can be checked without
    // drawing a frame.
    engLayout::Listener* hook = dialog->GetLayout()->GetListener();
    ASSERT_NE(hook, nullptr);
    dialog->GetLayout()->Update(0.0f);
    for (int k = 0; k < 9; ++k)
    {
        SCOPED_TRACE(k);
        engLayoutObject* place = grid->GetChild(k);
        // In this layout the children of the grid are the "ico" elements themselves, whereas the
        // fixture's layout wraps each one in a "cell".
        EXPECT_EQ(place->GetVar(), "ico");
        hook->OnDrawObject(place, false);
        // Only cells 0 and 4 have an icon for the plank. The hook is still called for the empty
        // cells and must cope with a null icon there.
        if (icons[static_cast<size_t>(k)].icon)
        {
            EXPECT_EQ(icons[static_cast<size_t>(k)].icon->GetPosition(), place->GetWorldPosition());
        }
    }
    // Without this the loop would also pass if all places lay at one point, since each icon would
    // then match every cell.
    EXPECT_NE(grid->GetChild(0)->GetWorldPosition(), grid->GetChild(4)->GetWorldPosition());
}
