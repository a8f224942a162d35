// The inventory window on its shipped layout: the tab lists and their listing rule, pages and
// page buttons, greyed tabs, the tab and page a new window resumes, selection and undo, the craft
// multiplier, filling and crafting, taking apart, the drags between grid and table, the count
// texts, the close refused under a tutorial, and the recipe editor's switch and keys.
#include "Source/Game/menus/InventoryDialog.h"
#include "Source/Game/hud/DialogManager.h"
#include "Source/Game/hud/FastPanelDialog.h"
#include "Source/Game/hud/Helper.h"
#include "Source/Game/hud/Messager.h"
#include "Source/Game/hud/SpineLayoutManager.h"
#include "Source/Game/menus/TutorialDialog.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/HLK_CargoController.h"
#include "Source/Game/net/HLK_ImportResourcesManager.h"
#include "Source/Game/net/Lobby.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/DebugMode.h"
#include "Source/Game/render/SpineAnimator.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "Tarnex/portable/Portable.h"
#include "framework/engFontManager.h"
#include "framework/engInput.h"
#include "framework/engStringTable.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutButton.h"
#include "framework/layout/engLayoutHint.h"
#include "framework/layout/engLayoutText.h"
#include "framework/layout/engRequest.h"
#include "tests/Game/items/RecipeTestSupport.h"
#include "tests/Game/render/RecordingRenderEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{
// Two mining resources, money, a halfstuff made by a recipe, a block, a spell, a resource of no
// application, one hidden from the inventory and one that may not be dragged.
const char* const kResources =
    R"(<resource name="stone" title="Stone" application="mining"/>)"
    R"(<resource name="coal" title="Coal" application="mining"/>)"
    R"(<resource name="gold" title="Gold" application="money"/>)"
    R"(<resource name="plank" title="Plank" application="halfstuff"/>)"
    R"(<resource name="wall" title="Wall" application="block" properties="allow_voduv"/>)"
    R"(<resource name="spell" title="Spell" application="equip" properties="magic"/>)"
    R"(<resource name="dust" title="Dust"/>)"
    R"(<resource name="skin" title="Skin" application="food" properties="no_inv"/>)"
    R"(<resource name="idol" title="Idol" application="furniture" properties="disable_drag"/>)";
// The number after the dash is a one-based grid position: "stone-4" fills slot 3, which is the
// slot the tests below look at. Neither stone nor coal is produced by a recipe here, so those two
// are listed by their stock alone.
const char* const kRecipes = R"(<recipe name="wall" produce="wall" ingredients="stone-4,stone-5" group="1"/>)"
                             R"(<recipe name="plank" produce="plank" ingredients="coal-5"/>)";

// Each test starts with a window already open on the shipped layout, the resources above loaded
// and the recipes usable. The current tab, the remembered page and the bound tutorial layout are
// static and outlive a window, so the fixture has to reset them itself.
class InventoryDialogTest : public recipetest::RecipeBookTest
{
protected:
    // The order matters: layout, fonts and game data are in place before Open() builds the window,
    // and the static tab and page are reset before it is shown.
    void SetUp() override
    {
        RecipeBookTest::SetUp();
        // QM_SOURCE_DIR must be set to the root of the source tree, because the layout, the fonts
        // and, in one test, the string table are taken from there.
        const std::filesystem::path source = std::filesystem::path(std::getenv("QM_SOURCE_DIR"));
        std::ifstream shipped(source / "content/Layouts/ui_inventory.xml", std::ios::binary);
        std::stringstream text;
        text << shipped.rdbuf();
        dir.Write("Layouts/ui_inventory.xml", text.str());
        // The target is relative to the working directory. Without an overwrite option the copy
        // throws when a font file is already there, so each test needs a directory that does not
        // hold them yet.
        std::filesystem::copy(source / "content/fonts", "fonts", std::filesystem::copy_options::recursive);
        engXml description;
        ASSERT_TRUE(description.LoadFile(std::string("fonts/font_000.fnt")));
        int32_t width = 0, height = 0;
        description.GetRoot().GetAttributeInt("imgWidth", width);
        description.GetRoot().GetAttributeInt("imgHeight", height);
        // The size comes from the font's own description, so the picture known to the test engine
        // has the dimensions the glyph rectangles were made for. The picture is registered without
        // an extension, the existing file with ".png".
        engine.AddPicture(u"fonts/font_000", width, height);
        engine.existing.insert(u"fonts/font_000.png");
        engFontManager::Instance()->LoadFonts();
        Load(kRecipes, kResources);
        for (Recipe& recipe : world.GetRecipes())
        {
            // Both flags are set on each recipe because being listed without stock needs a usable
            // recipe. That is how "plank" and "wall", which get no stock below, still appear in
            // their tabs.
            recipe.enabled = true;
            recipe.allowed = true;
        }
        // "skin" and "dust" get stock on purpose: when they are missing from the tabs, it is due
        // to the "no_inv" property and the missing application, not to an empty stock.
        for (const char* name : {"stone", "coal", "gold", "spell", "dust", "skin", "idol"})
            Res(name).SetStockCount(5);
        // With -1 no tab or page is remembered, so the window opened below has to choose its tab
        // by itself.
        InventoryDialog::SetCurrentGroup(-1);
        InventoryDialog::SetRememberedPage(-1);
        // A layout still bound by an earlier test could make Close() refuse.
        TutorialDialog::SetBoundLayout(String());
        Open();
    }
    // The windows are let go before the singletons are released, and the base fixture is torn down
    // last, since the steps before it still work with what it set up.
    void TearDown() override
    {
        dialog = nullptr;
        hud = nullptr;
        Helper::ReleaseInstance();
        SpineLayoutManager::ReleaseInstance();
        SpineAnimator::ReleaseInstance();
        Messager::ReleaseInstance();
        DialogManager::ReleaseInstance();
        // Reset here as well as in SetUp(), so that tests of other fixtures in the same process do
        // not start on a tab chosen here.
        InventoryDialog::SetCurrentGroup(-1);
        InventoryDialog::SetRememberedPage(-1);
        RecipeBookTest::TearDown();
    }
    // Called again by a test after it has changed resources, recipes or static state. Element
    // pointers taken from the former window must not be used afterwards.
    void Open()
    {
        // Dropping the old reference first keeps two windows from overlapping: a plain assignment
        // would construct the new one while the old one was still held.
        dialog = nullptr;
        dialog = new InventoryDialog();
        dialog->Show();
    }
    engLayoutObject* Element(const char* name) const { return dialog->FindElement(name); }
    // k counts from 0 on the page being shown, not through the whole tab, so the same k is another
    // resource after a change of tab or page.
    engLayoutObject* Cell(int k) const { return Element("inv_group")->GetChild(k); }
    engLayoutObject* Tab(int k) const { return Element("tab_group")->GetChild(k); }
    // Fractions are cut off towards zero, because the pointer input takes whole coordinates. The
    // point serves both for hovering and for drops.
    static vec2i At(const engLayoutObject* element)
    {
        const vec2f p = element->GetWorldPosition();
        return vec2i(static_cast<int32_t>(p.x), static_cast<int32_t>(p.y));
    }
    // A release on the hovered element, as the layout reports it.
    void Release(engLayoutObject* element)
    {
        ASSERT_NE(element, nullptr);
        // The move comes first because the request is for the element under the pointer, and the
        // next line insists on the hover. An element that cannot be hovered fails there instead of
        // passing a request a player could not cause.
        dialog->GetLayout()->HandleInput(engLayoutObject::kMove, At(element));
        ASSERT_TRUE(element->IsHovered()) << element->GetName();
        // The request goes straight to the window's handler, so its effects can be checked at
        // once, with no Update() in between. A failed assertion above leaves this helper only, and
        // the calling test goes on.
        dialog->OnRequest(engRequest(element, engLayoutObject::kRequestEvent, element->GetName(),
                                     engRequestParam::FromText("unclick")));
    }
    int32_t Index(const char* name) { return Res(name).index; }
    // The group is not checked: it must be a valid tab index, as a negative value would turn into
    // a huge one in the cast.
    std::vector<int32_t> Items(int group) const { return dialog->GetGroups()[static_cast<size_t>(group)].items; }
    // Looks through the direct children of the cell and reads argument 1 of the count text. The
    // "?" for a cell without that child equals no count, so a comparison with an expected number
    // fails visibly.
    std::u16string CountText(int k) const
    {
        for (int i = 0; i < Cell(k)->GetChildCount(); ++i)
            if (Cell(k)->GetChild(i)->GetVar() == "inv_count")
                return static_cast<engLayoutText*>(Cell(k)->GetChild(i))->GetArgument(1);
        return u"?";
    }
    // Adds n more mining resources named m0, m1 ... with stock.
    void AddMining(int n)
    {
        // The extra resources are appended, so stone, coal and gold keep the first three places of
        // the tab and the total is n + 3.
        std::string resources = kResources;
        for (int i = 0; i < n; ++i)
            resources += "<resource name=\"m" + std::to_string(i) + "\" application=\"mining\"/>";
        Load(kRecipes, resources);
        // Load() brings in the recipes and resources anew, so the flags and the stock that SetUp()
        // gave are set again.
        for (Recipe& recipe : world.GetRecipes())
            recipe.enabled = recipe.allowed = true;
        // One unit is enough: these resources have no recipe, so stock is what gets them listed.
        for (int i = 0; i < n; ++i)
            Res(("m" + std::to_string(i)).c_str()).SetStockCount(1);
        for (const char* name : {"stone", "coal", "gold"})
            Res(name).SetStockCount(5);
    }

