// Layout documents: the file format read and written again, damaged files, the var index, the
// event queue and its listener, focus, animations with their events, and what release, reload
// and deletion leave behind.
#include "framework/layout/engLayout.h"
#include "framework/engFile.h"
#include "framework/layout/engLayoutAnimationRegistry.h"
#include "framework/layout/engLayoutFactoryManager.h"
#include "tests/framework/layout/LayoutTestSupport.h"
#include "tests/support/AllocationProbe.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using layouttest::Probe;

namespace
{
using P = engRequestParam;

// Every queued event as "var-hash text", oldest first; the queue is emptied.
std::vector<std::string> Drain(engLayout& layout)
{
    // A request carries its name as a hash, so the hash stands in the text; Event below builds the
    // expected text in the same form. Many tests call this once after loading just to drop the
    // init events of the probes.
    std::vector<std::string> out;
    engRequest request;
    while (layout.PopRequest(request))
    {
        std::string text;
        request.value.ToString(text);
        out.push_back(std::to_string(request.name.Hash()) + " " + text);
    }
    return out;
}

std::string Event(const char* var, const char* text) { return std::to_string(HashName(var)) + " " + text; }

// The fade track fixes the length, and each pair adds an event track with its delay and time.
// Animation({{0.5f, 0}}, 1.0f) lasts one second and has one event at half a second. Each track is
// filled in before the next is added, so no track pointer is kept across an AddTrack.
engLayoutAnimation Animation(std::vector<std::pair<float, float>> eventsAtDelayAndTime, float length)
{
    engLayoutAnimation animation;
    animation.AddTrack(engLayoutAnimation::kFade)->SetTime(length);
    for (const auto& [delay, time] : eventsAtDelayAndTime)
    {
        engLayoutAnimation::Value* event = animation.AddTrack(engLayoutAnimation::kEvent);
        event->SetDelay(delay);
        event->SetTime(time);
    }
    return animation;
}

// The document differs on purpose from what saving writes: another root name, two children of the
// same name, attributes left out and a foreign element. The text starts right at the XML
// declaration, since nothing may stand before it.
constexpr char kPanel[] = R"(<?xml version="1.0" encoding="utf-8"?>
<screen size="800|600">
    <obj class="probe" name="panel" center="400|300" size="200|100" angle="15" scale="1|2" color="10|20|30" hint="3" visible="1" enabled="0" locked="1" paused="0" before="1" var="panel">
        <obj class="object" name="label" center="-0.5|12.25" color="1|2|3|4"/>
        <obj class="object" name="label"/>
    </obj>
    <note>other elements are ignored</note>
</screen>)";
} // namespace

TEST_F(LayoutFixture, SavingWritesTheAttributesInOrderAndLoadsBackTheSame)
{
    WriteLayout("panel", kPanel);
    engLayout layout("panel");
    ASSERT_TRUE(layout.IsLoaded());
    // Save writes over the handmade panel.xml, so the comparison of the two files below is between
    // two saved ones, not with kPanel.
    ASSERT_TRUE(layout.Save());
    ASSERT_TRUE(layout.SaveAs("copy", false));
    // With false as its second argument SaveAs writes the copy but leaves the document its own
    // name.
    EXPECT_STREQ(layout.GetName(), "panel");

    const std::string saved = dir.Read("Layouts/copy.xml");
    EXPECT_EQ(saved, dir.Read("Layouts/panel.xml"));
    // The root is written as root whatever it was called, the second label becomes label1, and the
    // note is gone. Whole numbers have no decimals, others have six; a colour has its fourth part
    // only where it is not 255, so 1|2|3|4 keeps it and 10|20|30 does not gain one. Defaults such
    // as size 50|50 are written out.
    EXPECT_EQ(saved,
              "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\" ?>\n"
              "<root size=\"800|600\">\n"
              "    <obj class=\"probe\" name=\"panel\" center=\"400|300\" size=\"200|100\" angle=\"15\" scale=\"1|2\" "
              "color=\"10|20|30\" hint=\"3\" visible=\"1\" enabled=\"0\" locked=\"1\" paused=\"0\" before=\"1\" "
              "var=\"panel\">\n"
              "        <obj class=\"object\" name=\"label\" center=\"-0.500000|12.250000\" size=\"50|50\" angle=\"0\" "
              "scale=\"1|1\" color=\"1|2|3|4\" visible=\"1\" enabled=\"1\" locked=\"0\" paused=\"0\" before=\"0\" />\n"
              "        <obj class=\"object\" name=\"label1\" center=\"0|0\" size=\"50|50\" angle=\"0\" scale=\"1|1\" "
              "color=\"255|255|255\" visible=\"1\" enabled=\"1\" locked=\"0\" paused=\"0\" before=\"0\" />\n"
              "    </obj>\n"
              "</root>\n");

    // The round trip starts from the saved copy: a rule that changes names or numbers on each pass
    // would make copy2 differ from it.
    engLayout copy("copy");
    ASSERT_TRUE(copy.SaveAs("copy2", false));
    EXPECT_EQ(dir.Read("Layouts/copy2.xml"), saved) << "load, save and load again give the same file";

    // Here Init gets an open file and not a name, a second way into loading that has to build the
    // index as well.
    engFile file(Utf8ToWideString("Layouts/copy.xml"), engFile::kRead);
    engLayout fromFile;
    ASSERT_TRUE(fromFile.Init(file));
    EXPECT_NE(fromFile.FindObject("panel"), nullptr) << "loading from a file builds the index too";
}

