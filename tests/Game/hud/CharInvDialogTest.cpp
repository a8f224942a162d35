// The character window on its shipped layout: the dwarves it lists and steps through, the stock
// tabs and pages, the slot rules of equipping, the client's equip request, the checked
// "EquipWorker" event, and the dwarf's armour, attack and vitals; the paged tabs and the item use
// choice of the stock.
#include "Source/Game/hud/CharInvDialog.h"
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/buildings/TrainingDeviceEntity.h"
#include "Source/Game/combat/BattleEntity.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/Creature.h"
#include "Source/Game/dwarves/IHero.h"
#include "Source/Game/dwarves/LimitationBehaviour.h"
#include "Source/Game/dwarves/LycanthropyBehaviour.h"
#include "Source/Game/dwarves/Skills.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/hud/DialogManager.h"
#include "Source/Game/hud/Helper.h"
#include "Source/Game/hud/IHudHost.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "core/GlobalEvents.h"
#include "core/IArguments.h"
#include "core/XmlLoader.h"
#include "framework/engFontManager.h"
#include "framework/engLocal.h"
#include "framework/engStringTable.h"
#include "framework/engXml.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutBar.h"
#include "framework/layout/engLayoutButton.h"
#include "framework/layout/engLayoutHint.h"
#include "framework/layout/engLayoutText.h"
#include "framework/layout/engRequest.h"
#include "tests/Game/render/SpineTestSupport.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{
using Tabs = CharInvDialog::Tabs;
using TabEnum = CharInvDialog::TabEnum;

// Works on the tab container alone, with no world or window. An item is a plain number and -1
// stands for "none", both in the selected cell and in the current tab. The page count rounds up
// and never drops below one: 41 items at 20 a page give 3, and 0 items still give 1.
TEST(TabsContainerTest, PagesOfTwentyAndTheCurrentTab)
{
    struct Case
    {
        const char* description;
        int32_t items;
        int32_t pageCount;
        int32_t selectedCell;
    };
    const Case cases[] = {
        {"an empty tab keeps one page and no selection", 0, 1, -1},
        {"one item", 1, 1, 0},
        {"a full page", 20, 1, 0},
        {"one more than a page", 21, 2, 0},
        {"41 items", 41, 3, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.description);
        Tabs tabs(20);
        tabs.AddTab(TabEnum::Tools);
        for (int32_t i = 0; i < c.items; ++i)
            tabs.Add(TabEnum::Tools, 100 + i);
        // Add only appends; the page count, the selected cell and the current tab are read after
        // UpdatePages has worked them out from the item lists, so the call has to follow the last
        // Add.
        tabs.UpdatePages();
        EXPECT_EQ(tabs.GetTabs()[0].pageCount, c.pageCount);
        EXPECT_EQ(tabs.GetTabs()[0].selectedCell, c.selectedCell);
        EXPECT_EQ(tabs.GetCurrent(), c.items > 0 ? 0 : -1);
    }
    // The third page of 41 shows one item, the other cells are empty.
    Tabs tabs(20);
    tabs.AddTab(TabEnum::Tools);
    tabs.AddTab(TabEnum::Clothes);
    // The numbers added equal their positions in the list, so the ItemAt checks below read
    // directly as list positions.
    for (int32_t i = 0; i < 41; ++i)
        tabs.Add(TabEnum::Clothes, i);
    tabs.Add(TabEnum::Other, 7); // no such tab: nothing
    tabs.UpdatePages();
    EXPECT_EQ(tabs.GetCurrent(), 1) << "the first tab with items";
    // Pages count from 0, so 2 is the third. Cell 0 of it is list position 2 * 20 + 0 = 40, the
    // last of the 41 items; cell 1 would be position 41, past the end, and gives back the fallback
    // passed in, here -1.
    tabs.Current()->page = 2;
    EXPECT_EQ(tabs.ItemAt(0, -1), 40);
    EXPECT_EQ(tabs.ItemAt(1, -1), -1);
    EXPECT_EQ(tabs.GetSelectedItem(-1), 40);
    // Recounting keeps a page that still exists; a page gone goes back to the first.
    tabs.UpdatePages();
    EXPECT_EQ(tabs.GetPage(), 2);
    // Five items fit on one page, so page 2 no longer exists and the recount must return to page
    // 0. Without that the tab would show empty cells although it has items.
    tabs.GetTabs()[1].items.resize(5);
    tabs.UpdatePages();
    EXPECT_EQ(tabs.GetPage(), 0);
    EXPECT_EQ(tabs.GetPageCount(), 1);
    // When the current tab empties, the first tab with items becomes current.
    tabs.GetTabs()[1].items.clear();
    // The item goes into the tab that is not current, while the current one has just been emptied.
    // The recount has to move the current tab from 1 to 0, otherwise the selection would stay on a
    // tab with nothing to select.
    tabs.Add(TabEnum::Tools, 3);
    tabs.UpdatePages();
    EXPECT_EQ(tabs.GetCurrent(), 0);
    EXPECT_EQ(tabs.GetSelectedItem(-1), 3);
}

