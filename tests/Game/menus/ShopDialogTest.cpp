// The shop window: the offer in seven categories and pages of ten, a slot's pack size, price,
// cut description and icon scale, the detail panel, buying with and without money (the bought
// units, the handlers in order, a pack size set to 0, the spending achievement), swipes, the
// rebuild at dawn and a world with nothing on offer.
#include "Source/Game/menus/ShopDialog.h"
#include "Source/Game/dwarves/IShopHandler.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/GameBehaviour.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/saves/Profile.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "Tarnex/portable/Portable.h"
#include "framework/engDraw.h"
#include "framework/engGameApp.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutButton.h"
#include "framework/layout/engLayoutImageHolder.h"
#include "framework/layout/engLayoutText.h"
#include "framework/layout/engRequest.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// A behaviour that follows purchases; it may stop a resource from being sold.
class Listener : public GameBehaviour, public IShopHandler
{
public:
    // The default of -1 names no resource, and the null check in OnItemBought then leaves the
    // offer alone. Only a listener given a real index stops a sale.
    Listener(std::vector<std::string>* log, std::string name, int32_t stopSelling = -1)
        : m_log(log), m_name(std::move(name)), m_stop(stopSelling)
    {
    }
    void OnItemBought(int32_t resourceId) override
    {
        // Name and index form one entry, such as "first:2", so the shared log shows both who was
        // told and in which order.
        m_log->push_back(m_name + ":" + std::to_string(resourceId));
        // Changes the offer in the middle of a purchase, while the shop is still telling its
        // handlers.
        if (VoduvResource* d = VoduvResource::Get(m_stop))
            d->shopCount = 0;
    }

private:
    // Borrowed from the fixture. All listeners of a test write to the same log.
    std::vector<std::string>* m_log;
    std::string m_name;
    int32_t m_stop;
};

// Builds a small shop layout with the names and vars the window looks up: eight category buttons,
// ten item slots and a page group that holds only its template. The hit area is 1000 by 600 around
// 500|300, so it covers the root exactly, which the drag and close tests rely on.
std::string ShopLayout()
{
    std::string categories;
    for (int k = 0; k < 8; ++k)
        categories += R"(<obj class="button" name="cat" var="cat" size="40|40" checkable="1" value="category">
            <obj class="image" name="cat_icon" size="30|30"/></obj>)";
    std::string slots;
    // The slots share their names and the names of their children. A test therefore picks a slot
    // by index and searches inside it by var.
    for (int v = 0; v < 10; ++v)
        slots += R"(<obj class="button" name="item" var="item" size="100|40" checkable="1">
            <obj class="image" name="icon" var="icon" size="30|30"/>
            <obj class="text" name="title" var="title" size="50|20" string="0"/>
            <obj class="text" name="desc" var="desc" size="50|20" string="0"/>
            <obj class="text" name="c" var="c" size="50|20" string="0"/>
            <obj class="text" name="cost" var="cost" size="50|20" string="0"/>
            <obj class="image" name="vip" var="vip" size="10|10"/></obj>)";
    return R"(<root size="1000|600"><obj class="image" name="hittest" var="hittest" center="500|300" size="1000|600">
        <obj class="group" name="category" var="category" size="400|40" role="1">)" +
           categories + R"(</obj>
        <obj class="object" name="items_hit" var="items_hit" center="0|0" size="600|400"/>
        <obj class="group" name="items" var="items" size="600|400" role="1">)" +
           slots + R"(</obj>
        <obj class="button" name="prev" var="prev" size="30|30"/><obj class="button" name="next" var="next" size="30|30"/>
        <obj class="group" name="pages" var="pages" size="200|20" role="1">
            <obj class="button" name="template" var="template" size="10|10" checkable="1"/></obj>
        <obj class="image" name="info_paper" var="info_paper" size="200|300">
            <obj class="text" name="sel_title" var="sel_title" size="50|20" string="0"/>
            <obj class="text" name="sel_desc" var="sel_desc" size="50|20" string="0"/>
            <obj class="image" name="sel_icon" var="sel_icon" size="80|80"/></obj>
        <obj class="text" name="money" var="money" size="50|20" string="0"/>
        <obj class="button" name="buy" var="buy" size="30|30"/><obj class="button" name="voduv_but" var="voduv_but" size="30|30"/>
        </obj></root>)";
}

