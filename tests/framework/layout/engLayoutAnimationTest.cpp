// Layout animations: the easing formulas, each track kind driving its property, events that fire
// once, reverse play and stopping, setters on a playing track, and the animation files with the
// registry that keeps them.
#include "framework/layout/engLayoutAnimation.h"
#include "framework/engXml.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutAnimationRegistry.h"
#include "framework/layout/engLayoutEasing.h"
#include "tests/framework/layout/LayoutTestSupport.h"
#include "tests/support/AllocationProbe.h"
#include "tests/support/AllocationProbeNew.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

using layouttest::Probe;

namespace animtest
{
using A = engLayoutAnimation;

// The formulas written out again in double precision.
double Bounce(double x)
{
    // The four parabolas meet at height 1, since n is 121/16: at x = 4/11 the first gives 121/16 *
    // 16/121 = 1, and the second, at x = 8/11, gives 121/16 * 4/121 + 0.75 = 1 again. Changing a
    // divisor or an added constant on its own opens a gap in the curve.
    const double n = 7.5625;
    if (x < 4.0 / 11)
        return n * x * x;
    if (x < 8.0 / 11)
        return n * (x - 6.0 / 11) * (x - 6.0 / 11) + 0.75;
    if (x < 10.0 / 11)
        return n * (x - 9.0 / 11) * (x - 9.0 / 11) + 0.9375;
    return n * (x - 10.5 / 11) * (x - 10.5 / 11) + 0.984375;
}

// Names are compared exactly, in the spelling the easing table uses, so the mixed capitals matter.
// The last return has no name check: it serves the thirteenth easing, and any name without a
// branch ends there too. A new entry in the standard table needs its own branch here, or it is
// measured against the wrong curve.
double Reference(const std::string& name, double x)
{
    const double pi = 3.14159265358979;
    // One wave is 0.3 long, and the shift 0.075 in the formulas is a quarter of it. At x = 0
    // ELASTICOUT is therefore 1 * sin(-pi/2) + 1 = 0, so the curve starts exactly at its begin.
    const double elastic = 2 * pi / 0.3;
    if (name == "Linear")
        return x;
    if (name == "SineIn")
        return 1 - std::cos(x * pi / 2);
    if (name == "SineOut")
        return std::sin(x * pi / 2);
    if (name == "SineInOut")
        return -(std::cos(pi * x) - 1) / 2;
    if (name == "BounceOut")
        return Bounce(x);
    // The "in" form is the "out" form turned round in both directions. The in-out form below
    // squeezes each of them into half the range: at x = 0.5 its second part gives Bounce(0) * 0.5
    // + 0.5 = 0.5, where the first part also ends.
    if (name == "BounceIn")
        return 1 - Bounce(1 - x);
    if (name == "BounceInOut")
        return x < 0.5 ? (1 - Bounce(1 - 2 * x)) * 0.5 : Bounce(2 * x - 1) * 0.5 + 0.5;
    if (name == "CUBICIN")
        return x * x * x;
    if (name == "CUBICOUT")
        return std::pow(x - 1, 3) + 1;
    if (name == "CUBICINOUT")
        return 2 * x < 1 ? 0.5 * std::pow(2 * x, 3) : 0.5 * std::pow(2 * x - 2, 3) + 1;
    if (name == "ELASTICIN")
        return -std::pow(2, 10 * (x - 1)) * std::sin((x - 1 - 0.075) * elastic);
    if (name == "ELASTICOUT")
        return std::pow(2, -10 * x) * std::sin((x - 0.075) * elastic) + 1;
    // y runs from -1 to 1, so that each half covers one unit. Both halves reach 0.5 at y = 0: the
    // first is -0.5 * sin(-pi/2), the second 0.5 * sin(-pi/2) + 1.
    const double y = 2 * x - 1;
    return y < 0 ? -0.5 * std::pow(2, 10 * y) * std::sin((y - 0.075) * elastic)
                 : 0.5 * std::pow(2, -10 * y) * std::sin((y - 0.075) * elastic) + 1;
}

// An object under a layout, so that its events reach the queue.
struct Stage
{
    // The variable name is set before the object joins the layout. The pointer kept here is for
    // the tests to look at and move the object; Stage does not delete it.
    explicit Stage(const char* var = "obj")
    {
        object = Probe("obj");
        object->SetVar(var);
        layout.AddChild(object, false, false);
    }
    // Reading takes the requests off the queue, so each call gives only what came since the last
    // one. Tests rely on this both to check for new events and to throw away old ones. The id is
    // dropped; only the value's text is returned.
    std::vector<std::string> Events()
    {
        std::vector<std::string> out;
        engRequest request;
        while (layout.PopRequest(request))
        {
            std::string text;
            request.value.ToString(text);
            out.push_back(text);
        }
        return out;
    }
    engLayout layout;
    ProbeObject* object = nullptr;
};

// Advances in small steps, as frames would, and ends early when the animation stops. The time
// given is thus an upper limit: the tests pass 2 seconds for animations that last 1, to be sure of
// the end. The step is fixed, so a run is repeatable.
void Play(A& animation, float seconds, float step = 0.016f)
{
    for (float t = 0; t < seconds && animation.IsPlaying(); t += step)
        animation.Update(step);
}

// Writes the animation and gives the text, for comparisons of what a file holds.
std::string SavedAnimation(const A& animation)
{
    engXml xml;
    engXmlNode root = xml.AddDeclaration("anim");
    animation.SaveXml(root);
    return xml.ToString();
}
} // namespace animtest