// The maximum of 30 is split into three thirds of 10, one for each pip, and a pip's scale is how
// much of its third is filled. A value of 15 fills the first, leaves 5 of 10 for the second (0.5)
// and nothing for the third. A value of 0.6 fills 0.06 of the first third, which is under the
// tenth needed to show at all.
TEST(CharInvDialogPips, ThirdsOfTheValueShowFullAndPartPips)
{
    struct Case
    {
        float value;
        std::array<float, 3> scales;
    };
    const Case cases[] = {
        {30.0f, {1.0f, 1.0f, 1.0f}},
        {15.0f, {1.0f, 0.5f, 0.0f}},
        {0.6f, {0.0f, 0.0f, 0.0f}}, // 2 %: a third begun by less than a tenth
        {0.0f, {0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        const auto scales = CharInvDialog::PipScales(c.value, 30.0f, 1.0f);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_NEAR(scales[i], c.scales[i], 1e-4f) << c.value << " pip " << i;
    }
    // The value-initialised array holds three zeros. A maximum of 0 would otherwise mean a
    // division by zero, so this case has its own answer.
    EXPECT_EQ(CharInvDialog::PipScales(5.0f, 0.0f, 1.0f), (std::array<float, 3>{})) << "no maximum, no pips";
}

// The message is one leading byte, 8 bytes of dwarf id, 4 of resource and 4 of slot, 1 + 8 + 4 + 4
// = 17, each number with its lowest byte first. The id and resource use a different value in every
// byte so that a swapped order shows up, and the slot of -1 checks that a negative number travels
// as four 0xFF bytes.
TEST(CharInvDialogMessage, TheEquipRequestIsSeventeenLittleEndianBytes)
{
    const auto bytes = CharInvDialog::EquipRequestMessage(0x1122334455667788ull, 0x01020304, -1);
    const std::array<uint8_t, 17> expected = {80,   0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11,
                                              0x04, 0x03, 0x02, 0x01, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(bytes, expected);
}

// Fixture for the window's tests: it puts the shipped layouts and font beside a small made-up item
// table, creates a world of 20 by 10 and offers helpers to stock items, add dwarves, open the
// window and press its elements. A test prepares dwarves and stock first and calls Open
// afterwards, since the window builds its list and pages when it is shown.
class CharInvDialogTest : public worldtest::WorldDataTest
{
protected:
    // The order matters: the base fixture provides the directory, engine and world used here, the
    // files are written before anything loads them, and the world gets its item table before it is
    // created. QM_SOURCE_DIR must name the source tree, because the layouts and the font are taken
    // from there.
    void SetUp() override
    {
        WorldDataTest::SetUp();
        const std::filesystem::path source = std::filesystem::path(std::getenv("QM_SOURCE_DIR"));
        for (const char* name : {"ui_char_info.xml", "mess_warning.xml", "extra_action_menu.xml"})
        {
            std::ifstream shipped(source / "content/Layouts" / name, std::ios::binary);
            std::stringstream text;
            text << shipped.rdbuf();
            dir.Write(std::string("Layouts/") + name, text.str());
        }
        // The shipped default font, its picture known to the engine: the window's texts use it,
        // and the font catalogue outlives the test.
        std::filesystem::copy(source / "content/fonts", "fonts", std::filesystem::copy_options::recursive);
        // The picture's size is read from the font's own description, so the size given to the
        // test engine agrees with the glyph positions in that file. The picture is registered
        // without its extension, while the list of existing files needs the name with ".png". Both
        // must be in place before LoadFonts.
        engXml description;
        ASSERT_TRUE(description.LoadFile(std::string("fonts/font_000.fnt")));
        int32_t width = 0, height = 0;
        description.GetRoot().GetAttributeInt("imgWidth", width);
        description.GetRoot().GetAttributeInt("imgHeight", height);
        engine.AddPicture(u"fonts/font_000", width, height);
        engine.existing.insert(u"fonts/font_000.png");
        engFontManager::Instance()->LoadFonts();
        // Two skills are defined because the book in the item table teaches both at once; the
        // tests count on exactly two entries being learnt from it.
        dir.Write(Skills::kFile, R"(<skills>
            <skill name="swordsman" title="Swordsman" properties="swordsman=1"/>
            <skill name="archer" title="Archer" properties="archer=1"/>
        </skills>)");
        Skills::LoadDefinitions();
        // The order of the rows is the order in which items appear within a tab, so tests that
        // name a cell by number depend on it. The picks, axes and weapons land in the tools tab,
        // helmets and armour in the clothes tab, and the rest of the equipment in the third. The
        // shield and both bags share the class "item" and differ by their properties alone.
        Resources(R"(<resource name="stone"/>
            <resource name="helmet" title="Helmet" application="equip" class="helmet" properties="armor=0.26"/>
            <resource name="plate" application="equip" class="armor" properties="armor=0.3"/>
            <resource name="tunic" application="equip" class="armor" properties="base_cloth"/>
            <resource name="pick" application="equip" class="pick" properties="attack=1"/>
            <resource name="axe" application="equip" class="axe" properties="attack=2"/>
            <resource name="sword" application="equip" class="weapon" properties="attack=2"/>
            <resource name="shield" application="equip" class="item" properties="armor=0.5"/>
            <resource name="bag" application="equip" class="item" properties="capacity=2"/>
            <resource name="big_bag" application="equip" class="item" properties="capacity=4"/>
            <resource name="elixir" application="equip" properties="elixir"/>
            <resource name="book" application="equip" properties="skill_scroll,skill=swordsman|archer"/>
            <resource name="stuck" application="equip" class="weapon" properties="disable_drag"/>)");
        world.LoadVoduvResources(String("data/voduv_resources.xml"));
        world.Create(20, 10);
        // The health of 30 agrees with what Dwarf() sets. The loader is released after the file is
        // written, as at the other places here that rewrite it, so that definitions read earlier
        // are not used in place of the new text.
        dir.Write("data/creatures.xml", R"(<creatures><creature name="worker"><params><healt value="30"/>
            </params></creature></creatures>)");
        XmlLoader::ReleaseInstance();
        // The store must be running before the achievements start, and its callbacks have to run
        // once before a test reads a statistic. TearDown goes the other way round and shuts the
        // achievements down before the store.
        Store::Init();
        StoreAchievements::Init(nullptr);
        Store::RunCallbacks(); // the user's statistics arrive
        manager = AIManager::Instance();
    }
    // The network role, the client flag and the list of sent messages are shared by the whole
    // process, so they are reset for the next test. The window goes before the managers whose
    // dwarves it shows. Deleting the result of InstanceIfExists is harmless when there is no
    // instance, since deleting null does nothing.
    void TearDown() override
    {
        NetworkHelper::SetRole(NetworkHelper::Role::Alone);
        NetworkHelper::SetHlkClientExists(false);
        NetworkHelper::GetSentMessages().clear();
        dialog = Ref<CharInvDialog>();
        StoreAchievements::Shutdown();
        Store::Shutdown();
        delete GameObjectManager::InstanceIfExists();
        AIManager::ReleaseInstance();
        EnemyManager::ReleaseInstance();
        DialogManager::ReleaseInstance();
        Worker::ResetSharedTables();
        WorldDataTest::TearDown();
    }
    // Indices depend on the table loaded last, so tests look an item up by name each time instead
    // of keeping a number across a reload.
    int32_t Res(const char* name) const { return world.FindResourceIndex(HashString(name)); }
    // Known to the colony, with the count in stock.
    void Stock(const char* name, int32_t count)
    {
        // The item must be in the loaded table, because the result is used straight away. The new
        // mark is cleared here, so a test that wants a marked item has to set the mark after
        // calling Stock.
        VoduvResource* item = VoduvResource::Get(Res(name));
        item->known = true;
        item->newMark = 0;
        item->SetStockCount(count);
    }
    // The health is set after LoadParams, so the explicit 30 of 30 has the last word. Adding the
    // dwarf to the manager is what puts it in the window's list. The creature definitions are read
    // here, so a test with its own definitions writes them before its first dwarf.
    Worker* Dwarf()
    {
        auto* dwarf = new Worker(String("worker"), &world);
        dwarf->SetGravity(false);
        dwarf->LoadParams();
        dwarf->SetTypeCode(Worker::kTypeDwarf);
        dwarf->SetCell(2, 2);
        dwarf->SetHealth(30.0f, 30.0f);
        manager->AddWorker(dwarf);
        return dwarf;
    }
    // The new window is constructed before the previous one is let go, and the returned reference
    // is good until the next Open or the end of the test. Changes made to stock or slots
    // afterwards show once the test calls FillTabs or RefreshPage.
    CharInvDialog& Open()
    {
        dialog = Ref<CharInvDialog>(new CharInvDialog());
        dialog->Show();
        return *dialog;
    }
    // A missing element fails the test but does not stop it: null is returned and the caller
    // decides whether it can go on.
    engLayoutObject* Element(const char* name) const
    {
        engLayoutObject* element = dialog->FindElement(name);
        EXPECT_NE(element, nullptr) << name;
        return element;
    }
    bool Visible(const char* name) const
    {
        engLayoutObject* element = Element(name);
        return element && element->IsVisible();
    }
    // The request goes straight to the window's handler without a pointer position, so a hidden
    // button can be pressed too. The tests of the last page and the last dwarf depend on this:
    // they press a button that is no longer visible and check that the handler itself refuses the
    // step.
    void Click(const char* name)
    {
        engLayoutObject* element = Element(name);
        dialog->OnRequest(
            engRequest(element, engLayoutObject::kRequestEvent, name, engRequestParam::FromText("click")));
    }
    // The value request of a checked cell.
    int32_t Select(engLayoutObject* element)
    {
        return static_cast<int32_t>(
            dialog->OnRequest(engRequest(element, engLayoutObject::kRequestCustom, "", engRequestParam(true))));
    }
    // The number is a position on the shown page, 0 to 19, not an index into the tab's list.
    engLayoutObject* StockCell(int32_t c) const { return Element("inv_group")->GetChild(c); }
    // An empty cell gives an empty string, so a cell without the count element gives "missing"
    // instead and cannot pass for an empty one.
    std::u16string CountText(int32_t c) const
    {
        auto* text = dynamic_cast<engLayoutText*>(StockCell(c)->FindByVar("inv_count"));
        return text ? text->GetText() : u"missing";
    }
    // Uses the element's world position, cut to whole pixels, as the point to press. The pointer
    // and drag tests rely on that point lying on the element itself.
    static vec2i Centre(const engLayoutObject* element)
    {
        const vec2f at = element->GetWorldPosition();
        return vec2i(static_cast<int32_t>(at.x), static_cast<int32_t>(at.y));
    }

    // Borrowed from the singleton and not owned; it is good until TearDown releases the instance.
    AIManager* manager = nullptr;
    Ref<CharInvDialog> dialog;
};

// The window finds its parts by name, so an element renamed in the layout file would otherwise
// show up only as a button that does nothing. The 20 cells must agree with the page size of the
// tabs and the 3 buttons with the number of tabs.
TEST_F(CharInvDialogTest, TheShippedLayoutHasTheNamedElements)
{
    Dwarf();
    Open();
    for (const char* name : {"hittest",     "cells",     "inv_group",    "category", "pages", "prev_page", "next_page",
                             "char_target", "cc",        "release_soul", "skills",   "PC",    "armor",     "attack",
                             "sel_base",    "voduv_but", "char_name",    "eye",      "diary", "dwarfStats"})
        EXPECT_NE(dialog->FindElement(name), nullptr) << name;
    for (int32_t slot = 0; slot < 8; ++slot)
        ASSERT_NE(dialog->GetSlotCell(slot), nullptr) << slot;
    EXPECT_EQ(Element("inv_group")->GetChildCount(), 20);
    EXPECT_EQ(Element("category")->GetChildCount(), 3);
    EXPECT_STREQ(dialog->GetDragName(), "CharInvDialog");
}

// The dwarves are created as first, second, third and listed the other way round, so the window
// opens at the end of the list. The buttons stop at either end, but the space bar wraps: from
// first it goes to third, and one more step forward reaches second.
TEST_F(CharInvDialogTest, OpensOnTheLatestArrivalAndStepsAndWrapsThroughTheDwarves)
{
    Worker* first = Dwarf();
    Worker* second = Dwarf();
    Worker* third = Dwarf();
    CharInvDialog& window = Open();
    // Living dwarves come latest arrival first; with no selection the last listed is shown.
    EXPECT_EQ(window.GetDwarves(), (std::vector<Worker*>{third, second, first}));
    EXPECT_EQ(window.GetCurrentDwarf(), first);
    EXPECT_FALSE(Visible("next_char"));
    EXPECT_TRUE(Visible("prev_char"));
    // The button is already hidden at this point; the press still reaches the handler, which must
    // hold the end of the list by itself.
    Click("next_char");
    EXPECT_EQ(window.GetCurrentDwarf(), first) << "no step past the last";
    // The space bar wraps from the last to the first.
    window.OnKey(32, true);
    EXPECT_EQ(window.GetCurrentDwarf(), third);
    EXPECT_FALSE(Visible("prev_char"));
    Click("prev_char");
    EXPECT_EQ(window.GetCurrentDwarf(), third);
    Click("next_char");
    EXPECT_EQ(window.GetCurrentDwarf(), second);
    window.OnKey(32, false);
    EXPECT_EQ(window.GetCurrentDwarf(), second) << "a released key does not step";
}

// With no dwarf to show, the window closes itself while it is being shown. The reference to that
// first window must not be used after the second Open, which replaces it.
TEST_F(CharInvDialogTest, WithoutDwarvesTheWindowClosesAndAPressOutsideClosesIt)
{
    CharInvDialog& empty = Open();
    EXPECT_TRUE(empty.IsClosed());
    Dwarf();
    CharInvDialog& window = Open();
    EXPECT_FALSE(window.IsClosed());
    const vec2i inside = Centre(Element("hittest"));
    // Either answer from the press is accepted while the window stays open; what the test fixes is
    // that a press inside does not close it. A press outside must both be taken and close the
    // window.
    EXPECT_TRUE(window.OnPointer(engLayoutObject::kLeftDown, inside.x, inside.y) || !window.IsClosed());
    EXPECT_FALSE(window.IsClosed());
    // Left of the window's area.
    EXPECT_TRUE(window.OnPointer(engLayoutObject::kLeftDown, inside.x - 600, inside.y));
    EXPECT_TRUE(window.IsClosed());
}

// Counts up to 999 are shown in full and larger ones in thousands: 1500 becomes "1.5k" and 2000
// becomes "2k", without a needless ".0".
TEST_F(CharInvDialogTest, StockGoesIntoTabsAndPagesWithCounts)
{
    Dwarf();
    struct Case
    {
        const char* item;
        int32_t count;
        TabEnum tab;
        std::u16string shown;
    };
    const Case cases[] = {
        {"helmet", 999, TabEnum::Clothes, u"999"}, {"plate", 1500, TabEnum::Clothes, u"1.5k"},
        {"pick", 2000, TabEnum::Tools, u"2k"},     {"elixir", 3, TabEnum::Other, u"3"},
        {"bag", 1, TabEnum::Other, u"1"},
    };
    for (const Case& c : cases)
        Stock(c.item, c.count);
    Stock("tunic", 4); // a base cloth never shows
    Stock("axe", 0);   // nothing in stock
    CharInvDialog& window = Open();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.item);
        // The tab's enum value is used as its index, so the enum has to keep the order in which
        // the tabs were added: tools, clothes, other.
        const auto& items = window.GetTabs().GetTabs()[static_cast<size_t>(c.tab)].items;
        ASSERT_NE(std::find(items.begin(), items.end(), Res(c.item)), items.end());
    }
    // These compare whole lists, so they also prove that the axe with no stock and the base cloth
    // were left out, which the search above would not notice.
    EXPECT_EQ(window.GetTabs().GetTabs()[0].items, std::vector<int>{Res("pick")});
    EXPECT_EQ(window.GetTabs().GetTabs()[1].items, (std::vector<int>{Res("helmet"), Res("plate")}));
    // The tools tab is current: its one cell shows the count, the others are empty.
    EXPECT_EQ(window.GetTabs().GetCurrent(), 0);
    EXPECT_EQ(CountText(0), u"2k");
    EXPECT_EQ(CountText(1), u"");
    // Switching to the clothes tab shows its counts.
    window.GetTabs().SetCurrent(1);
    window.RefreshPage();
    EXPECT_EQ(CountText(0), u"999");
    EXPECT_EQ(CountText(1), u"1.5k");
    // An empty tab's button is disabled and greyed.
    VoduvResource::Get(Res("pick"))->SetStockCount(0);
    window.FillTabs();
    window.RefreshCategories(true);
    auto* tools = dynamic_cast<engLayoutButton*>(Element("category")->GetChild(0));
    ASSERT_NE(tools, nullptr);
    EXPECT_FALSE(tools->IsEnabled());
    EXPECT_EQ(tools->GetChild(0)->GetColor()->r, 150);
    EXPECT_EQ(tools->GetChild(0)->GetColor()->a, 130);
}

TEST_F(CharInvDialogTest, PagesTurnUpToTheLastAndItsButtonHides)
{
    Dwarf();
    // 41 items of one tab: the same item many times over stands for many items.
    Stock("pick", 1);
    CharInvDialog& window = Open();
    auto& tools = window.GetTabs().GetTabs()[0];
    // Only the container is changed, so the page count has to be worked out before the page is
    // drawn. Turning a page must not refill the tabs from the stock, or the 41 entries would
    // shrink back to the single pick. They make 20 + 20 + 1, hence three pages.
    tools.items.assign(41, Res("pick"));
    window.GetTabs().UpdatePages();
    window.RefreshPage();
    EXPECT_EQ(window.GetTabs().GetPageCount(), 3);
    EXPECT_FALSE(Visible("prev_page"));
    EXPECT_TRUE(Visible("next_page"));
    Click("next_page");
    Click("next_page");
    EXPECT_EQ(window.GetTabs().GetPage(), 2);
    EXPECT_FALSE(Visible("next_page"));
    EXPECT_TRUE(Visible("prev_page"));
    Click("next_page");
    EXPECT_EQ(window.GetTabs().GetPage(), 2) << "no page past the last";
    EXPECT_EQ(CountText(0), u"1");
    EXPECT_EQ(CountText(1), u"") << "the last page holds one item";
}

// Slots 6 and 7 both take items of the class "item". One of the same kind is replaced first, even
// when the other slot is free: a big bag with a bag in slot 6 goes to 6, not to the free 7.
// Failing that, a free slot is used, and when both hold other kinds slot 6 is given up.
TEST_F(CharInvDialogTest, SlotRulesDecideWhereAnItemGoesAndWhatIsRefused)
{
    Worker* dwarf = Dwarf();
    for (const char* item : {"helmet", "plate", "pick", "axe", "sword", "shield", "bag", "big_bag"})
        Stock(item, 1);
    struct Case
    {
        const char* description;
        const char* item;
        const char* in6;
        const char* in7;
        int32_t slot;
    };
    const Case cases[] = {
        {"a helmet goes to its slot", "helmet", nullptr, nullptr, 0},
        {"armour", "plate", nullptr, nullptr, 2},
        {"a pick", "pick", nullptr, nullptr, 3},
        {"a weapon", "sword", nullptr, nullptr, 5},
        {"an item with both free", "bag", nullptr, nullptr, 6},
        {"an item beside an item of another kind", "bag", "shield", nullptr, 7},
        {"a bag replaces the bag in slot 6", "big_bag", "bag", nullptr, 6},
        {"a bag replaces the bag in slot 7", "big_bag", "shield", "bag", 7},
        {"a shield replaces the shield", "shield", "bag", "shield", 7},
        {"both taken by other kinds", "shield", "bag", "big_bag", 6},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.description);
        // Both slots are set for every case, -1 meaning empty, so nothing is left over from the
        // case before.
        dwarf->SetSlotItem(6, c.in6 ? Res(c.in6) : -1);
        dwarf->SetSlotItem(7, c.in7 ? Res(c.in7) : -1);
        EXPECT_EQ(CharInvDialog::ChooseSlot(*dwarf, Res(c.item)), c.slot);
    }
    // Refusals: nothing in stock, an unknown resource, a slot the dwarf's limitations lock.
    EXPECT_TRUE(CharInvDialog::MayEquip(*dwarf, Res("sword")));
    // The stock is emptied after the same item was accepted, so the refusal can come from nothing
    // but the count.
    VoduvResource::Get(Res("sword"))->SetStockCount(0);
    EXPECT_FALSE(CharInvDialog::MayEquip(*dwarf, Res("sword")));
    EXPECT_FALSE(CharInvDialog::MayEquip(*dwarf, -1));
    EXPECT_FALSE(CharInvDialog::MayEquip(*dwarf, 999));
    auto* limits = new LimitationBehaviour();
    // Locking slot 0 refuses the helmet, which belongs there, while the pick, which goes to slot
    // 3, is still allowed. The lock works by slot and not on the dwarf as a whole.
    limits->lockedSlots = {0};
    dwarf->AddComponent(limits);
    EXPECT_FALSE(CharInvDialog::MayEquip(*dwarf, Res("helmet")));
    EXPECT_TRUE(CharInvDialog::MayEquip(*dwarf, Res("pick")));
}