    // A HUD on a layout of its own: the area whose presses keep the inventory open ("hit_p1"),
    // a control beside it that still takes the press ("hit_p") and nine quick slots.
    void MakeHud()
    {
        // Both areas lie well below the 720 units of the root, out of reach of the inventory
        // window. The test that presses them asserts this before each press.
        std::string layout = R"(<root size="1280|720">
            <obj class="image" name="hit_p1" var="hit_p1" center="1000|1200" size="200|100" image0="gfx/ui/white.png"/>
            <obj class="image" name="hit_p" var="hit_p" center="1000|1500" size="100|100" image0="gfx/ui/white.png"/>
            <obj class="group" name="buttons" var="buttons" center="0|900" size="900|100">)";
        // Slots stand 100 apart and are 90 wide, so a gap of 10 keeps neighbours from overlapping.
        for (int i = 0; i < FastPanelDialog::kPageSlots; ++i)
            layout += "<obj class=\"button\" name=\"slot\" var=\"slot\" center=\"" + std::to_string(i * 100) +
                      "|0\" size=\"90|90\" checkable=\"1\"/>";
        layout += "</obj></root>";
        dir.Write("Layouts/ui_game.xml", layout);
        // The layout file has to be written before the panel is made, since the panel's elements
        // come from it.
        hud = new FastPanelDialog();
        hud->GetLayout()->Update(0.0f);
    }

    Ref<InventoryDialog> dialog;
    // Stays null unless a test calls MakeHud(), so the other tests run the inventory without a
    // quick panel.
    Ref<FastPanelDialog> hud;
};
} // namespace

TEST_F(InventoryDialogTest, TheShippedLayoutHoldsEveryElementTheWindowDrives)
{
    for (const char* name : {"hittest",
                             "inv_group",
                             "tab_group",
                             "tab_arrow",
                             "pages",
                             "template",
                             "prev_page",
                             "next_page",
                             "inv_selected_icon",
                             "inv_selected_text",
                             "voduv_but",
                             "undo",
                             "gift",
                             "tech_info",
                             "voduv_group",
                             "voduv_result",
                             "voduv_result_icon",
                             "apply_voduv",
                             "extract",
                             "fill_recipe",
                             "counter",
                             "clear",
                             "spine_voduv",
                             "spine_table",
                             "HelpHint",
                             "HelpHintText",
                             "Hint",
                             "equipHint",
                             "props"})
        EXPECT_NE(Element(name), nullptr) << name;
    // The window addresses cells, tabs and table slots by child index, so the layout must hold
    // exactly as many children as the constants say.
    EXPECT_EQ(Element("inv_group")->GetChildCount(), InventoryDialog::kPageSize);
    EXPECT_EQ(Element("tab_group")->GetChildCount(), InventoryDialog::kGroupCount);
    EXPECT_EQ(Element("voduv_group")->GetChildCount(), VoduvTablePanel::kGridSize);
    // Cell 19 is the last of a page of twenty. Its parts are looked up by var, and checking the
    // last cell shows that the grid is complete to its end.
    for (const char* part :
         {"inv_icon", "build", "dismount", "inv_infinity", "mana", "inv_count", "master_count", "first_time"})
        EXPECT_NE(Cell(19)->FindByVar(part), nullptr) << part;
    EXPECT_TRUE(dialog->CanBeShown());
}

TEST_F(InventoryDialogTest, ResourcesAreListedByApplicationWithMoneyFirst)
{
    struct Case
    {
        int group;
        std::vector<const char*> items;
    };
    // The expected lists give names in the order of the resource table, and the loop turns them
    // into indices. Gold stands after stone and coal in tab 0 because it is declared after them.
    const Case cases[] = {
        {0, {"stone", "coal", "gold"}}, // money in the first tab, in table order
        {1, {"plank"}},                 // no stock, but a usable recipe makes it
        {2, {"wall"}},
        {3, {"spell"}},
        {4, {"idol"}},
        {5, {}}, // "no_inv" is never listed; "dust" has no application
    };
    for (const Case& c : cases)
    {
        std::vector<int32_t> expected;
        for (const char* name : c.items)
            expected.push_back(Index(name));
        EXPECT_EQ(Items(c.group), expected) << "group " << c.group;
    }
    // Without stock and without a usable recipe a resource is not listed; stock lists it again.
    Res("coal").SetStockCount(0);
    // Changing the stock is followed by BuildGroups() by hand, so that the lists are made again
    // from the new numbers. No recipe makes coal, hence 0 units take it out, while stone and gold
    // keep their order.
    dialog->BuildGroups();
    EXPECT_EQ(Items(0), (std::vector<int32_t>{Index("stone"), Index("gold")}));
    Res("coal").SetStockCount(1);
    dialog->BuildGroups();
    EXPECT_EQ(Items(0).size(), 3u);
    // Applications 0 and 8 belong to no tab, and -1 reports that. A caller must check for it
    // before using the result as an index.
    EXPECT_EQ(InventoryDialog::GroupOfApplication(0), -1);
    EXPECT_EQ(InventoryDialog::GroupOfApplication(8), -1);
}

TEST_F(InventoryDialogTest, EmptyTabsAreGreyedAndTheFirstShowPicksTheFirstFilledTab)
{
    // SetUp() left the current tab at -1, so the 0 found here was picked by the show itself.
    EXPECT_EQ(InventoryDialog::GetCurrentGroup(), 0);
    EXPECT_TRUE(static_cast<engLayoutButton*>(Tab(0))->IsChecked());
    // Tab 5 would hold "skin", its only resource, but "no_inv" keeps that out of the list. The tab
    // counts as empty although the stock is 5.
    EXPECT_FALSE(Tab(5)->IsEnabled());
    EXPECT_EQ(*Tab(5)->GetChild(0)->GetColor(), InventoryDialog::kGreyTab);
    EXPECT_TRUE(Tab(2)->IsEnabled());

    // Every mining resource gone: the first filled tab is the halfstuff one.
    for (const char* name : {"stone", "coal", "gold"})
        Res(name).SetStockCount(0);
    // Without this reset the new window would start from the remembered tab 0 instead of searching
    // for a filled one. The search then stops at tab 1, where "plank" is listed through its recipe
    // with no stock at all.
    InventoryDialog::SetCurrentGroup(-1);
    Open();
    EXPECT_EQ(InventoryDialog::GetCurrentGroup(), 1);
    EXPECT_FALSE(Tab(0)->IsEnabled());
    Res("stone").SetStockCount(2);
    // BuildGroups() refills the lists and UpdateTabs() then colours and enables the tabs from
    // them, so the order of the two calls cannot be swapped.
    dialog->BuildGroups();
    dialog->UpdateTabs(false);
    EXPECT_TRUE(Tab(0)->IsEnabled()) << "filled again: white and enabled";
    EXPECT_EQ(*Tab(0)->GetChild(0)->GetColor(), InventoryDialog::kWhite);
}