using namespace animtest;

// The registry and the table must agree in number and in function, and then each curve is sampled
// at nine points, both ends included. The tolerance is there because the functions under test take
// floats while the reference works in double.
TEST(engLayoutEasing, EveryEasingFollowsItsFormula)
{
    engLayoutAnimationRegistry* registry = engLayoutAnimationRegistry::Instance();
    ASSERT_EQ(registry->GetEasingCount(), 13);
    for (const engLayoutEasing::Named& easing : engLayoutEasing::kStandard)
    {
        EXPECT_EQ(registry->FindEasing(easing.name), easing.function) << easing.name;
        for (float x : {0.0f, 0.1f, 0.25f, 0.3f, 0.5f, 0.7f, 0.75f, 0.95f, 1.0f})
            EXPECT_NEAR(easing.function(x), Reference(easing.name, x), 1e-5) << easing.name << " at " << x;
    }
    // Values of the curves at a few points.
    EXPECT_NEAR(engLayoutEasing::SineIn(0.5f), 0.29289f, 1e-5);
    // These values are worked out by hand, so a mistake shared by the code and the reference would
    // still show. For the cubic at 0.25: 0.5 * (2 * 0.25)^3 = 0.5 * 0.125 = 0.0625.
    EXPECT_FLOAT_EQ(engLayoutEasing::BounceOut(1.0f), 1.0f);
    EXPECT_FLOAT_EQ(engLayoutEasing::CubicInOut(0.25f), 0.0625f);
    EXPECT_NEAR(engLayoutEasing::ElasticOut(0.0f), 0.0f, 1e-6);
}

TEST(engLayoutEasing, NamesIgnoreCaseAndUnknownNamesAreLinear)
{
    engLayoutAnimationRegistry* registry = engLayoutAnimationRegistry::Instance();
    EXPECT_EQ(registry->FindEasing("sinein"), engLayoutEasing::SineIn);
    EXPECT_EQ(registry->FindEasing("cubicOut"), engLayoutEasing::CubicOut);
    // Looking up a name always yields something callable here, Linear when nothing matches, the
    // empty name included. The opposite lookup differs: a null function has no name and gives an
    // empty text.
    EXPECT_EQ(registry->FindEasing("wobble"), engLayoutEasing::Linear);
    EXPECT_EQ(registry->FindEasing(""), engLayoutEasing::Linear);
    EXPECT_EQ(registry->EasingName(engLayoutEasing::BounceInOut), "BounceInOut");
    EXPECT_EQ(registry->EasingName(nullptr), "");

    A animation;
    A::Value* track = animation.AddTrack(A::kFade, "ELASTICin");
    EXPECT_EQ(track->GetEasing(), engLayoutEasing::ElasticIn);
    EXPECT_EQ(track->GetEasingName(), "ELASTICIN") << "the registered name";
    EXPECT_EQ(animation.AddTrack(A::kFade)->GetEasingName(), "Linear");
    // The cast makes the null an easing function pointer, since a bare nullptr would also convert
    // to other pointer types. The track then reports an empty name, not "Linear".
    track->SetEasing(static_cast<A::Easing>(nullptr));
    EXPECT_EQ(track->GetEasingName(), "");
}

