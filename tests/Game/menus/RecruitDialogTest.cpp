// The recruit window: the offer's prices, adding within and beyond the money stock, the order
// entries and their total, "dec" down to zero with the rows that move up, types outside the four
// and buttons whose click was not completed.
#include "Source/Game/menus/RecruitDialog.h"
#include "Source/Game/items/VoduvResource.h"
#include "framework/engDraw.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutObject.h"
#include "framework/layout/engLayoutText.h"
#include "framework/layout/engRequest.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Dialog answers are compared as string hashes: Update gives the hash of the pressed button's
// name, or 0 when there is no answer.
const uint32_t kOk = HashString("ok").Hash();
const uint32_t kCancel = HashString("cancel").Hash();

// Five offer rows (the fifth lies outside the four types) and four order rows of 30 units.
std::string RecruitLayout()
{
    // The position of a row within "avail" is its unit type, so the array order matters: child 0
    // is type 0, and child 4 is a row without a type. The centres run 100, 250, 400, 550, 700;
    // with a width of 140 that leaves 10 between neighbours, so a pointer on the centre of one
    // "add" cannot touch another row.
    std::string offer;
    const char* kinds[] = {"dwarf_hire", "elf_hire", "orc_hire", "giant_hire", "ghost_hire"};
    for (int i = 0; i < 5; ++i)
        offer += std::string("<obj class=\"object\" name=\"") + kinds[i] + "\" var=\"" + kinds[i] + "\" center=\"" +
                 std::to_string(100 + 150 * i) +
                 "|100\" size=\"140|80\">"
                 "<obj class=\"text\" name=\"price\" var=\"price\" size=\"40|20\" string=\"0\"/>"
                 "<obj class=\"object\" name=\"box\" var=\"box\" size=\"60|30\">"
                 "<obj class=\"button\" name=\"add\" var=\"add\" size=\"50|25\"/></obj></obj>";
    // As in the offer, the child position is the type. The rows are all written at the same
    // centre, because the window is expected to place the ones in use itself. The "dec" buttons
    // sit at x -60, -20, 20 and 60 with a width of 30, so they do not overlap even while the rows
    // lie on top of each other.
    std::string order;
    for (int t = 0; t < 4; ++t)
        order += "<obj class=\"object\" name=\"row" + std::to_string(t) + "\" var=\"row" + std::to_string(t) +
                 "\" center=\"0|0\" size=\"200|30\">"
                 "<obj class=\"text\" name=\"count\" var=\"count\" size=\"40|20\" string=\"0\"/>"
                 "<obj class=\"button\" name=\"dec\" var=\"dec\" center=\"" +
                 std::to_string(-60 + 40 * t) + "|0\" size=\"30|25\"/></obj>";
    // The "items" box is 120 high, room for exactly four rows of 30. The row positions expected in
    // the "dec" test follow from this height, so changing it means recomputing them.
    return R"(<root size="800|560"><obj class="object" name="black_screen" var="black_screen" size="10|10"/>
        <obj class="object" name="avail" var="avail" center="0|0" size="800|200">)" +
           offer + R"(</obj>
        <obj class="object" name="items" var="items" center="400|400" size="200|120">)" +
           order + R"(</obj>
        <obj class="text" name="allCost" var="allCost" size="60|20" string="0"/>
        <obj class="button" name="ok" var="ok" center="700|520" size="60|30"/>
        <obj class="button" name="cancel" var="cancel" center="100|520" size="60|30"/></root>)";
}