TEST_F(LayoutFixture, ASaveThatCannotWriteKeepsTheOldFile)
{
    WriteLayout("panel", kPanel);
    engLayout layout("panel");
    // The document is changed first, so a save that got through would leave a file different from
    // kPanel.
    layout.GetRoot()->SetPosition(1, 1);
    engine.failWritesAfter = 10;
    EXPECT_FALSE(layout.Save());
    EXPECT_EQ(dir.Read("Layouts/panel.xml"), kPanel);
    // A failed save must also clean up the temporary file beside the layout.
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/Layouts/panel.xml.tmp"));
    EXPECT_EQ(Heard(engLogError, "engLayout::Save() Can't save layout 'panel'"), 1);

    // The name leads out of the layout folder, so it is refused; the test checks both the answer
    // and that no file came into being.
    EXPECT_FALSE(layout.SaveAs("../outside", false));
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/outside.xml"));
}

TEST_F(LayoutFixture, ADamagedFileIsLoggedAndLoadsWhatItCan)
{
    WriteLayout("damaged", R"(<root size="wide|600">
        <obj class="frame" name="unknown"><obj class="object" name="inside_unknown" var="inside"/></obj>
        <obj name="classless"/>
        <obj class="object" name="good" var="good" size="-5|3" center="nan|1" scale="0|1" angle="inf"
             color="300|0|-1"/>
        <obj class="object" name="two_parts" color="10|20" var="two"/>
        <obj class="object" name="three_parts" color="10|20|30" var="three"/>
    </root>)");
    engLayout layout("damaged");
    ASSERT_TRUE(layout.IsLoaded());
    // The three children are good, two_parts and three_parts. The object of unknown class goes
    // with all that is inside it, and the one without a class goes too.
    EXPECT_EQ(layout.GetChildCount(), 3);
    EXPECT_EQ(layout.FindObject("inside"), nullptr) << "the subtree of an unknown class is skipped";

    engLayoutObject* good = layout.FindObject("good");
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(good->GetSize(), vec2f(50, 50));
    // One bad part spoils the whole pair: from nan|1 not even the 1 is kept, and the position
    // stays at its default.
    EXPECT_EQ(good->GetPosition(), vec2f(0, 0));
    EXPECT_EQ(good->GetScale(), vec2f(1, 1));
    EXPECT_EQ(good->GetAngle(), 0.0f);
    // A colour out of range is repaired where a size or scale is rejected: 300 becomes 255, -1
    // becomes 0 and the absent fourth part is 255. It is still logged, as the list below expects.
    EXPECT_EQ(*good->GetColor(), Color4i(255, 0, 0, 255)) << "components are held inside 0..255";
    // Two parts do not make a colour, so the object stays white; three do, and the fourth is then
    // 255.
    EXPECT_EQ(*layout.FindObject("two")->GetColor(), Color4i(255, 255, 255, 255));
    EXPECT_EQ(*layout.FindObject("three")->GetColor(), Color4i(10, 20, 30, 255));

    EXPECT_EQ(Heard(engLogWarning, "Unknown class 'frame' of object 'unknown' in layout 'damaged'"), 1);
    EXPECT_EQ(Heard(engLogWarning, "No class of object 'classless'"), 1);
    // Each bad value is logged exactly once with its attribute and text, so a person can find it
    // in the file. The last entry belongs to the root element and not to an object.
    for (const char* attribute :
         {"'size' value '-5|3'", "'center' value 'nan|1'", "'scale' value '0|1'", "'angle' value 'inf'",
          "'color' value '300|0|-1'", "'color' value '10|20'", "'size' value 'wide|600'"})
        EXPECT_EQ(Heard(engLogWarning, attribute), 1) << attribute;
}

TEST_F(LayoutFixture, AFileThatDoesNotLoadLeavesAnEmptyDocument)
{
    // The obj is still open when root closes, so the XML is not well formed and nothing of it is
    // used, not even the object before the error.
    WriteLayout("broken", "<root><obj class=\"object\" name=\"a\"></root>");
    engLayout broken("broken");
    EXPECT_FALSE(broken.IsLoaded());
    EXPECT_EQ(broken.GetChildCount(), 0);
    EXPECT_EQ(Heard(engLogError, "engLayout::Init() Can't load layout 'Layouts/broken.xml'"), 1);

    engLayout missing("missing");
    EXPECT_FALSE(missing.IsLoaded());
    // Lookups and requests on a document that did not load must answer null or false, since
    // callers may go on using it.
    EXPECT_EQ(missing.FindObject("a"), nullptr);
    EXPECT_FALSE(missing.ThrowRequest(2, "a", P(true)));
    EXPECT_EQ(Heard(engLogError, "engLayout::Init() Can't load layout 'Layouts/missing.xml'"), 1);

    // The file exists and is valid where ../secret points from the layout folder, so a failure can
    // only come from the refusal of the name, not from an absent file.
    dir.Write("secret.xml", "<root><obj class=\"object\" name=\"a\"/></root>");
    engLayout outside("../secret");
    EXPECT_FALSE(outside.IsLoaded()) << "a layout name is a relative path inside the data folders";
    EXPECT_EQ(Heard(engLogError, "the name is not a relative path inside the data folders"), 1);
}

TEST_F(LayoutFixture, WithoutASizeTheDocumentTakesTheScreen)
{
    WriteLayout("sized", "<root size=\"320|200\"/>");
    WriteLayout("unsized", "<root><obj class=\"object\" name=\"a\"/></root>");
    EXPECT_EQ(engLayout("sized").GetSize(), vec2f(320, 200));
    // The size is that of the test engine's screen, taken because the root element gives none.
    EXPECT_EQ(engLayout("unsized").GetSize(), vec2f(1280, 720));
}