// The helmet's 0.26 counts as 5 points and the plate's 0.3 as 6, which gives 11. Items are put
// straight into the slots here, so none of them needs to be in stock.
TEST_F(CharInvDialogTest, ArmourAndAttackOfTheWornItems)
{
    Worker* dwarf = Dwarf();
    dwarf->SetSlotItem(0, Res("helmet"));
    dwarf->SetSlotItem(2, Res("plate"));
    EXPECT_EQ(CharInvDialog::ArmorOf(*dwarf), 5 + 6);
    EXPECT_EQ(CharInvDialog::AttackOf(*dwarf), 0) << "no weapon, no tool";
    // Without a weapon the better tool strikes.
    dwarf->SetSlotItem(3, Res("pick"));
    dwarf->SetSlotItem(4, Res("axe"));
    const float e = dwarf->GetSkillEfficiency(Prop_swordsman);
    // The pick has attack 1 and the axe 2, so the expected value uses the axe. The result is cut
    // to a whole number: an efficiency of 0.25, for example, would give (0.5 + 2) * 10 = 25.
    EXPECT_EQ(CharInvDialog::AttackOf(*dwarf), static_cast<int32_t>((e * 2.0f + 2.0f) * 10.0f));
    // The sword has the same attack as the axe, so the rise in the result comes from the trained
    // skill alone.
    ASSERT_TRUE(dwarf->GetSkills().AddOrImproveByName("swordsman", 50.0f));
    dwarf->SetSlotItem(Worker::kWeaponSlot, Res("sword"));
    const float trained = dwarf->GetSkillEfficiency(Prop_swordsman);
    EXPECT_GT(trained, e);
    EXPECT_EQ(CharInvDialog::AttackOf(*dwarf), static_cast<int32_t>((trained * 2.0f + 2.0f) * 10.0f));
    // The window shows them.
    Open();
    auto* armor = dynamic_cast<engLayoutText*>(Element("armor"));
    ASSERT_NE(armor, nullptr);
    EXPECT_EQ(armor->GetText(), u"11");
}

// The payload's kind tells where a drag began: "char_inv" from the stock and "equip" from a worn
// slot. OnDrop treats the two differently, so an item from the stock is accepted anywhere on the
// slots, while a worn one comes off only over the stock.
TEST_F(CharInvDialogTest, DraggingAHelmetOntoTheDwarfEquipsItAndDraggingItBackTakesItOff)
{
    Worker* dwarf = Dwarf();
    Stock("helmet", 2);
    Stock("stuck", 1);
    CharInvDialog& window = Open();
    window.GetTabs().SetCurrent(1);
    window.RefreshPage();
    const vec2i from = Centre(StockCell(0));
    DragData data = window.GetDragData(from);
    ASSERT_TRUE(data.valid);
    EXPECT_EQ(data.kind, "char_inv");
    // Dropped on the boots' cell: the item goes to its own slot all the same.
    EXPECT_TRUE(window.OnDrop(data, Centre(window.GetSlotCell(1))));
    EXPECT_EQ(dwarf->GetSlotItem(0), Res("helmet"));
    // The page is rebuilt once the icon has flown into its slot.
    window.Update(0.5f);
    EXPECT_EQ(dynamic_cast<engLayoutText*>(Element("armor"))->GetText(), u"5");
    // From the slot back onto the stock.
    const DragData back = window.GetDragData(Centre(window.GetSlotCell(0)));
    ASSERT_TRUE(back.valid);
    EXPECT_EQ(back.kind, "equip");
    EXPECT_FALSE(window.OnDrop(back, Centre(window.GetSlotCell(2)))) << "not onto the slots";
    EXPECT_TRUE(window.OnDrop(back, Centre(StockCell(3))));
    EXPECT_EQ(dwarf->GetSlotItem(0), -1);
    // An empty slot and a "disable_drag" item give no payload; nor does a foreign payload drop.
    EXPECT_FALSE(window.GetDragData(Centre(window.GetSlotCell(0))).valid);
    window.GetTabs().SetCurrent(0);
    window.RefreshPage();
    // The only item in the tools tab is "stuck", with one unit in stock, so the refusal comes from
    // its property and not from an empty cell.
    EXPECT_FALSE(window.GetDragData(Centre(StockCell(0))).valid);
    // The payload is valid and even names a real stock cell; its kind alone makes the window
    // refuse it.
    DragData foreign;
    foreign.valid = true;
    foreign.kind = "fastpanel";
    foreign.element = StockCell(0);
    EXPECT_FALSE(window.OnDrop(foreign, Centre(window.GetSlotCell(0))));
}

