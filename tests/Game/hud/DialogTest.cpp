// The dialog base: results from keys and standard buttons, results queued in one frame, child
// panels, layouts shared through the cache, the open modes, closing every dialog at once and a
// layout that cannot be loaded.
#include "Source/Game/hud/Dialog.h"
#include "Source/Game/hud/DialogManager.h"
#include "core/GlobalEvents.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutObject.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Results are compared as hashes, the same uint32_t form in which Update and OnResult give them.
const uint32_t kOk = HashString("ok").Hash();
const uint32_t kCancel = HashString("cancel").Hash();
const uint32_t kNew = HashString("new").Hash();

// The buttons do not overlap, so a click on one centre meets one button. Close spans x 20 to 100,
// No 120 to 200 and yes 220 to 300, with 20 units between neighbours. The root size also fixes the
// centred position that the slide test expects.
constexpr const char* kLayout = R"(<root size="400|300">
    <obj class="group" name="shad" var="shad" center="200|150" size="400|300"/>
    <obj class="button" name="Close" var="Close" center="60|40" size="80|40"/>
    <obj class="button" name="No" var="No" center="160|40" size="80|40"/>
    <obj class="button" name="yes" var="yes" center="260|40" size="80|40"/>
    <obj class="button" name="new" var="new" center="60|140" size="80|40"/>
    <obj class="button" name="other" var="other" center="160|140" size="80|40"/>
    <obj class="group" name="center_align" var="center_align" center="0|0" size="10|10"/>
</root>)";

// Counts what the base tells its subclass.
class ProbeDialog : public Dialog
{
public:
    // The defaults make the plainest dialog: the layout that SetUp writes, no opening animation
    // and a layout of its own that is not shared through the cache.
    explicit ProbeDialog(const char* layout = "probe", bool animate = false, bool cached = false)
        : Dialog(String(layout), animate, cached)
    {
    }
    // The count is static because it has to be read after the object is gone. It is how the child
    // test tells a deleted panel from one that is merely closed.
    ~ProbeDialog() override { ++destroyed; }
    void OnResult(uint32_t result) override { told.push_back(result); }
    // Requests named "a" and "b" answer their own words.
    uint32_t OnRequest(const engRequest& request) override
    {
        // A non-zero answer becomes a result that a later Update returns, while 0 means the
        // request gives none.
        if (request.name == HashString("a") || request.name == HashString("b"))
            return request.name.Hash();
        return 0;
    }
    // Results in the order they were told, so that a test can compare them with what Update
    // returned.
    std::vector<uint32_t> told;
    static inline int destroyed = 0;
};

class CountingBehaviour : public IDialogBehaviour
{
public:
    // The counter belongs to the test and is held by reference, so it must outlive the behaviour.
    // The test declares it before the dialog, and locals are destroyed in reverse order.
    explicit CountingBehaviour(int& shows) : m_shows(shows) {}
    void OnShow() override { ++m_shows; }

private:
    int& m_shows;
};

class DialogTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so the probe layout and the dialog
        // manager exist only within its span.
        WorldDataTest::SetUp();
        dir.Write("Layouts/probe.xml", kLayout);
        // The static counter keeps its value from one test to the next in the same process, so it
        // has to start from 0 here.
        ProbeDialog::destroyed = 0;
    }
    void TearDown() override
    {
        // Releasing the manager drops its layout cache. Otherwise a layout cached as "probe" could
        // be handed to a later test.
        DialogManager::ReleaseInstance();
        WorldDataTest::TearDown();
    }
    static vec2i CentreOf(Dialog& dialog, const char* name)
    {
        engLayoutObject* element = dialog.FindElement(name);
        // An ASSERT cannot be used in a function that returns a value, so the failure is recorded
        // here and the null check below ends the function.
        EXPECT_NE(element, nullptr) << name;
        if (!element)
            return vec2i(0, 0);
        const vec2f at = element->GetWorldPosition();
        // Casting cuts off the fraction, which moves the point by less than one unit and leaves it
        // well inside an 80 by 40 button.
        return vec2i(static_cast<int32_t>(at.x), static_cast<int32_t>(at.y));
    }
    // A press on the element, then the release at the point given (on the element when none).
    static void Click(Dialog& dialog, const char* name, const vec2i* releaseAt = nullptr)
    {
        const vec2i on = CentreOf(dialog, name);
        // The events come in the order a mouse gives them: onto the element, press, then release.
        // With a release point, a drag and a move carry the pointer away before the button goes
        // up.
        dialog.OnPointer(engLayoutObject::kMove, on.x, on.y);
        dialog.OnPointer(engLayoutObject::kLeftDown, on.x, on.y);
        const vec2i off = releaseAt ? *releaseAt : on;
        if (releaseAt)
        {
            dialog.OnPointer(engLayoutObject::kDrag, off.x, off.y);
            dialog.OnPointer(engLayoutObject::kMove, off.x, off.y);
        }
        dialog.OnPointer(engLayoutObject::kLeftUp, off.x, off.y);
    }
};

TEST_F(DialogTest, KeysAndStandardButtonsGiveTheirResults)
{
    struct Case
    {
        const char* what;
        int32_t key;        // 0: a click instead
        const char* button; // the clicked button
        bool away;          // released away from the button
        uint32_t first;     // the next update's result
        uint32_t later;     // the update after it
        // Keys call OnResult from within OnKey. Buttons call it only from the next Update, so
        // their rows hold false.
        bool toldAtOnce;    // OnResult told before the update
        bool closed;
    };
    const Case cases[] = {
        {"Escape", 27, nullptr, false, kCancel, 0, true, false},
        {"Return", 13, nullptr, false, kOk, 0, true, false},
        {"other key", 65, nullptr, false, 0, 0, false, false},
        {"Close", 0, "Close", false, kOk, 0, false, false},
        {"yes", 0, "yes", false, kOk, 0, false, false},
        {"new", 0, "new", false, kNew, 0, false, false},
        {"No: closed, then cancel at every update", 0, "No", false, 0, kCancel, false, true},
        {"a button of no standard name", 0, "other", false, 0, 0, false, false},
        {"release away from Close", 0, "Close", true, 0, 0, false, false},
    };
    for (const Case& c : cases)
    {
        Ref<ProbeDialog> dialog(new ProbeDialog());
        dialog->Show();
        // One update runs before the input, so the input meets a dialog that has already had a
        // frame since it was shown.
        dialog->Update(0.0f);
        if (c.key != 0)
        {
            dialog->OnKey(c.key, true);
            EXPECT_EQ(dialog->told.size(), c.toldAtOnce ? 1u : 0u) << c.what;
        }
        else
        {
            // This point lies far outside the 400 by 300 layout, so the release cannot land on
            // another button.
            const vec2i far(-5000, -5000);
            Click(*dialog, c.button, c.away ? &far : nullptr);
        }
        EXPECT_EQ(dialog->Update(0.0f), c.first) << c.what;
        EXPECT_EQ(dialog->Update(0.0f), c.later) << c.what;
        EXPECT_EQ(dialog->IsClosed(), c.closed) << c.what;
        // A result is told once, whether it came from a key or a button.
        const size_t expectedTold = (c.first != 0 && !c.closed) ? 1u : 0u;
        // Escape has a first result and stays open, so one call is expected. No has 0 as its first
        // result, so none is expected: the cancel that a closed dialog returns at its later
        // updates does not go through OnResult.
        EXPECT_EQ(dialog->told.size(), expectedTold) << c.what;
    }
}