TEST_F(LayoutFixture, TheIndexAnswersTheFirstBearerAndForgetsNothingItShouldNot)
{
    WriteLayout("vars", R"(<root>
        <obj class="object" name="a"><obj class="object" name="deep" var="twice"/></obj>
        <obj class="object" name="b" var="Twice"/>
    </root>)");
    engLayout layout("vars");
    // The var is found whatever its case. Two objects bear it, twice and Twice, and the deeper one
    // wins because its parent a comes before b.
    engLayoutObject* first = layout.FindObject("TWICE");
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->GetName(), "deep") << "the first in pre-order";
    EXPECT_EQ(layout.FindByVar("twice"), first);
    EXPECT_EQ(layout.FindObject("twice"), first) << "the cached answer";

    // The index is built at loading: an object added later is found by a tree search only.
    ProbeObject* late = Probe("late");
    late->SetVar("late");
    layout.AddChild(late, false, true);
    EXPECT_EQ(layout.FindObject("late"), nullptr);
    EXPECT_EQ(layout.FindByVar("late"), late);

    // A request to a var nobody bears returns false and leaves only a debug line, not a warning.
    EXPECT_FALSE(layout.ThrowRequest(2, "nowhere", P(false)));
    EXPECT_EQ(Heard(engLogDebug, "engLayout::ThrowRequest() Can't find 'nowhere' object in layout 'vars'"), 1);
    EXPECT_TRUE(layout.SetVisible("twice", false));
    EXPECT_FALSE(first->IsVisible());

    // A deleted object leaves the index and the cache.
    engLayoutObject* parent = first->GetParent();
    // With false RemoveChild only detaches the object, and the test deletes it itself. The tests
    // below do the same wherever they delete.
    parent->RemoveChild(first, false);
    delete first;
    // b is still in the tree and bears the same var, but the index kept only the first bearer, so
    // with that one gone the lookup finds nothing.
    EXPECT_EQ(layout.FindObject("twice"), nullptr);
}

TEST_F(LayoutFixture, TheListenerFiltersEventsAndReloadRemovesIt)
{
    class DropClicks : public engLayout::Listener
    {
    public:
        // Returning true lets the event into the queue, false drops it before anyone can pop it.
        bool OnRequest(const engRequest& request) override
        {
            std::string text;
            request.value.ToString(text);
            return text != "click";
        }
    };
    WriteLayout("events", R"(<root><obj class="probe" name="b" var="button"/></root>)");
    engLayout layout("events");
    // A probe sends init while it is loaded, before any listener can be set, so this one is never
    // filtered.
    EXPECT_EQ(Drain(layout), (std::vector<std::string>{Event("button", "init")}));

    // The listener is handed over to the layout: the test does not delete it, and must not use it
    // after the reload.
    auto* listener = new DropClicks();
    layout.SetListener(listener);
    EXPECT_EQ(listener->GetLayout(), &layout);
    engLayoutObject* button = layout.FindObject("button");
    button->Notify(1, P::FromTextC("click"));
    EXPECT_EQ(layout.GetRequestCount(), 0) << "the listener dropped the event";
    button->Notify(1, P::FromTextC("unclick"));
    EXPECT_EQ(Drain(layout), (std::vector<std::string>{Event("button", "unclick")}));

    // Reloading makes new objects, so the pointer button must not be used again; the object is
    // looked up anew below.
    EXPECT_TRUE(layout.Reload("events"));
    EXPECT_EQ(layout.GetListener(), nullptr);
    layout.FindObject("button")->Notify(1, P::FromTextC("click"));
    EXPECT_EQ(Drain(layout).size(), 2u) << "init of the reloaded objects and the click";
}

TEST_F(LayoutFixture, PressesMoveTheFocusAndKeysGoToIt)
{
    WriteLayout("focus", R"(<root>
        <obj class="probe" name="field" var="field" center="100|100"/>
        <obj class="probe" name="shield" var="shield" center="300|100">
            <obj class="probe" name="inner" var="inner" center="20|0" size="10|10"/>
        </obj>
    </root>)");
    engLayout layout("focus");
    // The shield cannot take the focus itself, which lets the test tell a press on it from a press
    // on its child.
    static_cast<ProbeObject*>(layout.FindObject("shield"))->SetNoFocus(true);
    // An update of no time puts the objects in their places before presses are tested against
    // them.
    layout.Update(0);

    EXPECT_TRUE(layout.HandleInput(engLayoutObject::kLeftDown, vec2i(100, 100)));
    EXPECT_EQ(layout.GetFocus(), layout.FindObject("field"));
    layout.HandleKey(65, 1);
    EXPECT_EQ(ProbeObject::Count("field:Key 65"), 1);

    // inner is centred at 300 + 20 = 320 and is 10 wide, so it covers 315 to 325. The press at 290
    // misses it and meets the shield alone, while the one at 320 below meets inner.
    EXPECT_FALSE(layout.HandleInput(engLayoutObject::kLeftDown, vec2i(290, 100)));
    EXPECT_EQ(layout.GetFocus(), layout.FindObject("field")) << "an object without focus does not take it";
    EXPECT_TRUE(layout.HandleInput(engLayoutObject::kRightDouble, vec2i(320, 100)));
    EXPECT_EQ(layout.GetFocus(), layout.FindObject("inner")) << "but its children do";
    EXPECT_EQ(ProbeObject::Count("field:Focus off"), 1);
    EXPECT_EQ(ProbeObject::Count("inner:Focus on"), 1);
    // The point lies on field, but this kind of input does not move the focus, which stays with
    // inner.
    EXPECT_FALSE(layout.HandleInput(engLayoutObject::kMiddleDouble, vec2i(100, 100)));
    EXPECT_EQ(layout.GetFocus(), layout.FindObject("inner"));

    engLayout other;
    ProbeObject* stranger = Probe("stranger");
    other.AddChild(stranger, false, false);
    // An object of another document is refused, so the focus cannot point at something this
    // document does not own.
    EXPECT_FALSE(layout.SetFocus(stranger));
    // Null takes the focus away and counts as success. The cast picks the overload for an object
    // over the one for a var.
    EXPECT_TRUE(layout.SetFocus(static_cast<engLayoutObject*>(nullptr)));
    EXPECT_EQ(layout.GetFocus(), nullptr);
    EXPECT_FALSE(layout.SetFocus("nowhere"));

    // Focusing the focused object again tells it that it lost the focus and has it again.
    ASSERT_TRUE(layout.SetFocus("field"));
    // The calls recorded so far are dropped, so that the comparison sees just the second focusing.
    ProbeObject::Calls().clear();
    EXPECT_TRUE(layout.SetFocus("field"));
    EXPECT_EQ(ProbeObject::Calls(), (std::vector<std::string>{"field:Focus off", "field:Focus on"}));
    EXPECT_EQ(layout.GetFocus(), layout.FindObject("field"));
}