// The same wish takes two routes. Alone, the dwarf is equipped at once and nothing is sent; on a
// client the request for the host goes out as one unreliable message, built by the same function
// whose byte order is checked above.
TEST_F(CharInvDialogTest, ADoubleClickEquipsAndAClientAsksTheHostInstead)
{
    Worker* dwarf = Dwarf();
    Stock("sword", 1);
    CharInvDialog& window = Open();
    const vec2i at = Centre(StockCell(0));
    EXPECT_TRUE(window.OnPointer(engLayoutObject::kLeftDouble, at.x, at.y));
    EXPECT_EQ(dwarf->GetSlotItem(Worker::kWeaponSlot), Res("sword"));
    EXPECT_TRUE(NetworkHelper::GetSentMessages().empty()) << "alone nothing is sent";

    // On a client an item only the host holds goes as a request.
    dwarf->SetSlotItem(Worker::kWeaponSlot, -1);
    NetworkHelper::SetRole(NetworkHelper::Role::JoinedClient);
    NetworkHelper::SetHlkClientExists(true);
    window.SendEquipRequest(Res("sword"), 5);
    ASSERT_EQ(NetworkHelper::GetSentMessages().size(), 1u);
    const auto expected = CharInvDialog::EquipRequestMessage(dwarf->GetNetworkId(), Res("sword"), 5);
    EXPECT_EQ(NetworkHelper::GetSentMessages()[0].bytes, std::vector<uint8_t>(expected.begin(), expected.end()));
    EXPECT_FALSE(NetworkHelper::GetSentMessages()[0].reliable);
}

// The event's numbers may come from elsewhere, so each one is checked before it is used: the dwarf
// by its network id, the slot against 0 to 7 and the resource against the table. A resource of -1
// is a legal way to say "none", which is why the refused negative one is -7.
TEST_F(CharInvDialogTest, TheEquipWorkerEventIsCheckedBeforeUse)
{
    Worker* dwarf = Dwarf();
    Stock("helmet", 1);
    CharInvDialog& window = Open();
    (void)window;
    const uint64_t id = dwarf->GetNetworkId();
    // Makes sure the id does find this dwarf. Without it the refusals below could pass simply
    // because no dwarf was ever found.
    ASSERT_EQ(dynamic_cast<Worker*>(EnemyManager::Instance()->FindById(id)), dwarf) << "the dwarf is registered";
    struct Case
    {
        const char* description;
        uint64_t id;
        int resource;
        int slot;
    };
    const Case refused[] = {
        {"an unknown dwarf", id + 1000, Res("helmet"), 0},
        {"a slot below 0", id, Res("helmet"), -1},
        {"a slot past 7", id, Res("helmet"), 8},
        {"an unknown resource", id, 5000, 0},
        {"a negative resource other than none", id, -7, 0},
    };
    for (const Case& c : refused)
    {
        SCOPED_TRACE(c.description);
        // The argument types have to stay uint64_t, int, int as in the accepted event below, so
        // that a refused case differs from it by its values and nothing else.
        SendGlobalEvent(HashString("EquipWorker"), Arguments3<uint64_t, int, int>(c.id, c.resource, c.slot));
        EXPECT_EQ(dwarf->GetSlotItem(0), -1);
    }
    SendGlobalEvent(HashString("EquipWorker"), Arguments3<uint64_t, int, int>(id, Res("helmet"), 0));
    EXPECT_EQ(dwarf->GetSlotItem(0), Res("helmet"));
}

TEST_F(CharInvDialogTest, AnElixirOpensTheUseMenuAndABookTeachesItsSkills)
{
    Worker* dwarf = Dwarf();
    Stock("book", 3);
    CharInvDialog& window = Open();
    window.GetTabs().SetCurrent(2);
    window.RefreshPage();
    auto* cell = dynamic_cast<engLayoutButton*>(StockCell(0));
    ASSERT_NE(cell, nullptr);
    // The cell is checked before SelectCell is called, as a press on it would leave it; the
    // selection then returns the item and opens its menu.
    cell->SetChecked(true);
    EXPECT_EQ(window.SelectCell(cell), Res("book"));
    ASSERT_NE(window.GetActionMenu(), nullptr);
    ASSERT_EQ(window.GetActionMenu()->GetItems().size(), 1u);
    // The number of learnt books outlives a single test, so only the difference is compared. The
    // book costs one unit for each skill: 3 in stock less 2 skills leaves 1.
    const int32_t before = CharInvActionMenu::BooksLearned();
    window.GetActionMenu()->Execute(window.GetActionMenu()->GetItems()[0]);
    // Both skills learned: two units taken and two counted.
    EXPECT_EQ(VoduvResource::Get(Res("book"))->GetStockCount(), 1);
    EXPECT_EQ(CharInvActionMenu::BooksLearned(), before + 2);
    EXPECT_EQ(dwarf->GetSkills().GetEntries().size(), 2u);
    EXPECT_EQ(window.GetWarning(), nullptr);
    // A dwarf that may learn no skill gets the warning and learns nothing.
    auto* limits = new LimitationBehaviour();
    limits->skillsLocked = true;
    dwarf->AddComponent(limits);
    // The menu opened for the first use is still there and is executed again. A refusal must come
    // before anything is paid, so the last unit has to remain in stock.
    window.GetActionMenu()->Execute(window.GetActionMenu()->GetItems()[0]);
    EXPECT_NE(window.GetWarning(), nullptr);
    EXPECT_EQ(VoduvResource::Get(Res("book"))->GetStockCount(), 1);
}

// Half of the 30 points fills one and a half thirds, the same split as in the pips test above, but
// read here from the elements of the layout. The worker's definition has no animations, so the
// portrait has to fall back to "stop".
TEST_F(CharInvDialogTest, VitalsShowPipsByHealthAndNoneForADeadDwarf)
{
    Worker* dwarf = Dwarf();
    dwarf->SetHealth(15.0f, 30.0f);
    Open();
    // A pip that is not shown counts as 0, whatever scale it was last given.
    auto pip = [this](const char* name) {
        engLayoutObject* element = Element(name);
        return element && element->IsVisible() ? element->GetScale().x : 0.0f;
    };
    EXPECT_FLOAT_EQ(pip("h1"), 1.0f);
    EXPECT_FLOAT_EQ(pip("h2"), 0.5f);
    EXPECT_FLOAT_EQ(pip("h3"), 0.0f);
    EXPECT_FALSE(Visible("release_soul"));
    EXPECT_EQ(dialog->GetPortraitPose(), "stop") << "without inventory poses, the default pose";
}
} // namespace

namespace
{
// The drawing calls of the image, as "x y scale" of each.
std::vector<std::string> DrawsOf(const FakeImageEngine& engine, int32_t image)
{
    // Reads the engine's log back as text. The words of a call are its name, the image handle and
    // the position, and for DrawImageEx also the angle and the scale. The order of the calls is
    // kept, so a test can compare the order of drawing as well.
    std::vector<std::string> out;
    for (const std::string& call : engine.calls)
    {
        std::istringstream words(call);
        std::string name;
        float handle = -1, x = 0, y = 0, angle = 0, sx = 0;
        words >> name >> handle >> x >> y;
        // rfind with position 0 tests whether the name begins with "DrawImage", so the plain and
        // the extended call both pass while calls for other images are left out.
        if (static_cast<int32_t>(handle) != image || name.rfind("DrawImage", 0) != 0)
            continue;
        std::ostringstream line;
        line << x << " " << y;
        // The plain call has no scale to report, so its entry ends after the position.
        if (name == "DrawImageEx" && (words >> angle >> sx))
            line << " " << sx;
        out.push_back(line.str());
    }
    return out;
}

// Icons are shrunk to a larger side of 65 pixels and never enlarged: 130 by 100 gets 65 / 130 =
// 0.5, and 40 by 40 keeps 1. The table is replaced by one whose items have pictures, which must
// happen before stock and slots are set by index.
TEST_F(CharInvDialogTest, TheListenerDrawsTheItemIconsInTheirCellsFittedTo65Pixels)
{
    Resources(R"(<resource name="helmet" application="equip" class="helmet" file="gfx/big"/>
        <resource name="cap" application="equip" class="helmet" file="gfx/small"/>)");
    engine.AddPicture(u"gfx/big", 130, 100);
    engine.AddPicture(u"gfx/small", 40, 40);
    engine.existing.insert(u"gfx/big.png");
    engine.existing.insert(u"gfx/small.png");
    world.LoadVoduvResources(String("data/voduv_resources.xml"));
    Worker* dwarf = Dwarf();
    Stock("helmet", 1);
    Stock("cap", 1);
    dwarf->SetSlotItem(0, Res("cap"));
    CharInvDialog& window = Open();
    ASSERT_EQ(window.GetStockIcons().size(), 2u);
    // Clears what opening the window logged, so that only the one Draw below is counted.
    engine.calls.clear();
    window.Draw();
    const int32_t big = VoduvResource::Get(Res("helmet"))->GetIconTexture();
    const int32_t small = VoduvResource::Get(Res("cap"))->GetIconTexture();
    ASSERT_GE(big, 0);
    ASSERT_GE(small, 0);
    // The large icon at its cell, once, halved to 65 pixels; the small one at its stock cell and
    // in the helmet's slot at its own size.
    const vec2f cell0 = StockCell(0)->FindByVar("inv_icon")->GetWorldPosition();
    const vec2f cell1 = StockCell(1)->FindByVar("inv_icon")->GetWorldPosition();
    const vec2f slot = window.GetSlotCell(0)->FindByVar("ico")->GetWorldPosition();
    auto at = [](const vec2f& p, const char* scale) {
        std::ostringstream line;
        line << p.x << " " << p.y << " " << scale;
        return line.str();
    };
    const vec2f selected = Element("inv_selected_icon")->GetWorldPosition();
    EXPECT_EQ(DrawsOf(engine, big), (std::vector<std::string>{at(cell0, "0.5"), at(selected, "0.5")}))
        << "in its cell and as the selected item";
    EXPECT_EQ(DrawsOf(engine, small), (std::vector<std::string>{at(slot, "1"), at(cell1, "1")}));
    // The statistics show while the pointer rests on their marker.
    window.GetLayout()->GetListener()->OnHoverLeave(Element("cc"));
    EXPECT_FALSE(Visible("dwarfStats"));
    window.GetLayout()->GetListener()->OnHoverEnter(Element("cc"));
    EXPECT_TRUE(Visible("dwarfStats"));
    window.GetLayout()->GetListener()->OnHoverLeave(Element("cc"));
    EXPECT_FALSE(Visible("dwarfStats"));
}
} // namespace