// Fixture with a small stock of goods, a layout written to the test folder and the store's
// statistics at zero. A test prepares money and listeners, calls Open, then drives the window
// through Select, Press and OnPointer.
class ShopDialogTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        // Each good stands for one rule of the offer: an exclusive one with a vip mark, a pack of
        // five, a price ratio, base clothing, a good barred from the shop, a pack size of 0 and
        // one without an application.
        std::string resources = R"(<resource name="money" application="money" properties="money" title="Gold"/>
            <resource name="gem" title="Gem" application="mining" file="gfx/gem" shop_cost="50" properties="exclusive,vip"/>
            <resource name="ore" title="Ore" application="mining" file="gfx/ore" shop_count="5" shop_cost="3"/>
            <resource name="sword" title="Sword" application="equip" shop_cost="100" properties="shop_price_ratio=2"/>
            <resource name="shirt" application="equip" properties="base_cloth"/>
            <resource name="relic" application="equip" properties="no_shop"/>
            <resource name="ghost" application="food" shop_count="0"/>
            <resource name="thing"/>)";
        // Eleven planks are one more than a page of ten holds. Their descriptions have 50
        // characters, except plank 1 with 51, so both sides of the cut are covered.
        for (int i = 0; i < 11; ++i)
            resources += "<resource name=\"plank" + std::to_string(i) + "\" application=\"halfstuff\" title=\"Plank " +
                         std::to_string(i) + "\" desc=\"" + std::string(50 + (i == 1 ? 1 : 0), 'a') + "\"/>";
        Resources(resources);
        // The gem's picture is 160 wide and its icon is expected at half scale, while the ore's 64
        // by 64 picture keeps scale 1.
        engine.AddPicture(u"gfx/gem", 160, 40);
        Exists(u"gfx/gem.png");
        engine.AddPicture(u"gfx/ore", 64, 64);
        Exists(u"gfx/ore.png");
        // Runs once the resources and pictures have been set up, so that the loading stages find
        // them.
        RunLoadingStages();
        // Written before any test calls Open, because the window reads its layout when it is made.
        dir.Write("Layouts/ui_shop.xml", ShopLayout());
        objects = new GameObjectManager();
        // The store comes first, then the achievements that use it. Only then are the callbacks
        // run, so the statistics arrive at something that is ready for them.
        Store::Init();
        StoreAchievements::Init(nullptr);
        Store::RunCallbacks(); // the user's statistics arrive
        Profile::Instance()->SetShopTotal(0);
    }
    void TearDown() override
    {
        // The window goes first, while the manager and the store still exist. The listeners
        // follow, and then the manager that was given plain pointers to them.
        shop = nullptr;
        listeners.clear();
        // The fixture's own pointer is not used for the delete: InstanceIfExists yields the live
        // object or null, and deleting null does nothing.
        delete GameObjectManager::InstanceIfExists();
        // Cleared while the store still runs, so an achievement unlocked in one test is not
        // already there in the next.
        Store::ClearAchievement("ACH_SHOPING");
        StoreAchievements::Shutdown();
        Store::Shutdown();
        Profile::ReleaseInstance();
        WorldDataTest::TearDown();
    }
    // Makes and shows a new window in place of an earlier one. Changes to the goods made before
    // this call are part of the first offer. The reference stays valid until the next Open or
    // TearDown.
    ShopDialog& Open()
    {
        shop = new ShopDialog();
        shop->Show();
        return *shop;
    }
    void Money(int32_t amount) { VoduvResource::Get(ResourceIndex("money"))->SetStockCount(amount); }
    // The fixture owns the listener, and the manager only gets its address under the type
    // IShopHandler. The order of the Listen calls is the order in which the handlers are expected
    // to be told.
    void Listen(const char* name, int32_t stop = -1)
    {
        listeners.push_back(std::make_unique<Listener>(&log, name, stop));
        objects->RegisterBehaviourAs(typeid(IShopHandler), listeners.back().get());
    }
    // Chooses a category by its button and then an item by its slot on the page. A negative
    // position chooses the category only.
    void Select(int32_t category, int32_t position)
    {
        engLayoutObject* buttons = shop->FindElement("category");
        dynamic_cast<engLayoutButton*>(buttons->GetChild(category))->SetChecked(true);
        // The category's request must be handled before the slot is touched, because the slots are
        // filled anew for the chosen category.
        Drain();
        // The item's own button, as a click checks it.
        if (position >= 0)
            dynamic_cast<engLayoutButton*>(Slot(position))->SetChecked(true);
        Drain();
    }
    // Presses a button without the queue: the pointer is moved onto the element, then the
    // "unclick" request goes straight to the window. The result is what OnRequest returned.
    uint32_t Press(const char* name)
    {
        engLayoutObject* element = shop->FindElement(name);
        shop->GetLayout()->HandleInput(engLayoutObject::kMove,
                                       vec2i(static_cast<int32_t>(element->GetWorldPosition().x),
                                             static_cast<int32_t>(element->GetWorldPosition().y)));
        return shop->OnRequest(
            engRequest(element, engLayoutObject::kRequestEvent, name, engRequestParam::FromText("unclick")));
    }
    // The queued requests of the layout, as the window's update would hand them on.
    void Drain()
    {
        engRequest request;
        // Asks the queue again after each request, so requests that the window raises while
        // handling one are handled in the same call.
        while (shop->GetLayout()->PopRequest(request))
            shop->OnRequest(request);
    }
    engLayoutObject* Slot(int v) const { return shop->FindElement("items")->GetChild(v); }
    // Reads the value put into a text element, not the whole text. The cast of a missing element
    // or of another type gives null, and the "?" then fails the comparison instead of crashing.
    static std::u16string Argument(engLayoutObject* parent, const char* var)
    {
        auto* text = dynamic_cast<engLayoutText*>(parent->FindByVar(var));
        return text ? text->GetArgument(1) : u"?";
    }

    GameObjectManager* objects = nullptr;
    Ref<ShopDialog> shop;
    std::vector<std::string> log;
    std::vector<std::unique_ptr<Listener>> listeners;
};
} // namespace