TEST_F(DialogTest, TwoResultsInOneFrameComeOneUpdateApart)
{
    Ref<ProbeDialog> dialog(new ProbeDialog());
    std::vector<uint32_t> heard;
    dialog->SetResultListener([&heard](Dialog*, uint32_t result) { heard.push_back(result); });
    dialog->Show();
    // Both requests are queued before any update. OnRequest answers each with its own hash, the
    // first update returns that of "a" and the second that of "b". The third returns 0, so nothing
    // is lost or repeated.
    dialog->GetLayout()->PushRequest(nullptr, engLayoutObject::kRequestEvent, "a", engRequestParam());
    dialog->GetLayout()->PushRequest(nullptr, engLayoutObject::kRequestEvent, "b", engRequestParam());
    EXPECT_EQ(dialog->Update(0.0f), HashString("a").Hash());
    EXPECT_EQ(dialog->Update(0.0f), HashString("b").Hash());
    EXPECT_EQ(dialog->Update(0.0f), 0u);
    EXPECT_EQ(heard, (std::vector<uint32_t>{HashString("a").Hash(), HashString("b").Hash()}));
    // The listener and the OnResult override hear the same results in the same order.
    EXPECT_EQ(dialog->told, heard);
}

TEST_F(DialogTest, ASecondShowOnlyClearsThePendingResult)
{
    int shows = 0;
    // The animate flag is on so that the first Show starts an animation. A second start would then
    // be seen as a higher animation count.
    Ref<ProbeDialog> dialog(new ProbeDialog("probe", true));
    dialog->AddBehaviour(new CountingBehaviour(shows));
    dialog->Show();
    const int animations = dialog->GetLayout()->GetAnimationCount();
    // Escape leaves a cancel waiting. The second Show drops it, which is why the next Update
    // returns 0 instead of kCancel.
    dialog->OnKey(27, true);
    dialog->Show();
    EXPECT_EQ(dialog->Update(0.0f), 0u);
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(dialog->GetLayout()->GetAnimationCount(), animations);
}

TEST_F(DialogTest, AHiddenOrDisabledDialogKeepsItsPendingResult)
{
    Ref<ProbeDialog> dialog(new ProbeDialog());
    dialog->Show();
    // Return leaves kOk waiting. The updates made while disabled and then while hidden return 0
    // without using it up, so it comes out once both states are lifted.
    dialog->OnKey(13, true);
    dialog->SetEnabled(false);
    EXPECT_EQ(dialog->Update(0.0f), 0u);
    dialog->SetEnabled(true);
    dialog->SetShown(false);
    EXPECT_EQ(dialog->Update(0.0f), 0u);
    dialog->SetShown(true);
    EXPECT_EQ(dialog->Update(0.0f), kOk);
}

TEST_F(DialogTest, AChildWithAResultIsClosedAndDeletedInTheSameParentUpdate)
{
    Ref<ProbeDialog> parent(new ProbeDialog());
    parent->Show();
    // AddChild shows the child at once. These plain pointers hold only while the parent keeps the
    // child, so answering must not be used after the parent's next update.
    auto* quiet = static_cast<ProbeDialog*>(parent->AddChild(new ProbeDialog()));
    auto* answering = static_cast<ProbeDialog*>(parent->AddChild(new ProbeDialog()));
    EXPECT_TRUE(quiet->IsShown());
    EXPECT_TRUE(answering->IsShown());
    answering->SetResult(HashString("ok"));
    // The child's result ends the child but is not passed on as a result of the parent.
    EXPECT_EQ(parent->Update(0.0f), 0u);
    EXPECT_EQ(parent->GetChildCount(), 1u);
    EXPECT_EQ(ProbeDialog::destroyed, 1);
    EXPECT_FALSE(quiet->IsClosed());

    // A parent that answers this frame leaves its children for the next one.
    quiet->SetResult(HashString("ok"));
    parent->SetResult(HashString("retry"));
    // The update that returns the parent's own result does not reach the children, so quiet is
    // still counted. The following update handles it.
    EXPECT_EQ(parent->Update(0.0f), HashString("retry").Hash());
    EXPECT_EQ(parent->GetChildCount(), 1u);
    parent->Update(0.0f);
    EXPECT_EQ(parent->GetChildCount(), 0u);

    // Closing the children deletes them at the next update.
    parent->AddChild(new ProbeDialog());
    parent->CloseChildren();
    parent->Update(0.0f);
    EXPECT_EQ(parent->GetChildCount(), 0u);
    // The three are answering, quiet and the child added last. The parent is still held by its Ref
    // and is not counted.
    EXPECT_EQ(ProbeDialog::destroyed, 3);
}