namespace
{
// A dwarf serves as the marked creature here, since the orders find their target by network id
// alone. The steps build on each other: an order replaces another one, and the same order given
// twice takes the mark off.
TEST_F(CharInvDialogTest, TheCreatureOrdersOfTheActionMenuSwitchTheCreaturesMark)
{
    Worker* creature = Dwarf();
    const SimpleVariant id(static_cast<uint64_t>(creature->GetNetworkId()));
    ActionMenu menu(vec2i(2, 2), ActionMenu::kTargetCell);
    auto order = [&menu, &id](int32_t kind) {
        ActionMenu::Item item;
        item.kind = kind;
        item.value = id;
        menu.Execute(item);
    };
    struct Step
    {
        int32_t kind;
        bool marked;
        int32_t markKind;
    };
    // Taking a mark back clears the flag but leaves the kind, so the third step still expects the
    // target. The kind says something only while IsMarked is true.
    const Step steps[] = {
        {ActionMenu::kCatch, true, IEnemyBase::kMarkLasso},
        {ActionMenu::kKill, true, IEnemyBase::kMarkTarget},  // another order replaces it
        {ActionMenu::kKill, false, IEnemyBase::kMarkTarget}, // the same order takes it back
        {ActionMenu::kToCut, true, IEnemyBase::kMarkScissors},
        {ActionMenu::kToFree, true, IEnemyBase::kMarkRelease},
    };
    for (const Step& step : steps)
    {
        order(step.kind);
        EXPECT_EQ(creature->IsMarked(), step.marked) << step.kind;
        EXPECT_EQ(creature->GetMarkKind(), step.markKind) << step.kind;
    }
    // An unknown creature is left alone.
    ActionMenu::Item stray;
    stray.kind = ActionMenu::kCatch;
    stray.value = SimpleVariant(static_cast<uint64_t>(creature->GetNetworkId() + 77));
    menu.Execute(stray);
    EXPECT_EQ(creature->GetMarkKind(), IEnemyBase::kMarkRelease);
}
} // namespace

namespace
{
// The window opens on the dwarf created first, and one step wraps to the other, which is then
// removed while it is shown. From then on the window must answer null for the current dwarf
// instead of handing out its old pointer.
TEST_F(CharInvDialogTest, ADwarfTheColonyLetGoIsNoLongerShownNorEquipped)
{
    Worker* kept = Dwarf();
    Worker* gone = Dwarf();
    Stock("helmet", 1);
    CharInvDialog& window = Open();
    ASSERT_EQ(window.GetCurrentDwarf(), kept);
    window.OnKey(32, true);
    ASSERT_EQ(window.GetCurrentDwarf(), gone);
    manager->RemoveWorker(gone);
    EXPECT_EQ(window.GetCurrentDwarf(), nullptr);
    window.EquipCurrent(Res("helmet"), 0);
    EXPECT_EQ(gone->GetSlotItem(0), -1);
    // RemoveWorker takes the dwarf out of the colony but does not destroy it, so the test does.
    // The refresh and the step that follow would touch freed memory if the window still used the
    // old pointer.
    delete gone;
    // The page and the steps go on without it.
    window.RefreshPage();
    window.OnKey(32, true);
    EXPECT_EQ(window.GetCurrentDwarf(), kept);
}
} // namespace

namespace
{
// The game's side of the window's questions and description windows, as the tests see it.
class AskingHost final : public IHudHost
{
public:
    FastPanelDialog* GetHud() const override { return nullptr; }
    void ShowShop() override {}
    void ShowReturnHome() override {}
    std::vector<SelectedCell>& SelectedCells() override { return cells; }
    void SendWorkerToTraining(uint64_t) override {}
    void SetGameSpeed(float) override {}
    // The question is recorded and the answer is held back, so a test can look at the state in
    // between. A new question replaces the stored answer of the one before, and a "no" is modelled
    // by not calling it.
    void AskYesNo(const char* textKey, std::function<void()> onYes) override
    {
        asked.push_back(textKey);
        yes = std::move(onYes);
    }
    void ShowItemDescription(int32_t resource) override { described.push_back(resource); }
    void ShowTutorial(const char* name) override { tutorials.push_back(name); }
    void InviteFriends() override { ++invitations; }

    std::vector<SelectedCell> cells;
    std::vector<std::string> asked;
    std::function<void()> yes;
    std::vector<int32_t> described;
    std::vector<std::string> tutorials;
    int invitations = 0;
};

// Adds a game host that records what the window asks of it. The host is a member and is registered
// by address, so it has to be unregistered before the fixture goes away.
class CharInvHostTest : public CharInvDialogTest
{
protected:
    void SetUp() override
    {
        CharInvDialogTest::SetUp();
        IHudHost::Set(&host);
    }
    void TearDown() override
    {
        // The stored answer may refer to the window that asked, so it is dropped first, then the
        // host is unregistered, and only then does the base fixture take the window and the
        // managers down.
        host.yes = nullptr;
        IHudHost::Set(nullptr);
        CharInvDialogTest::TearDown();
    }
    AskingHost host;
};
} // namespace

TEST_F(CharInvHostTest, ASoulIsReleasedOnlyAfterThePlayerSaysYes)
{
    Worker* living = Dwarf();
    Worker* dead = Dwarf();
    // A dead dwarf with its soul state at 2 is one that waits to be released; after the "yes" the
    // state is 0. With no exile animation in the worker's definition the release takes effect at
    // once, unlike in the portrait test further down.
    dead->SetState(Activities::kStateDead);
    dead->SetSoulState(2, 0.0f);
    CharInvDialog& window = Open();
    // Steps with the space bar because it wraps, so the loop reaches the dead dwarf from wherever
    // the window opened.
    while (window.GetCurrentDwarf() != dead)
        window.OnKey(32, true);
    dialog->Update(0.0f);
    ASSERT_TRUE(Visible("release_soul"));
    Click("release_soul");
    EXPECT_EQ(host.asked, std::vector<std::string>{"mess_release_soul"});
    EXPECT_EQ(dead->GetSoulState(), 2) << "nothing goes before the answer";
    EXPECT_EQ(window.GetDwarves().size(), 2u);
    // A "no" never calls back: the dwarf keeps waiting and may be asked about again.
    Click("release_soul");
    EXPECT_EQ(host.asked.size(), 2u);
    ASSERT_TRUE(host.yes);
    host.yes();
    EXPECT_EQ(dead->GetSoulState(), 0);
    EXPECT_EQ(window.GetDwarves(), std::vector<Worker*>{living}) << "the released dwarf leaves the list";
    // A late second "yes" finds no soul to release.
    host.yes();
    EXPECT_EQ(window.GetDwarves(), std::vector<Worker*>{living});
    // A living dwarf's button asks nothing.
    host.asked.clear();
    Click("release_soul");
    EXPECT_TRUE(host.asked.empty());
}

TEST_F(CharInvHostTest, TheDescriptionButtonOpensTheSelectedItemsDescription)
{
    Dwarf();
    Open();
    Click("voduv_but");
    EXPECT_TRUE(host.described.empty()) << "an empty stock selects nothing";
    // The first window was built on an empty stock, so after the items are added it is opened
    // again.
    Stock("book", 1);
    Stock("helmet", 1);
    CharInvDialog& window = Open();
    // The book is a usable item: it is in the tab of other things.
    engLayoutObject* cells = Element("inv_group");
    // Looks through the tabs for the book without assuming its cell. Each tab has a selection of
    // its own, and the cells are only tried until the book is the selected item. The outer loop
    // ends on the last tab, which is the book's, so that tab is still current when the selection
    // is read.
    for (int32_t tab = 0; tab < static_cast<int32_t>(window.GetTabs().GetTabs().size()); ++tab)
    {
        window.GetTabs().SetCurrent(tab);
        window.RefreshPage();
        for (int c = 0; c < cells->GetChildCount() && window.GetSelectedItem() != Res("book"); ++c)
            if (window.GetTabs().ItemAt(c, -1) == Res("book"))
                window.SelectCell(cells->GetChild(c));
    }
    ASSERT_EQ(window.GetSelectedItem(), Res("book"));
    Click("voduv_but");
    EXPECT_EQ(host.described, std::vector<int32_t>{Res("book")});
}

// The event names no dwarf; it applies to the one shown, which is why a window has to be open.
// Only a target whose item has the training device property is let go, so an ordinary fight goes
// on.
TEST_F(CharInvHostTest, CancellingTrainingLetsGoOfATrainingDeviceOnly)
{
    Worker* dwarf = Dwarf();
    Open();
    Ref<Item> dummyItem(new Item());
    dummyItem->properties.ParseText(String("training_device,skill=swordsman"));
    Ref<TrainingDeviceEntity> dummy(new TrainingDeviceEntity());
    dummy->SetItem(dummyItem.Get());
    Ref<BattleEntity> wall(new BattleEntity());
    struct Case
    {
        IEnemyBase* target;
        bool kept;
    } cases[] = {{dummy.Get(), false}, {wall.Get(), true}};
    for (const Case& c : cases)
    {
        dwarf->SetAttackTarget(c.target);
        SendGlobalEvent(HashString("CancelTrainingCurrentWorker"));
        EXPECT_EQ(dwarf->GetTarget() == c.target, c.kept);
    }
    // The two targets are held by local references that end with the test, while the dwarf lives
    // until TearDown. Clearing the target keeps the dwarf from pointing at an entity that is gone.
    dwarf->SetAttackTarget(nullptr);
}