// Checks the sorted lists first, then the page buttons and marks for a category of one page and
// one of two.
TEST_F(ShopDialogTest, TheOfferIsSortedIntoCategoriesAndPagesOfTen)
{
    ShopDialog& window = Open();
    const auto& categories = window.GetCategories();
    EXPECT_EQ(categories[0].items, std::vector<int32_t>{ResourceIndex("gem")}) << "exclusive goods only there";
    EXPECT_EQ(categories[1].items, std::vector<int32_t>{ResourceIndex("ore")});
    EXPECT_EQ(categories[2].items.size(), 11u);
    // 11 planks at ten to a page give two pages, the second with a single item.
    EXPECT_EQ(categories[2].pageCount, 2);
    EXPECT_EQ(categories[4].items, std::vector<int32_t>{ResourceIndex("sword")}) << "base clothes and no_shop left out";
    EXPECT_TRUE(categories[3].items.empty());
    // An empty category still counts as one page, so the page number 0 stays valid.
    EXPECT_EQ(categories[3].pageCount, 1);
    EXPECT_TRUE(categories[6].items.empty()) << "a pack size of 0 is not sold";
    EXPECT_EQ(window.GetCurrentCategory(), 0);
    EXPECT_TRUE(dynamic_cast<engLayoutButton*>(window.FindElement("category")->GetChild(0))->IsChecked());
    EXPECT_EQ(window.FindElement("pages")->GetChildCount(), 1) << "one page: only the template";

    Select(2, -1);
    EXPECT_EQ(window.GetCurrentCategory(), 2);
    EXPECT_TRUE(window.FindElement("next")->IsVisible());
    EXPECT_FALSE(window.FindElement("prev")->IsVisible());
    // The template stays in the group as child 0, so two pages give three children.
    EXPECT_EQ(window.FindElement("pages")->GetChildCount(), 3);
    EXPECT_TRUE(Slot(9)->IsVisible());
    Press("next");
    // Page 1 starts at item 10, the last plank. It fills slot 0, and the nine slots after it are
    // hidden.
    EXPECT_EQ(window.GetPage(), 1);
    EXPECT_FALSE(window.FindElement("next")->IsVisible());
    EXPECT_TRUE(window.FindElement("prev")->IsVisible());
    EXPECT_TRUE(Slot(0)->IsVisible());
    EXPECT_FALSE(Slot(1)->IsVisible());
    // The mark of page p is child p + 1, because the template comes first.
    EXPECT_TRUE(dynamic_cast<engLayoutButton*>(window.FindElement("pages")->GetChild(2))->IsChecked());
    // An empty category's button is disabled, a full one's enabled.
    EXPECT_FALSE(window.FindElement("category")->GetChild(3)->IsEnabled());
    EXPECT_TRUE(window.FindElement("category")->GetChild(1)->IsEnabled());
}

