// Layout objects: unique names, positions kept across re-parenting, requests by id, alpha through
// the tree, world transforms, hover and press handling, drawing order, hit tests, events and
// copies.
#include "framework/layout/engLayoutObject.h"
#include "Tarnex/portable/Portable.h"
#include "framework/engXml.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutFactoryManager.h"
#include "tests/framework/layout/LayoutTestSupport.h"
#include "tests/support/AllocationProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using layouttest::List;
using layouttest::Probe;

namespace
{
// Lists the direct children in child order; deeper levels are not visited.
std::vector<std::string> Names(const engLayoutObject& parent)
{
    std::vector<std::string> names;
    for (int i = 0; i < parent.GetChildCount(); ++i)
        names.push_back(parent.GetChild(i)->GetName());
    return names;
}

using P = engRequestParam;

// Turned positions go through sine and cosine, so they are compared within a thousandth and not
// exactly.
void ExpectNear(const vec2f& actual, const vec2f& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
}

// Delivers a request of its own to the next object while it handles one, then notes the id,
// sender and text of the one it handles.
class RelayObject : public ProbeObject
{
public:
    // Borrowed, not owned; null ends the chain.
    engLayoutObject* next = nullptr;
    struct Heard
    {
        int32_t id;
        engLayoutObject* sender;
        std::u16string text;
    };
    std::vector<Heard> heard;

protected:
    // The inner request goes out before this one is noted. If both shared one buffer, the longer
    // inner text would already have overwritten the outer one, and the noted id, sender or text
    // would be wrong.
    void OnCustomRequest(const engRequest& request) override
    {
        if (next)
            next->DeliverRequest(this, request.id + 1, P(std::u16string(u"an inner text, longer than the outer one")));
        heard.push_back({request.id, request.sender, request.value.GetText()});
    }
};
} // namespace

// A value that is filled again and again should reuse its storage all the way to the receiver. The
// count covers both sides, so the receiver must not allocate either.
TEST_F(LayoutFixture, TextsDeliveredAgainAndAgainArriveWholeAndAllocateNothingOnceTheLongestWasSent)
{
    // The object keeps only the last text, in storage of its own.
    struct Last : ProbeObject
    {
        std::u16string text;
        void OnCustomRequest(const engRequest& request) override { text.assign(request.value.GetText()); }
    } last;
    // Room for 64 units is more than the longest text of 35 needs, so the assign in the handler
    // does not allocate and spoil the count.
    last.text.reserve(64);
    // Writes into the text the value already holds instead of building a new value, which is what
    // lets its capacity survive from one send to the next.
    const auto send = [&](const char16_t* wide, P& value) {
        value.TextToSet().assign(wide);
        last.DeliverRequest(nullptr, engLayoutObject::kRequestCustom, value);
    };
    P value;
    // Warm-up: the longest text goes first, so that every buffer on the way has reached its full
    // size before counting starts.
    for (int i = 0; i < 3; ++i)
        send(u"the longest text of all, sent first", value);
    // Nothing but the sends may stand between Arm and Disarm, as any other allocation there would
    // be counted as well.
    testsupport::allocprobe::Arm();
    for (const char16_t* wide : {u"shorter", u"a text of middle length", u"", u"the longest text of all, sent first"})
        send(wide, value);
    EXPECT_EQ(testsupport::allocprobe::Disarm(), 0);
    // A short text after a longer one would show leftover characters if a buffer were overwritten
    // without setting its length.
    for (const char16_t* wide : {u"a text of middle length", u"ab"})
    {
        send(wide, value);
        EXPECT_EQ(last.text, wide) << "no characters of an earlier text";
    }
}