TEST_F(InventoryDialogTest, TwentyItemsMakeOnePageAndTwentyOneMakeTwo)
{
    struct Case
    {
        int extra; // mining resources beside stone, coal and gold
        int pages;
    };
    // With stone, coal and gold the tab holds 17 + 3 = 20 items, which just fill one page, or 18 +
    // 3 = 21, where the last one needs a second page.
    for (const Case& c : {Case{17, 1}, Case{18, 2}})
    {
        SCOPED_TRACE(c.extra);
        AddMining(c.extra);
        // The tab is fixed and the page forgotten for each case, so the second case does not begin
        // with what the first one remembered.
        InventoryDialog::SetCurrentGroup(0);
        InventoryDialog::SetRememberedPage(-1);
        Open();
        EXPECT_EQ(dialog->GetGroups()[0].pageCount, c.pages) << Items(0).size();
        // Two pages give three children, since child 0 is no button of a page; a single page
        // leaves just that one child.
        EXPECT_EQ(Element("pages")->GetChildCount(), c.pages == 1 ? 1 : c.pages + 1);
        EXPECT_FALSE(Element("prev_page")->IsVisible());
        EXPECT_EQ(Element("next_page")->IsVisible(), c.pages == 2);
        if (c.pages == 2)
        {
            Release(Element("next_page"));
            EXPECT_EQ(dialog->GetCurrentPage(), 1);
            EXPECT_TRUE(Element("prev_page")->IsVisible());
            EXPECT_FALSE(Element("next_page")->IsVisible());
            // Page indices start at 0 and the buttons at child 1, so page 1 has its button at
            // child 2.
            EXPECT_TRUE(static_cast<engLayoutButton*>(Element("pages")->GetChild(2))->IsChecked());
            EXPECT_EQ(InventoryDialog::GetRememberedPage(), 1);
            // A new window resumes the tab and the page.
            Open();
            EXPECT_EQ(dialog->GetCurrentPage(), 1);
            EXPECT_EQ(InventoryDialog::GetCurrentGroup(), 0);
        }
    }
}

// The selected panel names the selection: a title given as plain text shows as it is, a title
// given by its "%" key shows that key's text (here, with no table, the key itself).
TEST_F(InventoryDialogTest, TheSelectedPanelShowsTheSelectionsTitle)
{
    // The rune is appended behind the standard resources, which puts it in the first tab as the
    // fourth item. The reload is why the stock is set again and the window opened anew.
    Load(kRecipes, std::string(kResources) + R"(<resource name="rune" title="%RuneTitle" application="mining"/>)");
    for (const char* name : {"stone", "coal", "gold", "rune"})
        Res(name).SetStockCount(5);
    InventoryDialog::SetCurrentGroup(0);
    Open();
    auto* text = dynamic_cast<engLayoutText*>(Element("inv_selected_text"));
    ASSERT_NE(text, nullptr);
    // A text with a string id of 0 or more shows a table string with the title as argument 1;
    // otherwise the title is the text itself. Reading it both ways keeps the test independent of
    // which of the two the window chose.
    auto shown = [&] { return text->GetStringId() >= 0 ? text->GetArgument(1) : text->GetText(); };
    const struct
    {
        const char* name;
        const char16_t* title;
    } cases[] = {{"coal", u"Coal"}, {"stone", u"Stone"}, {"rune", u"RuneTitle"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto items = Items(0);
        const auto at = std::find(items.begin(), items.end(), Index(c.name));
        ASSERT_NE(at, items.end());
        // CheckCell() takes a cell of the page. The position in the list can be passed directly
        // because the four items all fit on the first page.
        dialog->CheckCell(static_cast<int>(at - items.begin()));
        ASSERT_EQ(dialog->GetSelected(), Index(c.name));
        EXPECT_EQ(shown(), c.title);
    }
}

TEST_F(InventoryDialogTest, BackspaceWalksBackThroughTheSelections)
{
    // Key 8 is Backspace. It is tried before anything has been selected, when there is nothing to
    // go back to.
    dialog->OnKey(8, true);
    EXPECT_EQ(dialog->GetSelected(), -1) << "an empty history does nothing";
    for (int k : {0, 1, 2})
        dialog->CheckCell(k);
    const int32_t plank = Index("plank");
    // FocusResource() turns to the resource's tab and page and returns its cell there, but does
    // not select it. CheckCell() on that cell does, which is why the tests call the two in this
    // order.
    EXPECT_EQ(dialog->FocusResource(plank), 0);
    EXPECT_EQ(InventoryDialog::GetCurrentGroup(), 1);
    dialog->CheckCell(0);
    EXPECT_EQ(dialog->GetSelected(), plank);
    EXPECT_TRUE(Element("undo")->IsVisible());
    // After stone, coal, gold and plank the history holds the first three, as the very first
    // selection had none before it to store. Each Backspace takes the newest: gold, coal, stone,
    // and then the history is empty.
    for (const char* expected : {"gold", "coal", "stone"})
    {
        dialog->OnKey(8, true);
        EXPECT_EQ(dialog->GetSelected(), Index(expected));
    }
    EXPECT_TRUE(dialog->GetHistory().empty());
    EXPECT_FALSE(Element("undo")->IsVisible());
    EXPECT_EQ(InventoryDialog::GetCurrentGroup(), 0) << "focusing went back to the first tab";
}

TEST_F(InventoryDialogTest, TheCounterCyclesTheMultiplierWithTheTableButton)
{
    SpineLayoutManager* buttons = SpineLayoutManager::Instance();
    // Reads the animation of the "table" button afresh at each call, so the same lambda serves
    // before and after a change.
    const auto playing = [buttons] { return buttons->GetAnimation(HashString("table")); };
    EXPECT_EQ(playing(), HashString("1_idle"));
    // From 1 the releases give 10, 50, 1 and 10 again. The multiplier changes at the release
    // itself, while the button still plays its change.
    for (int32_t expected : {10, 50, 1, 10})
    {
        Release(Element("counter"));
        EXPECT_EQ(dialog->GetProduceMultiplier(), expected);
        // Reports the end of the animation now playing, as the animator would. This is what takes
        // the button from a change such as "1_to_10" to the idle of the new value.
        dialog->OnTableSpineEvent(playing(), HashString("table"));
    }
    EXPECT_EQ(playing(), HashString("10_idle"));
    Release(Element("counter")); // 10_to_50, unfinished
    // The first release began the change from 10 to 50 and its end was never reported. The second
    // one must go on from 50, the value already in force, not from the last idle state.
    Release(Element("counter"));
    EXPECT_EQ(playing(), HashString("50_to_1")) << "continues from the change";
    EXPECT_EQ(dialog->GetProduceMultiplier(), 1);
    Release(Element("counter"));
    EXPECT_EQ(dialog->GetProduceMultiplier(), 10);

    // The change from 1 to 10 is still unfinished here, so selecting has to put back both the
    // number and the animation at once, without waiting for the end event.
    dialog->CheckCell(0);
    EXPECT_EQ(dialog->GetProduceMultiplier(), 1) << "a new selection crafts single batches again";
    EXPECT_EQ(playing(), HashString("1_idle"));
}

TEST_F(InventoryDialogTest, CraftingWithAnEmptyTableFillsItFirst)
{
    Helper::Instance();
    dialog->FocusResource(Index("wall"));
    dialog->CheckCell(0);
    ASSERT_EQ(dialog->GetSelected(), Index("wall"));
    VoduvTablePanel* table = dialog->GetTable();
    // The pattern is only what the recipe asks for, the slots are what really lies in the grid.
    // After a selection the pattern is filled and the slots are still empty.
    EXPECT_EQ(table->GetPatternResource(3), Index("stone")) << "the recipe shows as hints";
    EXPECT_TRUE(table->IsGridEmpty());
    // One release does three things: it lays out two stones, crafts one wall from them and lays
    // out two more. From a stock of 5 that leaves 5 - 2 - 2 = 1.
    Release(Element("apply_voduv"));
    EXPECT_EQ(table->GetResultResource(), Index("wall"));
    EXPECT_EQ(table->GetResultCount(), 1);
    EXPECT_TRUE(dialog->IsTechInfoDirty());
    EXPECT_EQ(Res("stone").GetStockCount(), 1) << "one batch crafted, the next one laid out";
    EXPECT_EQ(table->GetSlotResource(3), Index("stone"));

    // Clear gives the laid-out stones back.
    Release(Element("clear"));
    EXPECT_TRUE(table->IsGridEmpty());
    // Only the two stones of the second layout come back, 1 + 2 = 3. The two that went into the
    // finished wall stay spent.
    EXPECT_EQ(Res("stone").GetStockCount(), 3);
}

TEST_F(InventoryDialogTest, ResourcesInTheGridShowTheirTitleWhileThePointerRestsOnThem)
{
    VoduvTablePanel* table = dialog->GetTable();
    ASSERT_NE(table->GetHint(), nullptr);
    engLayoutObject* grid = Element("voduv_group");
    // The slot is set directly and not by a drop, so UpdateButtons() has to be called to bring the
    // icons and tooltips in line with it.
    table->SetSlot(3, Index("stone"));
    table->UpdateButtons();
    // Held by reference, so the lookups after the slot is emptied see the current entries. The
    // iterator below is used before that change only.
    const auto& tooltips = table->GetHint()->GetRegistry();
    const auto entry = tooltips.find(grid->GetChild(3));
    ASSERT_NE(entry, tooltips.end());
    // Titles are stored as UTF-8, while the layout texts and tooltips are UTF-16.
    const std::u16string stone = Utf8ToWideString(Res("stone").title.c_str());
    EXPECT_EQ(entry->second.text, stone);
    EXPECT_EQ(tooltips.count(grid->GetChild(4)), 0u) << "an empty position has no tooltip";
    // The window passes the pointer on: resting on the stone shows the hint panel with its title.
    const vec2i at = At(grid->GetChild(3));
    // The move tells the window where the pointer is, and the following Update() lets the hint
    // appear; neither is checked alone.
    dialog->OnPointer(engLayoutObject::kMove, at.x, at.y);
    dialog->Update(0.1f);
    engLayoutObject* panel = Element("Hint");
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->IsVisible());
    EXPECT_EQ(table->GetHint()->GetCurrentObject(), grid->GetChild(3));
    // Taken out again, the position loses its tooltip.
    table->SetSlot(3, -1);
    table->UpdateButtons();
    EXPECT_EQ(tooltips.count(grid->GetChild(3)), 0u);
}