// Each kind halfway through a linear track of one second, begin and end fixed.
TEST_F(LayoutFixture, EveryTrackKindDrivesItsProperty)
{
    struct Case
    {
        // The kind selects the track and also indexes the table of names used in the failure
        // messages. The remaining expected fields describe the whole object, not only the driven
        // property, so a track that disturbs something else fails as well.
        int32_t kind;
        float begin, end;
        vec2f position, scale;
        float angle, alpha;
        Color4i colour;
    };
    // The object rests at (100, 50), scale (2, 3), angle 10, alpha 1, white.
    const Case cases[] = {
        {A::kPos, 0, 20, {10, 10}, {2, 3}, 10, 1, {255, 255, 255, 255}},
        {A::kX, 0, 20, {10, 50}, {2, 3}, 10, 1, {255, 255, 255, 255}},
        {A::kY, 0, 20, {100, 10}, {2, 3}, 10, 1, {255, 255, 255, 255}},
        {A::kMove, 0, 20, {110, 60}, {2, 3}, 10, 1, {255, 255, 255, 255}},
        {A::kMoveX, 0, 20, {110, 50}, {2, 3}, 10, 1, {255, 255, 255, 255}},
        {A::kMoveY, 0, 20, {100, 60}, {2, 3}, 10, 1, {255, 255, 255, 255}},
        {A::kScale, 0, 20, {100, 50}, {10, 10}, 10, 1, {255, 255, 255, 255}},
        {A::kScaleX, 0, 20, {100, 50}, {10, 3}, 10, 1, {255, 255, 255, 255}},
        {A::kScaleY, 0, 20, {100, 50}, {2, 10}, 10, 1, {255, 255, 255, 255}},
        {A::kAngle, 0, 20, {100, 50}, {2, 3}, 10, 1, {255, 255, 255, 255}},
        {A::kFade, 0, 0.5f, {100, 50}, {2, 3}, 10, 0.25f, {255, 255, 255, 255}},
        {A::kColor, 0, 1, {100, 50}, {2, 3}, 10, 1, {127, 127, 127, 127}},
    };
    for (const Case& c : cases)
    {
        // A new stage for each case, because the track of the case before has left its end value
        // on the object.
        Stage stage;
        stage.object->SetPosition(100, 50);
        stage.object->SetScale(2, 3);
        stage.object->SetAngle(10);
        A animation;
        A::Value* track = animation.AddTrack(c.kind);
        track->SetTime(1.0f);
        // Colour tracks take colours; the other kinds take a single number. For the kinds with two
        // parts that number goes to both: kPos from 0 to 20 stands at (10, 10) halfway, while
        // kMove adds the same 10 to the resting place and gives (110, 60).
        if (c.kind == A::kColor)
        {
            track->SetBegin(Color4f(0, 0, 0, 0));
            track->SetEnd(Color4f(1, 1, 1, 1));
        }
        else
        {
            track->SetBegin(c.begin);
            track->SetEnd(c.end);
        }
        animation.Start(stage.object, false);
        animation.Update(0.5f);
        const std::string kind = A::kNames[c.kind];
        EXPECT_NEAR(stage.object->GetPosition().x, c.position.x, 1e-3) << kind;
        EXPECT_NEAR(stage.object->GetPosition().y, c.position.y, 1e-3) << kind;
        EXPECT_NEAR(stage.object->GetScale().x, c.scale.x, 1e-3) << kind;
        EXPECT_NEAR(stage.object->GetScale().y, c.scale.y, 1e-3) << kind;
        // The object rests at angle 10, and halfway from 0 to 20 is 10 too, so this check cannot
        // tell whether the angle track ran. The check after the last update, which expects 20, is
        // the one that does.
        EXPECT_NEAR(stage.object->GetAngle(), c.kind == A::kAngle ? 10.0f : c.angle, 1e-3) << kind;
        EXPECT_NEAR(stage.object->GetAlpha(), c.alpha, 1e-3) << kind;
        // Halfway from 0 to 1 is 0.5 * 255 = 127.5, and 127 is expected: the fraction is cut off,
        // not rounded.
        EXPECT_EQ(*stage.object->GetColor(), c.colour) << kind;
        // The time is now 1.5 s on a track of 1 s. The step past the end must still land on the
        // end value and must stop the animation.
        animation.Update(1.0f);
        EXPECT_FALSE(animation.IsPlaying());
        if (c.kind == A::kAngle)
        {
            EXPECT_NEAR(stage.object->GetAngle(), 20.0f, 1e-3);
        }
    }
}