// The chain runs first, second, last within one call, with the id growing by 1 at each step. Each
// object has to see its own id, sender and text although another delivery ran inside its handler.
TEST_F(LayoutFixture, ARequestDeliveredWhileAnotherIsHandledLeavesThatOneAsItWas)
{
    RelayObject first;
    RelayObject second;
    std::unique_ptr<ProbeObject> last(Probe("last"));
    // The links are set before the first delivery; last is a plain probe that passes nothing on,
    // so the chain ends there.
    first.next = &second;
    second.next = last.get();
    // The outer texts are shorter than the inner one, longer than it and short again after a long
    // one, so stale or cut text would show in one of the rounds.
    for (const char16_t* text : {u"outer", u"a second outer text, the longest one of all", u"short"})
    {
        SCOPED_TRACE(WideToUtf8String(text));
        first.DeliverRequest(nullptr, engLayoutObject::kRequestCustom, P(std::u16string(text)));
        ASSERT_FALSE(first.heard.empty());
        EXPECT_EQ(first.heard.back().id, engLayoutObject::kRequestCustom);
        EXPECT_EQ(first.heard.back().sender, nullptr);
        EXPECT_EQ(first.heard.back().text, text);
        ASSERT_FALSE(second.heard.empty());
        EXPECT_EQ(second.heard.back().id, engLayoutObject::kRequestCustom + 1);
        EXPECT_EQ(second.heard.back().sender, &first);
        EXPECT_EQ(second.heard.back().text, u"an inner text, longer than the outer one");
        ASSERT_FALSE(last->customRequests.empty());
        EXPECT_EQ(last->customRequests.back().id, engLayoutObject::kRequestCustom + 2);
        EXPECT_EQ(last->customRequests.back().sender, &second);
        EXPECT_EQ(last->customRequests.back().name.Hash(), HashName(""));
    }
}

// A clash takes the number at the end of the name and counts up until a name is free. "BTN1" meets
// btn1 and btn2 without regard to case and becomes "BTN3"; "item07" counts as 7, so it becomes
// "item8" without the zero.
TEST_F(LayoutFixture, UniqueNamesAreAlwaysFree)
{
    struct Case
    {
        std::vector<std::string> existing;
        std::string added;
        std::string expected;
    };
    const Case cases[] = {
        {{}, "btn", "btn"},
        {{"btn"}, "btn", "btn1"},
        {{"btn", "btn1"}, "btn", "btn2"},
        {{"btn1"}, "btn1", "btn2"},
        {{"btn", "btn1", "btn2"}, "BTN1", "BTN3"},
        {{"item7"}, "item7", "item8"},
        {{"item07"}, "item07", "item8"},
        {{"item07", "item8"}, "item07", "item9"},
        {{"a99"}, "a99", "a100"},
        {{"7"}, "7", "8"},
    };
    for (const Case& c : cases)
    {
        engLayout layout;
        // The existing names sit one level down in a group, so a clash has to be found in the
        // whole tree and not just among siblings.
        engLayoutObject* group = Probe("group");
        layout.AddChild(group, false, true);
        // The last argument false leaves names as given, so the starting set is exactly the one
        // listed.
        for (const std::string& name : c.existing)
            group->AddChild(Probe(name), false, false);
        engLayoutObject* added = Probe(c.added);
        layout.AddChild(added, false, true);
        EXPECT_STREQ(added->GetName(), c.expected.c_str()) << c.added << " after " << c.existing.size() << " names";
    }
}

// Renaming goes down into a subtree when its top had to be renamed: "panel" becomes "panel1", so
// its "ok" is checked too and becomes "ok1", while "cancel" is free and stays.
TEST_F(LayoutFixture, UniqueNamesReachTheSubtreeOfARenamedChild)
{
    engLayout layout;
    layout.AddChild(Probe("panel"), false, true);
    layout.AddChild(Probe("ok"), false, true);

    engLayoutObject* copy = Probe("panel");
    // Added without the unique check, so the copy arrives with its clashing child as a pasted
    // subtree would.
    copy->AddChild(Probe("ok"), false, false);
    copy->AddChild(Probe("cancel"), false, false);
    layout.AddChild(copy, false, true);
    EXPECT_STREQ(copy->GetName(), "panel1");
    EXPECT_EQ(Names(*copy), (std::vector<std::string>{"ok1", "cancel"}));

    // Without a clash the subtree is left as it is, even where it clashes itself.
    engLayoutObject* other = Probe("other");
    other->AddChild(Probe("ok"), false, false);
    layout.AddChild(other, false, true);
    EXPECT_EQ(Names(*other), (std::vector<std::string>{"ok"}));

    // Without a layout the top of the tree is the context.
    std::unique_ptr<engLayoutObject> top(Probe("top"));
    engLayoutObject* branch = Probe("branch");
    top->AddChild(branch, false, true);
    // This leaf sits below branch and the next one directly below top; they clash because the
    // search starts at the top of the tree.
    branch->AddChild(Probe("leaf"), false, true);
    engLayoutObject* leaf = Probe("leaf");
    top->AddChild(leaf, false, true);
    EXPECT_STREQ(leaf->GetName(), "leaf1");
}

