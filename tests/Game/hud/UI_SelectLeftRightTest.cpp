// The left/right selector on a small dialog's layout: one-item lists, the starting index, steps
// on release and held repetition with their change events, list ends, outside selection,
// "ui_enable", the grey of a disabled control, the form built on the layout's own texts, and
// requests from elsewhere.
#include "Source/Game/hud/UI_SelectLeftRight.h"
#include "Source/Game/hud/Dialog.h"
#include "Source/Game/hud/DialogManager.h"
#include "core/Container.h"
#include "core/GlobalEvents.h"
#include "core/HashString.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutText.h"
#include "framework/layout/engRequest.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The first control has a hidden template whose %1 takes an item's text, for the form built from a
// list. The second has no template, and its own children become the items, the picture included.
// The button left at the end belongs to neither control and tests that its name alone is not
// enough.
constexpr const char* kSetupLayout = R"(<root size="800|600">
    <obj class="group" name="max_players" var="max_players" center="400|100" size="300|40">
      <obj class="group" name="arrows" var="arrows" center="0|0" size="300|40">
        <obj class="button" name="left" var="left" center="-120|0" size="40|40"/>
        <obj class="button" name="right" var="right" center="120|0" size="40|40"/>
      </obj>
      <obj class="group" name="select" var="select" center="0|0" size="200|40">
        <obj class="text" name="old" var="old" center="0|0" size="200|20" font="system" width="200"/>
      </obj>
      <obj class="text" name="template_item" var="template_item" center="0|0" size="200|20" font="system" width="200" text="%1" visible="0"/>
    </obj>
    <obj class="group" name="difficult" var="difficult" center="400|300" size="300|40">
      <obj class="group" name="arrows" var="arrows" center="0|0" size="300|40">
        <obj class="button" name="left" var="left" center="-120|0" size="40|40"/>
        <obj class="button" name="right" var="right" center="120|0" size="40|40"/>
      </obj>
      <obj class="group" name="select" var="select" center="0|0" size="200|40">
        <obj class="text" name="easy" var="easy" center="0|0" size="200|20" font="system" width="200"/>
        <obj class="text" name="hard" var="hard" center="0|0" size="200|20" font="system" width="200"/>
        <obj class="image" name="picture" var="picture" center="0|0" size="20|20"/>
      </obj>
    </obj>
    <obj class="button" name="left" var="left" center="50|50" size="40|40"/>
</root>)";

// What the change event carried.
struct SelectorHeard
{
    // Each event becomes one string of name, index and value, so "max_players 4 4" is item 4 with
    // the value 4. The tests can then compare whole histories at once.
    void OnChange(const std::string& name, int index, const UIItem& item)
    {
        changes.push_back(name + " " + std::to_string(index) + " " + std::to_string(item.value));
    }
    std::vector<std::string> changes;
};