// A value that a file or a setter did not give is read from the object when the animation starts.
// That is why the alpha and the position are set before Start, and why HasBegin is still false
// until then.
TEST_F(LayoutFixture, BeginsAndEndsComeFromTheObjectUntilTheyAreSet)
{
    Stage stage;
    stage.object->SetAlpha(0.8f);
    stage.object->SetPosition(30, 40);
    A animation;
    A::Value* fade = animation.AddTrack(A::kFade);
    fade->SetTime(1.0f);
    fade->SetEnd(0.0f);
    EXPECT_FALSE(fade->HasBegin());
    EXPECT_TRUE(fade->HasEnd());
    animation.Start(stage.object, false);
    float begin = 0;
    fade->GetBegin(begin);
    EXPECT_FLOAT_EQ(begin, 0.8f) << "a fade without a begin starts from the object's alpha";
    animation.Update(0.5f);
    // Halfway from the captured 0.8 to the end 0 is 0.4.
    EXPECT_NEAR(stage.object->GetAlpha(), 0.4f, 1e-3);
    animation.Update(1.0f);
    EXPECT_FLOAT_EQ(stage.object->GetAlpha(), 0.0f);

    // An explicit origin replaces the captured one.
    A moving;
    A::Value* move = moving.AddTrack(A::kMoveX);
    move->SetTime(1.0f);
    move->SetBegin(0.0f);
    move->SetEnd(10.0f);
    // The object stands at (30, 40) when this animation starts. The result (510, 600) is the
    // origin's x plus the end value 10, and the origin's y as it is: a move along x alone still
    // places the object on both axes from its origin.
    move->SetOrigin(500, 600);
    moving.Start(stage.object, false);
    moving.Update(2.0f);
    EXPECT_EQ(stage.object->GetPosition(), vec2f(510, 600));
}

TEST_F(LayoutFixture, AnEventTrackFiresOnceAtItsTime)
{
    Stage stage;
    A animation;
    // The fade keeps the animation running to 1 s, so that there is play left after the event in
    // which a second firing would show.
    animation.AddTrack(A::kFade)->SetTime(1.0f);
    A::Value* event = animation.AddTrack(A::kEvent);
    event->SetDelay(0.5f);
    event->SetTime(0.5f);
    animation.Start(stage.object, false);
    // Empties the queue, so that the next check sees only what the updates add.
    stage.Events();
    // The two updates stand on either side of the event's time: 0.499 s is just short of the delay
    // of 0.5 s, and 0.501 s just past it.
    animation.Update(0.499f);
    EXPECT_TRUE(stage.Events().empty());
    animation.Update(0.002f);
    EXPECT_EQ(stage.Events(), std::vector<std::string>{"animevent"}) << "at 0.5 s";
    Play(animation, 2.0f);
    EXPECT_TRUE(stage.Events().empty()) << "once";

    // Started again, the copy fires again: its begin comes from the object and is armed anew.
    animation.Start(stage.object, false);
    Play(animation, 2.0f);
    EXPECT_EQ(stage.Events(), std::vector<std::string>{"animevent"});

    // With a fixed begin, each copy fires once, however often it is started.
    A fixed;
    fixed.AddTrack(A::kFade)->SetTime(1.0f);
    A::Value* armed = fixed.AddTrack(A::kEvent);
    armed->SetDelay(0.5f);
    // A begin given explicitly is not fetched from the object at Start, and so the restart does
    // not arm the event again. The loop below plays the copy twice and reads the queue once: a
    // single event must be there for both runs.
    armed->SetBegin(0.0f);
    A copy = fixed;
    for (int run = 0; run < 2; ++run)
    {
        copy.Start(stage.object, false);
        Play(copy, 2.0f);
    }
    EXPECT_EQ(stage.Events(), std::vector<std::string>{"animevent"});
    // The source was never started itself, so its begin is unspent and a copy of it can still
    // fire.
    A another = fixed;
    another.Start(stage.object, false);
    Play(another, 2.0f);
    EXPECT_EQ(stage.Events(), std::vector<std::string>{"animevent"}) << "a new copy is armed";
}

