// The dialog stack: the active flags, pointer routing with the world as the last receiver, drag
// and drop with its threshold, its source and its drop order, the dragged icon's size and
// dialogs that leave the stack.
#include "Source/Game/hud/DialogManager.h"
#include "Source/Game/hud/Dialog.h"
#include "framework/layout/engLayoutObject.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Takes every pointer event while it says so, offers a payload anywhere and accepts any drop.
class Participant : public Dialog
{
public:
    // Every instance has the layout name "none", so a lookup by that name has several candidates.
    // In the initializer, the argument of std::move is the parameter, which hides the member.
    explicit Participant(std::string name) : Dialog(String("none")), name(std::move(name)) {}
    bool OnPointer(int32_t kind, int32_t x, int32_t y) override
    {
        (void)x, (void)y;
        pointers.push_back(kind);
        return takesPointer;
    }
    DragData GetDragData(const vec2i& point) override
    {
        ++asked;
        DragData data;
        data.valid = offers;
        data.source = this;
        data.kind = "probe";
        data.x = point.x;
        data.y = point.y;
        return data;
    }
    // A hit at every point takes position out of the tests, leaving stack order and flags to
    // decide who gets an event.
    bool HitTest(const vec2i&) override { return true; }
    bool OnDragMove(const DragData&, const vec2i&) override
    {
        ++moves;
        return keepDragging;
    }
    // Needs log to be set, which Make does; a Participant built directly would dereference null
    // here.
    bool OnDrop(const DragData&, const vec2i&) override
    {
        log->push_back(name + " drop");
        return accepts;
    }
    void OnDropped(const DragData&, DialogDrag* target, const vec2i&) override
    {
        // The cast holds because every dialog these tests put on the stack is a Participant.
        log->push_back(name + " dropped on " + static_cast<Participant*>(target)->name);
    }
    void Draw() override { log->push_back(name + " drawn"); }
    void OnActivated() override
    {
        ++activations;
        Dialog::OnActivated();
    }

    std::string name;
    std::vector<int32_t> pointers;
    std::vector<std::string>* log = nullptr;
    bool takesPointer = false;
    bool offers = true;
    bool keepDragging = true;
    bool accepts = true;
    int asked = 0;
    int moves = 0;
    int activations = 0;
};

class DialogManagerTest : public worldtest::WorldDataTest
{
protected:
    // Runs after the test body, so the test's local Refs are already gone when the manager is
    // released.
    void TearDown() override
    {
        DialogManager::ReleaseInstance();
        WorldDataTest::TearDown();
    }
    // Construction alone puts the dialog on top of the stack, shown or not, so the order of Make
    // calls is the stack order, bottom first.
    Ref<Participant> Make(const char* name, bool shown = true)
    {
        Ref<Participant> dialog(new Participant(name));
        dialog->log = &log;
        if (shown)
            dialog->Show();
        return dialog;
    }
    static DialogManager* Manager() { return DialogManager::Instance(); }
    // One log for all dialogs of a test, so it records the order of calls between them as well.
    std::vector<std::string> log;
};

TEST_F(DialogManagerTest, AnInactiveDialogGetsNoPressAndTheGameReceivesIt)
{
    Ref<Participant> older = Make("older");
    Ref<Participant> newer = Make("newer", false);
    older->takesPointer = true;
    // Adding newer took the active flag from older, although newer is still hidden.
    EXPECT_FALSE(older->IsActive());
    EXPECT_FALSE(Manager()->OnPointer(engLayoutObject::kLeftDown, 10, 10));
    EXPECT_TRUE(older->pointers.empty());
    // About 127 pixels from the press, so distance is not what prevents the drag: no active dialog
    // is there to be asked for a payload.
    Manager()->OnPointer(engLayoutObject::kDrag, 100, 100);
    EXPECT_EQ(older->asked, 0);
    EXPECT_FALSE(Manager()->IsDragging());
    EXPECT_EQ(Manager()->GetActive(), nullptr);

    // Shown, the newer dialog is active and takes input; an older one that keeps its flag too.
    newer->Show();
    newer->takesPointer = true;
    EXPECT_TRUE(Manager()->OnPointer(engLayoutObject::kLeftDown, 10, 10));
    EXPECT_EQ(newer->pointers.size(), 1u);
    EXPECT_EQ(Manager()->GetActive(), newer.Get());
    Ref<Participant> hud = Make("hud");
    // Taking hud off and registering it again puts it on the stack with both flags already set. It
    // then stays active when top arrives above it, and GetActive returns hud rather than top.
    Manager()->Unregister(hud.Get());
    hud->SetKeepsActive(true);
    hud->SetActive(true);
    Manager()->Register(hud.Get());
    Ref<Participant> top = Make("top");
    EXPECT_TRUE(hud->IsActive());
    EXPECT_FALSE(newer->IsActive());
    EXPECT_EQ(Manager()->GetActive(), hud.Get());
}