TEST_F(DialogTest, CachedDialogsOfOneLayoutNameShareOneLayoutThatOutlivesThem)
{
    Ref<ProbeDialog> first(new ProbeDialog("probe", false, true));
    // The upper-case name finds the same cached layout, so the cache does not tell letter case
    // apart.
    Ref<ProbeDialog> second(new ProbeDialog("PROBE", false, true));
    Ref<ProbeDialog> own(new ProbeDialog("probe", false, false));
    EXPECT_EQ(first->GetLayout(), second->GetLayout());
    EXPECT_NE(own->GetLayout(), first->GetLayout());
    engLayout* shared = first->GetLayout();
    first.Reset();
    // The cache still gives the layout after the first of its dialogs has gone.
    EXPECT_EQ(DialogManager::Instance()->GetCachedLayout("probe").get(), shared);
    ASSERT_NE(second->FindElement("Close"), nullptr);
    second->Show();
    EXPECT_EQ(second->Update(0.0f), 0u);
    // A dialog that outlives the manager keeps the layout it draws.
    DialogManager::ReleaseInstance();
    EXPECT_EQ(second->GetLayout(), shared);
    EXPECT_NE(second->FindElement("Close"), nullptr);
    // This dialog is destroyed after the manager's release, which covers the destructor in that
    // order too.
    second.Reset();
}

TEST_F(DialogTest, TheSlideNeedsTheAnimateFlag)
{
    struct Case
    {
        const char* what;
        bool animate;
        int32_t mode;
        int tracks; // 0: no animation at all
    };
    const Case cases[] = {
        {"plain, no animation", false, Dialog::kOpenPlain, 0},
        {"slide without the animate flag", false, Dialog::kOpenSlide, 0},
        {"plain fade", true, Dialog::kOpenPlain, 1},
        {"slide", true, Dialog::kOpenSlide, 3},
    };
    // The centred place on this screen (of no size: the tests run without a window).
    const vec2f centred(-200.0f, -150.0f);
    for (const Case& c : cases)
    {
        Ref<ProbeDialog> dialog(new ProbeDialog("probe", c.animate));
        // The mode, start and time are set before Show because Show starts the opening animation
        // from them.
        dialog->SetOpenMode(c.mode);
        dialog->SetSlideStart(vec2f(500.0f, 400.0f));
        dialog->SetSlideTime(0.5f);
        dialog->Show();
        engLayout* layout = dialog->GetLayout();
        if (c.tracks == 0)
        {
            EXPECT_FALSE(layout->HasAnimations()) << c.what;
            // Centring takes half the layout from half the screen. With a screen of size 0 that is
            // 0 - 200 and 0 - 150.
            EXPECT_EQ(layout->GetPosition(), centred) << c.what;
            continue;
        }
        ASSERT_EQ(layout->GetAnimationCount(), 1) << c.what;
        // The two checks fix the exact number of tracks. For the slide, track 2 must exist and
        // track 3 must not.
        EXPECT_EQ(layout->GetAnimation(0)->GetTrack(c.tracks - 1) != nullptr, true) << c.what;
        EXPECT_EQ(layout->GetAnimation(0)->GetTrack(c.tracks), nullptr) << c.what;
        // Ten updates of 0.1 make one second, twice the slide time of 0.5, so the opening has
        // ended and the layout must rest at its centred place and full size.
        for (int i = 0; i < 10; ++i)
            dialog->Update(0.1f);
        EXPECT_EQ(layout->GetPosition(), centred) << c.what;
        EXPECT_FLOAT_EQ(layout->GetScale().x, 1.0f) << c.what;
    }
}