// With the second argument true the child stays where it is on screen: the rounded positions of
// the parents come off on adding and go back on at removal. Rounded, 10.4 and -3.6 give 10 and -4,
// so 100 - 6 = 94; 20.5 and 0.49 give 21 and 0, so 100 - 21 = 79.
TEST_F(LayoutFixture, KeepWorldMovesByTheRoundedPositionsOfTheParentChain)
{
    std::unique_ptr<engLayoutObject> root(Probe("root"));
    root->SetPosition(10.4f, 20.5f);
    engLayoutObject* parent = Probe("parent");
    root->AddChild(parent, false, false);
    parent->SetPosition(-3.6f, 0.49f);

    engLayoutObject* child = Probe("child");
    child->SetPosition(100, 100);
    parent->AddChild(child, true, false);
    EXPECT_EQ(child->GetPosition(), vec2f(94, 79)) << "10 - 4 and 21 + 0 come off";

    parent->RemoveChild(child, true);
    // A removed child belongs to the caller, so it is taken into a unique_ptr at once.
    std::unique_ptr<engLayoutObject> owned(child);
    EXPECT_EQ(child->GetPosition(), vec2f(100, 100));
    EXPECT_EQ(child->GetParent(), nullptr);
    EXPECT_EQ(child->GetLayout(), nullptr);

    const int before = parent->GetChildCount();
    // The position matters here as well: if the parents' offset were added without checking for a
    // child, it would move by (6, 21).
    parent->RemoveChild(child, true);
    EXPECT_EQ(parent->GetChildCount(), before) << "removing an object that is not a child changes nothing";
    EXPECT_EQ(child->GetPosition(), vec2f(100, 100));
}