TEST_F(LayoutFixture, ReverseAndStopLeaveTheTracksAtTheirEndsOrWhereTheyStopped)
{
    Stage stage;
    A animation;
    // Two tracks of different length: x ends at 0.5 s, in the middle of the animation, while the
    // angle ends together with it at 1 s. The checks below depend on that difference. The duration
    // is that of the track that ends last.
    A::Value* early = animation.AddTrack(A::kX);
    early->SetTime(0.5f);
    early->SetBegin(0.0f);
    early->SetEnd(10.0f);
    A::Value* late = animation.AddTrack(A::kAngle);
    late->SetTime(1.0f);
    late->SetBegin(0.0f);
    late->SetEnd(90.0f);
    animation.UpdateDuration();
    EXPECT_FLOAT_EQ(animation.GetDuration(), 1.0f);

    // The second argument chooses the direction. Reversed play runs from the duration down to time
    // 0, where both tracks take their begin values, x included although its window covers only the
    // first half of the animation.
    animation.Start(stage.object, true);
    EXPECT_TRUE(animation.IsPlayingReversed());
    Play(animation, 2.0f);
    EXPECT_FLOAT_EQ(animation.GetTime(), 0.0f);
    EXPECT_FLOAT_EQ(stage.object->GetPosition().x, 0.0f) << "reversed play ends at the begin values";
    EXPECT_FLOAT_EQ(stage.object->GetAngle(), 0.0f);

    // Stopped at 0.6 s: the track that ends at the duration jumps to its end; the early one has
    // already taken its last step.
    animation.Start(stage.object, false);
    animation.Update(0.6f);
    // A marker value: x has been at its end, 10, since 0.5 s. If Stop applied the early track
    // again, x would return to 10; staying at 3 shows that it was left alone. The angle, about 54
    // at 0.6 s, does jump to 90.
    stage.object->SetPosition(3, 0);
    animation.Stop();
    EXPECT_FALSE(animation.IsPlaying());
    EXPECT_FLOAT_EQ(stage.object->GetAngle(), 90.0f);
    EXPECT_FLOAT_EQ(stage.object->GetPosition().x, 3.0f) << "outside its window a track changes nothing";
}

TEST_F(LayoutFixture, ChangingABoundTrackFinishesItAndPutsItBack)
{
    Stage stage;
    A animation;
    A::Value* track = animation.AddTrack(A::kX);
    track->SetTime(1.0f);
    track->SetBegin(0.0f);
    track->SetEnd(100.0f);
    animation.Start(stage.object, false);
    animation.Update(0.25f);
    EXPECT_NEAR(stage.object->GetPosition().x, 25.0f, 0.01f);
    // A setter on a track that is playing takes effect at once, without another update. At 0.25 s
    // of 1 s the value goes from 25 (a quarter of 100) to 50 (a quarter of 200).
    track->SetEnd(200.0f);
    EXPECT_NEAR(stage.object->GetPosition().x, 50.0f, 0.01f) << "applied again at the same time with the new end";
    // The time played stays 0.25 s, now out of 2 s: 0.125 * 200 = 25.
    track->SetTime(2.0f);
    EXPECT_NEAR(stage.object->GetPosition().x, 25.0f, 0.01f);
    animation.UpdateDuration();
    EXPECT_FLOAT_EQ(animation.GetDuration(), 2.0f);
    // The same value, 25, is now applied to y. The track remains bound to its object through the
    // change of kind.
    track->SetKind(A::kY);
    EXPECT_EQ(track->GetKind(), A::kY);
    EXPECT_NEAR(stage.object->GetPosition().y, 25.0f, 0.01f);
}