// The cell tooltip writes the title as the argument of its "title" text: the shipped layout's
// text must hold the string table's placeholder, or the panel shows up empty.
TEST_F(InventoryDialogTest, ResourcesInTheCellsShowTheirTitleOnTheCellTooltip)
{
    const std::filesystem::path source = std::filesystem::path(std::getenv("QM_SOURCE_DIR"));
    std::filesystem::create_directories("lang");
    std::filesystem::copy_file(source / "content/lang/strings.csv", "lang/strings.csv",
                               std::filesystem::copy_options::overwrite_existing);
    ASSERT_TRUE(engStringTable::Instance()->Load("lang/strings.csv"));
    // The window was built in SetUp(), before this table was loaded, so its texts must be resolved
    // again to pick up the table's strings and their placeholders.
    dialog->GetLayout()->RefreshTexts();
    LayoutHintEquip* tooltip = dialog->GetEquipHint();
    ASSERT_NE(tooltip, nullptr);
    ASSERT_NE(tooltip->GetHintObject(), nullptr);
    auto* title = dynamic_cast<engLayoutText*>(tooltip->GetHintObject()->FindByVar("title"));
    ASSERT_NE(title, nullptr);
    // The drawn text may be split into several runs, so they are joined before the comparison with
    // the title.
    auto shown = [&] {
        std::u16string text;
        for (int i = 0; i < title->GetRunCount(); ++i)
            text += title->GetRun(i).text;
        return text;
    };
    // Coal comes first and stone second, so the second round also shows that a tooltip already
    // open changes over when the pointer moves to another cell.
    for (const auto& [cell, name] : {std::pair{1, "coal"}, std::pair{0, "stone"}})
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(tooltip->GetObjectResource(Cell(cell)), Index(name));
        const vec2i at = At(Cell(cell));
        dialog->OnPointer(engLayoutObject::kMove, at.x, at.y);
        dialog->Update(0.1f);
        EXPECT_TRUE(tooltip->IsShown());
        EXPECT_EQ(tooltip->GetCurrentObject(), Cell(cell));
        EXPECT_EQ(shown(), Utf8ToWideString(Res(name).title.c_str()));
        // A correct string alone would not prove that anything is visible. Counting the elements
        // makes sure that the font produced glyphs for it.
        EXPECT_GT(title->GetElementCount(), 0) << "the title's glyphs are drawn";
    }
    // The table is the process's: leave it empty, as the other tests find it.
    engStringTable::Instance()->Load("lang/missing.csv");
}
TEST_F(InventoryDialogTest, ARefusedCraftShowsItsReasonOnTheWindowsHelpNote)
{
    // The rune can be crafted from one coal in the first slot, but it is "magic" and gets stock
    // below. Owning it already is what makes the craft refuse.
    Load(std::string(kRecipes) + R"(<recipe name="rune" produce="rune" ingredients="coal-1"/>)",
         std::string(kResources) + R"(<resource name="rune" application="equip" properties="allow_voduv,magic"/>)");
    for (Recipe& recipe : world.GetRecipes())
        recipe.enabled = recipe.allowed = true;
    for (const char* name : {"coal", "rune"})
        Res(name).SetStockCount(5);
    Open();
    VoduvTablePanel* table = dialog->GetTable();
    table->SetSlot(0, Index("coal"));
    // Setting the slot by hand does not go through a drop, so the match is looked up explicitly.
    // The assertion after it makes sure the craft is refused for the spell, not for lack of a
    // recipe.
    table->FindMatchingRecipe();
    ASSERT_EQ(table->GetMatchingRecipe(), Named("rune").index);
    EXPECT_FALSE(table->Voduv()) << "the spell is known already";
    // The refused craft only leaves a note with the helper, and the helper's own Update() makes
    // the note visible on the element.
    Helper::Instance()->Update(0.5f);
    EXPECT_TRUE(Element("HelpHint")->IsVisible());
    const auto& notes = Helper::Instance()->GetHints();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].hintObject, Element("HelpHint"));
    EXPECT_EQ(std::string(notes[0].text.c_str()), "SpellAlreadyAvailable");
    EXPECT_EQ(table->GetSlotResource(0), Index("coal")) << "the grid stays";
}

TEST_F(InventoryDialogTest, TakingApartLeavesTheNextUnitOrResetsAfterTheLast)
{
    // Five ingredients are needed so that the share lost is more than the minimum of one: 30 % of
    // 5 is 1.5.
    Load(R"(<recipe name="wall" produce="wall" ingredients="stone-1,stone-2,stone-3,stone-4,stone-5"/>)", kResources);
    for (Recipe& recipe : world.GetRecipes())
        recipe.enabled = recipe.allowed = true;
    Res("wall").SetStockCount(2);
    Res("stone").SetStockCount(0);
    Open();
    VoduvTablePanel* table = dialog->GetTable();
    dialog->FocusResource(Index("wall"));
    const vec2i product = At(Element("voduv_result"));
    // The payload is put together by hand instead of by GetDragData(): kind "inv" and a cell of
    // the grid are what OnDrop() is given to find the wall. Cell 0 is right because the focus has
    // just turned to the wall's tab.
    DragData drag;
    drag.valid = true;
    drag.kind = "inv";
    drag.element = Cell(0);
    // Dropping on the product cell, not on an ingredient slot, places the wall to be taken apart.
    // One unit leaves the stock at once, 2 - 1 = 1.
    ASSERT_TRUE(dialog->OnDrop(drag, product));
    EXPECT_TRUE(table->IsPlacedItem());
    EXPECT_EQ(Res("wall").GetStockCount(), 1);

    Release(Element("extract"));
    // Two of the five stones are lost and three return. The second wall moves from the stock to
    // the product cell by itself, so its stock is 0 while one is still to be taken apart.
    EXPECT_EQ(Res("stone").GetStockCount(), 3) << "five entries less max(1, 30 %)";
    EXPECT_EQ(table->GetResultCount(), 1) << "the next unit waits on the product cell";
    EXPECT_EQ(Res("wall").GetStockCount(), 0);
    EXPECT_FALSE(dialog->GetFlyingIngredients().empty());
    Release(Element("extract"));
    EXPECT_EQ(table->GetResultCount(), 0);
    EXPECT_EQ(table->GetResultResource(), -1) << "the last unit resets the table";
}

