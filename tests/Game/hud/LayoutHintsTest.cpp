// The layout hints of the game: the box tooltip's delay, following and hiding; the object
// behaviour's delay from its configuration; the cell-box hints' entries and pointer rules; the
// equipment tooltip's title and property rows; the server row tooltip's texts and delay.
#include "Source/Game/hud/Dialog.h"
#include "Source/Game/hud/DialogManager.h"
#include "Source/Game/hud/LayoutHintBbox.h"
#include "Source/Game/hud/LayoutHintEquip.h"
#include "Source/Game/hud/LayoutHintInGameObj.h"
#include "Source/Game/hud/LayoutHintServer.h"
#include "Source/Game/hud/LayoutTitleHintBehaviour.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/render/Scale.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutText.h"
#include "tests/Game/items/RecipeTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// The prefix given to a hint picks its panel by name: "" uses "Hint", "equip" uses "equipHint" and
// "Server" uses "ServerHint". Both property rows hold a text called "val", so a value has to be
// looked up from its row and not from the whole layout. Renaming an object here breaks the lookups
// in the tests below.
constexpr const char* kHintsLayout = R"(<root size="800|600">
    <obj class="group" name="panel" var="panel" center="0|0" size="800|600">
      <obj class="image" name="Hint" var="Hint" center="100|100" size="200|40">
        <obj class="text" name="HintText" var="HintText" center="0|0" size="180|30" font="system" width="180" text="%1"/>
      </obj>
      <obj class="image" name="equipHint" var="equipHint" center="100|300" size="200|120">
        <obj class="text" name="title" var="title" center="0|-40" size="180|30" font="system" width="180" text="%1"/>
        <obj class="group" name="props" var="props" center="0|20" size="180|60">
          <obj class="group" name="armor" var="armor" center="0|0" size="180|20">
            <obj class="text" name="val" var="val" center="0|0" size="60|20" font="system" width="60" text="%1"/>
          </obj>
          <obj class="group" name="damage" var="damage" center="0|20" size="180|20">
            <obj class="text" name="val" var="val" center="0|0" size="60|20" font="system" width="60" text="%1"/>
          </obj>
        </obj>
      </obj>
      <obj class="image" name="cell" var="cell" center="400|400" size="80|80"/>
      <obj class="image" name="row" var="row" center="400|100" size="200|30"/>
      <obj class="image" name="ServerHint" var="ServerHint" center="600|300" size="200|160">
        <obj class="text" name="owner" var="owner" center="0|-60" size="180|20" font="system" width="180" text="%1"/>
        <obj class="text" name="world_type" var="world_type" center="0|-30" size="180|20" font="system" width="180" text="%1"/>
        <obj class="text" name="tech_tree" var="tech_tree" center="0|0" size="180|20" font="system" width="180" text="%1"/>
        <obj class="text" name="game_time" var="game_time" center="0|30" size="180|20" font="system" width="180" text="%1:%2"/>
      </obj>
    </obj>
</root>)";

// Opens the layout above as a real dialog on top of the recipe book fixture, so that the hints
// work on live layout objects. The hints are made in the tests themselves, each with its own
// prefix and delay.
class LayoutHintsTest : public recipetest::RecipeBookTest
{
protected:
    void SetUp() override
    {
        RecipeBookTest::SetUp();
        // The layout file has to exist before the dialog named "tips" is made, since the dialog is
        // opened by that name.
        dir.Write("Layouts/tips.xml", kHintsLayout);
        // The two titles are what the equipment tooltip is expected to show for these resources.
        Load("", R"(<resource name="helm" title="Iron helm"/><resource name="bread" title="Bread"/>)");
        dialog = new Dialog(String("tips"));
        layout = dialog->GetLayout();
    }
    void TearDown() override
    {
        // The item info source is static and would outlive the test that sets it, so it is cleared
        // for the next one.
        LayoutHintEquip::SetItemInfoSource(nullptr);
        // The dialog reference is given up while the dialog manager still exists; the layout
        // pointer must not be used after this.
        dialog = nullptr;
        DialogManager::ReleaseInstance();
        Scale::ReleaseInstance();
        RecipeBookTest::TearDown();
    }
    bool HintShown() const { return layout->FindObject("Hint")->IsVisible(); }
    // Argument 1 is what fills the "%1" of the text. The cast is unchecked, so "HintText" has to
    // stay an object of class "text" in the layout.
    std::u16string HintText() const
    {
        return static_cast<engLayoutText*>(layout->FindObject("HintText"))->GetArgument(1);
    }

    Ref<Dialog> dialog;
    // Borrowed from the dialog and not owned: valid only while the reference above holds the
    // dialog.
    engLayout* layout = nullptr;
};