// Requests go to a var, found without regard to case: "target" reaches "Target". A value that
// cannot be read leaves the property as it was, so each refused request is checked against the
// value set before it.
TEST_F(LayoutFixture, RequestsOfTheBaseIdsChangeOnlyWhatTheirValueReads)
{
    std::unique_ptr<ProbeObject> root(Probe("root"));
    ProbeObject* target = Probe("target");
    target->SetVar("Target");
    root->AddChild(target, false, false);
    target->SetColor(Color4i(1, 2, 3, 4));
    target->SetPosition(7, 8);

    // The answer true says that the target was found, not that the value was used: the colour
    // stays.
    EXPECT_TRUE(root->ThrowRequest(7, "target", List({P(int32_t(10)), P(int32_t(20))})));
    EXPECT_EQ(*target->GetColor(), Color4i(1, 2, 3, 4)) << "two colour parts are too few";
    // The first part is readable but must not be applied alone; a colour changes as a whole or not
    // at all.
    root->ThrowRequest(7, "target", List({P(int32_t(10)), P::FromTextC("x"), P(int32_t(30))}));
    EXPECT_EQ(*target->GetColor(), Color4i(1, 2, 3, 4)) << "a part that is no integer";
    // Three parts leave alpha at 255, so it does not keep the 4 from the earlier colour.
    root->ThrowRequest(7, "target", List({P(int32_t(10)), P(int32_t(20)), P(int32_t(30))}));
    EXPECT_EQ(*target->GetColor(), Color4i(10, 20, 30, 255));
    root->ThrowRequest(7, "target", List({P(int32_t(10)), P(int32_t(20)), P(int32_t(30)), P(int32_t(40))}));
    EXPECT_EQ(*target->GetColor(), Color4i(10, 20, 30, 40));

    root->ThrowRequest(4, "target", List({P(int32_t(1))}));
    // "-5" is refused because a text has to begin with a digit to be read as a position.
    root->ThrowRequest(4, "target", P::FromTextC("-5"));
    EXPECT_EQ(target->GetPosition(), vec2f(7, 8)) << "a list of one and a text without leading digit";
    // One number stands for both axes, and so does the single scale further down.
    root->ThrowRequest(4, "target", P::FromTextC("5"));
    EXPECT_EQ(target->GetPosition(), vec2f(5, 5));
    root->ThrowRequest(4, "target", P::FromCell(vec2i(-2, 3)));
    EXPECT_EQ(target->GetPosition(), vec2f(-2, 3));

    root->ThrowRequest(6, "target", P(0.5f));
    EXPECT_EQ(target->GetScale(), vec2f(0.5f, 0.5f));
    root->ThrowRequest(6, "target", List({P(2.0f), P(3.0f)}));
    EXPECT_EQ(target->GetScale(), vec2f(2, 3));
    // Angles are brought into one turn: 450 - 360 = 90.
    root->ThrowRequest(5, "target", P(450.0f));
    EXPECT_FLOAT_EQ(target->GetAngle(), 90);
    root->ThrowRequest(8, "target", P::FromTextC("0.25"));
    EXPECT_FLOAT_EQ(target->GetAlpha(), 0.25f);
    // The text "false" must be read as a word; treating every non-empty text as true would leave
    // the object visible.
    root->ThrowRequest(2, "target", P::FromTextC("false"));
    EXPECT_FALSE(target->IsVisible());
    root->ThrowRequest(3, "target", P(int32_t(0)));
    EXPECT_FALSE(target->IsEnabled());
    // Enabled was set to false just before, so an empty value that counted as true would show
    // here.
    root->ThrowRequest(3, "target", P());
    EXPECT_FALSE(target->IsEnabled()) << "an empty value reads as nothing";

    root->ThrowRequest(9, "target", P(int32_t(1)));
    // The index is added to the first custom id: 9 + 3 = 12. Id 1, below the property ids, also
    // ends up with the custom handler.
    target->ApplyCustomRequest(P(int32_t(2)), 3);
    root->ThrowRequest(1, "target", P::FromTextC("x"));
    ASSERT_EQ(target->customRequests.size(), 3u);
    EXPECT_EQ(target->customRequests[0].id, 9);
    EXPECT_EQ(target->customRequests[1].id, 12);
    EXPECT_EQ(target->customRequests[2].id, 1);
    EXPECT_EQ(target->customRequests[0].sender, nullptr);
}

// An unknown var is reported by the answer false and one debug line that names the var and the
// object the search began at, so a script's mistake does not stop the program.
TEST_F(LayoutFixture, ARequestToAnUnknownVarIsLogged)
{
    std::unique_ptr<ProbeObject> root(Probe("panel"));
    EXPECT_FALSE(root->ThrowRequest(2, "missing", P(true)));
    EXPECT_EQ(Heard(engLogDebug, "engLayoutObject::ThrowRequest() Can't find 'missing' object in layout 'panel'"), 1);
}