TEST_F(LayoutFixture, HitTestOfAnObjectFoundByItsVar)
{
    WriteLayout("hits", R"(<root>
        <obj class="probe" name="box" var="box" center="100|100" size="40|20">
            <obj class="probe" name="tail" center="60|0" size="10|10"/>
        </obj>
        <obj class="probe" name="hidden" var="hidden" center="300|300" visible="0"/>
    </root>)");
    engLayout layout("hits");
    layout.Update(0);
    // The box covers 80 to 120 across and 90 to 110 down, so the point is inside it. The tail is
    // centred at 100 + 60 = 160 and covers 155 to 165.
    EXPECT_TRUE(layout.HitTestObject("box", vec2i(110, 105)));
    EXPECT_TRUE(layout.HitTestObject("BOX", vec2i(160, 100))) << "a child's area counts";
    // 130 lies in the gap between the box, which ends at 120, and its tail, which begins at 155:
    // the areas are tested one by one, not as one rectangle around both.
    EXPECT_FALSE(layout.HitTestObject("box", vec2i(130, 100)));
    // The point is the very centre of the object, so only its being hidden can make the test fail.
    EXPECT_FALSE(layout.HitTestObject("hidden", vec2i(300, 300)));
    EXPECT_FALSE(layout.HitTestObject("nobody", vec2i(100, 100)));
}

TEST_F(LayoutFixture, AtMostOneAnimationEndsAFrame)
{
    WriteLayout("anim", R"(<root>
        <obj class="probe" name="a" var="a"/><obj class="probe" name="b" var="b"/>
    </root>)");
    engLayout layout("anim");
    Drain(layout);
    // The step of 0.05 used below is longer than the whole animation, so one update could end both
    // if nothing held the second back.
    const engLayoutAnimation shortOne = Animation({{0.004f, 0}}, 0.01f);
    ASSERT_TRUE(layout.AddAnimation(shortOne, false, "a"));
    ASSERT_TRUE(layout.AddAnimation(shortOne, false, "b"));
    EXPECT_TRUE(layout.IsAnimated(layout.FindObject("a")));

    // The first animation passes its event at 0.004 and its end at 0.01, and with that the frame's
    // work on animations is over. The second waits at time 0 for the next update.
    layout.Update(0.05f);
    EXPECT_EQ(layout.GetAnimationCount(), 1);
    EXPECT_FLOAT_EQ(layout.GetAnimation(0)->GetTime(), 0.0f) << "the second is not advanced in that frame";
    layout.Update(0.05f);
    EXPECT_FALSE(layout.HasAnimations());
    // Both starts are queued when the animations are added, before any update; then each animation
    // sends its event ahead of its end.
    EXPECT_EQ(Drain(layout),
              (std::vector<std::string>{Event("a", "animstart"), Event("b", "animstart"), Event("a", "animevent"),
                                        Event("a", "animend"), Event("b", "animevent"), Event("b", "animend")}));
}

TEST_F(LayoutFixture, AnAnimationStartedAfterOthersEndedRunsOnlyItsOwnTracks)
{
    WriteLayout("anim", R"(<root><obj class="probe" name="a" var="a"/></root>)");
    engLayout layout("anim");
    Drain(layout);
    // Longer animations with events end first; their storage serves the later ones.
    const engLayoutAnimation eventful = Animation({{0.001f, 0}, {0.002f, 0}}, 0.004f);
    // Each of these has three tracks, a fade and two events, and is longer lived in storage than
    // in time: what they leave behind must not show up in the animation started next.
    ASSERT_TRUE(layout.AddAnimation(eventful, false, "a"));
    ASSERT_TRUE(layout.AddAnimation(eventful, false, "a"));
    layout.StopAllAnimations();
    Drain(layout);

    const engLayoutAnimation plain = Animation({}, 0.5f);
    ASSERT_TRUE(layout.AddAnimation(plain, false, "a"));
    ASSERT_EQ(layout.GetAnimationCount(), 1);
    // One track, the fade: a track left over from the earlier animations would be counted here,
    // and a leftover event would appear in the list at the end.
    EXPECT_EQ(layout.GetAnimation(0)->GetTrackCount(), 1);
    EXPECT_FLOAT_EQ(layout.GetAnimation(0)->GetDuration(), 0.5f);
    layout.Update(0.25f);
    EXPECT_TRUE(layout.HasAnimations());
    // The time is now 0.25 + 0.3 = 0.55, past the length of 0.5.
    layout.Update(0.3f);
    EXPECT_FALSE(layout.HasAnimations());
    EXPECT_EQ(Drain(layout), (std::vector<std::string>{Event("a", "animstart"), Event("a", "animend")}));
}