// Ignores the resource index, so whichever item is asked for gets these three properties. The
// first number of a pair selects the row: 0 ends up in "armor" and 1 in "damage", whatever their
// order in the list.
LayoutHintEquip::ItemInfo HelmInfo(int32_t)
{
    // armor, then a property whose row the layout lacks (durability), then damage.
    return {{0, u"12"}, {2, u"80%"}, {1, u"3"}};
}
} // namespace

TEST_F(LayoutHintsTest, ABoxTooltipWaitsItsDelayFollowsAndHidesOnceLeft)
{
    Ref<LayoutHintBbox> box(new LayoutHintBbox(layout, "", 0.5f));
    // The first vector is the centre and the second the full size: 100 - 20 to 100 + 20, so the
    // box spans 80 to 120 on both axes.
    box->SetBox(vec2f(100, 100), vec2f(40, 40), "Anvil");
    box->HandleInput(10, 300, 300);
    // One second is twice the delay, so it is the pointer's position alone that keeps the tooltip
    // hidden here.
    box->Update(1.0f);
    EXPECT_FALSE(HintShown()) << "outside the box";
    box->HandleInput(10, 110, 95);
    // The second spent outside does not count towards the delay: 0.3 is still short of 0.5, and
    // the next 0.3 brings the time inside to 0.6.
    box->Update(0.3f);
    EXPECT_FALSE(HintShown()) << "before the delay";
    box->Update(0.3f);
    EXPECT_TRUE(HintShown());
    EXPECT_EQ(HintText(), u"Anvil");
    box->HandleInput(12, 120, 120); // the corner counts as inside
    box->Update(0.01f);
    EXPECT_TRUE(HintShown()) << "follows while inside";
    // One pixel past the right edge at 120. Input only records the position; showing and hiding
    // are left to Update.
    box->HandleInput(10, 121, 120);
    EXPECT_TRUE(HintShown()) << "hidden only by the next update";
    box->Update(0.01f);
    EXPECT_FALSE(HintShown());

    box->SetBox(vec2f(100, 100), vec2f(0, 40), "Flat");
    // The pointer is exactly on the centre, which would be inside a box of any positive size.
    box->HandleInput(10, 100, 100);
    EXPECT_FALSE(box->IsInside()) << "a box without width holds nothing";
}

TEST_F(LayoutHintsTest, TheBehaviourReadsItsDelayAndTheFactoryMakesBothByName)
{
    struct Case
    {
        const char* overtime;
        float delay;
    };
    // A missing "overtime" and a zero both leave the default of 0.5 seconds; only the positive
    // value, 1.5, replaces it.
    for (const Case& c : {Case{nullptr, 0.5f}, Case{"0", 0.5f}, Case{"1.5", 1.5f}})
    {
        // The caller owns what the factory creates. A fresh behaviour for each case keeps one
        // case's parameters out of the next.
        std::unique_ptr<GameBehaviour> made(GameBehaviourFactory::Instance()->Create("LayoutHintBehaviour"));
        auto* hint = dynamic_cast<LayoutHintBehaviour*>(made.get());
        ASSERT_NE(hint, nullptr);
        EXPECT_FLOAT_EQ(hint->GetDelay(), LayoutHintBehaviour::kInitialDelay);
        // The parameters are filled in before Awake, because that is where the prefix and the
        // delay are read from them.
        hint->GetParams().Get(HashString("varname")) = String("Totem");
        if (c.overtime)
            hint->GetParams().Get(HashString("overtime")) = String(c.overtime);
        hint->Awake();
        EXPECT_FLOAT_EQ(hint->GetDelay(), c.delay) << (c.overtime ? c.overtime : "absent");
        EXPECT_EQ(hint->GetPrefix(), "Totem");
        EXPECT_EQ(hint->GetBox(), nullptr) << "no HUD: no tooltip";
        hint->SetHintText("Warm");
        EXPECT_EQ(hint->GetHintText(), "Warm");
    }
    std::unique_ptr<GameBehaviour> title(GameBehaviourFactory::Instance()->Create("LayoutTitleHintBehaviour"));
    EXPECT_NE(dynamic_cast<LayoutTitleHintBehaviour*>(title.get()), nullptr);
}