TEST_F(DialogManagerTest, ADragStartsThirtyPixelsFromThePress)
{
    struct Case
    {
        int32_t dx;
        int32_t dy;
        bool drags;
    };
    // The distance is a straight line and the limit is inclusive: (21, 21) is about 29.7 pixels
    // and does not drag, while (18, 24) is exactly 30 and does. Adding the two offsets would give
    // 42 for both.
    for (const Case& c : {Case{29, 0, false}, Case{0, 30, true}, Case{21, 21, false}, Case{18, 24, true}})
    {
        Ref<Participant> dialog = Make("a");
        // A press that the dialog handles still starts the pressed state.
        dialog->takesPointer = true;
        EXPECT_TRUE(Manager()->OnPointer(engLayoutObject::kLeftDown, 100, 100));
        EXPECT_TRUE(Manager()->IsPressed());
        Manager()->OnPointer(engLayoutObject::kDrag, 100 + c.dx, 100 + c.dy);
        EXPECT_EQ(Manager()->IsDragging(), c.drags) << c.dx << "," << c.dy;
        if (c.drags)
        {
            // The payload is requested for the press point, not the current one. Only the (18, 24)
            // case can tell them apart, as its pointer is at x = 118 by then.
            EXPECT_EQ(Manager()->GetDragData().x, 100);
            EXPECT_EQ(Manager()->GetDragData().kind, "probe");
        }
        Manager()->OnPointer(engLayoutObject::kLeftUp, 100 + c.dx, 100 + c.dy);
        EXPECT_FALSE(Manager()->IsDragging());
        EXPECT_FALSE(Manager()->IsPressed());
    }
}

TEST_F(DialogManagerTest, ADragFromAHiddenSourceGoesOnUntilTheRelease)
{
    Ref<Participant> target = Make("target");
    // Set before source is made, since a new dialog takes the flag from those that don't keep it,
    // and target must still be active to receive the drop.
    target->SetKeepsActive(true);
    Ref<Participant> source = Make("source");
    target->offers = false;
    Manager()->OnPointer(engLayoutObject::kLeftDown, 0, 0);
    // This event passes the threshold and only starts the drag. OnDragMove begins with the next
    // one, hence one move after two drag events.
    Manager()->OnPointer(engLayoutObject::kDrag, 40, 0);
    ASSERT_TRUE(Manager()->IsDragging());
    Manager()->OnPointer(engLayoutObject::kDrag, 50, 0);
    EXPECT_EQ(source->moves, 1);
    // A hidden source gets no more moves, but it is still told through OnDropped where its payload
    // went.
    source->Hide();
    Manager()->OnPointer(engLayoutObject::kDrag, 60, 0);
    EXPECT_EQ(source->moves, 1);
    EXPECT_TRUE(Manager()->IsDragging());
    Manager()->OnPointer(engLayoutObject::kLeftUp, 60, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"target drop", "source dropped on target"}));
}

TEST_F(DialogManagerTest, TheSourceCancelsTheDrag)
{
    Ref<Participant> source = Make("source");
    // The first OnDragMove returns false and ends the drag, so the release offers the payload to
    // nobody and the log stays empty.
    source->keepDragging = false;
    Manager()->OnPointer(engLayoutObject::kLeftDown, 0, 0);
    Manager()->OnPointer(engLayoutObject::kDrag, 40, 0);
    Manager()->OnPointer(engLayoutObject::kDrag, 50, 0);
    EXPECT_FALSE(Manager()->IsDragging());
    Manager()->OnPointer(engLayoutObject::kLeftUp, 50, 0);
    EXPECT_TRUE(log.empty());
}

TEST_F(DialogManagerTest, TheLowerOfTwoParticipantsIsOfferedTheDropFirst)
{
    struct Case
    {
        bool lowerAccepts;
        bool upperAccepts;
        std::vector<std::string> log;
    };
    // Offers go up from the bottom and stop at the first acceptance, after which the source is
    // notified. In the second case lower refuses and upper accepts, so source is never asked. In
    // the third source is asked last, refuses too, and no OnDropped follows.
    const Case cases[] = {
        {true, true, {"lower drop", "source dropped on lower"}},
        {false, true, {"lower drop", "upper drop", "source dropped on upper"}},
        {false, false, {"lower drop", "upper drop", "source drop"}},
    };
    for (const Case& c : cases)
    {
        // The log belongs to the fixture and would otherwise carry over from the previous case.
        // The dialogs need no such reset, as their Refs end with each pass.
        log.clear();
        Ref<Participant> lower = Make("lower");
        lower->SetKeepsActive(true);
        lower->offers = false;
        lower->accepts = c.lowerAccepts;
        Ref<Participant> upper = Make("upper");
        upper->SetKeepsActive(true);
        upper->offers = false;
        upper->accepts = c.upperAccepts;
        Ref<Participant> source = Make("source");
        source->accepts = false;
        // The source is above both and refuses its own payload.
        Manager()->OnPointer(engLayoutObject::kLeftDown, 0, 0);
        Manager()->OnPointer(engLayoutObject::kDrag, 0, 40);
        Manager()->OnPointer(engLayoutObject::kLeftUp, 0, 40);
        EXPECT_EQ(log, c.log);
    }
}