TEST_F(LayoutFixture, AnAnimationOfNoLengthSetsItsTracksAndEndsAtTheNextUpdate)
{
    engLayoutAnimationRegistry* registry = engLayoutAnimationRegistry::Instance();
    // The file has to be in place before LoadAnimations reads it. The animation snap has time 0
    // and begin values that differ from its end values, so the test can tell which were applied.
    dir.Write("data/animation.xml", R"(<animations>
        <snap time="0"><pos begin="10|20" end="30|40"/><angle begin="5" end="90"/></snap>
    </animations>)");
    registry->LoadAnimations();
    WriteLayout("anim", R"(<root><obj class="probe" name="a" var="a"/></root>)");
    engLayout layout("anim");
    Drain(layout);
    ASSERT_NE(registry->FindAnimation("snap"), -1);
    engLayoutObject* a = layout.FindObject("a");
    ASSERT_TRUE(layout.AddAnimation("snap", false, a));
    // Adding the animation sets the begin values at once, without waiting for an update, yet the
    // end is not reported until the next one.
    EXPECT_EQ(a->GetPosition(), vec2f(10, 20));
    EXPECT_FLOAT_EQ(a->GetAngle(), 5.0f);
    EXPECT_EQ(Drain(layout), (std::vector<std::string>{Event("a", "animstart")}));
    layout.Update(0.016f);
    EXPECT_FALSE(layout.HasAnimations());
    // With no length the object keeps the begin values 10|20; the end values 30|40 are not applied
    // when the animation ends.
    EXPECT_EQ(a->GetPosition(), vec2f(10, 20));
    EXPECT_EQ(Drain(layout), (std::vector<std::string>{Event("a", "animend")}));
}

TEST_F(LayoutFixture, StoppingAnAnimationEndsItAtOnce)
{
    WriteLayout("anim", R"(<root><obj class="probe" name="a" var="a"/><obj class="probe" name="b" var="b"/></root>)");
    engLayout layout("anim");
    Drain(layout);
    const engLayoutAnimation slow = Animation({{0.5f, 0}}, 1.0f);
    layout.AddAnimation(slow, false, "a");
    // The second argument starts this one reversed, from its end backwards. The two others run
    // forwards.
    layout.AddAnimation(slow, true, "b");
    layout.AddAnimation(slow, false, "b");
    // Nothing has been updated yet, so a's event at 0.5 is still ahead; the jump to the end at 1.0
    // passes it, and it is sent before the end. The two animations of b stay.
    layout.StopAnimations("a");
    EXPECT_EQ(layout.GetAnimationCount(), 2);
    layout.StopAllAnimations();
    EXPECT_FALSE(layout.HasAnimations());
    // A reversed start sits at the end, so its event fires at once; stopping jumps to the end
    // (the start when reversed), and an event not yet fired on the way fires then.
    EXPECT_EQ(Drain(layout),
              (std::vector<std::string>{Event("a", "animstart"), Event("b", "animevent"), Event("b", "animstart"),
                                        Event("b", "animstart"), Event("a", "animevent"), Event("a", "animend"),
                                        Event("b", "animevent"), Event("b", "animend"), Event("b", "animend")}));
}

TEST_F(LayoutFixture, StoppingAnObjectWithManyAnimationsEndsEachInTheOrderTheyStarted)
{
    WriteLayout("many", R"(<root><obj class="probe" name="a" var="a"/><obj class="probe" name="b" var="b"/></root>)");
    engLayout layout("many");
    Drain(layout);
    engLayoutObject* a = layout.FindObject("a");
    // More animations than stopping notes on the stack; each ends with the object at its own x.
    constexpr int kCount = 11;
    // The slides move x from 0 to their own number, so where the object stands after stopping
    // tells which one ended last.
    for (int i = 1; i <= kCount; ++i)
    {
        engLayoutAnimation slide;
        engLayoutAnimation::Value* x = slide.AddTrack(engLayoutAnimation::kX);
        x->SetBegin(0.0f);
        x->SetEnd(static_cast<float>(i));
        x->SetTime(1.0f);
        layout.AddAnimation(slide, false, a);
    }
    // An animation on another object has to survive the stop, which therefore must pick by target
    // and not clear the list.
    layout.AddAnimation(Animation({}, 1.0f), false, "b");
    Drain(layout);
    layout.StopAnimations(a);
    EXPECT_EQ(layout.GetAnimationCount(), 1) << "the other object's animation runs on";
    EXPECT_FALSE(layout.IsAnimated(a));
    // Ended in the order they started, the eleventh slide writes x last and leaves 11; ended in
    // reverse order, the first would leave 1.
    EXPECT_FLOAT_EQ(a->GetPosition().x, static_cast<float>(kCount)) << "the last started ended last";
    // One end for each of the eleven slides and nothing from b.
    EXPECT_EQ(Drain(layout), std::vector<std::string>(kCount, Event("a", "animend")));
}

TEST_F(LayoutFixture, AnimationsThatCannotStartAreLogged)
{
    WriteLayout("anim", R"(<root><obj class="probe" name="a" var="a"/></root>)");
    engLayout layout("anim");
    const engLayoutAnimation animation = Animation({}, 1.0f);
    // An unknown var is a debug line, an unknown animation name a warning; in both cases the call
    // returns false and starts nothing.
    EXPECT_FALSE(layout.AddAnimation(animation, false, "nobody"));
    EXPECT_EQ(Heard(engLogDebug, "engLayout::AddAnimation() Can't find 'nobody' object in layout 'anim'"), 1);
    EXPECT_FALSE(layout.AddAnimation("no_such_anim", false, "a"));
    EXPECT_EQ(Heard(engLogWarning, "engLayout::AddAnimation() Can't find layout anim 'no_such_anim'"), 1);

    // A layout that was never loaded has no root, so a null object cannot stand for the root here
    // as it does at the end of the test. The cast picks the overload for an object.
    engLayout empty;
    EXPECT_FALSE(empty.AddAnimation(animation, false, static_cast<engLayoutObject*>(nullptr)));
    EXPECT_EQ(Heard(engLogWarning, "engLayout::AddAnimation() Trying to apply anim to empty layout"), 1);
    // The target must belong to the document that runs the animation. The message names both
    // documents, and layout is the name the unloaded one goes by.
    EXPECT_FALSE(empty.AddAnimation(animation, false, layout.FindObject("a")));
    EXPECT_EQ(Heard(engLogWarning, "engLayout::AddAnimation() Trying to apply anim to object(a) from another "
                                   "layout(anim) while in (layout) layout"),
              1);

    // The registry is one shared instance and is given its own copy of the animation, made with
    // new and not deleted here. The name is found below in another case.
    engLayoutAnimationRegistry::Instance()->RegisterAnimation("test_blink", new engLayoutAnimation(animation));
    EXPECT_TRUE(layout.AddAnimation("TEST_BLINK", false, "a"));
    EXPECT_TRUE(layout.AddAnimation(animation, false, static_cast<engLayoutObject*>(nullptr)));
    // Index 0 is the animation on a, started just before; index 1 is the one added without an
    // object.
    EXPECT_EQ(layout.GetAnimation(1)->GetTarget(), layout.GetRoot()) << "no object means the root";
}