TEST_F(LayoutFixture, AnimationFilesFillTheRegistry)
{
    // Made before the files exist, so that they are read once, by the explicit call below.
    engLayoutAnimationRegistry* registry = engLayoutAnimationRegistry::Instance();
    // Each entry covers one rule of reading: times taken from the animation, ends without begins,
    // an animation of no length, an unknown track name, and an entry that a file in the folder
    // replaces. The second scale of pulse ends at 0.3 + 0.15 = 0.45 s, which sets the duration.
    dir.Write("data/animation.xml", R"(<animations>
        <pulse time="0.3"><scale begin="1" end="1.2" func="SineOut"/><scale begin="1.2" end="1" delay="0.3" time="0.15" func="SineIn"/></pulse>
        <slide time="1"><pos end="40|50"/><x end="7"/><fade/></slide>
        <nothing time="0"><event/></nothing>
        <typo time="1"><wobble/><angle end="90"/></typo>
        <overridden time="1"><angle end="10"/></overridden>
    </animations>)");
    // The animation is named after its file; the root element's name, "any", plays no part. Its 2
    // s against the 1 s in the list tell the two versions apart below.
    dir.Write("data/animations/overridden.xml", R"(<any time="2"><angle begin="0" end="45"/></any>)");
    // A colour with only two parts cannot be read, and must give exactly one warning for this
    // track.
    dir.Write("data/animations/badcolour.xml", R"(<any time="1"><color begin="1|2" end="10|20|30"/></any>)");
    registry->LoadAnimations();

    // Names are found without regard to case; the file writes "pulse". The pointer is checked
    // before use, since an unknown name gives no animation.
    const A* pulse = registry->GetRegisteredAnimation(registry->FindAnimation("PULSE"));
    ASSERT_NE(pulse, nullptr);
    ASSERT_EQ(pulse->GetTrackCount(), 2);
    EXPECT_FLOAT_EQ(pulse->GetDuration(), 0.45f);
    EXPECT_FLOAT_EQ(pulse->GetTrack(0)->GetTime(), 0.3f) << "a track without a time takes the animation's";
    EXPECT_EQ(pulse->GetTrack(1)->GetEasing(), engLayoutEasing::SineIn);

    const A* slide = registry->GetRegisteredAnimation(registry->FindAnimation("slide"));
    ASSERT_NE(slide, nullptr);
    EXPECT_TRUE(slide->GetTrack(0)->HasBegin()) << "pos with only an end starts from (0, 0)";
    vec2f posBegin;
    slide->GetTrack(0)->GetBegin(posBegin);
    EXPECT_EQ(posBegin, vec2f(0, 0));
    EXPECT_FALSE(slide->GetTrack(1)->HasBegin()) << "x with only an end starts from the object";
    EXPECT_FALSE(slide->GetTrack(2)->HasEnd());

    const A* nothing = registry->GetRegisteredAnimation(registry->FindAnimation("nothing"));
    ASSERT_NE(nothing, nullptr) << "an animation that lasts no time is registered";
    EXPECT_EQ(nothing->GetTrackCount(), 1);
    EXPECT_FLOAT_EQ(nothing->GetDuration(), 0.0f);
    EXPECT_EQ(Heard(engLogWarning, "'nothing'"), 0);
    const A* typo = registry->GetRegisteredAnimation(registry->FindAnimation("typo"));
    ASSERT_NE(typo, nullptr);
    // Only the unknown track is dropped; the angle after it in the same animation is still read.
    EXPECT_EQ(typo->GetTrackCount(), 1);
    EXPECT_EQ(Heard(engLogWarning, "Unknown track 'wobble' in animation 'typo' of 'data/animation.xml'; skipped"), 1);

    const A* overridden = registry->GetRegisteredAnimation(registry->FindAnimation("overridden"));
    ASSERT_NE(overridden, nullptr);
    EXPECT_FLOAT_EQ(overridden->GetDuration(), 2.0f) << "the folder's file replaces the list's animation";
    EXPECT_EQ(Heard(engLogWarning, "A value of track 'color' in animation 'badcolour'"), 1);

    // Played by name on a document's object.
    WriteLayout("anim", R"(<root><obj class="probe" name="a" var="a" center="10|20"/></root>)");
    engLayout layout("anim");
    ASSERT_TRUE(layout.AddAnimation("slide", false, "a"));
    // 80 steps of 0.016 s make 1.28 s, enough for the animation of 1 s. The fixed count ends the
    // test even if the animation never does.
    for (int i = 0; i < 80 && layout.HasAnimations(); ++i)
        layout.Update(0.016f);
    // Tracks are applied in the order of the file. pos brings the object to (40, 50), then x sets
    // its 7 over the 40. With the two exchanged, x would be lost.
    EXPECT_EQ(layout.FindObject("a")->GetPosition(), vec2f(7, 50)) << "pos, then x over it";
}