// Each test gets a freshly shown window with an empty order. The helpers press buttons by type and
// turn the order and the texts into strings that are easy to compare.
class RecruitDialogTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        // The order of the steps matters: the money resource is declared before the loading stages
        // run, and the layout file is on disk before the window that reads it is built and shown.
        Resources(R"(<resource name="gold" application="money" properties="money" title="Gold"/>)");
        RunLoadingStages();
        dir.Write("Layouts/ui_recruit.xml", RecruitLayout());
        window = new RecruitDialog();
        window->Show();
    }
    void TearDown() override
    {
        // The window is released while the world data set up by the base class still exists.
        window = nullptr;
        WorldDataTest::TearDown();
    }
    void Money(int32_t amount) { VoduvResource::Get(ResourceIndex("gold"))->SetStockCount(amount); }
    // A release of the element, over it (a completed click) or after the pointer left it.
    uint32_t Click(engLayoutObject* element, bool hovered = true)
    {
        // The pointer is moved first because the window judges the release by where the pointer
        // is. The point (-900, -900) lies outside the 800 by 560 root, so it hovers nothing. The
        // request goes straight to OnRequest instead of through the queue, so the returned value
        // is the handler's own answer.
        const vec2f at = element->GetWorldPosition();
        window->GetLayout()->HandleInput(engLayoutObject::kMove,
                                         hovered ? vec2i(static_cast<int32_t>(at.x), static_cast<int32_t>(at.y))
                                                 : vec2i(-900, -900));
        return window->OnRequest(engRequest(element, engLayoutObject::kRequestEvent, element->GetVar(),
                                            engRequestParam::FromText("unclick")));
    }
    void Add(int type) { Click(window->FindElement("avail")->GetChild(type)->FindByVar("add")); }
    void Dec(int type) { Click(window->FindElement("items")->GetChild(type)->FindByVar("dec")); }
    static std::u16string Argument(engLayoutObject* element)
    {
        // A missing element or one that is not a text gives "?", which no test expects, so a
        // broken layout shows up as a failed comparison instead of a crash.
        auto* text = dynamic_cast<engLayoutText*>(element);
        return text ? text->GetArgument(1) : u"?";
    }
    engLayoutObject* Row(int type) const { return window->FindElement("items")->GetChild(type); }
    std::u16string Total() const { return Argument(window->FindElement("allCost")); }
    // The order as "type:count" pairs.
    std::string Order() const
    {
        // Entries are joined by one space in the order the window keeps them: type 3 once and then
        // type 0 twice reads "3:1 0:2". An empty order gives an empty string.
        std::string text;
        for (const RecruitOrder& entry : window->GetOrder())
            text += (text.empty() ? "" : " ") + std::to_string(entry.type) + ":" + std::to_string(entry.count);
        return text;
    }

    Ref<RecruitDialog> window;
};
} // namespace

TEST_F(RecruitDialogTest, ShowWritesThePricesOfTheFourTypesAndStretchesTheBackdrop)
{
    // Indexed by type. The totals in the other tests are sums of these prices, so a changed price
    // affects them as well.
    const char16_t* prices[] = {u"2", u"3", u"4", u"7"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Argument(window->FindElement("avail")->GetChild(i)->FindByVar("price")), prices[i]) << i;
    EXPECT_EQ(Argument(window->FindElement("avail")->GetChild(4)->FindByVar("price")), u"") << "a fifth row is no type";
    const vec2i screen = engGetScreenSize();
    EXPECT_EQ(window->FindElement("black_screen")->GetSize(),
              vec2f(static_cast<float>(screen.x), static_cast<float>(screen.y)));
    EXPECT_EQ(Total(), u"0");
    for (int t = 0; t < 4; ++t)
        EXPECT_FALSE(Row(t)->IsVisible()) << "an empty order shows no row";
}

TEST_F(RecruitDialogTest, UnitsAreAddedOnlyWhileTheMoneyCoversTheWholeOrder)
{
    struct Step
    {
        int type;
        const char* order;
        const char16_t* total;
    };
    // With 10 money: 7 fits, 7 + 7 does not, 7 + 2 does, then 9 + 2 does not, and 9 + anything else
    // neither.
    const Step steps[] = {
        {3, "3:1", u"7"}, {3, "3:1", u"7"}, {0, "3:1 0:1", u"9"}, {0, "3:1 0:1", u"9"}, {1, "3:1 0:1", u"9"},
    };
    // The steps run on one growing order, so each expected value includes the effect of the steps
    // before it. A refused addition must leave both the entries and the total as they were.
    Money(10);
    for (const Step& step : steps)
    {
        Add(step.type);
        EXPECT_EQ(Order(), step.order) << "after adding type " << step.type;
        EXPECT_EQ(Total(), step.total) << "after adding type " << step.type;
    }
    // The stock is checked at each addition: more money lets the order grow again.
    Money(12);
    // The order costs 9 at this point; another unit of type 0 makes it 11, which 12 covers. It
    // raises the count of the existing entry instead of adding a second one.
    Add(0);
    EXPECT_EQ(Order(), "3:1 0:2");
    EXPECT_EQ(Total(), u"11");
}