// Deleting objects leaves no index entry or queued sender behind, however the queue and the vars
// changed meanwhile; the sanitizers catch a use after free.
TEST_F(LayoutFixture, DeletedObjectsLeaveTheIndexAndTheQueue)
{
    WriteLayout("forget", R"(<root>
        <obj class="probe" name="a" var="a"/><obj class="probe" name="b" var="b"/><obj class="probe" name="c" var="c"/>
    </root>)");
    engLayout layout("forget");
    Drain(layout);
    engLayoutObject* a = layout.FindObject("a");
    engLayoutObject* b = layout.FindObject("b");
    engLayoutObject* c = layout.FindObject("c");
    ASSERT_TRUE(a && b && c);

    // a sends twice and one of its events is taken; b sends once and that event is removed.
    a->Notify(1, P::FromTextC("first"));
    b->Notify(1, P::FromTextC("only"));
    a->Notify(1, P::FromTextC("second"));
    engRequest taken;
    // The queue held first, only and second. This takes a's first, which leaves b's event at index
    // 0 for the removal below and a's second as the one that stays.
    ASSERT_TRUE(layout.PopRequest(taken));
    layout.RemoveRequest(0);
    ASSERT_EQ(layout.GetRequestCount(), 1);
    // b's var changes after the index was built: its entry stays under the old var.
    b->SetVar("renamed");
    // Added after the index was built: c2 is not indexed.
    engLayoutObject* c2 = Probe("c2");
    // The index already leads from c to the first object, so this one shares its var without
    // having an entry of its own.
    c2->SetVar("c");
    layout.AddChild(c2, false, false);

    // Each object is detached and then deleted. a has one event waiting, b has none but an entry
    // under its old var, and c2 has neither.
    for (engLayoutObject* gone : {a, b, c2})
    {
        layout.RemoveChild(gone, false);
        delete gone;
    }
    EXPECT_EQ(layout.GetRequest(0)->sender, nullptr) << "a's remaining event stays, without its sender";
    EXPECT_EQ(layout.FindObject("a"), nullptr);
    EXPECT_EQ(layout.FindObject("b"), nullptr) << "the entry under the old var went with the object";
    // Taking entries out by var alone would have removed c when c2 left; the entry has to be
    // compared with the object that leaves.
    EXPECT_EQ(layout.FindObject("c"), c) << "a deleted object bearing an indexed var leaves that entry alone";

    // The queue's counts start over once it is cleared: a later sender is still forgotten.
    layout.ClearRequests();
    c->Notify(1, P::FromTextC("late"));
    layout.RemoveChild(c, false);
    delete c;
    EXPECT_EQ(layout.GetRequest(0)->sender, nullptr);
    EXPECT_EQ(layout.FindObject("c"), nullptr);
}