// Setting alpha on the root is passed down two levels at once, without an update in between.
TEST_F(LayoutFixture, AlphaReachesEveryDescendantAndScalesTheDrawColour)
{
    std::unique_ptr<ProbeObject> root(Probe("root"));
    ProbeObject* child = Probe("child");
    ProbeObject* grandchild = Probe("grandchild");
    root->AddChild(child, false, false);
    child->AddChild(grandchild, false, false);

    root->SetAlpha(0.5f);
    EXPECT_FLOAT_EQ(child->GetAlpha(), 0.5f);
    EXPECT_FLOAT_EQ(grandchild->GetAlpha(), 0.5f);

    struct Case
    {
        Color4i colour;
        Color4i drawn;
    };
    // Parts are limited to 0 to 255 before alpha is applied, then rounded down: 300 becomes 255
    // and then 127, not 150; -5 becomes 0; 255 * 0.5 = 127.5 becomes 127.
    const Case cases[] = {
        {Color4i(255, 255, 255, 255), Color4i(127, 127, 127, 127)},
        {Color4i(10, 0, 300, -5), Color4i(5, 0, 127, 0)},
    };
    for (const Case& c : cases)
    {
        grandchild->SetColor(c.colour);
        Color4i drawn;
        grandchild->GetDrawColor(drawn);
        EXPECT_EQ(drawn, c.drawn);
    }
    // The grandchild still has the last colour of the loop, with 300 and -5 in it. At full alpha
    // it comes back unlimited, so a caller must be ready for parts outside 0 to 255.
    root->SetAlpha(1.0f);
    Color4i drawn;
    grandchild->GetDrawColor(drawn);
    EXPECT_EQ(drawn, cases[1].colour) << "without modulation the colour is drawn as it is";
}

// The offset (10, 0) is scaled by 2 to (20, 0), then turned by 90 degrees to (0, -20), which puts
// the child at (100, 30). The child's own angle and scale do not move its origin, so LocalToWorld
// of (0, 0) gives the same point.
TEST_F(LayoutFixture, WorldTransformsCombineTheParentChain)
{
    std::unique_ptr<engLayoutObject> root(Probe("root"));
    root->SetPosition(100, 50);
    root->SetAngle(90);
    root->SetScale(2);
    engLayoutObject* child = Probe("child");
    root->AddChild(child, false, false);
    child->SetPosition(10, 0);
    child->SetAngle(300);
    child->SetScale(1.5f);
    // World transforms are worked out in the update, so it has to run after the setters and before
    // the first world value is read.
    root->Update(0);

    ExpectNear(child->GetWorldPosition(), vec2f(100, 30), "the offset is scaled, then turned");
    vec2f world;
    child->LocalToWorld(world, vec2f(0, 0));
    ExpectNear(world, vec2f(100, 30), "the child's origin");
    vec2f local;
    child->WorldToLocal(local, vec2f(100, 30));
    ExpectNear(local, vec2f(0, 0), "and back");

    engLayoutObject* other = Probe("other");
    root->AddChild(other, false, false);
    // Runs the same sum backwards through the parent: (0, -20) is turned back to (20, 0) and
    // divided by 2, giving (10, 0).
    other->SetWorldPosition(vec2f(100, 30));
    ExpectNear(other->GetPosition(), vec2f(10, 0), "a world position becomes the local one");
    // A second update is needed, as the world position and bounds of the new object come from it.
    root->Update(0);
    ExpectNear(other->GetWorldPosition(), vec2f(100, 30), "and lands there");
    EXPECT_TRUE(other->GetBounds().Contains(100.0f, 30.0f));
    // The box is 100 wide in the world and reaches 50 from its centre, so a point 60 away is
    // outside.
    EXPECT_FALSE(other->GetBounds().Contains(100.0f + 60, 30.0f)) << "the 50 x 50 box scaled by 2";
}

// The offset (10, 10) becomes (20, 30), so the child stands at (120, 80). Its scale in the world
// is 2 * 0.5 = 1 by 3 * 1 = 3, which takes the local point (4, 4) to (4, 12) and so to (124, 92).
TEST_F(LayoutFixture, AChildOfAParentWithTwoScalesMovesByEachAlongItsAxis)
{
    std::unique_ptr<engLayoutObject> root(Probe("root"));
    root->SetPosition(100, 50);
    root->SetScale(2, 3);
    engLayoutObject* child = Probe("child");
    root->AddChild(child, false, false);
    child->SetPosition(10, 10);
    child->SetScale(0.5f, 1);
    root->Update(0);
    ExpectNear(child->GetWorldPosition(), vec2f(120, 80), "x by 2, y by 3");
    vec2f corner;
    child->LocalToWorld(corner, vec2f(4, 4));
    ExpectNear(corner, vec2f(124, 92), "the child's own scale (1, 3) in the world");

    // Turned by 90 degrees the scaled offset (20, 30) is turned as a whole.
    root->SetAngle(90);
    root->Update(0);
    ExpectNear(child->GetWorldPosition(), vec2f(130, 30), "(20, 30) turned");
}