TEST_F(InventoryDialogTest, DragsMoveItemsBetweenGridAndTableThroughTheStock)
{
    VoduvTablePanel* table = dialog->GetTable();
    engLayoutObject* slots = Element("voduv_group");
    // The payload is made from the point alone: the window finds the cell there and the resource
    // in it. An invalid payload means that nothing can be picked up at that point.
    DragData drag = dialog->GetDragData(At(Cell(0)));
    ASSERT_TRUE(drag.valid);
    EXPECT_EQ(drag.kind, "inv");
    EXPECT_EQ(drag.itemId, Index("stone"));
    // A drop from the grid into the table takes one unit out of the stock, 5 to 4. Units in the
    // table are no longer counted there.
    ASSERT_TRUE(dialog->OnDrop(drag, At(slots->GetChild(3))));
    EXPECT_EQ(table->GetSlotResource(3), Index("stone"));
    EXPECT_EQ(Res("stone").GetStockCount(), 4);
    drag = dialog->GetDragData(At(Cell(1)));
    ASSERT_TRUE(dialog->OnDrop(drag, At(slots->GetChild(4))));
    EXPECT_EQ(table->GetSlotResource(4), Index("coal"));

    // A table item dropped on an occupied table cell swaps with it.
    DragData fromTable = dialog->GetDragData(At(slots->GetChild(3)));
    ASSERT_TRUE(fromTable.valid);
    EXPECT_EQ(fromTable.kind, "table");
    // A swap stays within the table, so both stocks keep their 4. Only moves across the border
    // between table and grid may change the stock.
    ASSERT_TRUE(dialog->OnDrop(fromTable, At(slots->GetChild(4))));
    EXPECT_EQ(table->GetSlotResource(4), Index("stone"));
    EXPECT_EQ(table->GetSlotResource(3), Index("coal"));
    EXPECT_EQ(Res("stone").GetStockCount(), 4);
    EXPECT_EQ(Res("coal").GetStockCount(), 4);
    // Dropped on the grid it goes back to the stock.
    fromTable = dialog->GetDragData(At(slots->GetChild(3)));
    // Cell 5 is empty, as the first tab lists three items. An item from the table may be let go
    // over a cell that holds nothing, and it still returns to the stock.
    ASSERT_TRUE(dialog->OnDrop(fromTable, At(Cell(5))));
    EXPECT_EQ(table->GetSlotResource(3), -1);
    EXPECT_EQ(Res("coal").GetStockCount(), 5);

    struct Refusal
    {
        const char* what;
        DragData data;
        vec2i point;
    };
    // "drag" still holds the valid coal payload from cell 1. Each refusal changes one thing, the
    // kind, the source cell or the target, so each condition is tested by itself.
    DragData outsider = drag;
    outsider.kind = "char_inv";
    DragData badCell = drag;
    badCell.element = Element("apply_voduv");
    const Refusal refusals[] = {
        {"a payload of another kind", outsider, At(slots->GetChild(0))},
        {"a payload whose cell is no grid cell", badCell, At(slots->GetChild(0))},
        {"dropped beside the table", drag, At(Element("apply_voduv"))},
    };
    for (const Refusal& r : refusals)
        EXPECT_FALSE(dialog->OnDrop(r.data, r.point)) << r.what;

    // The spell ("magic") is refused by the table; the idol ("disable_drag") does not leave the grid.
    dialog->FocusResource(Index("spell"));
    // The two properties act at different moments. A "magic" item can be picked up and is turned
    // down at the drop, while "disable_drag" already makes the payload invalid.
    drag = dialog->GetDragData(At(Cell(0)));
    ASSERT_TRUE(drag.valid);
    EXPECT_FALSE(dialog->OnDrop(drag, At(slots->GetChild(0))));
    dialog->FocusResource(Index("idol"));
    EXPECT_FALSE(dialog->GetDragData(At(Cell(0))).valid);
}

TEST_F(InventoryDialogTest, CountsAreShortenedAboveAThousand)
{
    struct Case
    {
        int32_t stock;
        const char16_t* text;
    };
    // The decimal is cut, not rounded: 1999 gives "1.9k". A zero decimal is left out, so 3000 is
    // "3k", and 999 is the last count written in full.
    for (const Case& c : {Case{999, u"999"}, Case{1000, u"1k"}, Case{1999, u"1.9k"}, Case{3000, u"3k"}})
    {
        Res("stone").SetStockCount(c.stock);
        // The count texts are written when the page is refreshed, so the new stock would not show
        // before this call.
        dialog->RefreshPage();
        EXPECT_EQ(CountText(0), c.text);
    }
}

TEST_F(InventoryDialogTest, ANewItemLosesItsMarkWhenDragged)
{
    ASSERT_TRUE(Res("stone").newMark);
    EXPECT_TRUE(Cell(0)->FindByVar("first_time")->IsVisible());
    // Asking for the payload is enough to clear the mark, even with no drop after it.
    // GetDragData() therefore changes state and is no plain query.
    ASSERT_TRUE(dialog->GetDragData(At(Cell(0))).valid);
    EXPECT_FALSE(Res("stone").newMark);
    EXPECT_FALSE(Cell(0)->FindByVar("first_time")->IsVisible());
}

TEST_F(InventoryDialogTest, CloseIsRefusedWhileTheInventoryTutorialRuns)
{
    TutorialDialog::SetBoundLayout(String("ui_inventory"));
    dialog->Close();
    EXPECT_FALSE(dialog->IsClosed());
    // Only a tutorial bound to the inventory's own layout holds the window open. With another
    // layout bound the same call closes it.
    TutorialDialog::SetBoundLayout(String("ui_game"));
    dialog->Close();
    EXPECT_TRUE(dialog->IsClosed());
}