TEST_F(DialogTest, CloseAllDialogsClosesHiddenDialogsToo)
{
    Ref<ProbeDialog> shown(new ProbeDialog());
    Ref<ProbeDialog> hidden(new ProbeDialog());
    shown->Show();
    SendGlobalEvent(HashString("CloseAllDialogs"));
    EXPECT_TRUE(shown->IsClosed());
    EXPECT_TRUE(hidden->IsClosed());
    // Both dialogs are closed, but only the shown one reports a cancel. The update of a dialog
    // that was not shown returns 0.
    EXPECT_EQ(shown->Update(0.0f), kCancel);
    EXPECT_EQ(hidden->Update(0.0f), 0u);
    // A dialog that is gone hears the event no more.
    hidden.Reset();
    // No check follows because the call itself is the test: a registration left behind would call
    // into a deleted object.
    SendGlobalEvent(HashString("CloseAllDialogs"));
}

TEST_F(DialogTest, ALayoutThatCannotBeLoadedLeavesAnEmptyDialog)
{
    dir.Write("Layouts/broken.xml", "<root><obj class=");
    // Three ways to fail: a name with no file, a file cut off inside a tag, and a name that leads
    // out of the layouts folder.
    for (const char* name : {"no_such_layout", "broken", "../escape"})
    {
        Ref<ProbeDialog> dialog(new ProbeDialog(name));
        // Even a failed load leaves a layout object, so the calls below have something to work on
        // and need not test for null.
        ASSERT_NE(dialog->GetLayout(), nullptr) << name;
        EXPECT_EQ(dialog->FindElement("shad"), nullptr) << name;
        dialog->Show();
        dialog->Realign();
        dialog->RefreshLayout();
        dialog->Draw();
        EXPECT_FALSE(dialog->OnPointer(engLayoutObject::kLeftDown, 10, 10)) << name;
        EXPECT_FALSE(dialog->IsPointOnElement(vec2i(10, 10), "Close")) << name;
        EXPECT_EQ(dialog->Update(0.1f), 0u) << name;
        // Keys need no element of the layout, so an empty dialog can still be cancelled.
        dialog->OnKey(27, true);
        EXPECT_EQ(dialog->Update(0.1f), kCancel) << name;
    }
}

TEST_F(DialogTest, ReloadingTheLayoutsDropsTheirPendingRequests)
{
    Ref<ProbeDialog> own(new ProbeDialog());
    Ref<ProbeDialog> cached(new ProbeDialog("probe", false, true));
    for (Dialog* dialog : {static_cast<Dialog*>(own.Get()), static_cast<Dialog*>(cached.Get())})
    {
        dialog->Show();
        dialog->GetLayout()->PushRequest(nullptr, engLayoutObject::kRequestEvent, "a", engRequestParam());
    }
    // The reload reaches the dialog's own layout as well as the cached one. Without the drop, both
    // updates below would return the hash of "a".
    DialogManager::Instance()->ReloadLayouts();
    EXPECT_EQ(own->Update(0.0f), 0u);
    EXPECT_EQ(cached->Update(0.0f), 0u);
    // The elements are still there and load again at the update.
    EXPECT_NE(cached->FindElement("Close"), nullptr);
}

TEST_F(DialogTest, IsPointOnElementMatchesTheExactName)
{
    Ref<ProbeDialog> dialog(new ProbeDialog());
    dialog->Show();
    const vec2i close = CentreOf(*dialog, "Close");
    EXPECT_TRUE(dialog->IsPointOnElement(close, "Close"));
    // Element names are matched with their letter case, unlike the layout names in the cache.
    EXPECT_FALSE(dialog->IsPointOnElement(close, "close"));
    EXPECT_FALSE(dialog->IsPointOnElement(close, "No"));
    // With another element as the third argument, the same point and name no longer match.
    EXPECT_FALSE(dialog->IsPointOnElement(close, "Close", dialog->FindElement("No")));
}
} // namespace
