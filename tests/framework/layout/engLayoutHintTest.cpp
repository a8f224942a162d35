// The hint controller: registration, delays and show modes, placement at the pointer and inside
// the screen's width, arguments.
#include "framework/layout/engLayoutHint.h"
#include "framework/engInput.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutText.h"
#include "tests/framework/layout/TextWidgetTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Drives a hint controller by hand over one small layout: Pointer plays the input, Update passes
// the time, and Make chooses the mode. Make must come first, since hint is null until then.
class HintTest : public TextWidgetFixture
{
protected:
    void SetUp() override
    {
        TextWidgetFixture::SetUp();
        // Each object of 50 x 50 reaches 25 from its centre, so "button" covers 75 to 125 both
        // ways. "inner" sits at the centre of the hidden "shut", at 300, 300 on the screen.
        work.Dir().Write("Layouts/hints.xml", R"(<root>
            <obj class="object" name="Hint" var="Hint" center="0|0" size="200|40">
                <obj class="text" name="HintText" var="HintText" />
            </obj>
            <obj class="object" name="button" var="button" center="100|100" size="50|50" />
            <obj class="object" name="other" var="other" center="400|100" size="50|50" />
            <obj class="object" name="shut" var="shut" center="300|300" size="50|50" visible="0">
                <obj class="object" name="inner" var="inner" center="0|0" size="50|50" />
            </obj>
        </root>)");
        layout = std::make_unique<engLayout>("hints");
        layout->LoadAll();
        layout->Update(0);
        text = static_cast<engLayoutText*>(layout->FindObject("HintText"));
        // A fatal failure in SetUp keeps the test body from running, so the tests can use text
        // without checking it.
        ASSERT_NE(text, nullptr);
        // The hint text itself takes the place of %1, so the panel shows it unchanged.
        text->SetText(u"%1");
    }
    // Sets the cursor kept by engInput as well as passing the point on, so both sources agree on
    // where the pointer is.
    void Pointer(int32_t kind, int x, int y)
    {
        engInput::Instance()->cursor[0] = x;
        engInput::Instance()->cursor[1] = y;
        hint->HandleInput(kind, x, y);
    }
    // The delay is zero throughout. By default the panel appears at the pointer and is triggered
    // by the delay; position 0 puts it at the object's centre, and trigger 1 waits for a press.
    void Make(int32_t show, int32_t position = 1, int32_t trigger = 2)
    {
        hint = std::make_unique<engLayoutHint>(layout.get(), "", 0.0f, show, position, trigger);
        hint->SetText("button", u"Dig here");
        hint->SetText("other", u"Other %2");
        hint->SetText("inner", u"Hidden");
    }

    // Declared before hint so that it is destroyed after it; the controller holds a plain pointer
    // to the layout.
    std::unique_ptr<engLayout> layout;
    std::unique_ptr<engLayoutHint> hint;
    engLayoutText* text = nullptr;
};
} // namespace

TEST_F(HintTest, TheDialogSettingShowsAFrameAfterEnteringAndFollowsThePointer)
{
    Make(1);
    EXPECT_FALSE(hint->GetHintObject()->IsVisible()) << "the panel is hidden when the controller is made";
    Pointer(engLayoutObject::kMove, 100, 100);
    EXPECT_FALSE(hint->IsShown());
    // Even with a delay of zero the move alone shows nothing; it takes an update to let the delay
    // run out.
    hint->Update(0.016f);
    ASSERT_TRUE(hint->IsShown());
    EXPECT_EQ(hint->GetCurrentObject(), layout->FindObject("button"));
    EXPECT_TRUE(hint->GetHintObject()->IsVisible());
    EXPECT_EQ(text->GetRun(0).text, u"Dig here");
    EXPECT_EQ(hint->GetHintObject()->GetPosition(), vec2f(100, 100));
    Pointer(engLayoutObject::kMove, 110, 105);
    // While shown, the panel follows the move directly, without another update.
    EXPECT_EQ(hint->GetHintObject()->GetPosition(), vec2f(110, 105));

    Pointer(engLayoutObject::kMove, 600, 600);
    EXPECT_FALSE(hint->IsShown());
    EXPECT_EQ(hint->GetCurrentObject(), nullptr);
}