TEST(engLayoutAnimation, AnAnimationMadeAgainFromAnotherReusesItsTracks)
{
    A source;
    source.AddTrack(A::kFade, "SineIn")->SetTime(1.0f);
    A::Value* position = source.AddTrack(A::kPos, "SineOut");
    position->SetBegin(4.0f, 100.0f);
    position->SetEnd(4.0f, 50.0f);
    position->SetTime(0.5f);
    A copy(source);
    A shorter;
    shorter.AddTrack(A::kAngle)->SetTime(2.0f);

    // Made again from the same one, and from another of no more tracks: nothing allocated.
    position->SetBegin(9.0f, 100.0f);
    // Only the assignment is counted. The result goes into a variable before any check runs, so
    // that allocations made by the test macros stay out of it. The copies above were made earlier,
    // since first-time storage does allocate.
    testsupport::allocprobe::Arm();
    copy = source;
    const int again = testsupport::allocprobe::Disarm();
    EXPECT_EQ(again, 0);
    ASSERT_EQ(copy.GetTrackCount(), 2);
    EXPECT_EQ(copy.GetTrack(1)->GetKind(), A::kPos);
    EXPECT_FLOAT_EQ(copy.GetDuration(), 1.0f);
    testsupport::allocprobe::Arm();
    // From two tracks to one. The second track's storage stays with the copy but no longer counts:
    // the duration is the 2 s of the angle alone.
    copy = shorter;
    const int fewer = testsupport::allocprobe::Disarm();
    EXPECT_EQ(fewer, 0);
    ASSERT_EQ(copy.GetTrackCount(), 1);
    EXPECT_EQ(copy.GetTrack(0)->GetKind(), A::kAngle);
    EXPECT_FLOAT_EQ(copy.GetDuration(), 2.0f);
    // More tracks than it had: the new ones are made.
    copy = source;
    ASSERT_EQ(copy.GetTrackCount(), 2);
    EXPECT_EQ(copy.GetTrack(0)->GetKind(), A::kFade);
    EXPECT_EQ(copy.GetTrack(0)->GetEasingName(), source.GetTrack(0)->GetEasingName());
}

// An animation made from one of fewer tracks, cleared, or with a track removed keeps the tracks
// it no longer has: they move nothing, count for nothing, and start as new when taken again.
TEST_F(LayoutFixture, TracksAnAnimationNoLongerHasAreKeptUnplayedAndTakenAgainAsNew)
{
    Stage stage;
    stage.object->SetPosition(100, 50);
    // The three tracks carry recognisable values: an origin of (7, 8), begins, ends and a delay.
    // Anything left over from them shows in the checks below. The longest track gives the duration
    // of 3 s; the middle one ends at 0.5 + 2 = 2.5 s.
    A three;
    A::Value* slide = three.AddTrack(A::kPos, "SineOut");
    slide->SetBegin(0.0f, 0.0f);
    slide->SetEnd(40.0f, 40.0f);
    slide->SetTime(1.0f);
    A::Value* move = three.AddTrack(A::kMoveX);
    move->SetOrigin(7, 8);
    move->SetBegin(1.0f);
    move->SetEnd(2.0f);
    move->SetDelay(0.5f);
    move->SetTime(2.0f);
    three.AddTrack(A::kAngle)->SetTime(3.0f);
    A fade;
    A::Value* out = fade.AddTrack(A::kFade);
    out->SetEnd(0.0f);
    out->SetTime(1.0f);

    A copy(three);
    // From here the copy plays one track and keeps two more unused. An index past the count gives
    // null, even though the storage behind it is still there.
    copy = fade;
    ASSERT_EQ(copy.GetTrackCount(), 1);
    EXPECT_EQ(copy.GetTrack(1), nullptr);
    EXPECT_FLOAT_EQ(copy.GetDuration(), 1.0f) << "the kept tracks do not count";
    copy.Start(stage.object, false);
    Play(copy, 2.0f);
    // Had the kept move track played, it would have taken the object to (9, 8), its old origin
    // plus its end.
    EXPECT_EQ(stage.object->GetPosition(), vec2f(100, 50)) << "a kept track moves nothing";
    EXPECT_FLOAT_EQ(stage.object->GetAlpha(), 0.0f);

    // Made again from the longer one: its tracks whole, in the kept storage.
    testsupport::allocprobe::Arm();
    copy = three;
    EXPECT_EQ(testsupport::allocprobe::Disarm(), 0);
    ASSERT_EQ(copy.GetTrackCount(), 3);
    EXPECT_EQ(copy.GetTrack(1)->GetKind(), A::kMoveX);
    EXPECT_EQ(copy.GetTrack(1)->GetOrigin(), vec2f(7, 8));
    EXPECT_FLOAT_EQ(copy.GetDuration(), 3.0f);

    // Built again after clearing: each track taken back starts as a new one would.
    copy.ClearTracks();
    EXPECT_EQ(copy.GetTrackCount(), 0);
    EXPECT_FLOAT_EQ(copy.GetDuration(), 0.0f);
    testsupport::allocprobe::Arm();
    // The slots are taken back in order, so the second one is the former move track with its
    // origin, begin, end and delay. It must come back with none of them, and without an
    // allocation.
    copy.AddTrack(A::kFade);
    A::Value* again = copy.AddTrack(A::kMoveX, "SineIn");
    copy.AddTrack(A::kAngle);
    EXPECT_EQ(testsupport::allocprobe::Disarm(), 0);
    ASSERT_EQ(copy.GetTrackCount(), 3);
    EXPECT_FALSE(again->HasBegin());
    EXPECT_FALSE(again->HasEnd());
    EXPECT_FLOAT_EQ(again->GetDelay(), 0.0f);
    EXPECT_FLOAT_EQ(again->GetTime(), 0.0f);
    EXPECT_EQ(again->GetEasingName(), "SineIn");
    EXPECT_EQ(again->GetAnimation(), &copy);
    again->SetBegin(0.0f);
    again->SetEnd(10.0f);
    again->SetTime(1.0f);
    stage.object->SetPosition(30, 40);
    copy.Start(stage.object, false);
    Play(copy, 2.0f);
    // 30 + 10 = 40 on x, with y unchanged at 40. With the old origin of (7, 8) still in place the
    // object would stand at (17, 8).
    EXPECT_EQ(stage.object->GetPosition(), vec2f(40, 40)) << "the origin is the object's, not the kept track's";

    // A removed track leaves the others in their order.
    copy.RemoveTrack(0);
    ASSERT_EQ(copy.GetTrackCount(), 2);
    EXPECT_EQ(copy.GetTrack(0), again);
    EXPECT_EQ(copy.GetTrack(1)->GetKind(), A::kAngle);
    EXPECT_EQ(copy.GetTrack(2), nullptr);
}