TEST_F(DialogManagerTest, TheDraggedIconIsFittedToItsLargerSide)
{
    // The larger side grows by 10 and the other keeps the ratio: 40 becomes 50, a factor of 1.25,
    // so 20 becomes 25.
    EXPECT_EQ(DialogManager::IconDrawSize(vec2i(40, 20)), vec2f(50.0f, 25.0f));
    // A large icon is shrunk to 80 instead: the factor 0.4 turns 100 into 40. The 80 pixel icon
    // below still grows, to 90.
    EXPECT_EQ(DialogManager::IconDrawSize(vec2i(200, 100)), vec2f(80.0f, 40.0f));
    EXPECT_EQ(DialogManager::IconDrawSize(vec2i(80, 80)), vec2f(90.0f, 90.0f));
    // With no larger side there is no ratio to compute, and the result is zero.
    EXPECT_EQ(DialogManager::IconDrawSize(vec2i(0, 0)), vec2f(0.0f, 0.0f));
}

TEST_F(DialogManagerTest, UnregisteringInTheMiddleActivatesTheTopAndEndsTheDrag)
{
    Ref<Participant> bottom = Make("bottom");
    Ref<Participant> middle = Make("middle");
    Ref<Participant> top = Make("top");
    Manager()->OnPointer(engLayoutObject::kLeftDown, 0, 0);
    Manager()->OnPointer(engLayoutObject::kDrag, 0, 40);
    ASSERT_TRUE(Manager()->IsDragging());
    top->OnKey(27, true);
    // Clearing the flag by hand makes the later IsActive check prove that the removal set it
    // again.
    top->SetActive(false);
    // This is the only reference, so the dialog is destroyed and leaves the stack. It is neither
    // the top nor the source of the drag, yet the drag ends.
    middle.Reset();
    EXPECT_TRUE(top->IsActive());
    EXPECT_EQ(top->activations, 1);
    // The key given to top before its reactivation leaves no result behind.
    EXPECT_EQ(top->Update(0.0f), 0u);
    EXPECT_FALSE(Manager()->IsDragging());
    // No new drag starts before the next press.
    Manager()->OnPointer(engLayoutObject::kDrag, 0, 80);
    EXPECT_FALSE(Manager()->IsDragging());
    EXPECT_EQ(Manager()->GetDialogs(), (std::vector<Dialog*>{bottom.Get(), top.Get()}));
}

TEST_F(DialogManagerTest, KeysReachEveryShownActiveDialogFromTheTop)
{
    Ref<Participant> hud = Make("hud");
    hud->SetKeepsActive(true);
    Ref<Participant> hidden = Make("hidden", false);
    Ref<Participant> top = Make("top");
    // Handling by one dialog does not stop the key: both top and hud report "ok" from their next
    // Update.
    EXPECT_TRUE(Manager()->OnKey(13, true));
    EXPECT_EQ(hud->Update(0.0f), HashString("ok").Hash());
    EXPECT_EQ(top->Update(0.0f), HashString("ok").Hash());
    // Shown only after the key was sent, so it has nothing to report.
    hidden->SetShown(true);
    EXPECT_EQ(hidden->Update(0.0f), 0u);
    // All three dialogs match, and the lowest one is returned. The comparison is case-sensitive,
    // as the next check shows.
    EXPECT_EQ(Manager()->FindByLayoutName("none"), hud.Get());
    EXPECT_EQ(Manager()->FindByLayoutName("NONE"), nullptr);
}
TEST_F(DialogManagerTest, ShownDialogsAreDrawnBottomToTop)
{
    // Loses its active flag to the dialogs made after it, as it does not ask to keep it.
    Ref<Participant> bottom = Make("bottom");
    Ref<Participant> hidden = Make("hidden", false);
    Ref<Participant> top = Make("top");
    // Inactive dialogs are drawn too; only the hidden one is not.
    Manager()->Draw();
    EXPECT_EQ(log, (std::vector<std::string>{"bottom drawn", "top drawn"}));
}
} // namespace