TEST_F(LayoutHintsTest, CellEntriesAreSetReplacedAndRemovedByTheirKeyCell)
{
    Ref<LayoutHintInGameObj> hints(new LayoutHintInGameObj(layout, "", 0.3f, 1, 1, 0));
    // Offsets from the key cell, with the last two exclusive: around (9, 9) they cover x from 9 -
    // 1 = 8 up to but not including 9 + 2 = 11, and y from 8 up to but not including 10.
    const int32_t area[4] = {-1, -1, 2, 1};
    hints->SetText(vec2i(5, 5), u"");
    ASSERT_EQ(hints->GetEntries().size(), 1u) << "an empty text for a new cell still adds an entry";
    hints->SetArea(vec2i(9, 9), area, u"");
    EXPECT_EQ(hints->GetEntries().size(), 1u) << "an empty area text for a new cell adds nothing";
    hints->SetArea(vec2i(9, 9), area, u"Totem 80%");
    hints->SetText(vec2i(5, 5), u"Warehouse 50%");
    ASSERT_EQ(hints->GetEntries().size(), 2u);
    EXPECT_EQ(hints->GetEntries()[0].text, u"Warehouse 50%");

    struct Case
    {
        vec2i cell;
        int32_t entry;
    };
    // An entry made by SetText covers its own cell only, so (6, 5) finds nothing. For the area,
    // (8, 8) and (10, 9) are its opposite corners, while (11, 9), (8, 10) and (7, 8) each lie one
    // cell beyond an edge.
    for (const Case& c : {Case{{5, 5}, 0}, Case{{6, 5}, -1}, Case{{8, 8}, 1}, Case{{10, 9}, 1}, Case{{11, 9}, -1},
                          Case{{8, 10}, -1}, Case{{7, 8}, -1}})
        EXPECT_EQ(hints->FindEntryAt(c.cell), c.entry) << c.cell.x << "," << c.cell.y;

    const int32_t other[4] = {0, 0, 5, 5};
    hints->SetArea(vec2i(9, 9), other, u"Totem 90%");
    EXPECT_EQ(hints->GetEntries()[1].area[2], 2) << "an existing entry keeps its area";
    // For a cell that already has an entry an empty text removes it, unlike for a new cell. The
    // remaining entry moves down to index 0, so indices must not be kept across a removal.
    hints->SetText(vec2i(5, 5), u"");
    ASSERT_EQ(hints->GetEntries().size(), 1u);
    EXPECT_EQ(hints->GetEntries()[0].cell, vec2i(9, 9));
    hints->Remove(vec2i(9, 9));
    EXPECT_TRUE(hints->GetEntries().empty());
}

TEST_F(LayoutHintsTest, TheHudsCellHintShowsFromTheSecondMoveAndHidesOutside)
{
    Ref<LayoutHintInGameObj> hints(new LayoutHintInGameObj(layout, "", 0.3f, 1, 1, 0));
    hints->SetText(vec2i(2, 1), u"Totem");
    const float zoom = Scale::GetZoom();
    // Screen position of a cell's centre: cells are 60 units wide, and 30 more reaches the middle.
    // Cell (2, 1) gives (150, 90) before the zoom is applied.
    const auto at = [zoom](int32_t cellX, int32_t cellY) {
        return vec2i(static_cast<int32_t>((static_cast<float>(cellX) * 60 + 30) * zoom),
                     static_cast<int32_t>((static_cast<float>(cellY) * 60 + 30) * zoom));
    };
    const vec2i inside = at(2, 1);
    EXPECT_EQ(LayoutHintInGameObj::ScreenToCell(inside.x, inside.y), vec2i(2, 1));
    hints->HandleInput(10, inside.x, inside.y);
    EXPECT_FALSE(HintShown()) << "the first move only makes the entry current";
    EXPECT_EQ(hints->GetCurrentEntry(), 0);
    // One pixel further is still the same cell. The tooltip appears from this input alone: Update
    // is not called, although the hint was made with a delay of 0.3.
    hints->HandleInput(10, inside.x + 1, inside.y);
    EXPECT_TRUE(HintShown());
    EXPECT_EQ(HintText(), u"Totem");
    const vec2i outside = at(4, 1);
    // Leaving hides the tooltip within HandleInput itself, whereas the box tooltip waits for its
    // next Update.
    hints->HandleInput(10, outside.x, outside.y);
    EXPECT_FALSE(HintShown());
    EXPECT_EQ(hints->GetCurrentEntry(), -1);
    hints->Clear();
    EXPECT_TRUE(hints->GetEntries().empty());
}