TEST_F(InventoryDialogTest, CtrlEInDebugModeSwitchesTheEditorAndOnlyThenDoItsKeysChangeTheRecipe)
{
    Messager::Instance();
    // The message lines are static and may hold those of earlier tests, which would spoil the
    // checks for an empty list below.
    Messager::Clear();
    dialog->CheckCell(0);
    // The editor's keys work on the recipe selected in the table, so the wall's recipe is chosen
    // there although the selected item is the stone.
    dialog->GetTable()->SelectRecipe(Named("wall").index, true);
    // Ctrl is not part of the key event but read from the shared input state. It is set just for
    // the one call and put back, so no later press inherits it.
    const auto press = [this](int32_t key, bool ctrl) {
        engInput::Instance()->ctrl = ctrl ? 1 : 0;
        const bool taken = dialog->OnKey(key, true);
        engInput::Instance()->ctrl = 0;
        return taken;
    };
    // E without Ctrl, or with Ctrl outside debug mode, changes nothing and posts nothing.
    DebugMode::Set(false);
    press('E', false);
    press('E', true);
    EXPECT_FALSE(dialog->IsEditorMode());
    EXPECT_TRUE(Messager::GetLines().empty());
    // With the editor off its keys do nothing.
    for (const int32_t key : {0x6B, 0x6D, int32_t{'H'}})
        press(key, false);
    press('S', true);
    EXPECT_EQ(Named("wall").produceCount, 1);
    EXPECT_TRUE(Messager::GetLines().empty());

    DebugMode::Set(true);
    press('E', false);
    EXPECT_FALSE(dialog->IsEditorMode()) << "Ctrl is needed";
    EXPECT_TRUE(press('E', true));
    EXPECT_TRUE(dialog->IsEditorMode());
    EXPECT_TRUE(Element("editor_mode")->IsVisible());
    ASSERT_FALSE(Messager::GetLines().empty());
    EXPECT_EQ(Messager::GetLines().back().text, String("Recipe editor enabled"));
    EXPECT_EQ(Messager::GetLines().back().id, -1);

    // The rows build on each other, so each expects the full state left by the ones before. The
    // count, for example, goes 1, 2, 3 with two presses of plus and back to 2 with minus.
    const struct
    {
        int32_t key;
        bool ctrl;
        int32_t workplace;
        int32_t group;
        int32_t produce;
    } cases[] = {
        {'3', false, 0, 3, 1},              // a number alone sets the group
        {'3', true, Prop_lab, 3, 1},        // with Ctrl the workplace
        {'1', true, Prop_smithy, 3, 1},     //
        {'6', true, Prop_millstone, 3, 1},  //
        {'6', false, Prop_millstone, 3, 1}, // 6 alone: nothing
        {'0', true, 0, 3, 1},               // no needs
        {0x6B, false, 0, 3, 2},             // keypad plus
        {0x6B, true, 0, 3, 3},
        {0x6D, false, 0, 3, 2}, // keypad minus
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.key) + (c.ctrl ? " with Ctrl" : ""));
        press(c.key, c.ctrl);
        EXPECT_EQ(Named("wall").workplace, c.workplace);
        EXPECT_EQ(Named("wall").group, c.group);
        EXPECT_EQ(Named("wall").produceCount, c.produce);
    }
    // A key the editor does not know is reported as not taken, which leaves it to others.
    EXPECT_FALSE(press('Q', false));
    // H lists the twelve help lines.
    const size_t before = Messager::GetLines().size();
    press('H', false);
    EXPECT_EQ(Messager::GetLines().size(), before + 12);
    // The switch stays on when debug mode goes off, but only debug mode switches it.
    DebugMode::Set(false);
    press('E', true);
    EXPECT_TRUE(dialog->IsEditorMode());
    press('3', false);
    EXPECT_EQ(Named("wall").group, 3);
    // Backspace still undoes the selection in editor mode.
    dialog->CheckCell(1);
    EXPECT_TRUE(press(8, false));
    EXPECT_EQ(dialog->GetSelected(), Index("stone"));
    DebugMode::Set(true);
    press('E', true);
    EXPECT_FALSE(dialog->IsEditorMode());
    EXPECT_EQ(Messager::GetLines().back().text, String("Recipe editor disabled"));
    // Debug mode is global and the fixture does not reset it, so the test must leave it off
    // itself.
    DebugMode::Set(false);
}

TEST_F(InventoryDialogTest, AFrameDrawsSmallIconsAtTheirSizeAndFitsLargeOnes)
{
    // The sizes lie on both sides of the limit of 65: 64 by 40 fits as it is, 80 by 30 is too
    // wide.
    engine.AddPicture(u"gfx/resources/stone", 64, 40);
    engine.existing.insert(u"gfx/resources/stone.png");
    engine.AddPicture(u"gfx/resources/coal", 80, 30);
    engine.existing.insert(u"gfx/resources/coal.png");
    std::string resources = kResources;
    // The numbers 13 and 12 are the lengths of the replaced title attributes. They must change
    // along with the titles, or the XML would be damaged.
    resources.replace(resources.find(R"(title="Stone")"), 13, R"(title="Stone" file="gfx/resources/stone")");
    resources.replace(resources.find(R"(title="Coal")"), 12, R"(title="Coal" file="gfx/resources/coal")");
    Load(kRecipes, resources);
    for (const char* name : {"stone", "coal", "gold"})
        Res(name).SetStockCount(5);
    Open();
    ASSERT_GE(dialog->GetCells().size(), 2u);
    // Twenty steps of 0.1 give two seconds.
    for (int i = 0; i < 20; ++i)
        dialog->Update(0.1f); // the window has faded in
    RecordingRenderEngine recorder;
    // The recorder gets the same pictures and files as the usual engine, so icon sizes are the
    // same and the scales come out as in normal drawing.
    recorder.pictures = engine.pictures;
    recorder.existing = engine.existing;
    engSetEngine(&recorder);
    dialog->Draw();
    // Put back straight after the one Draw() call. The recorder is local, so the engine pointer
    // must not still point to it when the test ends.
    engSetEngine(&engine);
    std::vector<std::string> icons;
    for (const std::string& call : recorder.calls)
        if (call.rfind("DrawImage", 0) == 0)
            icons.push_back(call);
    // Looks for a draw call with the given position, no rotation and the same scale on both axes.
    // The match is made on text, so the number format here has to be the one the recorder writes.
    const auto drawnAt = [&icons](const vec2f& at, float scale) {
        char head[96];
        std::snprintf(head, sizeof head, " %.7g %.7g 0 %.7g %.7g", double(at.x), double(at.y), double(scale),
                      double(scale));
        for (const std::string& call : icons)
            if (call.find(head) != std::string::npos)
                return true;
        return false;
    };
    EXPECT_TRUE(drawnAt(dialog->GetCells()[0].position, 1.0f)) << "64 by 40 keeps its size";
    // The longer side decides the scale: 65 / 80 = 0.8125, which makes the picture 65 wide and
    // about 24 high and keeps its proportions.
    EXPECT_TRUE(drawnAt(dialog->GetCells()[1].position, 65.0f / 80.0f)) << "80 by 30 is fitted into 65";
}

TEST_F(InventoryDialogTest, AReleaseOverACellChecksIt)
{
    // Unlike Release(), this goes the whole way from the pointer through the layout. The move
    // makes the cell the hovered one, and the selection is read only after an Update().
    dialog->OnPointer(engLayoutObject::kMove, At(Cell(1)).x, At(Cell(1)).y);
    EXPECT_TRUE(dialog->OnPointer(engLayoutObject::kLeftUp, At(Cell(1)).x, At(Cell(1)).y));
    dialog->Update(0.0f);
    EXPECT_EQ(dialog->GetSelected(), Index("coal"));
    EXPECT_TRUE(static_cast<engLayoutButton*>(Cell(1))->IsChecked());
}