// Reads the slots of three categories in turn. The same ten slot objects are refilled each time,
// so each check also shows that nothing of the previous category is left.
TEST_F(ShopDialogTest, ASlotShowsPackSizePriceCutDescriptionAndScaledIcon)
{
    Open();
    EXPECT_EQ(Argument(Slot(0), "cost"), u"50");
    EXPECT_TRUE(Slot(0)->FindByVar("vip")->IsVisible());
    // The gem has no pack size in its data, and for a single unit the count stays empty instead of
    // showing "x1".
    EXPECT_EQ(Argument(Slot(0), "c"), u"");
    EXPECT_FLOAT_EQ(Slot(0)->FindByVar("icon")->GetScale().x, 0.5f);
    Select(1, 0);
    EXPECT_EQ(Argument(Slot(0), "c"), u"x5");
    // The mark was visible for the gem in this same slot, so it has to be switched off and not
    // just left alone.
    EXPECT_FALSE(Slot(0)->FindByVar("vip")->IsVisible());
    EXPECT_FLOAT_EQ(Slot(0)->FindByVar("icon")->GetScale().x, 1.0f);
    Select(2, 0);
    EXPECT_EQ(Argument(Slot(0), "desc"), std::u16string(50, u'a')) << "exactly 50 bytes stay whole";
    // 51 bytes are over the limit: the first 50 are kept and the dots are added on top, so the
    // result is longer than the limit.
    EXPECT_EQ(Argument(Slot(1), "desc"), std::u16string(50, u'a') + u"...");
}

TEST_F(ShopDialogTest, CutsNeverSplitACharacter)
{
    // The limit counts the kept bytes only, without the dots. A text of exactly max bytes comes
    // back unchanged.
    const struct
    {
        std::string text;
        size_t max;
        std::string cut;
    } cases[] = {
        {"abcdef", 6, "abcdef"},
        {"abcdefg", 6, "abcdef..."},
        // "é" is two bytes: a cut inside it ends before it.
        {"abcde\xc3\xa9xyz", 6, "abcde..."},
        {"abcd\xc3\xa9xyz", 6, "abcd\xc3\xa9..."},
    };
    // In the fourth case the two bytes of the letter are at 5 and 6, so a cut after 6 bytes would
    // keep half of it and falls back to 5. In the last case they are at 4 and 5, and the cut after
    // 6 keeps the letter whole.
    for (const auto& c : cases)
        EXPECT_EQ(ShopDialog::CutBytes(c.text, c.max), c.cut) << c.text;
    // CutChars counts UTF-16 units instead of bytes: 101 are cut to 100 plus the dots, while 100
    // stay as they are.
    EXPECT_EQ(ShopDialog::CutChars(std::u16string(101, u'b'), 100), std::u16string(100, u'b') + u"...");
    EXPECT_EQ(ShopDialog::CutChars(std::u16string(100, u'b'), 100), std::u16string(100, u'b'));
}