TEST_F(LayoutHintsTest, TheEquipmentTooltipFillsTitleAndTheRowsItHas)
{
    Ref<LayoutHintEquip> equip(new LayoutHintEquip(layout, "equip", 0.0f, 1, 1, 2));
    engLayoutObject* cell = layout->FindObject("cell");
    engLayoutObject* props = layout->FindObject("props");
    // Starts the search at the row, because "val" occurs once in each of them.
    const auto value = [this](const char* row) {
        return static_cast<engLayoutText*>(layout->FindObject(row)->FindByVar("val"))->GetArgument(1);
    };

    // The cell must be given its resource before Show, which takes the title from it. No item info
    // source is set yet, hence the hidden rows below.
    equip->SetObjectResource(cell, Res("bread").index);
    equip->Show(cell);
    EXPECT_TRUE(layout->FindObject("equipHint")->IsVisible());
    EXPECT_EQ(static_cast<engLayoutText*>(layout->FindObject("title"))->GetArgument(1), u"Bread");
    EXPECT_FALSE(props->IsVisible()) << "no displayed properties: no rows";

    LayoutHintEquip::SetItemInfoSource(&HelmInfo);
    equip->SetObjectResource(cell, Res("helm").index); // shown for the cell: shown again
    EXPECT_EQ(static_cast<engLayoutText*>(layout->FindObject("title"))->GetArgument(1), u"Iron helm");
    EXPECT_TRUE(props->IsVisible());
    EXPECT_TRUE(layout->FindObject("armor")->IsVisible());
    EXPECT_TRUE(layout->FindObject("damage")->IsVisible());
    EXPECT_EQ(value("armor"), u"12");
    // Damage comes after the property that has no row, so this also checks that such a property is
    // skipped without ending the filling.
    EXPECT_EQ(value("damage"), u"3");

    // An index of -1 stands for no resource and is also what the getter returns for such a cell.
    equip->SetObjectResource(cell, -1);
    EXPECT_EQ(equip->GetObjectResource(cell), -1);
    equip->ForgetCurrent();
    EXPECT_EQ(equip->GetCurrentObject(), nullptr);
}

TEST_F(LayoutHintsTest, TheServerTooltipWritesPlayTimeAsHoursAndMinutes)
{
    struct Case
    {
        int32_t seconds;
        const char16_t* hours;
        const char16_t* minutes;
    };
    // Whole hours and the minutes left over, two digits each, with the seconds dropped: 3725 is
    // 3600 + 2 x 60 + 5, so "01" and "02". 599 stays at 9 minutes, and 90061 gives 25 hours, as
    // hours do not wrap into days.
    for (const Case& c :
         {Case{3725, u"01", u"02"}, Case{36000, u"10", u"00"}, Case{0, u"00", u"00"}, Case{599, u"00", u"09"},
          Case{600, u"00", u"10"}, Case{35999, u"09", u"59"}, Case{90061, u"25", u"01"}})
    {
        EXPECT_EQ(LayoutHintServer::HoursText(c.seconds), c.hours) << c.seconds;
        EXPECT_EQ(LayoutHintServer::MinutesText(c.seconds), c.minutes) << c.seconds;
    }
}

TEST_F(LayoutHintsTest, TheServerTooltipShowsItsRowsServerAfterTheDelay)
{
    Ref<LayoutHintServer> hint(new LayoutHintServer(layout, "Server", 0.5f, 1, 1, 0));
    engLayoutObject* row = layout->FindObject("row");
    engLayoutObject* panel = layout->FindObject("ServerHint");
    // The second parameter chooses the argument: "game_time" has hours in 1 and minutes in 2, the
    // other texts only have 1.
    const auto text = [this](const char* name, int32_t n = 1) {
        return static_cast<engLayoutText*>(layout->FindObject(name))->GetArgument(n);
    };
    ASSERT_FALSE(panel->IsVisible()) << "hidden when the hint is made";
    // The world type and the tech tree are deliberately out of range, so that the fallback texts
    // are checked along with the ordinary ones.
    LayoutHintServer::Record record;
    record.ownerName = "Ann";
    record.worldType = "no_such_planet";
    record.techTree = 7;
    record.time = 3725;
    hint->SetServer(row, record);

    // The centre is taken from the row's actual bounds and cut to whole pixels, so the test does
    // not depend on where the layout places the row.
    const vec2i centre(static_cast<int32_t>(row->GetBounds().GetCenter().x),
                       static_cast<int32_t>(row->GetBounds().GetCenter().y));
    hint->HandleInput(10, centre.x, centre.y);
    hint->HandleInput(10, centre.x + 1, centre.y);
    EXPECT_FALSE(panel->IsVisible()) << "a move over the row waits for the delay";
    // 0.3 is below the delay of 0.5 and the two updates together, 0.6, are past it.
    hint->Update(0.3f);
    EXPECT_FALSE(panel->IsVisible());
    hint->Update(0.3f);
    ASSERT_TRUE(panel->IsVisible());
    EXPECT_EQ(text("owner"), u"Ann");
    EXPECT_EQ(text("world_type"), u"---") << "an unknown world type";
    EXPECT_EQ(text("tech_tree"), u"") << "a tree outside 0 to 3";
    EXPECT_EQ(text("game_time", 1), u"01");
    EXPECT_EQ(text("game_time", 2), u"02");

    record.ownerName = "Bo";
    hint->SetServer(row, record); // shown for the row: shown again
    EXPECT_EQ(text("owner"), u"Bo");
    // The panel goes with the input itself; no Update follows.
    hint->HandleInput(10, 10, 590);
    EXPECT_FALSE(panel->IsVisible()) << "hidden once the pointer leaves the row";
}