// Neither the paused object nor anything below it is updated, so a move made meanwhile stays
// pending and is carried out by the first update after the pause.
TEST_F(LayoutFixture, APausedObjectStopsItsSubtree)
{
    std::unique_ptr<ProbeObject> root(Probe("root"));
    ProbeObject* paused = Probe("paused");
    ProbeObject* child = Probe("child");
    root->AddChild(paused, false, false);
    paused->AddChild(child, false, false);
    root->Init();
    paused->SetFlag(engLayoutObject::kFlagPaused, true);
    paused->SetPosition(5, 5);

    root->Update(0.1f);
    EXPECT_EQ(ProbeObject::Count("paused:OnUpdate"), 0);
    EXPECT_EQ(ProbeObject::Count("child:OnUpdate"), 0);
    // The flag must survive the skipped update; if it were cleared here, the child would stay at
    // its old place once the pause ends.
    EXPECT_TRUE(child->TransformDirty()) << "the child waits for its next update";

    paused->SetFlag(engLayoutObject::kFlagPaused, false);
    root->Update(0.1f);
    EXPECT_EQ(ProbeObject::Count("child:OnUpdate"), 1);
    EXPECT_FALSE(child->TransformDirty());
    ExpectNear(child->GetWorldPosition(), vec2f(5, 5), "the child followed its parent");
}

// The button's box is 50 by 50 around (100, 100), so (110, 90) is inside and (10, 10) outside.
// Hover changes on moves, and a press is reported as button 0 for left and 1 for right.
TEST_F(LayoutFixture, HoverAndPressesFollowThePointer)
{
    std::unique_ptr<ProbeObject> root(Probe("root"));
    ProbeObject* button = Probe("button");
    root->AddChild(button, false, false);
    button->SetPosition(100, 100);
    // The pointer tests use the bounds made by this update; without it the button would still be
    // tested at its old place.
    root->Update(0);
    // Moving re-tests the hover against the bounds of the last update: start from outside.
    button->HandleInput(engLayoutObject::kMove, vec2i(10, 10));
    ProbeObject::Calls().clear();

    EXPECT_FALSE(button->HandleInput(engLayoutObject::kMove, vec2i(10, 10)));
    EXPECT_FALSE(button->IsHovered());
    button->HandleInput(engLayoutObject::kMove, vec2i(110, 90));
    EXPECT_TRUE(button->IsHovered());
    EXPECT_TRUE(button->HandleInput(engLayoutObject::kLeftDown, vec2i(110, 90))) << "a press is consumed";
    EXPECT_FALSE(button->HandleInput(engLayoutObject::kLeftUp, vec2i(110, 90))) << "a release is not";
    // The flag changes the answer alone, which decides if others still get the press: the right
    // press is reported but not consumed.
    button->SetFlag(engLayoutObject::kFlagConsumesPresses, false);
    EXPECT_FALSE(button->HandleInput(engLayoutObject::kRightDown, vec2i(110, 90)));
    EXPECT_EQ(ProbeObject::Calls(), (std::vector<std::string>{"button:Hover in", "button:Button 0 down",
                                                              "button:Button 0 up", "button:Button 1 down"}));

    ProbeObject::Calls().clear();
    // Hiding ends the hover at once and says so, so that a button cannot stay lit while it is out
    // of sight. Showing it again waits for the next move.
    button->SetVisible(false);
    EXPECT_FALSE(button->IsHovered());
    button->SetVisible(true);
    EXPECT_FALSE(button->IsHovered()) << "showing does not test the pointer";
    EXPECT_EQ(ProbeObject::Calls(), (std::vector<std::string>{"button:Hover out"}));

    ProbeObject::Calls().clear();
    // The input goes to the root, which has to stop it for its children in both states. The point
    // lies inside the button's bounds, so a call would be noted if it came through.
    root->SetEnabled(false);
    root->HandleInput(engLayoutObject::kLeftDown, vec2i(110, 90));
    root->SetVisible(false);
    root->HandleInput(engLayoutObject::kLeftDown, vec2i(110, 90));
    EXPECT_TRUE(ProbeObject::Calls().empty()) << "below a disabled or hidden object nothing hears the pointer";
}