TEST_F(InventoryDialogTest, APressOutsideTheWindowClosesItAndStillReachesTheHudsControl)
{
    MakeHud();
    struct Case
    {
        const char* what;
        const char* on;
        bool closed;
        bool consumed;
    };
    // "consumed" is compared only where the window closes, so its value in the first row has no
    // effect.
    const Case cases[] = {
        {"on the HUD's panel area", "hit_p1", false, false},
        {"on the HUD's control beside it", "hit_p", true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new window for each case, as the one before may have been closed.
        Open();
        const vec2i point = At(hud->FindElement(c.on));
        // Makes sure that the point is outside the window. Otherwise a window staying open in the
        // first case would prove nothing about the HUD area.
        ASSERT_FALSE(Element("hittest")->HitTest(point));
        const bool consumed = dialog->OnPointer(engLayoutObject::kLeftDown, point.x, point.y);
        EXPECT_EQ(dialog->IsClosed(), c.closed);
        if (c.closed)
        {
            EXPECT_EQ(consumed, c.consumed);
        }
    }
    Open();
    // This point is far from the window and from both HUD areas.
    dialog->OnPointer(engLayoutObject::kLeftDown, 5000, 5000);
    EXPECT_TRUE(dialog->IsClosed()) << "elsewhere outside: closed, the press taken";
}

TEST_F(InventoryDialogTest, AFreshBlockFliesToTheFirstFreeQuickSlotOnce)
{
    MakeHud();
    const int32_t wall = Index("wall");
    const auto craftWall = [this] {
        dialog->FocusResource(Index("wall"));
        dialog->CheckCell(0);
        // Four stones are enough for one wall and for the next layout of two. The stock is set at
        // each call, so every craft starts with the same amount.
        Res("stone").SetStockCount(4);
        Release(Element("apply_voduv"));
        dialog->GetTable()->ReturnResult(true); // collected into the stock
    };
    // The first slot is occupied beforehand, so the block has to go to slot 1. This tells the
    // first free slot from simply the first one.
    hud->SetSlot(0, Index("stone"));
    craftWall();
    EXPECT_EQ(hud->GetSlot(1), wall) << "the first free slot";
    EXPECT_FALSE(hud->GetSlotFlag(1));
    craftWall();
    int32_t held = 0;
    // Counts through all slots, not only the nine of the page shown, so a second copy on another
    // page would be found too.
    for (int32_t i = 0; i < FastPanelDialog::kSlotCount; ++i)
        held += hud->GetSlot(i) == wall;
    EXPECT_EQ(held, 1) << "already in a slot: no slot changes";

    // Also overwrites the wall in slot 1. The block is then in no slot and would need a place, but
    // none is free.
    for (int32_t i = 0; i < FastPanelDialog::kSlotCount; ++i)
        hud->SetSlot(i, Index("coal"));
    craftWall();
    for (int32_t i = 0; i < FastPanelDialog::kSlotCount; ++i)
        EXPECT_EQ(hud->GetSlot(i), Index("coal")) << "every slot taken: none changes";
}

TEST_F(InventoryDialogTest, AClickOnAnEmptyTableCellShowsWhereItsIngredientIsListed)
{
    // The focus and the check select the wall, which puts its recipe into the table as hints. The
    // slots themselves remain empty, as the click on a hint needs.
    dialog->FocusResource(Index("wall"));
    dialog->CheckCell(0);
    ASSERT_EQ(InventoryDialog::GetCurrentGroup(), 2);
    engLayoutObject* slots = Element("voduv_group");
    Release(slots->GetChild(0)); // no hint there
    EXPECT_EQ(InventoryDialog::GetCurrentGroup(), 2);
    // Slot 3 is empty but has the stone as its pattern, and stone is listed in tab 0. Slot 0,
    // clicked before, has no pattern and so leaves the tab alone.
    Release(slots->GetChild(3)); // the hinted stone
    EXPECT_EQ(InventoryDialog::GetCurrentGroup(), 0) << "the stone's tab";
    EXPECT_EQ(dialog->GetSelected(), Index("wall")) << "nothing else is selected";
}

namespace
{
// Answers with fixed values except for the biome flag, which a test may switch while the window is
// open.
class BiomeSession final : public GameSession::ISource
{
public:
    int32_t GetNetworkMode() const override { return 0; }
    GameSession::Peers GetPeers() const override { return {}; }
    bool IsBiomeLevel() const override { return biome; }
    bool IsFullLight() const override { return false; }
    bool IsPointerLightOff() const override { return false; }
    bool IsCrasherMode() const override { return false; }
    bool biome = false;
};

// The window in a game of the second network layer with the player's warehouse built.
class InventoryExchangeTest : public InventoryDialogTest
{
protected:
    void SetUp() override
    {
        // The base fixture has already opened a window before any network state exists. This is
        // why Open() is called a second time at the end, when warehouse, store and session are
        // ready.
        InventoryDialogTest::SetUp();
        NetworkHelper::SetHlkClientExists(true);
        NetworkHelper::SetGameNetworkMode(2);
        NetworkHelper::SetOwnSharedWarehouse(true);
        HLK_ImportResourcesManager::Get().Reset();
        HLK_ImportResourcesManager::Get().SetWarehouseIdentity(0x0000000700000009ull);
        HLK_CargoController::GetShipments().clear();
        Store::Init();
        // The store is started before the achievements that rest on it, and TearDown() stops them
        // in the opposite order.
        StoreAchievements::Init(nullptr);
        Store::RunCallbacks(); // the user's statistics arrive
        GameSession::SetSource(&session);
        Res("stone").sharedCount = 4;
        Open();
        // The exchange buttons work on the selected resource, so stone is selected for all the
        // tests: 5 in the own stock and 4 in the warehouse.
        dialog->CheckCell(0);
        ASSERT_EQ(dialog->GetSelected(), Index("stone"));
    }
    void TearDown() override
    {
        // The window goes first, while the session, the store and the network state it works with
        // are still there.
        dialog = nullptr;
        // The source points to a member of this fixture and must be taken back before the fixture
        // is destroyed.
        GameSession::SetSource(nullptr);
        StoreAchievements::Shutdown();
        Store::Shutdown();
        // Only a test that needs a lobby creates one, hence the check.
        if (Lobby::Instance())
            Lobby::DestroyInstance();
        NetworkHelper::SetHlkClientExists(false);
        NetworkHelper::SetGameNetworkMode(0);
        NetworkHelper::SetOwnSharedWarehouse(false);
        NetworkHelper::GetSentMessages().clear();
        HLK_ImportResourcesManager::Get().Reset();
        HLK_CargoController::GetShipments().clear();
        InventoryDialogTest::TearDown();
    }
    // A press of the exchange button (over it), later its release.
    void Press(const char* name)
    {
        engLayoutObject* button = Element(name);
        dialog->GetLayout()->HandleInput(engLayoutObject::kMove, At(button));
        // A "click" only starts the hold and moves nothing by itself. Units move in Update() while
        // the button is held and once more at the release.
        dialog->OnRequest(engRequest(button, engLayoutObject::kRequestEvent, name, engRequestParam::FromText("click")));
    }
    std::u16string Shown(const char* name) const { return static_cast<engLayoutText*>(Element(name))->GetArgument(1); }
    int32_t Stock(const char* name) { return Res(name).GetStockCount(); }

    BiomeSession session;
};
} // namespace

TEST_F(InventoryExchangeTest, AShortClickMovesOneUnitAndAHeldButtonRepeatsAfterItsDelay)
{
    EXPECT_TRUE(Element("hearthlinkl_info")->IsVisible());
    EXPECT_TRUE(dialog->IsExportAllowed());
    EXPECT_TRUE(Element("export")->IsEnabled());
    EXPECT_EQ(Shown("self_count"), u"5");
    EXPECT_EQ(Shown("global_count"), u"4");

    Press("export");
    Release(Element("export"));
    EXPECT_EQ(dialog->GetExportList().size(), 1u) << "a short click moves one unit";
    EXPECT_EQ(Stock("stone"), 4);

    Press("export");
    // The times add up to 0.3, 0.45, 0.55 and 0.56 s, where the first repeat comes; then 0.66 s is
    // too early for the next and 0.76 s brings it. The last frame of 0.2 s adds one unit, so a
    // long frame does not make up for missed repeats.
    const struct
    {
        float dt;
        size_t units;
    } frames[] = {{0.3f, 1}, {0.15f, 1}, {0.1f, 1}, {0.01f, 2}, {0.1f, 2}, {0.1f, 3}, {0.2f, 4}};
    for (const auto& f : frames)
    {
        dialog->Update(f.dt);
        EXPECT_EQ(dialog->GetExportList().size(), f.units);
    }
    Release(Element("export"));
    EXPECT_EQ(dialog->GetExportList().size(), 5u) << "one more on the release over the button";
    dialog->Update(1.0f);
    EXPECT_EQ(dialog->GetExportList().size(), 5u) << "released: no more";
    EXPECT_EQ(Stock("stone"), 0);
    // The warehouse's own 4 stay as they are until the goods are shipped. The five listed units
    // are shown beside them in green.
    EXPECT_EQ(Shown("global_count"), u"4<green> +5</green>");
    EXPECT_FALSE(dialog->IsExportAllowed()) << "nothing left here";
    EXPECT_FALSE(Element("export")->IsEnabled());
}

TEST_F(InventoryExchangeTest, ExportsTakenBackAndWarehouseRequestsKeepTheBalance)
{
    for (int i = 0; i < 3; ++i)
        Release(Element("export"));
    // An import first takes back units from the export list: 3 - 2 = 1 is left and the stock is 5
    // - 1 = 4. The warehouse is not involved in that.
    for (int i = 0; i < 2; ++i)
        Release(Element("import"));
    dialog->Update(0.0f);
    EXPECT_EQ(dialog->GetExportList(), std::vector<int32_t>{Index("stone")});
    EXPECT_EQ(Stock("stone"), 4);
    EXPECT_EQ(Shown("global_count"), u"4<green> +1</green>");
    EXPECT_EQ(HLK_ImportResourcesManager::Get().GetRequestCount(), 0) << "no warehouse unit asked yet";

    // With no listed export left, an import asks the warehouse for a unit.
    Release(Element("import"));
    // The first of these two imports removes the last listed export, and the second finds the list
    // empty. That is why just one request is sent.
    Release(Element("import"));
    EXPECT_TRUE(dialog->GetExportList().empty());
    EXPECT_EQ(Res("stone").sharedPending, 1);
    EXPECT_EQ(HLK_ImportResourcesManager::Get().GetRequestCount(), 1);
    ASSERT_FALSE(NetworkHelper::GetSentMessages().empty());
    // The answer grants the unit: exporting it gives it back, shown as yellow on our side.
    HLK_ImportResourcesManager::Get().GetImportList().push_back(Index("stone"));
    Res("stone").sharedPending = 0;
    Res("stone").sharedCount = 3;
    dialog->RefreshExchange();
    EXPECT_EQ(Shown("self_count"), u"5<yellow> +1</yellow>");
    // A granted unit is handed back before the own stock is touched, so the stock stays 5 and the
    // export list empty. Handing it back is a request too, which raises the count from 1 to 2.
    Release(Element("export"));
    EXPECT_TRUE(HLK_ImportResourcesManager::Get().GetImportList().empty());
    EXPECT_EQ(HLK_ImportResourcesManager::Get().GetRequestCount(), 2);
    EXPECT_TRUE(dialog->GetExportList().empty()) << "given back, not taken from the stock";
    EXPECT_EQ(Stock("stone"), 5);
}

TEST_F(InventoryExchangeTest, AFullPipelineDisablesBothButtonsAndClearingIsHiddenWhenEmpty)
{
    EXPECT_FALSE(Element("clear_imports")->IsVisible()) << "nothing in transit";
    EXPECT_EQ(static_cast<engLayoutText*>(Element("process_count"))->GetArgument(1), u"50");
    // The limit of 50 counts cargo in transit and listed exports together: 45 + 5 leaves 0. Stone
    // would also run out here, but the import button is disabled as well, and that one does not
    // depend on the own stock.
    HLK_ImportResourcesManager::Get().SetCargoInTransit(45);
    for (int i = 0; i < 5; ++i)
        Release(Element("export"));
    dialog->RefreshExchange();
    EXPECT_EQ(static_cast<engLayoutText*>(Element("process_count"))->GetArgument(1), u"0");
    EXPECT_FALSE(Element("export")->IsEnabled());
    EXPECT_FALSE(Element("import")->IsEnabled());
    EXPECT_TRUE(Element("clear_imports")->IsVisible());
    // Clearing puts the listed exports back.
    HLK_ImportResourcesManager::Get().SetCargoInTransit(0);
    Release(Element("clear_imports"));
    EXPECT_TRUE(dialog->GetExportList().empty());
    EXPECT_EQ(Stock("stone"), 5);
    EXPECT_FALSE(Element("clear_imports")->IsVisible());
    EXPECT_EQ(dialog->GetLayout()->GetRequestCount(), 0) << "its own changes are dropped";
}

TEST_F(InventoryExchangeTest, ClosingShipsTheExportsAndCountsTheDonation)
{
    Release(Element("export"));
    Release(Element("export"));
    HLK_ImportResourcesManager::Get().GetImportList().push_back(Index("coal"));
    // Hiding the window is what sends the goods. The exports go out as the first shipment and the
    // granted imports as the second, and both lists are empty afterwards.
    dialog->Hide();
    ASSERT_EQ(HLK_CargoController::GetShipments().size(), 2u);
    EXPECT_TRUE(HLK_CargoController::GetShipments()[0].exports);
    EXPECT_EQ(HLK_CargoController::GetShipments()[0].units.size(), 2u);
    EXPECT_EQ(HLK_CargoController::GetShipments()[0].from, vec2f(0.0f, 0.0f));
    EXPECT_FALSE(HLK_CargoController::GetShipments()[1].exports);
    EXPECT_TRUE(HLK_ImportResourcesManager::Get().GetImportList().empty());
    EXPECT_TRUE(dialog->GetExportList().empty());
    EXPECT_TRUE(StoreAchievements::IsAchieved(StoreAchievements::kDonatorAchievement));
    // The statistic counts exported units, two here, and not shipments. The granted coal adds
    // nothing to it.
    EXPECT_EQ(StoreAchievements::GetStat(StoreAchievements::kStatGreatDonator), 2);
    // With answers outstanding the granted units wait for the last one; showing clears the mark.
    HLK_ImportResourcesManager::Get().GetImportList().push_back(Index("coal"));
    // One answer is still awaited, so Hide() keeps the granted coal in the list and marks the
    // shipment as deferred instead of sending it.
    HLK_ImportResourcesManager::Get().AddRequests(1);
    dialog->Show();
    dialog->Hide();
    EXPECT_TRUE(HLK_ImportResourcesManager::Get().IsShippingDeferred());
    EXPECT_EQ(HLK_ImportResourcesManager::Get().GetImportList().size(), 1u);
    dialog->Show();
    EXPECT_FALSE(HLK_ImportResourcesManager::Get().IsShippingDeferred());
}

TEST_F(InventoryExchangeTest, WithoutTheWarehouseOrInUnlimitedGamesNothingMoves)
{
    // Each row breaks one condition: no warehouse, unlimited resources, no client. A missing
    // warehouse alone leaves the info panel visible, while the other two hide it.
    const struct
    {
        bool warehouse;
        bool unlimited;
        bool client;
    } cases[] = {{false, false, true}, {true, true, true}, {true, false, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.warehouse) + std::to_string(c.unlimited) + std::to_string(c.client));
        NetworkHelper::SetOwnSharedWarehouse(c.warehouse);
        GameSession::SetUnlimitedResources(c.unlimited);
        NetworkHelper::SetHlkClientExists(c.client);
        dialog->RefreshExchange();
        // Called directly and not through the buttons, so the two methods must check the
        // conditions themselves; a disabled button would not be enough.
        dialog->ExportOne();
        dialog->ImportOne();
        EXPECT_TRUE(dialog->GetExportList().empty());
        EXPECT_EQ(Res("stone").sharedPending, 0);
        EXPECT_EQ(Element("hearthlinkl_info")->IsVisible(), !c.unlimited && c.client);
    }
    // The fixture does not reset this global setting, so it is switched back here for the tests
    // that follow.
    GameSession::SetUnlimitedResources(false);
}