TEST_F(CharInvHostTest, AnInfectedDwarfShowsTheWerewolfMarkAndSkillBarsShowLearntAndTotal)
{
    Worker* dwarf = Dwarf();
    ASSERT_TRUE(dwarf->GetSkills().AddOrImproveByName("swordsman", 42.7f));
    auto* disease = new LycanthropyBehaviour();
    dwarf->AddComponent(disease);
    CharInvDialog& window = Open();
    EXPECT_FALSE(Visible("werewolf_icon")) << "not infected yet";
    disease->AddInfection(0.375f);
    dialog->RefreshPage();
    EXPECT_TRUE(Visible("werewolf_icon"));
    ASSERT_NE(window.GetHint(), nullptr);
    const auto& hints = window.GetHint()->GetRegistry();
    const auto werewolf = hints.find(Element("werewolf_icon"));
    ASSERT_NE(werewolf, hints.end());
    EXPECT_NE(werewolf->second.text.find(u"37%"), std::u16string::npos);
    // Not in the beast's form: the skill rows as usual, the bar holding the learnt whole part.
    engLayoutObject* row = Element("skills")->GetChild(0);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->IsVisible());
    auto* bar = dynamic_cast<engLayoutBar*>(row->FindByVar("bar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->IsVisible());
    const float cap = Skills::GetCap();
    EXPECT_NEAR(bar->GetValue(), 42.0f / cap, 1e-4f);
    EXPECT_NEAR(bar->GetSecondValue(), dwarf->GetSkillValue(Prop_swordsman) / cap, 1e-4f);
}

TEST_F(CharInvHostTest, ADoubleClickedItemsIconFliesIntoItsSlotAndThePageIsRebuiltWhenItLands)
{
    Resources(R"(<resource name="helmet" application="equip" class="helmet" file="gfx/big"/>)");
    // The flying icon is fitted to 60 pixels and not to the cells' 65, and 60 / 120 gives the 0.5
    // checked below.
    engine.AddPicture(u"gfx/big", 120, 100);
    engine.existing.insert(u"gfx/big.png");
    world.LoadVoduvResources(String("data/voduv_resources.xml"));
    Worker* dwarf = Dwarf();
    Stock("helmet", 1);
    CharInvDialog& window = Open();
    EXPECT_EQ(window.GetFlyingIcon(), nullptr);
    // Both positions are taken before the double click, so they describe the cell the icon starts
    // from.
    const vec2f from = StockCell(0)->GetWorldPosition();
    const vec2i at = Centre(StockCell(0));
    ASSERT_TRUE(window.OnPointer(engLayoutObject::kLeftDouble, at.x, at.y));
    ASSERT_EQ(dwarf->GetSlotItem(0), Res("helmet"));
    Sprite* icon = window.GetFlyingIcon();
    ASSERT_NE(icon, nullptr);
    EXPECT_NEAR(icon->GetPosition().x, std::lround(from.x), 0.5f) << "it starts at the stock cell";
    EXPECT_NEAR(icon->engSprite::GetScale().x, 0.5f, 1e-4f) << "its larger side fitted to 60";
    // Drawn over the window while it flies.
    engine.calls.clear();
    window.Draw();
    const int32_t texture = VoduvResource::Get(Res("helmet"))->GetIconTexture();
    EXPECT_FALSE(DrawsOf(engine, texture).empty());
    // Two steps of 0.2 s straddle the flight time of 0.3 s: at 0.2 the same sprite is still there,
    // and at 0.4 it has been removed.
    window.Update(0.2f);
    ASSERT_EQ(window.GetFlyingIcon(), icon) << "still on its way";
    window.Update(0.2f);
    EXPECT_EQ(window.GetFlyingIcon(), nullptr) << "landed after 0.3 s";
}

// Slot 3 takes the first tool and slot 4 the second, each with its own hint text. The registry is
// held by reference, so after the refresh the same lookup sees the hint that was added for the
// emptied slot.
TEST_F(CharInvHostTest, AnEmptyToolOrWeaponSlotHintsWhatItTakes)
{
    Worker* dwarf = Dwarf();
    dwarf->SetSlotItem(3, -1);
    dwarf->SetSlotItem(4, Res("axe"));
    CharInvDialog& window = Open();
    ASSERT_NE(window.GetHint(), nullptr);
    const auto& hints = window.GetHint()->GetRegistry();
    const auto text = [&](int32_t slot) {
        const auto it = hints.find(window.GetSlotCell(slot));
        return it == hints.end() ? std::string("<none>") : std::string(it->second.text.begin(), it->second.text.end());
    };
    const std::u16string pick = Localize("HintTool1");
    EXPECT_EQ(text(3), std::string(pick.begin(), pick.end()));
    EXPECT_EQ(text(4), "<none>") << "a filled slot has no hint of its own";
    EXPECT_EQ(text(0), "<none>") << "a slot outside the tools and the weapon has none";
    // Taking the axe off gives its slot the hint.
    dwarf->SetSlotItem(4, -1);
    window.RefreshPage();
    const std::u16string axe = Localize("HintTool2");
    EXPECT_EQ(text(4), std::string(axe.begin(), axe.end()));
}

TEST_F(CharInvHostTest, SlotCellsShowWhatTheyTakeOrTheFilledFrameAndASelectedSlotNamesIt)
{
    Worker* dwarf = Dwarf();
    for (int32_t slot = 0; slot < 8; ++slot)
        dwarf->SetSlotItem(slot, -1);
    dwarf->SetSlotItem(0, Res("helmet"));
    CharInvDialog& window = Open();
    // The pictures in slot order, spelled as the files are named; a changed spelling here would no
    // longer match the layout's pictures. A filled slot shows the common frame in place of its own
    // picture.
    const char* const empty[] = {"helmet", "boots", "body", "pickaxe", "axe", "weapon", "slot", "parachure"};
    for (int32_t slot = 0; slot < 8; ++slot)
    {
        auto* cell = dynamic_cast<engLayoutButton*>(window.GetSlotCell(slot));
        ASSERT_NE(cell, nullptr);
        const std::string picture = slot == 0 ? std::string("full_slot") : std::string(empty[slot]);
        EXPECT_EQ(cell->GetImageName(0), "gfx/ui/new_interface/inventory/" + picture) << "slot " << slot;
    }
    const auto selectedText = [&] {
        auto* text = dynamic_cast<engLayoutText*>(Element("inv_selected_text"));
        return text ? text->GetText() : std::u16string(u"missing");
    };
    // A filled slot gives the item's title, an empty tool or weapon slot its hint, and any other
    // empty slot no text at all.
    struct Case
    {
        int32_t slot;
        std::u16string title;
    } cases[] = {{0, Utf8ToWideString(VoduvResource::Get(Res("helmet"))->title.c_str())},
                 {3, Localize("HintTool1")},
                 {5, Localize("HintWeapon")},
                 {1, u""}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.slot);
        auto* cell = dynamic_cast<engLayoutButton*>(window.GetSlotCell(c.slot));
        cell->SetChecked(true);
        window.SelectCell(cell);
        EXPECT_EQ(window.GetSelectedSlot(), c.slot);
        EXPECT_EQ(selectedText(), c.title);
        // The page's rebuild keeps what the selected slot shows.
        window.RefreshPage();
        EXPECT_EQ(selectedText(), c.title);
    }
    // Taken off, the helmet slot shows its own picture again.
    dwarf->SetSlotItem(0, -1);
    window.RefreshPage();
    EXPECT_EQ(dynamic_cast<engLayoutButton*>(window.GetSlotCell(0))->GetImageName(0),
              "gfx/ui/new_interface/inventory/helmet");
}

TEST_F(CharInvHostTest, StockCellsCountTheirBuildOrdersAndOnAClientTheHostsStock)
{
    Dwarf();
    Stock("helmet", 3);
    AIManager::VoduvOrder order;
    // The window counts the orders for each item, so two entries for the same resource show as
    // "2".
    order.resource = Res("helmet");
    manager->GetVoduvOrders().push_back(order);
    manager->GetVoduvOrders().push_back(order);
    VoduvResource::Get(Res("helmet"))->sharedCount = 1500;
    const auto text = [&](const char* var) {
        auto* element = dynamic_cast<engLayoutText*>(StockCell(0)->FindByVar(var));
        // Visibility is asked for the whole tree, since the count may be hidden through a parent
        // while its own flag is still on.
        return element && element->IsVisibleInTree() ? std::string(element->GetText().begin(), element->GetText().end())
                                                     : std::string("<hidden>");
    };
    struct Case
    {
        NetworkHelper::Role role;
        const char* master;
    } cases[] = {{NetworkHelper::Role::Alone, "<hidden>"}, {NetworkHelper::Role::JoinedClient, "1.5k"}};
    for (const Case& c : cases)
    {
        NetworkHelper::SetRole(c.role);
        // The window is opened anew for each role. The lookup above goes through the current
        // window, so it reads the new cells and not those of the previous case.
        CharInvDialog& window = Open();
        ASSERT_EQ(window.GetTabs().ItemAt(0, -1), Res("helmet"));
        EXPECT_EQ(text("master_count"), c.master);
        EXPECT_TRUE(StockCell(0)->FindByVar("build")->IsVisible());
        EXPECT_EQ(text("num"), "2");
    }
    // An item none of which is left is still listed while the dwarves have orders to make it.
    NetworkHelper::SetRole(NetworkHelper::Role::Alone);
    // With neither own nor shared stock left, the orders alone keep the item in the list, with a
    // count of 0. Clearing them and filling the tabs again then removes it.
    VoduvResource::Get(Res("helmet"))->sharedCount = 0;
    Stock("helmet", 0);
    CharInvDialog& window = Open();
    EXPECT_EQ(window.GetTabs().ItemAt(0, -1), Res("helmet"));
    EXPECT_EQ(CountText(0), u"0");
    manager->GetVoduvOrders().clear();
    window.FillTabs();
    EXPECT_EQ(window.GetTabs().ItemAt(0, -1), -1) << "without orders it leaves the stock";
}

TEST_F(CharInvDialogTest, ANewItemKeepsItsMarkUntilThePointerPassesOverItOrItIsSelected)
{
    Dwarf();
    Stock("helmet", 1);
    Stock("plate", 1);
    // The marks are set after Stock, which clears them, and before the window opens.
    VoduvResource::Get(Res("helmet"))->newMark = 1;
    VoduvResource::Get(Res("plate"))->newMark = 1;
    NetworkHelper::SetRole(NetworkHelper::Role::JoinedClient);
    NetworkHelper::SetHlkClientExists(true);
    NetworkHelper::SetGameNetworkMode(2);
    NetworkHelper::GetSentMessages().clear();
    CharInvDialog& window = Open();
    ASSERT_EQ(window.GetTabs().ItemAt(0, -1), Res("helmet"));
    ASSERT_EQ(window.GetTabs().ItemAt(1, -1), Res("plate"));
    // The badge on the clothes button counts the marked items of that tab. Its visibility belongs
    // to the parent that holds the number, so the parent is asked, and a hidden badge never passes
    // for a number.
    const auto badge = [&] {
        engLayoutObject* mark = Element("category")->GetChild(1)->FindByVar("first_time");
        auto* count = dynamic_cast<engLayoutText*>(mark);
        return mark->GetParent()->IsVisible() && count ? std::string(count->GetText().begin(), count->GetText().end())
                                                       : std::string("<hidden>");
    };
    EXPECT_TRUE(StockCell(0)->FindByVar("first_time")->IsVisible());
    EXPECT_EQ(badge(), "2");
    // The pointer passes over the helmet: its mark goes and the host hears of it.
    const vec2i at = Centre(StockCell(0));
    window.OnPointer(engLayoutObject::kMove, at.x, at.y);
    EXPECT_EQ(VoduvResource::Get(Res("helmet"))->newMark, 0);
    EXPECT_FALSE(StockCell(0)->FindByVar("first_time")->IsVisible());
    EXPECT_EQ(badge(), "1");
    // Held by reference, so the later size checks see each message as it is added: one for the
    // hovered helmet, a second for the selected plate.
    const auto& sent = NetworkHelper::GetSentMessages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].bytes.size(), VoduvResource::kStockStateSize);
    EXPECT_EQ(sent[0].bytes[0], VoduvResource::kStockStateMessage);
    EXPECT_EQ(sent[0].bytes[9], 0) << "the mark as sent";
    // Selecting the plate clears its mark as well.
    auto* plate = dynamic_cast<engLayoutButton*>(StockCell(1));
    plate->SetChecked(true);
    window.SelectCell(plate);
    EXPECT_EQ(VoduvResource::Get(Res("plate"))->newMark, 0);
    EXPECT_EQ(badge(), "<hidden>");
    EXPECT_EQ(sent.size(), 2u);
    // Alone, nothing is sent.
    NetworkHelper::SetRole(NetworkHelper::Role::Alone);
    // The network mode is not among the things TearDown resets, so it is put back here for the
    // tests that follow.
    NetworkHelper::SetGameNetworkMode(0);
    VoduvResource::Get(Res("helmet"))->newMark = 1;
    // The mark was set behind the window's back, so the page is rebuilt before the pointer moves.
    // The mark must go away when playing alone as well; just the message is left out, so the
    // number sent stays at 2.
    window.RefreshPage();
    window.OnPointer(engLayoutObject::kMove, at.x, at.y);
    EXPECT_EQ(VoduvResource::Get(Res("helmet"))->newMark, 0);
    EXPECT_EQ(sent.size(), 2u);
}