// The order of a draw is: children marked before, the object itself, then the other children. An
// object whose colour has alpha 0 is left out.
TEST_F(LayoutFixture, DrawingPutsBeforeChildrenUnderTheParentAndAsksTheListener)
{
    class Veto : public engLayout::Listener
    {
    public:
        bool OnDrawObject(engLayoutObject* object, bool before) override
        {
            asked.push_back(std::string(object->GetName()) + (before ? " before" : " after"));
            // Refuses by name, so renaming the panel later is enough to have it refused.
            return std::string(object->GetName()) != "hidden_by_listener";
        }
        std::vector<std::string> asked;
    };

    engLayout layout;
    ProbeObject* panel = Probe("panel");
    layout.AddChild(panel, false, false);
    ProbeObject* under = Probe("under");
    under->SetBefore(true);
    panel->AddChild(Probe("over"), false, false);
    // Added after "over" yet drawn first, so it is the before mark and not the child order that
    // puts it under the panel.
    panel->AddChild(under, false, false);
    ProbeObject* transparent = Probe("transparent");
    transparent->SetColor(Color4i(255, 255, 255, 0));
    panel->AddChild(transparent, false, false);
    panel->Init();
    // Init and this update note calls of their own, so the list is emptied after them and before
    // the draw.
    layout.Update(0);
    ProbeObject::Calls().clear();

    layout.Draw();
    EXPECT_EQ(ProbeObject::Calls(), (std::vector<std::string>{"under:OnDraw", "panel:OnDraw", "over:OnDraw"}));

    auto* veto = new Veto();
    layout.SetListener(veto);
    panel->SetName("hidden_by_listener");
    ProbeObject::Calls().clear();
    layout.Draw();
    EXPECT_TRUE(ProbeObject::Calls().empty()) << "the listener hid the panel and so its children";
    // The refused panel is still asked a second time after its turn, so the before and after
    // questions stay paired; its children are not asked at all.
    EXPECT_EQ(veto->asked, (std::vector<std::string>{"layout before", "hidden_by_listener before",
                                                     "hidden_by_listener after", "layout after"}));
}

// Every object sits at the origin with a 50 by 50 box, so (5, 5) is inside all three and (100,
// 100) outside. What is found then depends on order and flags alone.
TEST_F(LayoutFixture, HitTestsSkipLockedAndHiddenObjects)
{
    std::unique_ptr<ProbeObject> root(Probe("root"));
    ProbeObject* back = Probe("back");
    ProbeObject* front = Probe("front");
    root->AddChild(back, false, false);
    root->AddChild(front, false, false);
    root->Update(0);
    const vec2i point(5, 5);

    EXPECT_EQ(root->FindChildAt(point), front) << "the last child is on top";
    // Locking takes the front object out of the search, and the one behind it is found instead of
    // nothing.
    front->SetFlag(engLayoutObject::kFlagLocked, true);
    EXPECT_EQ(root->FindChildAt(point), back);
    back->SetVisible(false);
    EXPECT_EQ(root->FindChildAt(point), nullptr);

    EXPECT_TRUE(root->HitTest(point));
    // HitTest asks if anything drawn in the subtree covers the point, the root included. With root
    // and front not drawn and back hidden nothing is left, and showing back makes the root answer
    // true through its child.
    root->SetFlag(engLayoutObject::kFlagDrawable, false);
    front->SetFlag(engLayoutObject::kFlagDrawable, false);
    EXPECT_FALSE(root->HitTest(point)) << "the hidden child and two objects that are not drawn";
    back->SetVisible(true);
    EXPECT_TRUE(root->HitTest(point));
    EXPECT_FALSE(root->HitTest(vec2i(100, 100)));
}