// One purchase that succeeds is followed by two that must change nothing, with the money, the
// bought list, the counters and the log compared after it.
TEST_F(ShopDialogTest, BuyingTakesTheMoneyListsThePackAndTellsTheHandlersInOrder)
{
    Listen("first");
    Listen("second");
    Money(40);
    ShopDialog& window = Open();
    Select(1, 0);
    // The text is searched from its parent, because Argument looks for the var below the object it
    // is given.
    EXPECT_EQ(Argument(window.FindElement("money")->GetParent(), "money"), u"40");
    EXPECT_TRUE(window.FindElement("info_paper")->IsVisible());
    EXPECT_EQ(Argument(window.FindElement("info_paper"), "sel_title"), u"Ore");
    Press("buy");
    const int32_t ore = ResourceIndex("ore");
    // The price of 3 is for the whole pack: 40 - 3 = 37. Charged by the unit, the five pieces
    // would cost 15.
    EXPECT_EQ(world.GetStockCount(ResourceIndex("money")), 37);
    // The pack is listed piece by piece, five times the same index, while the purchase counter
    // below rises by one only.
    EXPECT_EQ(window.GetBoughtItems(), std::vector<int32_t>(5, ore));
    EXPECT_EQ(VoduvResource::Get(ore)->purchases, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"first:" + std::to_string(ore), "second:" + std::to_string(ore)}));
    EXPECT_EQ(Profile::Instance()->GetShopTotal(), 3);

    // Not enough money: nothing changes.
    Select(4, 0);
    // The sword costs 100 and 37 is left, so the purchase is refused before any handler hears of
    // it.
    Press("buy");
    EXPECT_EQ(world.GetStockCount(ResourceIndex("money")), 37);
    EXPECT_EQ(window.GetBoughtItems().size(), 5u);
    EXPECT_EQ(log.size(), 2u);
    // Without a selection "buy" does nothing.
    window.SetSelectedItem(-1);
    // Money is made plentiful, so the missing selection is the only reason left for nothing to
    // happen.
    Money(1000);
    Press("buy");
    EXPECT_EQ(world.GetStockCount(ResourceIndex("money")), 1000);
}

// The handler sets the ore's pack size to 0 during the purchase. The window must sort its offer
// again after the handlers have run, or the ore would still be for sale.
TEST_F(ShopDialogTest, AHandlerThatStopsTheSaleDropsTheGoodFromItsPage)
{
    Listen("stopper", ResourceIndex("ore"));
    Money(100);
    ShopDialog& window = Open();
    Select(1, 0);
    Press("buy");
    // No Update is called in between, so the purchase itself has to bring the list up to date.
    EXPECT_TRUE(window.GetCategories()[1].items.empty());
    // The ore was alone in its category, so slot 0 has nothing left to show.
    EXPECT_FALSE(Slot(0)->IsVisible());
}

// Two purchases step over the threshold: 199 does not unlock the achievement, and one more makes
// 200, which does.
TEST_F(ShopDialogTest, TheAchievementUnlocksOnceTheTotalPassesItsThreshold)
{
    // The sword costs 100, then 200 after a purchase: the total grows by the raised price.
    Money(1000);
    Profile::Instance()->SetShopTotal(0);
    ShopDialog& window = Open();
    VoduvResource::Get(ResourceIndex("sword"))->shopCost = 199;
    // Empty properties take away the sword's price ratio of 2, so the prices paid are just the
    // ones set here.
    VoduvResource::Get(ResourceIndex("sword"))->properties = Properties();
    Select(4, 0);
    Press("buy");
    EXPECT_EQ(Profile::Instance()->GetShopTotal(), 199);
    EXPECT_FALSE(StoreAchievements::IsAchieved("ACH_SHOPING"));
    VoduvResource::Get(ResourceIndex("sword"))->shopCost = 1;
    // The item is selected again by its position on the page, without going through a button.
    window.SetSelectedItem(0);
    Press("buy");
    EXPECT_EQ(Profile::Instance()->GetShopTotal(), 200);
    EXPECT_TRUE(StoreAchievements::IsAchieved("ACH_SHOPING"));
}