class UI_SelectLeftRightTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        dir.Write("Layouts/host_setup.xml", kSetupLayout);
        dialog = Ref<Dialog>(new Dialog(String("host_setup")));
        layout = dialog->GetLayout();
        // The container's signature has to match the arguments the selector sends. The second
        // pointer to heard marks the listener's owner, by which TearDown finds and removes it.
        AddGlobalEventListener(
            HashString("OnHostChange"),
            GlobalEventListener{new Container<SelectorHeard, void(const std::string&, int, const UIItem&)>(
                                    &heard, &SelectorHeard::OnChange),
                                &heard});
    }
    void TearDown() override
    {
        // The global list outlives the fixture, so the listener has to be taken out before heard
        // is destroyed, or a later event would call into a dead object.
        RemoveGlobalEventListeners(&heard);
        dialog = Ref<Dialog>();
        DialogManager::ReleaseInstance();
        WorldDataTest::TearDown();
    }
    // The text of each item is its value in decimal, so a test can tell from the shown text which
    // item was chosen.
    static std::vector<UIItem> Numbers(std::vector<uint32_t> values)
    {
        std::vector<UIItem> items;
        for (uint32_t value : values)
            items.push_back(UIItem{value, std::to_string(value), std::string()});
        return items;
    }
    UI_SelectLeftRight* Make(const std::vector<UIItem>& items, int32_t index)
    {
        // OnHostChange is the event the control raises when the player steps, and RefreshHost is
        // the one it listens to for a selection made elsewhere.
        auto* control =
            new UI_SelectLeftRight(layout->FindObject("max_players"), items, index, "OnHostChange", "RefreshHost");
        // The control is handed to the dialog. The pointer returned to the test is good only as
        // long as the dialog keeps the control.
        dialog->AddUIElement(control);
        return control;
    }
    // The element of the control bearing the var (the loader renames repeated names).
    engLayoutObject* Under(const char* control, const char* var) const
    {
        // The search starts at the control and not at the root, since both controls contain a
        // left, a right and a select. The first match is taken, and null is returned if there is
        // none.
        std::vector<engLayoutObject*> found;
        layout->FindObject(control)->FindAllByVar(var, found);
        return found.empty() ? nullptr : found[0];
    }
    // A press or release of a button, the pointer over it or away.
    void Event(engLayoutObject* button, const char* event, bool over = true)
    {
        const vec2f at = button->GetWorldPosition();
        // The hover state has to be set before the request, because a release steps only with the
        // pointer over the button. The far point lies outside the 800 by 600 layout.
        layout->HandleInput(engLayoutObject::kMove,
                            over ? vec2i(static_cast<int32_t>(at.x), static_cast<int32_t>(at.y)) : vec2i(-500, -500));
        // The request is given to the selector member directly, so a test has to assign selector
        // before it uses Event or Arrow.
        selector->OnRequest(
            engRequest(button, engLayoutObject::kRequestEvent, button->GetVar(), engRequestParam::FromTextC(event)));
    }
    void Arrow(const char* name, const char* event, bool over = true)
    {
        Event(Under("max_players", name), event, over);
    }
    bool Enabled(const char* control, const char* name) const { return Under(control, name)->IsEnabled(); }
    engLayoutObject* Shown(const char* control) const
    {
        // Exactly one item should be visible. None leaves null, and a second visible one sets the
        // result back to null, so a test that expects a certain element fails in both cases.
        engLayoutObject* shown = nullptr;
        engLayoutObject* select = Under(control, "select");
        for (int i = 0; i < select->GetChildCount(); ++i)
            if (select->GetChild(i)->IsVisible())
                shown = shown ? nullptr : select->GetChild(i);
        return shown;
    }

    Ref<Dialog> dialog;
    engLayout* layout = nullptr;
    UI_SelectLeftRight* selector = nullptr;
    SelectorHeard heard;
};
} // namespace

TEST_F(UI_SelectLeftRightTest, AOneItemListShowsItsItemAndCannotStep)
{
    selector = Make(Numbers({4}), 0);
    ASSERT_EQ(Under("max_players", "select")->GetChildCount(), 1) << "the old child was replaced";
    auto* text = dynamic_cast<engLayoutText*>(Shown("max_players"));
    ASSERT_NE(text, nullptr);
    // The number is passed as the text's argument 1, which fills the %1 of the template.
    EXPECT_EQ(text->GetArgument(1), u"4");
    EXPECT_FALSE(Enabled("max_players", "left"));
    EXPECT_FALSE(Enabled("max_players", "right"));
    // The steps are called directly, past the disabled arrows, to show that the selector itself
    // also refuses to leave the list and raises no event.
    selector->StepRight();
    selector->StepLeft();
    EXPECT_EQ(selector->GetIndex(), 0);
    EXPECT_TRUE(heard.changes.empty());
    EXPECT_TRUE(selector->HasName("max_players"));
    EXPECT_FALSE(selector->HasName("Max_players")) << "names compare exactly";
}

TEST_F(UI_SelectLeftRightTest, AnIndexOutsideTheListSelectsTheFirstItem)
{
    for (const int32_t index : {-1, 3, 1})
    {
        SCOPED_TRACE(index);
        // Each pass attaches a new control to the same layout element, so the one from the pass
        // before has to go first. On the first pass there is none to remove.
        dialog->RemoveUIElement("max_players");
        selector = Make(Numbers({2, 4, 6}), index);
        // Three items allow 0 to 2, so -1 and 3 both fall back to 0 with the value 2. Only 1 is
        // kept, and it is also the only case with an item to the left.
        EXPECT_EQ(selector->GetIndex(), index == 1 ? 1 : 0);
        EXPECT_EQ(selector->GetCurrent().value, index == 1 ? 4u : 2u);
        EXPECT_EQ(Enabled("max_players", "left"), index == 1);
        EXPECT_TRUE(Enabled("max_players", "right"));
    }
}

