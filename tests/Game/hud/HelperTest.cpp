// The tutorial hints on a layout: binding by prefix, the same element kept by its id, the text
// sent, missing elements, the pull from the right edge, the blink style, world-placed hints,
// waiting on running animations, hiding all and removing by layout.
#include "Source/Game/hud/Helper.h"
#include "Source/Game/hud/Dialog.h"
#include "Source/Game/hud/DialogManager.h"
#include "Source/Game/render/Scale.h"
#include "framework/engDraw.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutAnimation.h"
#include "framework/layout/engLayoutText.h"
#include "tests/Game/world/WorldTestSupport.h"
#include "tests/framework/AppTestSupport.h"
#include "tests/support/AllocationProbe.h"

#include <gtest/gtest.h>

namespace
{
// The tests' numbers come from this geometry. HelpHint is 200 wide, so it needs 100 units on each
// side of its centre, and its target child sits 20 below that centre. BareHint has neither a text
// nor a target child, which covers hints bound to a plain element.
constexpr const char* kHintLayout = R"(<root size="800|600">
    <obj class="group" name="panel" var="panel" center="0|0" size="800|600">
      <obj class="image" name="HelpHint" var="HelpHint" center="100|100" size="200|40">
        <obj class="text" name="HelpHintText" var="HelpHintText" center="0|0" size="180|30" font="system" width="180" text="%1"/>
        <obj class="group" name="HelpHintTarget" var="HelpHintTarget" center="0|20" size="4|4"/>
      </obj>
      <obj class="image" name="BareHint" var="BareHint" center="100|200" size="100|40"/>
    </obj>
</root>)";

class HelperTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        // The application gives the screen's size, which the placement keeps the hints inside.
        app = std::make_unique<RecordingApp>();
        // The file has to be in place before the dialog is made, because the dialog finds its
        // layout by the name "hints".
        dir.Write("Layouts/hints.xml", kHintLayout);
        dialog = new Dialog(String("hints"));
        // A borrowed pointer: it is good for as long as the dialog lives, so no test may use it or
        // Element() after dropping the dialog.
        layout = dialog->GetLayout();
        helper = Helper::Instance();
    }
    void TearDown() override
    {
        // The dialog goes first, while the Helper still exists, because its end makes the Helper
        // forget the hints of its layout. The shared instances follow, so that the next test
        // starts with new ones, and the base class's folder and engine go last.
        dialog = nullptr;
        Helper::ReleaseInstance();
        DialogManager::ReleaseInstance();
        Scale::ReleaseInstance();
        app.reset();
        WorldDataTest::TearDown();
    }
    int32_t Add(const char* prefix, const vec2f& at, float seconds, int32_t mode, bool update, int32_t style,
                const char* text = "note")
    {
        return helper->AddHint(String(prefix), layout, at, String(text), seconds, mode, update, style);
    }
    engLayoutObject* Element(const char* name) const { return layout->FindObject(name); }
    // Runs the layout's animations to their end, as the owning dialog's frames do.
    void FinishAnimations()
    {
        // The cap of 1000 steps, 50 s of layout time, ends the loop even if an animation never
        // finishes, so a broken hint fails its test and does not hang it.
        for (int i = 0; i < 1000 && layout->HasAnimations(); ++i)
            layout->UpdateAnimations(0.05f);
    }

    std::unique_ptr<RecordingApp> app;
    Ref<Dialog> dialog;
    engLayout* layout = nullptr;
    Helper* helper = nullptr;
};
} // namespace