TEST(engLayoutAnimation, SavingWritesWhatReadsBackTheSame)
{
    // Covers what a writer could lose: a track with its own time, tracks that take the animation's
    // 1.5 s, an end without a begin, colours with and without alpha, and a track with neither
    // begin nor end.
    const char* const text = R"(<anim time="1.5">
        <pos begin="1|2" end="3|4" func="SineIn" time="1"/>
        <fade end="0" delay="0.5" func="BounceOut"/>
        <color begin="255|0|0" end="0|0|255|128" func="Linear"/>
        <event begin="0" delay="1.25" time="0.25"/>
        <scalex func="CUBICIN"/>
    </anim>)";
    engXml xml;
    ASSERT_TRUE(xml.Parse(text));
    A first;
    first.LoadXml(xml.GetRoot(), "test");
    ASSERT_EQ(first.GetTrackCount(), 5);
    const std::string saved = SavedAnimation(first);
    // The expected text fixes the order of the attributes and the form of the numbers: a whole
    // number is written as "1", any other with six decimals, as "1.500000". A colour has a fourth
    // part only when its alpha is not full.
    EXPECT_NE(saved.find("<pos func=\"SineIn\" begin=\"1|2\" end=\"3|4\" time=\"1\" />"), std::string::npos) << saved;
    EXPECT_NE(saved.find("<color func=\"Linear\" begin=\"255|0|0\" end=\"0|0|255|128\" time=\"1.500000\" />"),
              std::string::npos)
        << saved;
    EXPECT_NE(saved.find("<scalex func=\"CUBICIN\" time=\"1.500000\" />"), std::string::npos)
        << "a begin taken from the object stays so" << saved;

    engXml again;
    ASSERT_TRUE(again.Parse(saved.c_str()));
    A second;
    second.LoadXml(again.GetRoot(), "test");
    // Reading the saved text and saving it again must give the same text. The comparison is with
    // the first saved text, not with the input, whose layout and attribute order differ.
    EXPECT_EQ(SavedAnimation(second), saved);
    EXPECT_FLOAT_EQ(second.GetDuration(), first.GetDuration());
}