// The menu does not open the invitation itself but hands the choice to the game's host, which
// counts it. AddItem returns the index of the new entry, 0 for the first.
TEST_F(CharInvHostTest, TheInvitationChoiceOpensTheGamesInvitation)
{
    Ref<ActionMenu> menu(new ActionMenu(vec2i(3, 3), ActionMenu::kTargetCell));
    ASSERT_EQ(menu->AddItem(ActionMenu::kInviteFriend, std::string(), true, std::string(), SimpleVariant()), 0);
    menu->Execute(menu->GetItems()[0]);
    EXPECT_EQ(host.invitations, 1);
}

// Opening the window starts its own tutorial. The closing one depends on what is equipped and not
// on how: a club starts it by a double click as well as by a drop on its slot, while a sword does
// not.
TEST_F(CharInvHostTest, TheWindowsTutorialAndTheClubsStartWhenTheyShould)
{
    Resources(R"(<resource name="club" application="equip" class="weapon" properties="attack=1"/>
        <resource name="sword" application="equip" class="weapon" properties="attack=2"/>)");
    world.LoadVoduvResources(String("data/voduv_resources.xml"));
    Worker* dwarf = Dwarf();
    Stock("club", 2);
    Stock("sword", 1);
    CharInvDialog& window = Open();
    EXPECT_EQ(host.tutorials, std::vector<std::string>{"equiping"});
    // The weapons are tools' tab items: the club first, in table order.
    ASSERT_EQ(window.GetTabs().ItemAt(0, -1), Res("club"));
    ASSERT_EQ(window.GetTabs().ItemAt(1, -1), Res("sword"));
    struct Case
    {
        const char* how;
        int32_t cell;
        bool exactlyOnSlot;
        bool tutorial;
    } cases[] = {{"a double-clicked sword", 1, false, false},
                 {"a double-clicked club", 0, false, true},
                 {"a club dropped on its slot", 0, true, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.how);
        host.tutorials.clear();
        // The weapon slot is emptied for every case, so the check after the action proves that
        // this very action filled it.
        dwarf->SetSlotItem(Worker::kWeaponSlot, -1);
        window.RefreshPage();
        const int32_t item = window.GetTabs().ItemAt(c.cell, -1);
        const vec2i at = Centre(StockCell(c.cell));
        if (c.exactlyOnSlot)
        {
            const DragData data = window.GetDragData(at);
            ASSERT_TRUE(data.valid);
            ASSERT_TRUE(window.OnDrop(data, Centre(window.GetSlotCell(Worker::kWeaponSlot))));
        }
        else
            ASSERT_TRUE(window.OnPointer(engLayoutObject::kLeftDouble, at.x, at.y));
        EXPECT_EQ(dwarf->GetSlotItem(Worker::kWeaponSlot), item);
        EXPECT_EQ(host.tutorials, c.tutorial ? std::vector<std::string>{"the_end"} : std::vector<std::string>{});
    }
}

TEST_F(CharInvHostTest, FilledCellsCarryTheItemTooltipAndTheGamesMessagesShowOnTheWindow)
{
    Worker* dwarf = Dwarf();
    dwarf->SetSlotItem(0, Res("helmet"));
    dwarf->SetSlotItem(1, -1);
    Stock("axe", 1);
    // The panel's title shows through the string table's placeholder of the shipped layout.
    const std::filesystem::path source = std::filesystem::path(std::getenv("QM_SOURCE_DIR"));
    // The string table is loaded from the test's own directory, so the shipped file is copied
    // there first. It has to be loaded before the window opens, because the layout's placeholders
    // are looked up in it.
    std::filesystem::create_directories("lang");
    std::filesystem::copy_file(source / "content/lang/strings.csv", "lang/strings.csv",
                               std::filesystem::copy_options::overwrite_existing);
    ASSERT_TRUE(engStringTable::Instance()->Load("lang/strings.csv"));
    CharInvDialog& window = Open();
    LayoutHintEquip* tooltip = window.GetEquipHint();
    ASSERT_NE(tooltip, nullptr);
    ASSERT_NE(tooltip->GetHintObject(), nullptr) << "the layout's equipHint panel";
    EXPECT_EQ(tooltip->GetObjectResource(window.GetSlotCell(0)), Res("helmet"));
    EXPECT_EQ(tooltip->GetObjectResource(window.GetSlotCell(1)), -1) << "an empty slot";
    EXPECT_EQ(tooltip->GetObjectResource(StockCell(0)), Res("axe"));
    EXPECT_EQ(tooltip->GetObjectResource(StockCell(1)), -1) << "an empty stock cell";
    // Resting on the helmet's slot shows its title on the panel.
    const vec2i at = Centre(window.GetSlotCell(0));
    // The pointer only marks what it rests on; the panel is filled and shown by the following
    // Update.
    window.OnPointer(engLayoutObject::kMove, at.x, at.y);
    window.Update(0.1f);
    EXPECT_TRUE(tooltip->GetHintObject()->IsVisible());
    auto* title = dynamic_cast<engLayoutText*>(tooltip->GetHintObject()->FindByVar("title"));
    ASSERT_NE(title, nullptr);
    const std::u16string helmet = Utf8ToWideString(VoduvResource::Get(Res("helmet"))->title.c_str());
    // A text with placeholders is split into runs, so the shown title is put together from all of
    // them. The check that the title is not empty keeps two empty strings from passing as equal.
    std::u16string shown;
    for (int i = 0; i < title->GetRunCount(); ++i)
        shown += title->GetRun(i).text;
    EXPECT_EQ(shown, helmet);
    EXPECT_FALSE(helmet.empty());
    // Taking the helmet off unbinds its cell.
    dwarf->SetSlotItem(0, -1);
    window.RefreshPage();
    EXPECT_EQ(tooltip->GetObjectResource(window.GetSlotCell(0)), -1);

    // A message of the game shows on the window's help note.
    SendGlobalEvent(HashString("ShowUIMessage"), Arguments1<const char*>("NoPlaceForIt"));
    ASSERT_NE(Helper::InstanceIfExists(), nullptr);
    const auto& notes = Helper::Instance()->GetHints();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].hintObject, Element("HelpHint"));
    EXPECT_EQ(std::string(notes[0].text.c_str()), "NoPlaceForIt");
    EXPECT_FLOAT_EQ(notes[0].remaining, 3.0f);
    // A dwarf's training note comes as wide text and takes the same note.
    SendGlobalEvent(HashString("ShowUIMessage"), Arguments1<std::u16string>(u"Training"));
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(std::string(notes[0].text.c_str()), "Training");
    // The window's end forgets its notes.
    dialog = Ref<CharInvDialog>();
    EXPECT_TRUE(Helper::Instance()->GetHints().empty());
    Helper::ReleaseInstance();
    // The table is the process's: leave it empty, as the other tests find it.
    engStringTable::Instance()->Load("lang/missing.csv");
}

namespace
{
// The mark of a hero dwarf, as the hero behaviours carry it.
class HeroMark final : public GameBehaviour, public IHero
{
public:
    // The window only needs to find a component that is a hero, so the mark has no statue and
    // always counts as alive.
    IHeroStatue* GetStatue() const override { return nullptr; }
    bool IsAlive() const override { return true; }
};
} // namespace

// A hero keeps the two tool slots, 3 and 4, and the other six disappear. MayEquip follows the same
// rule, so a helmet is refused even though it is in stock and its slot is empty.
TEST_F(CharInvHostTest, AHeroHoldsOnlyToolsShowsNoEmptySkillRowsAndIsWarnedOffBooks)
{
    Worker* dwarf = Dwarf();
    ASSERT_TRUE(dwarf->GetSkills().AddOrImproveByName("swordsman", 5.0f));
    dwarf->AddComponent(new HeroMark());
    Stock("helmet", 1);
    Stock("pick", 1);
    Stock("book", 1);
    CharInvDialog& window = Open();
    for (int32_t slot = 0; slot < 8; ++slot)
        EXPECT_EQ(window.GetSlotCell(slot)->IsVisible(), slot == 3 || slot == 4) << "slot " << slot;
    EXPECT_FALSE(CharInvDialog::MayEquip(*dwarf, Res("helmet")));
    EXPECT_TRUE(CharInvDialog::MayEquip(*dwarf, Res("pick")));
    // The learnt skill's row, and no "Empty" rows after it.
    engLayoutObject* rows = Element("skills");
    EXPECT_TRUE(rows->GetChild(0)->IsVisible());
    // For an ordinary dwarf the free rows would be filled in as "Empty"; for a hero they stay
    // hidden, so the row of the one learnt skill is the last one visible.
    for (int l = 1; l < rows->GetChildCount(); ++l)
        EXPECT_FALSE(rows->GetChild(l)->IsVisible()) << "row " << l;
    // A book is refused with the warning.
    window.GetTabs().SetCurrent(2);
    window.RefreshPage();
    auto* cell = dynamic_cast<engLayoutButton*>(StockCell(0));
    ASSERT_NE(cell, nullptr);
    cell->SetChecked(true);
    ASSERT_EQ(window.SelectCell(cell), Res("book"));
    ASSERT_NE(window.GetActionMenu(), nullptr);
    window.GetActionMenu()->Execute(window.GetActionMenu()->GetItems()[0]);
    EXPECT_NE(window.GetWarning(), nullptr);
    EXPECT_EQ(VoduvResource::Get(Res("book"))->GetStockCount(), 1) << "nothing learnt";
}