TEST_F(RecruitDialogTest, EntriesKeepTheOrderOfTheirFirstAdditionWithTheOfferRowsName)
{
    // A stock far above the cost keeps the money check out of the way. The total is 3 + 3 + 2 = 8.
    Money(100);
    Add(1);
    Add(1);
    Add(0);
    ASSERT_EQ(window->GetOrder().size(), 2u);
    EXPECT_EQ(Order(), "1:2 0:1");
    EXPECT_EQ(window->GetOrder()[0].name, "elf_hire");
    EXPECT_EQ(window->GetOrder()[0].price, 3);
    EXPECT_EQ(window->GetOrder()[1].name, "dwarf_hire");
    EXPECT_EQ(Total(), u"8");
    // The rows under "items" are found by type, not by place in the order: type 1 was added first,
    // yet its count is in Row(1).
    EXPECT_EQ(Argument(Row(1)->FindByVar("count")), u"2");
    EXPECT_EQ(Argument(Row(0)->FindByVar("count")), u"1");
}

TEST_F(RecruitDialogTest, DecToZeroRemovesTheRowAndTheRowsBelowMoveUp)
{
    Money(100);
    Add(2);
    Add(0);
    Add(3);
    // Rows stack from the top of "items" (120 high, rows of 30): centres at -45, -15, 15.
    EXPECT_FLOAT_EQ(Row(2)->GetPosition().y, -45.0f);
    EXPECT_FLOAT_EQ(Row(0)->GetPosition().y, -15.0f);
    EXPECT_FLOAT_EQ(Row(3)->GetPosition().y, 15.0f);
    EXPECT_FALSE(Row(1)->IsVisible());

    // The order cost 4 + 2 + 7 = 13; without the unit of type 2 it is 9. The entries left keep
    // their sequence while their rows close the gap.
    Dec(2);
    EXPECT_EQ(Order(), "0:1 3:1");
    EXPECT_FALSE(Row(2)->IsVisible());
    EXPECT_FLOAT_EQ(Row(0)->GetPosition().y, -45.0f);
    EXPECT_FLOAT_EQ(Row(3)->GetPosition().y, -15.0f);
    EXPECT_EQ(Total(), u"9");

    // "dec" of a type not in the order only redraws; the last unit empties the order.
    Dec(1);
    EXPECT_EQ(Order(), "0:1 3:1");
    Dec(0);
    Dec(3);
    EXPECT_EQ(Order(), "");
    EXPECT_EQ(Total(), u"0");
    for (int t = 0; t < 4; ++t)
        EXPECT_FALSE(Row(t)->IsVisible()) << t;
}

TEST_F(RecruitDialogTest, TypesOutsideTheFourAndUncompletedClicksAreIgnored)
{
    Money(100);
    Add(4);
    EXPECT_EQ(Order(), "") << "the fifth offer row is no type";
    Click(window->FindElement("avail")->GetChild(0)->FindByVar("add"), false);
    EXPECT_EQ(Order(), "") << "the pointer left the button before the release";
    // These calls skip the buttons, so the range check of Add and Dec themselves is tested, just
    // below and just above the valid types 0 to 3 and further out.
    EXPECT_FALSE(window->Add(-1, "x"));
    EXPECT_FALSE(window->Add(4, "x"));
    window->Dec(-1);
    window->Dec(7);
    EXPECT_EQ(Order(), "");
}

TEST_F(RecruitDialogTest, TheBaseButtonsGiveTheResult)
{
    Money(100);
    Add(0);
    EXPECT_EQ(Click(window->FindElement("ok")), 0u) << "the window's own handler answers nothing";
    // This time the request goes through the queue, so that Update passes it on and returns the
    // dialog's result. It counts as a completed click because the Click above left the pointer
    // over "ok".
    window->GetLayout()->PushRequest(window->FindElement("ok"), engLayoutObject::kRequestEvent, "ok",
                                     engRequestParam::FromText("unclick"));
    EXPECT_EQ(window->Update(0.0f), kOk);
    // Confirming does not clear the order, so the caller can still read it after the answer.
    EXPECT_EQ(Order(), "0:1");

    // A second window has its own layout and therefore its own pointer position, which has to be
    // moved onto "cancel" before the release is queued.
    Ref<RecruitDialog> other(new RecruitDialog());
    other->Show();
    const vec2f at = other->FindElement("cancel")->GetWorldPosition();
    other->GetLayout()->HandleInput(engLayoutObject::kMove,
                                    vec2i(static_cast<int32_t>(at.x), static_cast<int32_t>(at.y)));
    other->GetLayout()->PushRequest(other->FindElement("cancel"), engLayoutObject::kRequestEvent, "cancel",
                                    engRequestParam::FromText("unclick"));
    // The answer to "cancel" is expected from the second Update, so the first one runs without its
    // result being looked at.
    other->Update(0.0f);
    EXPECT_EQ(other->Update(0.0f), kCancel);
}