// The counts of senders keep their entries for new senders: one that takes the entry of a sender
// that left counts its own events alone, so that its waiting events lose it when it leaves too.
TEST_F(LayoutFixture, NewSendersTakingTheEntriesOfThoseThatLeftCountTheirOwnEvents)
{
    std::string document = "<root>";
    for (int i = 0; i < 12; ++i)
        document += "<obj class=\"probe\" name=\"p" + std::to_string(i) + "\" var=\"p" + std::to_string(i) + "\"/>";
    WriteLayout("senders", document + "</root>");
    engLayout layout("senders");
    Drain(layout);
    std::vector<engLayoutObject*> first;
    // The pointers are taken while all twelve exist, since half of them are deleted below.
    for (int i = 0; i < 12; ++i)
        first.push_back(layout.FindObject("p" + std::to_string(i)));
    // Half of them leave with their events waiting, the others' events keep their senders.
    for (engLayoutObject* sender : first)
        sender->Notify(1, P::FromTextC("first"));
    // p0 to p5 leave with one event each in the queue. Those events stay in their places and only
    // lose their sender.
    for (int i = 0; i < 6; ++i)
    {
        layout.RemoveChild(first[static_cast<size_t>(i)], false);
        delete first[static_cast<size_t>(i)];
    }
    ASSERT_EQ(layout.GetRequestCount(), 12);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(layout.GetRequest(i)->sender, i < 6 ? nullptr : first[static_cast<size_t>(i)]) << i;
    // The other six senders now have nothing waiting, though they stay in the document.
    Drain(layout);

    // New senders, more than the entries kept: each sends an event, and the first three a second
    // one; the first five events are taken, so that the others leave with theirs waiting.
    std::vector<engLayoutObject*> later;
    // Ten new senders against the six that left: some can take over an entry, others need a new
    // one.
    for (int i = 0; i < 10; ++i)
    {
        engLayoutObject* sender = Probe("q" + std::to_string(i));
        sender->SetVar("q" + std::to_string(i));
        layout.AddChild(sender, false, false);
        later.push_back(sender);
    }
    for (engLayoutObject* sender : later)
        sender->Notify(1, P::FromTextC("one"));
    // The queue now holds thirteen events: one from each of q0 to q9, then a second from q0, q1
    // and q2.
    for (size_t i = 0; i < 3; ++i)
        later[i]->Notify(1, P::FromTextC("two"));
    engRequest taken;
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(layout.PopRequest(taken));
    // The fifth event is that of q4. Eight remain, five from q5 to q9 and three from q0 to q2, so
    // q3 and q4 leave with nothing waiting while the others leave with one event each.
    EXPECT_EQ(taken.sender, later[4]);
    for (engLayoutObject* sender : later)
    {
        layout.RemoveChild(sender, false);
        delete sender;
    }
    ASSERT_EQ(layout.GetRequestCount(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(layout.GetRequest(i)->sender, nullptr) << "event " << i << " of a sender that left";
    // A sender of the first ones still counts from where it was.
    first[6]->Notify(1, P::FromTextC("again"));
    layout.RemoveChild(first[6], false);
    delete first[6];
    // Eight events are already waiting, so p6's new one is at index 8. It must lose its sender
    // although p6 sent and was drained before.
    EXPECT_EQ(layout.GetRequest(8)->sender, nullptr);
}

// A loaded document's queue has its room: the first events of play, from senders that never sent
// and with names longer than a short text, take no new storage.
TEST_F(LayoutFixture, TheFirstEventsOfPlayAfterTheLoadTakeNoStorage)
{
    WriteLayout("first", R"(<root><obj class="probe" name="a" var="a"/><obj class="probe" name="b" var="b"/></root>)");
    engLayout layout("first");
    Drain(layout);
    engLayoutObject* a = layout.FindObject("a");
    engLayoutObject* b = layout.FindObject("b");
    ASSERT_TRUE(a && b);
    // The values are built before the counting starts, so their own storage is not taken for
    // storage of the queue.
    const P started = P::FromTextC("animstart");
    const P ended = P::FromTextC("an event's longer name");
    // Between Arm and Disarm stand only the three calls under test. The drain, which builds
    // strings, and the checks come after the count is taken.
    testsupport::allocprobe::Arm();
    a->Notify(1, started);
    b->Notify(1, ended);
    a->Notify(1, ended);
    EXPECT_EQ(testsupport::allocprobe::Disarm(), 0);
    EXPECT_EQ(Drain(layout), (std::vector<std::string>{Event("a", "animstart"), Event("b", "an event's longer name"),
                                                       Event("a", "an event's longer name")}));
}

// Release, reload and deletion forget every reference to the objects they delete; the sanitizers
// catch a use after free.
TEST_F(LayoutFixture, NothingOutlivesTheObjectsItRefersTo)
{
    WriteLayout("life", R"(<root>
        <obj class="probe" name="panel" var="panel"><obj class="probe" name="field" var="field"/></obj>
        <obj class="probe" name="other" var="other"/>
    </root>)");
    engLayout layout("life");
    Drain(layout);
    const engLayoutAnimation slow = Animation({{0.5f, 0}}, 1.0f);

    // Deleting a subtree: its focus, animations and queued senders go, the rest stays.
    engLayoutObject* panel = layout.FindObject("panel");
    engLayoutObject* field = layout.FindObject("field");
    // The focus, one animation and a queued event are all put on the child, while the parent is
    // removed: the cleanup has to reach the whole subtree.
    layout.SetFocus(field);
    layout.AddAnimation(slow, false, field);
    layout.AddAnimation(slow, false, "other");
    field->Notify(1, P::FromTextC("click"));
    // References are dropped here, while the objects still live, which is why field can still be
    // told that it lost the focus.
    layout.RemoveChild(panel, false);
    EXPECT_EQ(layout.GetFocus(), nullptr);
    EXPECT_EQ(ProbeObject::Count("field:Focus off"), 1) << "an object that leaves loses the focus";
    EXPECT_EQ(layout.GetAnimationCount(), 1);
    delete panel;
    // The three events are the starts of the two animations and the click. There is no end among
    // them: an animation whose object leaves goes without an end event.
    ASSERT_EQ(layout.GetRequestCount(), 3);
    EXPECT_EQ(layout.GetRequest(2)->sender, nullptr) << "the event stays, without its deleted sender";
    // Two seconds run the remaining animation to its end, and the request below goes to a var
    // whose object is deleted. Neither may touch what the subtree left behind.
    layout.Update(2.0f);
    layout.ThrowRequest(2, "field", P(true));

    // Release and reload.
    layout.SetFocus("other");
    layout.AddAnimation(slow, false, "other");
    layout.Release();
    EXPECT_EQ(layout.GetFocus(), nullptr);
    EXPECT_FALSE(layout.HasAnimations());
    EXPECT_EQ(layout.FindObject("other"), nullptr);
    // An update of a released document has to be harmless, as a game may go on calling it each
    // frame.
    layout.Update(1.0f);

    ASSERT_TRUE(layout.Reload("life"));
    // This time focus and animation are alive when Reload is called, without a Release before it.
    layout.SetFocus("field");
    layout.AddAnimation(slow, false, "field");
    ASSERT_TRUE(layout.Reload("life"));
    EXPECT_EQ(layout.GetFocus(), nullptr);
    EXPECT_FALSE(layout.HasAnimations());
    layout.Update(1.0f);
    // With no focus the key has nobody to go to; the document must not keep the old object for it.
    layout.HandleKey(13, 1);
}

// A listener that reacts to an animation's own event by ending animations or releasing the
// document is served without touching what it deleted.
TEST_F(LayoutFixture, AListenerMayEndAnimationsFromTheirOwnEvents)
{
    class Stopper : public engLayout::Listener
    {
    public:
        bool OnRequest(const engRequest& request) override
        {
            std::string text;
            request.value.ToString(text);
            // Only animevent triggers the reaction. The starts and ends that stopping itself sends
            // go through, so the listener does not call itself again without end.
            if (text == "animevent")
            {
                // Releasing is the harder case: it deletes the objects and animations in the midst
                // of the update or start that sent the event.
                if (release)
                    GetLayout()->Release();
                else
                    GetLayout()->StopAllAnimations();
            }
            return true;
        }
        bool release = false;
    };
    WriteLayout("anim", R"(<root><obj class="probe" name="a" var="a"/><obj class="probe" name="b" var="b"/></root>)");
    const engLayoutAnimation withEvent = Animation({{0.005f, 0}}, 0.02f);
    // The same course is run once for stopping and once for releasing, each time with a new
    // document.
    for (bool release : {false, true})
    {
        engLayout layout("anim");
        auto* stopper = new Stopper();
        stopper->release = release;
        layout.SetListener(stopper);
        layout.AddAnimation(withEvent, false, "a");
        layout.AddAnimation(withEvent, false, "b");
        layout.AddAnimation(Animation({{0, 0}}, 0.02f), false, "b");
        // One step of 0.1 passes both the event at 0.005 and the end at 0.02. A second update
        // follows to touch whatever a wrongly kept animation would leave.
        layout.Update(0.1f);
        layout.Update(0.1f);
        EXPECT_FALSE(layout.HasAnimations()) << release;
    }
}

TEST_F(LayoutFixture, TheQueueKeepsItsOrderAsItWrapsGrowsAndClosesUp)
{
    WriteLayout("ring", R"(<root><obj class="probe" name="a" var="a"/></root>)");
    engLayout layout("ring");
    Drain(layout);
    engLayoutObject* a = layout.FindObject("a");
    ASSERT_NE(a, nullptr);
    const auto push = [&](int n) { a->Notify(1, P::FromText("event " + std::to_string(n))); };
    // Builds the expected list from the numbers. The temporary text lives to the end of the
    // statement, long enough for Event to copy from it.
    const auto expected = [](std::vector<int> numbers) {
        std::vector<std::string> out;
        for (int n : numbers)
            out.push_back(Event("a", ("event " + std::to_string(n)).c_str()));
        return out;
    };

    // Taken from the front while more come in, the events wrap around the slots; then more than
    // the slots hold arrive, and one in the middle is removed.
    for (int n = 0; n < 6; ++n)
        push(n);
    engRequest taken;
    // Events 0 to 3 are taken, leaving 4 and 5, so later ones are added behind a front that has
    // moved on.
    for (int n = 0; n < 4; ++n)
        ASSERT_TRUE(layout.PopRequest(taken));
    for (int n = 6; n < 20; ++n)
        push(n);
    // Two left over and fourteen new ones, 6 to 19, make 16.
    ASSERT_EQ(layout.GetRequestCount(), 16);
    // Index 3 counts from the oldest event waiting: 4, 5, 6, 7, so it is event 7 that goes and is
    // absent from the list below.
    layout.RemoveRequest(3);
    EXPECT_EQ(Drain(layout), expected({4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}));
    EXPECT_EQ(layout.GetRequestCount(), 0);
    EXPECT_FALSE(layout.PopRequest(taken));
}

TEST_F(LayoutFixture, EventsTheListenerQueuesWhileItLooksAtOneGoBeforeIt)
{
    class Echo : public engLayout::Listener
    {
    public:
        bool OnRequest(const engRequest& request) override
        {
            std::string text;
            request.value.ToString(text);
            // The test for outer keeps the inner event from being echoed again, which would never
            // end.
            if (text == "outer" && request.sender)
                request.sender->Notify(1, P::FromTextC("inner"));
            return true;
        }
    };
    WriteLayout("echo", R"(<root><obj class="probe" name="a" var="a"/></root>)");
    engLayout layout("echo");
    Drain(layout);
    layout.SetListener(new Echo());
    layout.FindObject("a")->Notify(1, P::FromTextC("outer"));
    // The outer event enters the queue only after the listener has returned true, so the one it
    // sent meanwhile is already in front.
    EXPECT_EQ(Drain(layout), (std::vector<std::string>{Event("a", "inner"), Event("a", "outer")}));
}

TEST_F(LayoutFixture, ASteadyStreamOfEventsAllocatesNothingOnceTheQueueHasGrown)
{
    WriteLayout("stream", R"(<root><obj class="probe" name="a" var="a_long_var_name_of_the_sender"/></root>)");
    engLayout layout("stream");
    Drain(layout);
    engLayoutObject* a = layout.FindObject("a_long_var_name_of_the_sender");
    ASSERT_NE(a, nullptr);
    // Text and list are made once, outside the counted frames, so that only passing them through
    // the queue is measured.
    const P text = P::FromText("a text longer than any short-string buffer");
    const P list = P::FromArray({P(12.5f), P(40.0f)});
    // One request receives each popped event, so the storage it has gathered can be used again; a
    // new request in each frame would start without it.
    engRequest popped;
    int heard = 0;
    const auto frame = [&] {
        a->Notify(1, text);
        a->Notify(10, list);
        // Pushed directly, an event may carry a name other than its sender's var; the checks at
        // the end look for this name.
        layout.PushRequest(a, 9, "another_long_var_name", text);
        // Events are popped here without Drain, since building its strings would allocate inside
        // the counted part.
        while (layout.PopRequest(popped))
            ++heard;
    };
    // The storage of the events goes round the slots: a few frames give every slot its fill.
    for (int i = 0; i < 20; ++i)
        frame();
    testsupport::allocprobe::Arm();
    for (int i = 0; i < 50; ++i)
        frame();
    EXPECT_EQ(testsupport::allocprobe::Disarm(), 0);
    // Three events in each of 20 + 50 frames make 210, so none was lost or delivered twice.
    EXPECT_EQ(heard, 210);
    // The last event popped is the last pushed, whole.
    EXPECT_EQ(popped.id, 9);
    EXPECT_EQ(popped.sender, a);
    EXPECT_EQ(popped.name.Hash(), HashName("another_long_var_name"));
    EXPECT_EQ(popped.value.GetText(), text.GetText());
}