namespace
{
// Dwarves drawn on the small figure skeleton, with inventory poses on its animations.
class CharInvPortraitTest : public CharInvHostTest
{
protected:
    // The figure's files and pictures are in place before the animator is first asked for, since
    // it takes its catalogue from them.
    void SetUp() override
    {
        CharInvHostTest::SetUp();
        dir.Write("data/SpineAnimations.xml",
                  R"(<animations><figure path="spine/figure" json="figure.json"/></animations>)");
        dir.Write("spine/figure/figure.json", spinetest::kFigureJson);
        for (const char16_t* name : {u"spine/figure/body", u"spine/figure/arm", u"spine/figure/cloak"})
        {
            engine.AddPicture(name, 32, 16);
            engine.existing.insert(std::u16string(name) + u".png");
        }
        SpineAnimator::Instance();
    }
    // The base fixture releases the same objects again afterwards; by then there is no manager
    // left, so its delete gets null and does nothing.
    void TearDown() override
    {
        // The dwarves and the window let go of their skeletons before the catalogue goes.
        dialog = Ref<CharInvDialog>();
        delete GameObjectManager::InstanceIfExists();
        AIManager::ReleaseInstance();
        SpineAnimator::ReleaseInstance();
        CharInvHostTest::TearDown();
    }
    // The worker's definition with these inventory animations besides its default pose.
    void Animations(const std::string& entries)
    {
        dir.Write("data/creatures.xml", R"(<creatures><creature name="worker"><params><healt value="30"/>
            </params><animations><ani name="stop" ani="figure\idle"/>)" +
                                            entries + "</animations></creature></creatures>");
        XmlLoader::ReleaseInstance();
    }
    std::string Playing() const
    {
        SpineAnimationEntity* portrait = dialog->GetPortrait();
        return portrait ? std::string(portrait->GetCurrentAnimationName().c_str()) : std::string("<none>");
    }
};
} // namespace

// The weapon decides the pose before the item in slot 6 does. The bow keeps the plain pose
// although a shield is worn. The pistol has a pose of its own that is not defined here, so the
// choice passes on to the shield.
TEST_F(CharInvPortraitTest, ThePortraitTakesThePoseOfTheDwarfsWeaponAndIsDrawnOnItsTarget)
{
    Animations(R"(<ani name="inventory" ani="figure\walk"/><ani name="inventory_shield" ani="figure\attack"/>)");
    Resources(R"(<resource name="shield" application="equip" class="item" properties="armor=0.5"/>
        <resource name="bow" application="equip" class="weapon" properties="attack=1,missile"/>
        <resource name="pistol" application="equip" class="weapon" properties="attack=1,pistol"/>)");
    world.LoadVoduvResources(String("data/voduv_resources.xml"));
    Worker* dwarf = Dwarf();
    struct Case
    {
        const char* items;
        int32_t weapon;
        int32_t item;
        const char* pose;
        const char* animation;
    } cases[] = {
        {"nothing in hand", -1, -1, "inventory", "walk"},
        {"a shield", -1, Res("shield"), "inventory_shield", "attack"},
        {"a bow before the shield", Res("bow"), Res("shield"), "inventory", "walk"},
        {"a pistol without its pose falls to the shield", Res("pistol"), Res("shield"), "inventory_shield", "attack"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.items);
        dwarf->SetSlotItem(Worker::kWeaponSlot, c.weapon);
        dwarf->SetSlotItem(6, c.item);
        Open();
        ASSERT_NE(dialog->GetPortrait(), nullptr);
        EXPECT_EQ(dialog->GetPortraitPose(), c.pose);
        EXPECT_EQ(Playing(), c.animation);
    }
    // Drawn with the window from its first frame on, at three times its target's scale.
    SpineAnimationEntity* portrait = dialog->GetPortrait();
    EXPECT_EQ(portrait->GetDrawCount(), 1) << "ready to draw: the first draw that draws nothing is spent";
    // Counts how often the body slot is really drawn, so a first frame that showed nothing would
    // be noticed.
    int bodyDrawn = 0;
    portrait->AddSlotListener(
        "body", [&bodyDrawn](SpineAnimationEntity::SlotGeom*) { ++bodyDrawn; }, true);
    dialog->Draw();
    EXPECT_EQ(bodyDrawn, 1) << "the figure is drawn at the window's first frame";
    EXPECT_FLOAT_EQ(portrait->GetScale(), Element("char_target")->GetScale().x * 3.0f);
}

// The spirit's pose changes while the pointer is on the release button and comes back when it
// leaves. After the "yes" the dwarf stays in the list until its exile has played: 0.4 s is short
// of the 0.6 s, and 0.8 s is past it.
TEST_F(CharInvPortraitTest, ADeadDwarfsSpiritAnswersThePointerAndLeavesWhenItsExileEnds)
{
    Animations(R"(<ani name="inventory" ani="figure\idle"/><ani name="inventory_spirit" ani="figure\walk"/>
        <ani name="inventory_onover" ani="figure\idle"/><ani name="inventory_exile" ani="figure\attack"/>)");
    Worker* living = Dwarf();
    Worker* dead = Dwarf();
    dead->SetState(Activities::kStateDead);
    dead->SetSoulState(2, 0.0f);
    CharInvDialog& window = Open();
    while (window.GetCurrentDwarf() != dead)
        window.OnKey(32, true);
    EXPECT_EQ(window.GetPortraitPose(), "inventory_spirit");
    EXPECT_EQ(Playing(), "walk");
    // The pointer over the release button, then away from it.
    auto* listener = dynamic_cast<CharInvDialog::ItemDrawListener*>(dialog->GetLayout()->GetListener());
    ASSERT_NE(listener, nullptr);
    listener->OnHoverEnter(Element("release_soul"));
    EXPECT_EQ(Playing(), "idle");
    listener->OnHoverLeave(Element("release_soul"));
    EXPECT_EQ(Playing(), "walk");
    // Released: the exile plays once (0.6 s) and only then does the dwarf leave the list.
    Click("release_soul");
    ASSERT_TRUE(host.yes);
    host.yes();
    EXPECT_EQ(Playing(), "attack");
    EXPECT_EQ(window.GetDwarves().size(), 2u) << "still listed while its exile plays";
    window.Update(0.4f);
    EXPECT_EQ(window.GetDwarves().size(), 2u);
    window.Update(0.4f);
    EXPECT_EQ(window.GetDwarves(), std::vector<Worker*>{living});
    // The next frame shows the one left, alive.
    window.Update(0.0f);
    // The list lost the dwarf in the frame before; it takes one more Update for the window to turn
    // to the remaining one and give it the pose of the living.
    EXPECT_EQ(window.GetCurrentDwarf(), living);
    EXPECT_EQ(window.GetPortraitPose(), "inventory");
}

// Hanging the creature on the dwarf's transform is what puts the dwarf in its beast's form. The
// window then takes portrait, health, attack and armour from the beast, so the worn helmet and
// sword count for nothing. The attack is 5 * 10 / 0.3 = 166.67, cut to 166.
TEST_F(CharInvPortraitTest, ADwarfInItsBeastsFormShowsTheBeastItsStrengthAndItsDisease)
{
    dir.Write("data/creatures.xml", R"(<creatures><creature name="worker"><params><healt value="30"/></params>
        <animations><ani name="stop" ani="figure\idle"/></animations></creature>
        <creature name="beast"><params><healt value="90"/></params>
        <animations><ani name="stop" ani="figure\walk"/></animations></creature></creatures>)");
    XmlLoader::ReleaseInstance();
    Worker* dwarf = Dwarf();
    dwarf->SetSlotItem(0, Res("helmet"));
    dwarf->SetSlotItem(Worker::kWeaponSlot, Res("sword"));
    auto* disease = new LycanthropyBehaviour();
    dwarf->AddComponent(disease);
    disease->AddInfection(0.5f);
    auto* beast = new Creature(String("beast"), &world);
    beast->LoadParams();
    // 45 of 90 is half, while the dwarf itself has its full 30 of 30. The pips of 1, 0.5 and 0 can
    // therefore only come from the beast.
    beast->SetMaxHealth(90.0f);
    beast->SetHealth(45.0f);
    beast->SetAttack(5.0f);
    beast->GetTransform()->SetParent(dwarf->GetTransform());
    ASSERT_EQ(dwarf->FindAttachedMob(), beast);
    EXPECT_EQ(CharInvDialog::ArmorOf(*dwarf), 0) << "a beast wears nothing";
    EXPECT_EQ(CharInvDialog::AttackOf(*dwarf), 166) << "its damage 5 × 10 / 0.3, whole";
    CharInvDialog& window = Open();
    // The beast's own skeleton, drawn at 0.8 of the dwarf's size.
    ASSERT_NE(window.GetPortrait(), nullptr);
    ASSERT_NE(beast->GetAnimation(2), nullptr);
    EXPECT_EQ(window.GetPortrait()->GetResource(), SpineAnimator::Instance()->FindResource(HashString("figure")));
    EXPECT_EQ(window.GetPortraitPose(), "stop");
    window.Draw();
    EXPECT_FLOAT_EQ(window.GetPortrait()->GetScale(), Element("char_target")->GetScale().x * 3.0f * 0.8f);
    // Its health in the pips, the disease in place of the skills.
    auto pip = [this](const char* name) {
        engLayoutObject* element = Element(name);
        return element && element->IsVisible() ? element->GetScale().x : 0.0f;
    };
    EXPECT_FLOAT_EQ(pip("h1"), 1.0f);
    EXPECT_FLOAT_EQ(pip("h2"), 0.5f);
    EXPECT_FLOAT_EQ(pip("h3"), 0.0f);
    engLayoutObject* rows = Element("skills");
    EXPECT_TRUE(rows->GetChild(0)->IsVisible());
    // The disease takes the first row, with the infection of 0.5 as its bar, and the rows after it
    // are hidden.
    EXPECT_FALSE(rows->GetChild(1)->IsVisible());
    auto* name = dynamic_cast<engLayoutText*>(rows->GetChild(0)->FindByVar("name"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->GetText(), Localize("Lycanthropy"));
    auto* bar = dynamic_cast<engLayoutBar*>(rows->GetChild(0)->FindByVar("bar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_FLOAT_EQ(bar->GetValue(), 0.5f);
    // Parts the beast from the dwarf before the fixture takes the world down, so neither is left
    // tied to the other while it is being destroyed.
    beast->GetTransform()->SetParent(nullptr);
}