TEST_F(InventoryExchangeTest, GiftsTakeAUnitOnBiomeLevelsAndLeaveTogetherOnClose)
{
    Lobby::CreateInstance();
    EXPECT_FALSE(Element("gift")->IsVisible()) << "not a biome level";
    session.biome = true;
    // Changing the flag alone does not touch the button. Selecting another cell and returning to
    // the stone makes the window decide anew whether a gift can be made.
    dialog->CheckCell(1);
    dialog->CheckCell(0);
    dialog->GetLayout()->Update(0.0f);
    EXPECT_TRUE(Element("gift")->IsVisible());
    Release(Element("gift"));
    Release(Element("gift"));
    // Each gift takes its unit out of the stock when it is queued, 5 - 2 = 3, not when it is sent.
    EXPECT_EQ(Stock("stone"), 3);
    EXPECT_EQ(Lobby::Instance()->GetQueuedGifts().size(), 2u);
    dialog->Hide();
    // Both gifts leave as one parcel of two, so the outer list has one entry and the queue is
    // empty again.
    ASSERT_EQ(Lobby::Instance()->GetSentGifts().size(), 1u);
    EXPECT_EQ(Lobby::Instance()->GetSentGifts()[0].size(), 2u);
    EXPECT_TRUE(Lobby::Instance()->GetQueuedGifts().empty());
}