TEST_F(UI_SelectLeftRightTest, HoldingRightStepsAfterTheWaitThenEveryTenthUntilTheEnd)
{
    selector = Make(Numbers({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), 0);
    Arrow("right", "click");
    // The wait sums to 0.75 after two frames and passes 0.8 in the third, which does not step yet.
    // The 0.05 after it makes the first step, the next 0.05 is too short for a repetition, and the
    // one after completes 0.1 and makes the second.
    const struct
    {
        float dt;
        int32_t index;
    } frames[] = {
        {0.5f, 0},  {0.25f, 0}, // the 0.8 s wait
        {0.1f, 0},              // the wait runs out in this frame
        {0.05f, 1},             // the first step: the first repetition follows at once
        {0.05f, 1}, {0.05f, 2}, // then one every 0.1 s
        {0.1f, 3},  {0.1f, 4},
    };
    for (const auto& f : frames)
    {
        selector->Update(f.dt);
        EXPECT_EQ(selector->GetIndex(), f.index);
    }
    EXPECT_EQ(heard.changes.size(), 4u);
    EXPECT_EQ(heard.changes.back(), "max_players 4 4");
    // Ten seconds would be enough for far more steps than remain. From index 4 there are five to
    // the end, so the events grow from 4 to 9 and then stop.
    for (int i = 0; i < 100; ++i)
        selector->Update(0.1f);
    EXPECT_EQ(selector->GetIndex(), 9) << "the list's end";
    EXPECT_EQ(heard.changes.size(), 9u) << "no event at the end";
    EXPECT_FALSE(Enabled("max_players", "right"));
    // Released after the repetition began: no extra step.
    Arrow("right", "unclick");
    EXPECT_EQ(heard.changes.size(), 9u);
    // A full second is longer than the wait, so a hold that had not ended with the release would
    // show up here.
    selector->Update(1.0f);
    EXPECT_EQ(heard.changes.size(), 9u) << "idle again";
}

TEST_F(UI_SelectLeftRightTest, AShortPressStepsOnceOnReleaseOverTheButton)
{
    selector = Make(Numbers({1, 2, 3}), 2);
    Arrow("left", "click");
    // The 0.3 s is within the wait of 0.8 s, so nothing has stepped yet and the release makes the
    // one step, from index 2 to 1, whose value is 2.
    selector->Update(0.3f);
    Arrow("left", "unclick");
    EXPECT_EQ(selector->GetIndex(), 1);
    EXPECT_EQ(heard.changes, (std::vector<std::string>{"max_players 1 2"}));
    // Released away from the button: no step, but the hold ends.
    Arrow("left", "click");
    Arrow("left", "unclick", false);
    EXPECT_EQ(selector->GetIndex(), 1);
    // A hold time of -1 means that no button is held. The release has to end the hold even away
    // from the button, or the repetition would start with nobody pressing.
    EXPECT_EQ(selector->GetHoldTime(), -1.0f);
    // A button of the same name outside the control is not its own.
    Event(layout->GetChild(layout->GetChildCount() - 1), "click");
    // The last child of the root is the lone left button. The selector has to check that a sender
    // lies inside its own control, as the name alone would match.
    EXPECT_EQ(selector->GetHoldTime(), -1.0f);
}

TEST_F(UI_SelectLeftRightTest, AnOutsideSelectionFindsTheIndexOrTheValueAndRaisesNothing)
{
    selector = Make(Numbers({1, 2, 3, 4, 5, 8, 10}), 0);
    // The selection carries over from row to row, so the expected 2 in the ignored cases is what
    // the second row left. With seven items the largest index is 6, which is why 7 in the last row
    // falls back on the value 10 and finds index 6.
    const struct
    {
        const char* name;
        int index;
        uint32_t value;
        int32_t expected;
    } cases[] = {
        {"max_players", -1, 8, 5}, // by value
        {"max_players", 2, 8, 2},  // by index first
        {"other", 6, 10, 2},       // another control's
        {"max_players", 9, 7, 2},  // neither: ignored
        {"Max_players", 0, 1, 2},  // names compare exactly
        {"max_players", 7, 10, 6}, // an index past the end falls back on the value
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.index));
        // The listener expects exactly these three types in this order, so they are spelled out
        // and not left to deduction.
        SendGlobalEvent(HashString("RefreshHost"), Arguments3<std::string, int, uint32_t>(c.name, c.index, c.value));
        EXPECT_EQ(selector->GetIndex(), c.expected);
    }
    // A selection from outside must stay silent. If it raised the change event, a refresh sent in
    // answer to a change could set off the next one.
    EXPECT_TRUE(heard.changes.empty());
    // Asking for the value announces the current choice again.
    selector->GetValue();
    EXPECT_EQ(heard.changes, (std::vector<std::string>{"max_players 6 10"}));
}