// A swipe is measured from the press, to the right for the previous page and to the left for the
// next, and needs more than 200 units.
TEST_F(ShopDialogTest, ADragOfMoreThan200UnitsTurnsThePage)
{
    ShopDialog& window = Open();
    Select(2, -1);
    // Points around the middle of the window.
    const vec2f middle = window.FindElement("hittest")->GetWorldPosition();
    // Turns an offset from the middle of the window into a screen position, so the distances can
    // be read from the offsets alone.
    const auto x = [&middle](int dx) { return static_cast<int32_t>(middle.x) + dx; };
    const auto y = static_cast<int32_t>(middle.y);
    // Right on the first page: nothing to go back to, still taken.
    window.OnPointer(engLayoutObject::kLeftDown, x(-200), y);
    EXPECT_FALSE(window.IsClosed());
    // From -200 to 20 are 220 units, enough for a swipe. The event counts as handled although page
    // 0 has none before it.
    EXPECT_TRUE(window.OnPointer(engLayoutObject::kDrag, x(20), y));
    EXPECT_EQ(window.GetPage(), 0);
    window.OnPointer(engLayoutObject::kLeftUp, x(20), y);
    // A shorter drag is no swipe; a longer one to the left turns forward.
    window.OnPointer(engLayoutObject::kLeftDown, x(100), y);
    window.OnPointer(engLayoutObject::kDrag, x(-50), y);
    // From 100 to -50 are only 150 units, so the page stays.
    EXPECT_EQ(window.GetPage(), 0);
    // The distance runs from the press at 100 and not from the last drag event: down to -110 it is
    // 210 units, although this step alone is 60.
    EXPECT_TRUE(window.OnPointer(engLayoutObject::kDrag, x(-110), y));
    EXPECT_EQ(window.GetPage(), 1);
    window.OnPointer(engLayoutObject::kLeftUp, x(-110), y);
    // A press outside the window closes it.
    EXPECT_TRUE(window.OnPointer(engLayoutObject::kLeftDown, x(5000), y));
    // 5000 units from the middle lies far outside the 1000 wide hit area, so the press alone
    // closes the window.
    EXPECT_TRUE(window.IsClosed());
}

// Disabling a good does not touch the open window by itself; the list changes only when Update
// sees the phase go from 4 to 5.
TEST_F(ShopDialogTest, TheOfferIsRebuiltWhenTheDayTurnsFromPhase4To5)
{
    ShopDialog& window = Open();
    VoduvResource::Get(ResourceIndex("ore"))->enabled = 0;
    // Phase 5 is reached here without a 4 seen before, so reaching it alone must not rebuild the
    // offer.
    world.SetDayPhase(5);
    window.Update(0.0f);
    EXPECT_EQ(window.GetCategories()[1].items.size(), 1u) << "no dawn yet";
    world.SetDayPhase(4);
    // This update is needed: the window has to see phase 4 before the next one can count as the
    // turn of the day.
    window.Update(0.0f);
    world.SetDayPhase(5);
    window.Update(0.0f);
    EXPECT_TRUE(window.GetCategories()[1].items.empty());
}

// Runs every kind of input against an empty offer, where there is no category and no item to
// index.
TEST_F(ShopDialogTest, WithNothingOnOfferNoCategoryIsShownAndNothingHappens)
{
    // The indices run without gaps, and Get returns null after the last one, which ends the loop.
    for (int32_t i = 0; VoduvResource::Get(i); ++i)
        VoduvResource::Get(i)->shopCount = 0;
    Money(1000);
    ShopDialog& window = Open();
    EXPECT_EQ(window.GetCurrentCategory(), -1);
    for (int v = 0; v < 10; ++v)
        EXPECT_FALSE(Slot(v)->IsVisible()) << v;
    EXPECT_FALSE(window.FindElement("next")->IsVisible());
    // From here on each call meets a category of -1. None of them may read a list with it, spend
    // money or turn a page.
    window.SetSelectedItem(0);
    Press("buy");
    Press("next");
    Press("voduv_but");
    const vec2f middle = window.FindElement("hittest")->GetWorldPosition();
    window.OnPointer(engLayoutObject::kLeftDown, static_cast<int32_t>(middle.x), static_cast<int32_t>(middle.y));
    // A drag of 300 units would be a swipe if there were a page to turn to.
    window.OnPointer(engLayoutObject::kDrag, static_cast<int32_t>(middle.x) - 300, static_cast<int32_t>(middle.y));
    EXPECT_EQ(world.GetStockCount(ResourceIndex("money")), 1000);
    EXPECT_TRUE(window.GetBoughtItems().empty());
    EXPECT_EQ(window.GetPage(), 0);
}