TEST_F(HintTest, ThePanelStaysInsideTheScreenWidthOnly)
{
    Make(1);
    // The screen of the engine double is 640 wide; the panel is 200 wide.
    hint->ShowAt(vec2f(600, 470), u"x");
    // Half the panel is 100 wide, so its centre may lie between 100 and 540. 600 is pulled back to
    // 540, and 20 below is pushed out to 100.
    EXPECT_EQ(hint->GetHintObject()->GetPosition(), vec2f(540, 470)) << "no vertical correction";
    hint->ShowAt(vec2f(20, 10), u"x");
    EXPECT_EQ(hint->GetHintObject()->GetPosition(), vec2f(100, 10));
}

TEST_F(HintTest, ShowModeZeroHidesOnEveryMove)
{
    Make(0);
    Pointer(engLayoutObject::kMove, 100, 100);
    hint->Update(0.016f);
    ASSERT_TRUE(hint->IsShown());
    // The pointer is still on the button after moving by one; in mode 1 the panel would have
    // followed it.
    Pointer(engLayoutObject::kMove, 101, 100);
    EXPECT_FALSE(hint->IsShown());
}

TEST_F(HintTest, PressTriggerAndStickyMode)
{
    Make(3, 0, 1);
    Pointer(engLayoutObject::kMove, 100, 100);
    hint->Update(1.0f);
    EXPECT_FALSE(hint->IsShown()) << "trigger 1: the delay does not show the hint";
    Pointer(engLayoutObject::kLeftDown, 100, 100);
    ASSERT_TRUE(hint->IsShown());
    EXPECT_EQ(hint->GetHintObject()->GetPosition(), vec2f(100, 100)) << "at the object's centre";
    Pointer(engLayoutObject::kMove, 250, 250);
    EXPECT_TRUE(hint->IsShown()) << "a sticky hint stays when the pointer leaves";
    // Pressing another registered object moves the sticky hint to it. The update below then hides
    // it even with no time passing, as the delay is zero.
    Pointer(engLayoutObject::kLeftDown, 400, 100);
    EXPECT_EQ(hint->GetCurrentObject(), layout->FindObject("other"));
    hint->Update(0.0f);
    EXPECT_FALSE(hint->IsShown()) << "a sticky hint hides after the delay";
}

TEST_F(HintTest, ArgumentsAndRegistration)
{
    Make(1);
    Pointer(engLayoutObject::kMove, 400, 100);
    // "other" is already the current object, but no update has run, so the hint is not shown yet.
    EXPECT_FALSE(hint->IsShown());
    hint->SetArgument("other", 2, u"two");
    ASSERT_TRUE(hint->IsShown()) << "setting an argument of the current object shows the hint at once";
    EXPECT_EQ(text->GetRun(0).text, u"Other two");

    // A registered object inside a hidden parent never triggers the hint.
    Pointer(engLayoutObject::kMove, 300, 300);
    hint->Update(0.016f);
    EXPECT_FALSE(hint->IsShown());

    hint->SetText("button", u"");
    // An empty text takes the object out of the registry, and RegisterAll does not bring it back.
    EXPECT_EQ(hint->GetRegistry().count(layout->FindObject("button")), 0u);
    hint->RegisterAll();
    EXPECT_EQ(hint->GetRegistry().count(layout->FindObject("button")), 0u) << "no hint text of its own";
}

TEST_F(HintTest, AMissingPanelIsLoggedAndLeavesTheControllerInert)
{
    // The given name is put before "Hint" to find the panel, and the layout has no "ToolHint".
    engLayoutHint missing(layout.get(), "Tool", 0.0f, 1, 1, 2);
    EXPECT_TRUE(heard.Heard(u"engLayoutHint::engLayoutHint() Can't find 'ToolHint' object in layout 'hints'"));
    // Without a panel the call must simply do nothing, leaving the hint not shown.
    missing.ShowAt(vec2f(1, 1), u"x");
    EXPECT_FALSE(missing.IsShown());
    engLayoutHint none(nullptr, "", 0.0f, 1, 1, 2);
    EXPECT_TRUE(heard.Heard(u"engLayoutHint::engLayoutHint() Bad layout pointer"));
}