TEST_F(UI_SelectLeftRightTest, UiEnableLocksEverySelectorAndGreysItsTexts)
{
    selector = Make(Numbers({1, 2, 3}), 0);
    auto* second = new UI_SelectLeftRight(layout->FindObject("difficult"), 1, "OnHostChange", "RefreshHost");
    dialog->AddUIElement(second);
    // Both selectors listen to this one global event, so a single call locks them together.
    SendGlobalEvent(HashString("ui_enable"), Arguments1<bool>(false));
    for (const char* control : {"max_players", "difficult"})
    {
        SCOPED_TRACE(control);
        EXPECT_FALSE(Enabled(control, "left"));
        EXPECT_FALSE(Enabled(control, "right"));
        EXPECT_EQ(*Shown(control)->GetColor(), Color4i(128, 128, 128, 255));
    }
    SendGlobalEvent(HashString("ui_enable"), Arguments1<bool>(true));
    // Enabling does not simply turn both arrows on: they are worked out again from the index. The
    // first selector stands at 0 and has nothing to its left, while the second is at 1 of three
    // items and can go both ways.
    EXPECT_FALSE(Enabled("max_players", "left")) << "the list's start";
    EXPECT_TRUE(Enabled("max_players", "right"));
    EXPECT_TRUE(Enabled("difficult", "left"));
    EXPECT_TRUE(Enabled("difficult", "right"));
    EXPECT_EQ(*Shown("max_players")->GetColor(), Color4i(255, 255, 255, 255));
    // One control alone, through the dialog.
    dialog->SetUIElementValue("max_players", 0);
    EXPECT_FALSE(selector->IsEnabled());
    EXPECT_TRUE(second->IsEnabled());
    EXPECT_EQ(*Shown("max_players")->GetColor(), Color4i(128, 128, 128, 255));
}

TEST_F(UI_SelectLeftRightTest, TheLayoutsOwnTextsBecomeItemsOfTheirHashedNames)
{
    // The texts are set before the selector is built, because it makes its items from the elements
    // it finds at that time.
    dynamic_cast<engLayoutText*>(Under("difficult", "easy"))->SetText(u"Easy");
    dynamic_cast<engLayoutText*>(Under("difficult", "hard"))->SetText(u"Hard");
    selector = new UI_SelectLeftRight(layout->FindObject("difficult"), 1, "OnHostChange", "RefreshHost");
    dialog->AddUIElement(selector);
    // The picture counts as an item as well, although it has no text to show, so the list has the
    // same length and order as the children of select.
    ASSERT_EQ(selector->GetItems().size(), 3u);
    EXPECT_EQ(selector->GetItems()[0].text, "Easy");
    EXPECT_EQ(selector->GetItems()[0].value, HashString("easy").Hash()) << "case-insensitive";
    EXPECT_EQ(selector->GetItems()[1].value, HashString("Hard").Hash());
    EXPECT_EQ(selector->GetItems()[2].text, "") << "not a text";
    // Before any step it reports the item at its index.
    selector->GetValue();
    EXPECT_EQ(heard.changes, (std::vector<std::string>{"difficult 1 " + std::to_string(HashString("Hard").Hash())}));
    // In this form the layout's own element is shown, not a copy of a template, so the pointers
    // are the same.
    EXPECT_EQ(Shown("difficult"), Under("difficult", "hard"));
}

TEST_F(UI_SelectLeftRightTest, AnIndexTheLayoutFormTakesUncheckedNeverStepsOutOfTheList)
{
    selector = new UI_SelectLeftRight(layout->FindObject("difficult"), 7, "OnHostChange", "RefreshHost");
    dialog->AddUIElement(selector);
    // The form built from a list would turn 7 into 0. This one keeps the index as given, although
    // the control has only three items.
    EXPECT_EQ(selector->GetIndex(), 7);
    // No child matches the index 7, so none is visible.
    EXPECT_EQ(Shown("difficult"), nullptr);
    selector->StepLeft();
    selector->StepRight();
    EXPECT_EQ(selector->GetIndex(), 7);
    EXPECT_TRUE(heard.changes.empty());
    // With the index outside the list an empty item with the value 0 comes back, and nothing is
    // read past the end.
    EXPECT_EQ(selector->GetCurrent().value, 0u);
}

TEST_F(UI_SelectLeftRightTest, WithoutAControlElementTheSelectorIsInert)
{
    // This selector lives on the stack and is not given to the dialog. Without an element it drops
    // the items it was passed.
    UI_SelectLeftRight inert(nullptr, Numbers({1, 2}), 1, "OnHostChange", "RefreshHost");
    EXPECT_TRUE(inert.GetItems().empty());
    inert.Update(1.0f);
    inert.SetValue(0);
    inert.GetValue();
    // The event bears an empty name, the nearest thing to a match for a control without an
    // element. HasName must refuse even that, or the selector would react to it.
    SendGlobalEvent(HashString("RefreshHost"), Arguments3<std::string, int, uint32_t>("", 0, 1));
    EXPECT_FALSE(inert.HasName(""));
    EXPECT_TRUE(heard.changes.empty());
}