// An event needs a name to be sent under, usually the var. The init of a named object goes two
// ways: into the layout's queue and directly to its parent.
TEST_F(LayoutFixture, EventsNeedAVarAndInitReportsToTheParent)
{
    engLayout layout;
    ProbeObject* panel = Probe("panel");
    ProbeObject* named = Probe("named");
    named->SetVar("ok_button");
    layout.AddChild(panel, false, false);
    panel->AddChild(named, false, false);
    panel->AddChild(Probe("anonymous"), false, false);

    panel->Init();
    ASSERT_EQ(layout.GetRequestCount(), 1) << "only the object with a var raises init";
    engRequest event;
    // Popping fills the event and takes it off the queue, which the count of 0 further down relies
    // on.
    ASSERT_TRUE(layout.PopRequest(event));
    std::string text;
    ASSERT_TRUE(event.value.ToString(text));
    EXPECT_EQ(text, "init");
    EXPECT_EQ(event.id, 1);
    EXPECT_EQ(event.sender, named);
    // Names are kept as hashes that ignore case, so "ok_button" and "OK_BUTTON" match.
    EXPECT_EQ(event.name.Hash(), HashName("OK_BUTTON"));
    ASSERT_EQ(panel->requests.size(), 1u) << "the parent hears its child's init";
    EXPECT_EQ(panel->requests[0].sender, named);

    panel->Notify(1, P::FromTextC("click"));
    EXPECT_EQ(layout.GetRequestCount(), 0) << "no var, no event";
    // A name given in the call takes the place of the missing var, so the same object can send
    // this event.
    panel->Notify(9, P(true), "given");
    ASSERT_EQ(layout.GetRequestCount(), 1);
    EXPECT_EQ(layout.GetRequest(0)->name.Hash(), HashName("given"));
    EXPECT_TRUE(layout.PopRequest(event));
    EXPECT_FALSE(layout.PopRequest(event)) << "an empty queue answers false";
}

// The copy has the same class, values and children, but no parent and no layout, so the caller
// owns it. It keeps the name "panel"; a free name is looked for when it is added somewhere, not
// here.
TEST_F(LayoutFixture, CloneCopiesTheSubtreeDetached)
{
    engLayout layout;
    ProbeObject* panel = Probe("panel");
    layout.AddChild(panel, false, false);
    panel->SetPosition(3, 4);
    panel->SetVar("p");
    panel->SetColor(Color4i(1, 2, 3, 200));
    engLayoutObject* child = Probe("child");
    child->SetHint(12);
    panel->AddChild(child, false, false);

    std::unique_ptr<engLayoutObject> copy(panel->Clone());
    // The copy has to be a ProbeObject again and not the base class, or the behaviour of the
    // derived class would be lost.
    ASSERT_NE(dynamic_cast<ProbeObject*>(copy.get()), nullptr);
    EXPECT_EQ(copy->GetParent(), nullptr);
    EXPECT_EQ(copy->GetLayout(), nullptr);
    EXPECT_STREQ(copy->GetName(), "panel");
    ASSERT_EQ(copy->GetChildCount(), 1);
    EXPECT_EQ(copy->GetChild(0)->GetHint(), 12);
    EXPECT_EQ(copy->GetPosition(), vec2f(3, 4));

    engXml a, b;
    engXmlNode ra = a.AddDeclaration("root"), rb = b.AddDeclaration("root");
    // Comparing the saved texts covers every attribute that is written, for the child too,
    // including those not checked one by one above.
    panel->SaveXml(ra);
    copy->SaveXml(rb);
    EXPECT_EQ(a.ToString(), b.ToString());

    // Clone makes the new object through the factory of its class name, so an object built
    // directly, without one, answers null; callers have to check for that.
    std::unique_ptr<engLayoutObject> plain(new engLayoutObject());
    EXPECT_EQ(plain->Clone(), nullptr) << "without a class name no factory makes the copy";
}