// The window larger than the screen is shrunk to fit it, keeping its sides' ratio; the slide-in
// grows it to that scale and centres it.
TEST_F(ShopDialogTest, AWindowLargerThanTheScreenIsShrunkToFitIt)
{
    // Gives the test a screen to fit into. It is declared before the window, so the window is
    // destroyed first.
    engGameApp app(u"Quarrymoot", u"test", 0);
    const vec2i screen = engGetScreenSize();
    ASSERT_EQ(screen, vec2i(640, 480));
    // Made directly and not through Open, so that the scale can be read before the window is
    // shown.
    Ref<ShopDialog> window(new ShopDialog());
    const vec2f size = window->GetLayout()->GetSize();
    // Guards the test itself: a layout narrower than the screen would not need shrinking.
    ASSERT_GT(size.x, static_cast<float>(screen.x));
    // The smaller ratio wins, so both sides fit. The layout of 1000 by 600 gives 0.64 and 0.8, so
    // 0.64 is used for both and the window takes 640 by 384.
    const float fit = std::min(640.0f / size.x, 480.0f / size.y);
    EXPECT_FLOAT_EQ(window->GetLayout()->GetScale().x, fit);
    EXPECT_FLOAT_EQ(window->GetLayout()->GetScale().y, fit);
    window->Show();
    const vec2f at = window->GetLayout()->GetPosition();
    EXPECT_GE(at.x, 0.0f);
    EXPECT_GE(at.y, 0.0f);
    // One unit of tolerance on the far sides allows for rounding when the window is centred.
    EXPECT_LE(at.x + size.x * fit, 640.0f + 1.0f);
    EXPECT_LE(at.y + size.y * fit, 480.0f + 1.0f);
}

// On the shipped layout the page marks of a category of two pages stand side by side, each at
// its own place, and the current page's mark is checked.
TEST_F(ShopDialogTest, TheShippedLayoutsPageMarksStandSideBySide)
{
    const std::filesystem::path source = std::filesystem::path(std::getenv("QM_SOURCE_DIR"));
    // Read in binary mode, so the layout is copied byte for byte without changes to its line ends.
    std::ifstream shipped(source / "content/Layouts/ui_shop.xml", std::ios::binary);
    std::stringstream text;
    text << shipped.rdbuf();
    // Overwrites the small layout from SetUp, which has to happen before Open makes the window.
    dir.Write("Layouts/ui_shop.xml", text.str());
    ShopDialog& window = Open();
    Select(2, -1);
    // The marks have just been added, so the layout is updated once, with no time passing, before
    // their positions are read.
    window.GetLayout()->Update(0.0f);
    engLayoutObject* marks = window.FindElement("pages");
    ASSERT_EQ(marks->GetChildCount(), 3);
    // Child 0 is the template, so the marks of the two pages are children 1 and 2.
    const float first = marks->GetChild(1)->GetWorldPosition().x;
    const float second = marks->GetChild(2)->GetWorldPosition().x;
    // The positions must differ by at least one mark's width. Marks left at the same place would
    // give a difference of 0.
    EXPECT_GE(second - first, marks->GetChild(1)->GetSize().x) << "the marks do not overlap";
    EXPECT_FLOAT_EQ(marks->GetChild(1)->GetWorldPosition().y, marks->GetChild(2)->GetWorldPosition().y);
    EXPECT_TRUE(dynamic_cast<engLayoutButton*>(marks->GetChild(1))->IsChecked());
    EXPECT_FALSE(dynamic_cast<engLayoutButton*>(marks->GetChild(2))->IsChecked());
}