TEST_F(HelperTest, HintsAreBoundByPrefixAndKeepTheirIdPerElement)
{
    ASSERT_NE(Element("HelpHint"), nullptr);
    EXPECT_EQ(Add("Nothing", vec2f(1, 1), 3, 0, true, 0), -1) << "no element of that prefix";
    // The cast picks the overload that takes a layout, since AddHint() can also be called with a
    // text or a dialog in this place.
    EXPECT_EQ(
        helper->AddHint(String("Help"), static_cast<engLayout*>(nullptr), vec2f(1, 1), String("x"), 3, 0, true, 0), -1)
        << "no layout";

    const int32_t first = Add("Help", vec2f(300, 200), 3, 0, false, 0, "first");
    ASSERT_NE(first, -1);
    EXPECT_FALSE(Element("HelpHint")->IsVisible()) << "hidden until the next update shows it";
    auto* text = dynamic_cast<engLayoutText*>(Element("HelpHintText"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetArgument(1), u"first");

    helper->Update(1.0f);
    // With update false a second call for a bound element changes nothing: the 3 s less the one
    // second just run leave 2, and the 9 s and the new text are dropped.
    EXPECT_EQ(Add("Help", vec2f(10, 10), 9, 0, false, 0, "second"), first) << "same element, same id";
    EXPECT_FLOAT_EQ(helper->Find(first)->remaining, 2.0f) << "without update the time is not restarted";
    EXPECT_EQ(text->GetArgument(1), u"first");

    // With update true the time, the target and the text are replaced. The mode 1 and style 2
    // passed here are ignored, as the checks below find the zeros of the first call.
    EXPECT_EQ(Add("Help", vec2f(10, 10), 9, 1, true, 2, "third"), first);
    EXPECT_FLOAT_EQ(helper->Find(first)->remaining, 9.0f);
    EXPECT_EQ(helper->Find(first)->target, vec2f(10, 10));
    EXPECT_EQ(helper->Find(first)->positionMode, 0) << "mode and style stay";
    EXPECT_EQ(helper->Find(first)->style, 0);
    EXPECT_EQ(text->GetArgument(1), u"third");

    const int32_t bare = Add("Bare", vec2f(300, 300), 3, 0, false, 1);
    EXPECT_GT(bare, first) << "ids grow";
    EXPECT_EQ(helper->Find(bare)->textObject, nullptr) << "no text element: the layout's own text stays";

    // Ids that belong to no hint are ignored, -1 included, so a caller may pass on the result of a
    // failed AddHint().
    helper->RemoveHint(-1);
    helper->RemoveHint(bare + 100);
    EXPECT_EQ(helper->GetHints().size(), 2u);
    // This update shows the bare hint. Without it the element would still be hidden from being
    // added, and the visibility check below would prove nothing about the removal.
    helper->Update(0.0f);
    helper->RemoveHint(bare);
    EXPECT_EQ(helper->Find(bare), nullptr);
    EXPECT_FALSE(Element("BareHint")->IsVisible());
}

TEST_F(HelperTest, PlacementPutsTheTargetChildOnThePointAndPullsFromTheRightEdge)
{
    const float screenWidth = static_cast<float>(engGetScreenSize().x);
    // The first case needs this width: a hint centred at 300 reaches 100 further, to 400, and must
    // not touch the right edge.
    ASSERT_GT(screenWidth, 400.0f);
    struct Case
    {
        const char* what;
        vec2f target;
        vec2f expected;
    };
    // The hint's centre ends 20 above the point, so that the target child lies on it: 200 becomes
    // 180. Sideways the centre stays at least 100 from either edge, so a point at 10 gives 100.
    // Vertically nothing is limited, and -400 becomes -420.
    const Case cases[] = {
        {"inside: the target child (0, 20) lands on the point", vec2f(300, 200), vec2f(300, 180)},
        {"past the right edge: pulled left by half its width", vec2f(screenWidth + 50, 200),
         vec2f(screenWidth - 100, 180)},
        {"past the left edge", vec2f(10, 500), vec2f(100, 480)},
        {"the vertical position is never corrected", vec2f(300, -400), vec2f(300, -420)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const int32_t id = Add("Help", c.target, 5, Helper::kScreenPoint, true, Helper::kStyleFade);
        helper->Update(0.0f);
        engLayoutObject* hint = Element("HelpHint");
        EXPECT_TRUE(hint->IsVisible());
        EXPECT_EQ(hint->GetPosition(), c.expected);
        helper->RemoveHint(id);
    }
}

TEST_F(HelperTest, WorldHintsFollowTheZoom)
{
    const int32_t id = Add("Help", vec2f(300, 200), 5, Helper::kWorldPoint, true, Helper::kStyleFade);
    helper->Update(0.0f);
    const vec2f first = Element("HelpHint")->GetPosition();
    const float zoom = Scale::GetZoom();
    // The zoom multiplies the world point alone. The 20 units of the target child are taken off
    // afterwards, unscaled.
    EXPECT_EQ(first, vec2f(300 * zoom, 200 * zoom - 20));
    // The new point is stored here and reaches the element with the next Update().
    helper->SetHintPosition(id, vec2f(400, 250));
    helper->Update(0.0f);
    EXPECT_EQ(Element("HelpHint")->GetPosition(), vec2f(400 * zoom, 250 * zoom - 20));
}

TEST_F(HelperTest, StylesShowAndEndTheirOwnWay)
{
    // Each case runs through show, waiting and hide. Whether the layout has animations right after
    // the first update tells how the style appears, and whether the record still exists at the end
    // tells how it leaves.
    struct Case
    {
        const char* what;
        int32_t style;
        float seconds;
        bool animatedOnShow;
        bool goneAfterItsTime; // removed once its time and hide animation are over
    };
    const Case cases[] = {
        {"pop: scales in, shrinks away", Helper::kStylePop, 1.0f, true, true},
        {"fade: appears at once, fades away", Helper::kStyleFade, 1.0f, false, true},
        {"blink of 5 s: two pulses, ends invisible", Helper::kStyleBlink, 5.0f, true, true},
        {"blink under 2 s: no pulse, stays until removed", Helper::kStyleBlink, 1.5f, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        engLayoutObject* hint = Element("HelpHint");
        // The cases share one element, and the hide animation of the case before has left it
        // shrunk or transparent.
        hint->SetScale(1.0f);
        hint->SetAlpha(1.0f);
        const int32_t id = Add("Help", vec2f(300, 200), c.seconds, 0, true, c.style);
        helper->Update(0.0f);
        EXPECT_TRUE(hint->IsVisible());
        EXPECT_EQ(layout->HasAnimations(), c.animatedOnShow);
        if (c.style == Helper::kStyleBlink && c.animatedOnShow)
        {
            EXPECT_EQ(layout->GetAnimation(0)->GetTrackCount(), 4) << "two pulses of two tracks";
        }
        FinishAnimations();
        // Ten seconds outlast the longest hint of 5 s, with frames to spare for starting the hide
        // animation and for removing the record once that animation is over. A hint still there
        // after them is one that does not leave by itself.
        for (int frame = 0; frame < 10; ++frame)
        {
            helper->Update(1.0f);
            FinishAnimations();
        }
        EXPECT_EQ(helper->Find(id) == nullptr, c.goneAfterItsTime);
        if (c.goneAfterItsTime)
        {
            EXPECT_FALSE(hint->IsVisible());
        }
        // The short blink needs this, or its record would live on. For the other styles the id is
        // already gone and the call does nothing.
        helper->RemoveHint(id);
    }
}

TEST_F(HelperTest, AnExpiredHintWaitsForTheLayoutsAnimations)
{
    const int32_t id = Add("Help", vec2f(300, 200), 0.5f, 0, true, Helper::kStyleFade);
    helper->Update(0.0f);
    // A fade from 1 to 1 changes nothing on the screen but keeps the layout busy for 5 s, on an
    // element that has nothing to do with the hint.
    engLayoutAnimation other;
    engLayoutAnimation::Value* track = other.AddTrack(engLayoutAnimation::kFade);
    track->SetBegin(1.0f);
    track->SetEnd(1.0f);
    track->SetTime(5.0f);
    ASSERT_TRUE(layout->AddAnimation(other, false, Element("BareHint")));
    // The hint's 0.5 s are over now, yet the count stays at the one unrelated animation. The hint
    // is held back by any animation of its layout, not just by its own.
    helper->Update(1.0f);
    EXPECT_EQ(layout->GetAnimationCount(), 1) << "no hide animation while another runs";
    FinishAnimations();
    helper->Update(0.0f);
    EXPECT_EQ(layout->GetAnimationCount(), 1) << "now the fade starts";
    FinishAnimations();
    // Removal takes one more update after the fade has ended, since Update() is what notices that
    // the layout is at rest.
    helper->Update(0.0f);
    EXPECT_EQ(helper->Find(id), nullptr);
}

TEST_F(HelperTest, HideAllKeepsTheHintsAndRemovingTheLayoutForgetsThem)
{
    const int32_t id = Add("Help", vec2f(300, 200), 5, 0, true, Helper::kStyleFade);
    helper->Update(0.0f);
    // HideAll() touches the element's visibility and leaves the record with its remaining time,
    // which is why the next update brings the hint back.
    helper->HideAll();
    EXPECT_FALSE(Element("HelpHint")->IsVisible());
    ASSERT_NE(helper->Find(id), nullptr);
    helper->Update(0.1f);
    EXPECT_TRUE(Element("HelpHint")->IsVisible()) << "shown again while its time runs";

    helper->RemoveLayoutHints(layout);
    EXPECT_TRUE(helper->GetHints().empty());
    EXPECT_FALSE(Element("HelpHint")->IsVisible());

    // A new hint gives the dialog's end something to forget, as the call above emptied the list.
    Add("Help", vec2f(300, 200), 5, 0, true, 0);
    dialog = nullptr; // the dialog's end forgets the hints of its layout
    EXPECT_TRUE(helper->GetHints().empty());
}

TEST_F(HelperTest, AHintNoLayoutCanShowIsARecordThatTimesOut)
{
    // This overload takes no layout, so the hint has an id, a text and a time but no element. With
    // nothing to animate, it is gone in the very update that passes its 2 s.
    const int32_t id = helper->AddHint(String("Help"), String("Dig here"), vec2f(1, 2), 2.0f);
    ASSERT_NE(id, -1);
    EXPECT_EQ(helper->Find(id)->hintObject, nullptr);
    EXPECT_EQ(helper->Find(id)->text, "Dig here");
    EXPECT_EQ(helper->Find(id)->target, vec2f(1, 2));
    helper->Update(1.0f);
    EXPECT_NE(helper->Find(id), nullptr);
    helper->Update(1.5f);
    EXPECT_EQ(helper->Find(id), nullptr);
}

// A hint made after others were forgotten takes their texts' storage: it holds and shows only its
// own texts, and a hint shown and forgotten again and again allocates nothing.
TEST_F(HelperTest, AHintShownAndForgottenAgainAndAgainHoldsOnlyItsOwnTextsAndAllocatesNothing)
{
    // The layout's events are read as the dialog's frames read them.
    engRequest event;
    const auto frame = [&](float dt) {
        helper->Update(dt);
        FinishAnimations();
        while (layout->PopRequest(event))
        {
        }
    };
    // One life of a hint, ended either by RemoveHint() or by its own 1 s and hide animation. The
    // loop stops as soon as the record is gone.
    const auto round = [&](const String& prefix, const String& words, bool removed) {
        const int32_t id = helper->AddHint(prefix, layout, vec2f(300, 200), words, 1.0f, 0, true, Helper::kStylePop);
        frame(0.0f);
        if (removed)
            helper->RemoveHint(id);
        for (int i = 0; i < 10 && helper->Find(id); ++i)
            frame(1.0f);
    };
    // Both strings are built before the probe is armed, so their own allocations are not counted.
    const String bare("Bare");
    const String words("the first text of a hint, longer than the others");
    // These rounds warm up the storage: both ways of ending run at least once before allocations
    // are counted.
    for (bool removed : {false, true, false})
        round(bare, words, removed);
    testsupport::allocprobe::Arm();
    for (bool removed : {false, true, false, true})
        round(bare, words, removed);
    EXPECT_EQ(testsupport::allocprobe::Disarm(), 0);
    EXPECT_TRUE(helper->GetHints().empty());

    // The one-letter text follows a much longer one in reused storage, so anything left of the old
    // text would show up here.
    const int32_t shortOne = Add("Bare", vec2f(300, 200), 5.0f, 0, true, Helper::kStylePop, "x");
    ASSERT_NE(helper->Find(shortOne), nullptr);
    EXPECT_EQ(helper->Find(shortOne)->text, "x");
    EXPECT_EQ(helper->Find(shortOne)->prefix, "Bare");
    round(String("Help"), String("a long text that the text element shows first"), false);
    const int32_t help = Add("Help", vec2f(300, 200), 5.0f, 0, true, Helper::kStylePop, "ab");
    EXPECT_EQ(helper->Find(help)->text, "ab");
    EXPECT_EQ(helper->Find(help)->prefix, "Help");
    auto* text = dynamic_cast<engLayoutText*>(Element("HelpHintText"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetArgument(1), u"ab");
}
