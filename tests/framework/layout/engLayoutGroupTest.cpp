// Groups, targets and effects: grid positions, radio selection with pages, reporting groups, the
// placement reports and anchors of targets, and the effect widget's flags, requests, attributes
// and emitter (playing, ending, placement, colour, resources).
#include "framework/layout/engLayoutGroup.h"
#include "framework/engXml.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutCheckbox.h"
#include "framework/layout/engLayoutEffect.h"
#include "framework/layout/engLayoutTarget.h"
#include "tests/framework/ParticleTestSupport.h"
#include "tests/framework/layout/LayoutImageSupport.h"
#include "tests/framework/layout/LayoutTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace grouptest
{
// A grid group of 300 x 100 with count plain children.
std::string GridLayout(const std::string& cols, int count)
{
    // The column count goes in as text, so the test can also pass values such as "-4". The var is
    // what FindObject looks the group up by.
    std::string xml = R"(<root><obj class="group" name="g" var="g" size="300|100" align="1" cols=")" + cols + R"(">)";
    for (int i = 0; i < count; ++i)
        xml += R"(<obj class="object" name="c)" + std::to_string(i) + R"("/>)";
    return xml + "</obj></root>";
}

// Options a, b and c of a radio group with pages: each option holds a page group and a label.
constexpr char kRadioLayout[] = R"(<root>
    <obj class="group" name="tabs" var="tabs" role="3">
        <obj class="checkbox" name="a" var="a" value="a" image0="c/n.png" image1="c/h.png" image2="c/p.png">
            <obj class="group" name="pageA"/><obj class="object" name="labelA" visible="0"/>
        </obj>
        <obj class="checkbox" name="b" var="b" value="b" image0="c/n.png" image1="c/h.png" image2="c/p.png">
            <obj class="group" name="pageB"/><obj class="object" name="labelB"/>
        </obj>
        <obj class="checkbox" name="c" var="c" value="c" image0="c/n.png" image1="c/h.png" image2="c/p.png">
            <obj class="group" name="pageC"/>
        </obj>
    </obj>
    <obj class="group" name="rep" var="rep" role="2">
        <obj class="object" name="x" var="x"/>
    </obj>
</root>)";
} // namespace grouptest

using namespace grouptest;

// Loads group layouts from text with the three checkbox pictures in place. Each test owns the
// layout it gets from Load, and pointers found in it are valid only while that layout lives.
class GroupTest : public LayoutImageFixture
{
protected:
    void SetUp() override
    {
        LayoutImageFixture::SetUp();
        // These are the names kRadioLayout uses for image0 to image2 of its options, so they must
        // be changed together.
        for (const char* name : {"c/n.png", "c/h.png", "c/p.png"})
            AddPicture(name, 20, 20);
    }
    // Writes the text as the layout "groups", loads it and runs one update with no time passing,
    // so the tests start from a placed layout.
    std::unique_ptr<engLayout> Load(const std::string& xml)
    {
        WriteLayout("groups", xml);
        auto layout = std::make_unique<engLayout>("groups");
        layout->LoadAll();
        layout->Update(0);
        return layout;
    }
    // Gives null when the var is absent or belongs to another class. The tests use the result
    // directly, so they may ask only for the options of kRadioLayout.
    engLayoutCheckbox* Box(engLayout& layout, const char* var)
    {
        return dynamic_cast<engLayoutCheckbox*>(layout.FindObject(var));
    }
};

TEST_F(GroupTest, GridGroupsSpreadTheirChildrenOverColumnsAndRows)
{
    struct Case
    {
        std::string cols;
        int count;
        std::vector<vec2f> positions;
    };
    // Positions count from the group's centre, with y growing downwards. Two full rows split the
    // height of 100 into three gaps, so the first row lies at 100 / 3 - 50 = -16.67 and the second
    // at +16.67.
    const float third = 100.0f / 3 - 50;
    // Columns divide the width in the same way: three columns make four gaps of 75, giving x =
    // -75, 0 and 75. Only full rows count for the height. Five children in three columns have one
    // full row, so the gap is 50 and the rows lie at 0 and 50. One child in two columns has no
    // full row, so the gap is 100 and y is 50.
    const Case cases[] = {
        {"3", 6, {{-75, third}, {0, third}, {75, third}, {-75, -third}, {0, -third}, {75, -third}}},
        // A partial last row lies on the lower edge.
        {"3", 5, {{-75, 0}, {0, 0}, {75, 0}, {-75, 50}, {0, 50}}},
        {"1", 2, {{0, third}, {0, -third}}},
        {"2", 1, {{-50, 50}}},
        // No columns, or fewer than none, are one column (no division by zero).
        {"0", 2, {{0, third}, {0, -third}}},
        {"-4", 2, {{0, third}, {0, -third}}},
    };
    for (const Case& c : cases)
    {
        auto layout = Load(GridLayout(c.cols, c.count));
        engLayoutObject* group = layout->FindObject("g");
        ASSERT_NE(group, nullptr);
        // Stops before GetChild and the list of positions are indexed with a count that does not
        // match.
        ASSERT_EQ(group->GetChildCount(), c.count);
        for (int i = 0; i < c.count; ++i)
        {
            // The tolerance is there for the thirds, which have no exact float value.
            EXPECT_NEAR(group->GetChild(i)->GetPosition().x, c.positions[i].x, 0.01f) << c.cols << " cols, child " << i;
            EXPECT_NEAR(group->GetChild(i)->GetPosition().y, c.positions[i].y, 0.01f) << c.cols << " cols, child " << i;
        }
    }
    // The two reports belong to the cases "0" and "-4". The group falls back to one column there,
    // which is why their positions equal those of the "1" case.
    EXPECT_EQ(Heard(engLogWarning, "cols"), 2) << "each column count below 1 is reported";
}

TEST_F(GroupTest, ARadioGroupKeepsOneOptionCheckedAndShowsItsPagesOnly)
{
    auto layout = Load(kRadioLayout);
    // Empties the queue of what loading raised, so the events checked below come from the
    // selection alone.
    Events(*layout);
    Box(*layout, "b")->SetChecked(true);
    // Only b was touched; the group itself has to clear the other options and switch the pages.
    EXPECT_FALSE(Box(*layout, "a")->IsChecked());
    EXPECT_TRUE(Box(*layout, "b")->IsChecked());
    EXPECT_FALSE(Box(*layout, "c")->IsChecked());
    EXPECT_TRUE(layout->FindByName("pageB")->IsVisible());
    EXPECT_FALSE(layout->FindByName("pageA")->IsVisible());
    EXPECT_FALSE(layout->FindByName("pageC")->IsVisible());
    // labelA starts hidden and labelB visible, and both stay so. Only the child groups of an
    // option act as pages.
    EXPECT_FALSE(layout->FindByName("labelA")->IsVisible()) << "other children keep their visibility";
    EXPECT_TRUE(layout->FindByName("labelB")->IsVisible());
    std::vector<std::string> events = Events(*layout);
    // Events are written as the id, a colon and the value, so this is request 9 carrying "b". No
    // "click" comes with it, as the selection has changed.
    EXPECT_NE(std::find(events.begin(), events.end(), "9:b"), events.end()) << "the group reports the option";
    EXPECT_EQ(std::find(events.begin(), events.end(), "click"), events.end());

    // Checking the selected option again keeps it checked and raises its "click".
    Box(*layout, "b")->SetChecked(false);
    // Unchecking the selected option directly has no lasting effect, so a click on it cannot leave
    // the group without a selection. Only a request can do that, as shown below.
    EXPECT_TRUE(Box(*layout, "b")->IsChecked());
    events = Events(*layout);
    EXPECT_NE(std::find(events.begin(), events.end(), "click"), events.end());

    // A request names the option to select; any other deselects all.
    layout->ThrowRequest(9, "tabs", engRequestParam::FromTextC("c"));
    EXPECT_TRUE(Box(*layout, "c")->IsChecked());
    EXPECT_FALSE(Box(*layout, "b")->IsChecked());
    EXPECT_TRUE(layout->FindByName("pageC")->IsVisible());
    // An empty parameter names no option, so all three are cleared and the page of c, shown a
    // moment ago, is hidden again.
    layout->ThrowRequest(9, "tabs", engRequestParam());
    for (const char* var : {"a", "b", "c"})
        EXPECT_FALSE(Box(*layout, var)->IsChecked()) << var;
    EXPECT_FALSE(layout->FindByName("pageC")->IsVisible());
}

TEST_F(GroupTest, AReportingGroupPassesItsChildrensInitOnUnderItsVar)
{
    WriteLayout("groups", kRadioLayout);
    engLayout layout("groups");
    // Init is called directly instead of using Load, and the requests are popped one by one,
    // because the check needs the name of each request and not just its text.
    layout.Init();
    engRequest request;
    bool heardX = false;
    while (layout.PopRequest(request))
    {
        std::string text;
        request.value.ToString(text);
        // The child's var "x" arrives as the value, while the request's name is the hash of the
        // group's var "rep". Other requests may be queued as well, so one match anywhere is
        // enough.
        heardX |= request.id == 9 && text == "x" && request.name == HashString("rep");
    }
    EXPECT_TRUE(heardX);
}

// Puts three targets into a probe panel of 100 x 100, whose edges therefore lie 50 from its
// centre. The panel records the requests that reach it, and the tests count or move from there.
class TargetTest : public LayoutFixture
{
protected:
    void SetUp() override
    {
        LayoutFixture::SetUp();
        WriteLayout("targets", R"(<root><obj class="probe" name="panel" var="panel" size="100|100">
            <obj class="target" name="t" var="t" center="30|20"/>
            <obj class="target" name="right" var="right" center="30|20" anchor="1"/>
            <obj class="target" name="left" var="left" center="30|20" anchor="1" invX="1" invY="1"/>
        </obj></root>)");
        layout = std::make_unique<engLayout>("targets");
        layout->LoadAll();
    }
    // Counts the requests with id 1 and the text "init" that the panel has recorded from this one
    // target. The record is never cleared, so tests compare with an earlier count.
    int Reports(const char* var)
    {
        int n = 0;
        for (const engRequest& r : Panel()->requests)
        {
            std::string text;
            r.value.ToString(text);
            n += r.sender == layout->FindObject(var) && r.id == 1 && text == "init" ? 1 : 0;
        }
        return n;
    }
    // The cast is unchecked and relies on the panel being declared with class "probe" in the
    // layout text.
    ProbeObject* Panel() { return static_cast<ProbeObject*>(layout->FindObject("panel")); }
    std::unique_ptr<engLayout> layout;
};

TEST_F(TargetTest, ATargetReportsItsFirstPlacementOnceUntilArmedAgain)
{
    // SetUp loads without an update, so the first placement happens here and is counted together
    // with the report from loading.
    layout->Update(0);
    // The object's own "init" and the report of its first placement.
    const int first = Reports("t");
    EXPECT_EQ(first, 2);
    auto* target = dynamic_cast<engLayoutTarget*>(layout->FindObject("t"));
    target->SetPosition(5, 5);
    layout->Update(0);
    EXPECT_EQ(Reports("t"), first) << "once: later moves are not reported";
    // Setting once again arms the target for one more report, even though once was already on.
    target->SetOnce(true);
    target->SetPosition(6, 6);
    layout->Update(0);
    EXPECT_EQ(Reports("t"), first + 1) << "armed again";
    target->SetOnce(false);
    for (float x : {7.0f, 8.0f})
    {
        target->SetPosition(x, 0);
        layout->Update(0);
    }
    // One report came from the armed move and two from the moves to 7 and 8, which makes three
    // more than at the start.
    EXPECT_EQ(Reports("t"), first + 3) << "without once every placement is reported";
}

TEST_F(TargetTest, AnAnchoredTargetKeepsItsDistanceFromAnEdge)
{
    // The half size grows from 50 x 50 to 70 x 60. The right target was 20 from the right edge and
    // 30 from the lower one, so it moves to 70 - 20 = 50 and 60 - 30 = 30. The left target was 80
    // from the left edge and 70 from the upper one, so it lands at -70 + 80 = 10 and -60 + 70 =
    // 10.
    Panel()->SetSize(140, 120);
    EXPECT_EQ(layout->FindObject("right")->GetPosition(), vec2f(50, 30));
    EXPECT_EQ(layout->FindObject("left")->GetPosition(), vec2f(10, 10)) << "inverted: from the left and upper edges";
    EXPECT_EQ(layout->FindObject("t")->GetPosition(), vec2f(30, 20)) << "not anchored";
    // Targets move by the change in size, so setting an equal size must not add the shift a second
    // time.
    Panel()->SetSize(140, 120);
    EXPECT_EQ(layout->FindObject("right")->GetPosition(), vec2f(50, 30)) << "the same size moves nothing";
}

TEST_F(TargetTest, TargetAttributesAreWrittenAsTheyMatter)
{
    engXml xml;
    engXmlNode root = xml.AddDeclaration("obj");
    auto* target = dynamic_cast<engLayoutTarget*>(layout->FindObject("t"));
    // The flag is set on the target without an anchor, where it has no effect, and SaveXml leaves
    // it out.
    target->SetInvertX(true);
    target->SaveXml(root);
    // The layout text does not set once for this target, so this also shows that it is on by
    // default.
    EXPECT_STREQ(root.GetAttributeText("once"), "1");
    EXPECT_EQ(root.GetAttributeText("invX"), nullptr) << "only with an anchor";
    engXml xml2;
    engXmlNode left = xml2.AddDeclaration("obj");
    layout->FindObject("left")->SaveXml(left);
    EXPECT_STREQ(left.GetAttributeText("anchor"), "1");
    EXPECT_STREQ(left.GetAttributeText("invX"), "1");
    EXPECT_STREQ(left.GetAttributeText("invY"), "1");
}

TEST_F(LayoutFixture, AnEffectWithoutEmitterStaysIdleAndAnswersRequests)
{
    WriteLayout(
        "fx",
        R"(<root><obj class="effect" name="fx" var="fx" size="80|60" effect="sparks" mask="gfx/m.png" play="0" resizeable="1" transpose="1"/></root>)");
    // This test writes no effect file for "sparks". The widget must work without an emitter and
    // still keep its attributes.
    engLayout layout("fx");
    layout.LoadAll();
    auto* effect = dynamic_cast<engLayoutEffect*>(layout.FindObject("fx"));
    ASSERT_NE(effect, nullptr);
    EXPECT_FALSE(effect->HasEmitter());
    EXPECT_FALSE(effect->IsPrecached()) << "no emitter, no resources";
    EXPECT_TRUE(effect->GetFlag(engLayoutObject::kFlagResizable));
    EXPECT_FALSE(effect->GetFlag(engLayoutObject::kFlagPointerAware));
    engRequest request;
    // Throws away what loading queued, so the next PopRequest tells only about the requests thrown
    // below.
    while (layout.PopRequest(request))
    {
    }

    // Request 9 has three forms: false stops the effect, true plays it, and an empty value asks
    // whether it plays. The answer to the question comes back under the same id.
    layout.ThrowRequest(9, "fx", engRequestParam(false));
    EXPECT_FALSE(layout.PopRequest(request)) << "stopping an idle effect queues nothing";
    layout.ThrowRequest(9, "fx", engRequestParam());
    ASSERT_TRUE(layout.PopRequest(request));
    EXPECT_EQ(request.id, 9);
    EXPECT_FALSE(request.value.GetBool());

    std::vector<std::string> resources;
    effect->CollectResources(resources);
    // The resources are listed from the attributes alone: the effect name becomes a path under
    // gfx/particles, and the mask follows as it was given.
    EXPECT_EQ(resources, (std::vector<std::string>{"gfx/particles/sparks", "gfx/m.png"}));

    EXPECT_EQ(effect->GetSize(), vec2f(80, 60));
    effect->SetResizeable(false);
    // A widget that is not resizeable drops the 80 x 60 of its layout and falls back to 50 x 50.
    EXPECT_EQ(effect->GetSize(), vec2f(50, 50));
    EXPECT_FALSE(effect->GetFlag(engLayoutObject::kFlagResizable));

    engXml xml;
    engXmlNode root = xml.AddDeclaration("obj");
    effect->SaveXml(root);
    EXPECT_STREQ(root.GetAttributeText("effect"), "sparks");
    // Play is written because 0 differs from its default, while resizeable and scaleable are left
    // out when off.
    EXPECT_STREQ(root.GetAttributeText("play"), "0");
    EXPECT_STREQ(root.GetAttributeText("transpose"), "1");
    EXPECT_EQ(root.GetAttributeText("resizeable"), nullptr);
    EXPECT_EQ(root.GetAttributeText("scaleable"), nullptr);
}

// Effect widgets over a small effect of the catalogue: "burst" runs lifeTime steps, emitting a
// few still particles a step, then fades out and ends by itself.
class EffectTest : public LayoutImageFixture
{
protected:
    void SetUp() override
    {
        LayoutImageFixture::SetUp();
        AddPicture("gfx/particles/dot.png", 8, 8);
        particletest::EffectText burst;
        // Emission lasts 4 steps and a particle lives 3, so a burst is over after about 7 steps.
        // The tests run 30 or 60 frames to be well past its end, and 1 or 2 frames to be surely
        // within it.
        burst.lifeTime = 4;
        burst.systems[0].life = 1.5f; // 3 steps
        burst.systems[0].number = 10;
        dir.Write("gfx/particles/burst.xml", burst.Text());
    }
    // Loads one effect widget at 100|50 playing "burst", with the given attributes added to its
    // tag. It also sets the member effect, which points into the returned layout and must not be
    // used after that layout is gone.
    std::unique_ptr<engLayout> Load(const std::string& attributes)
    {
        WriteLayout("fx", R"(<root><obj class="effect" name="fx" var="fx" center="100|50" effect="burst" )" +
                              attributes + "/></root>");
        auto layout = std::make_unique<engLayout>("fx");
        layout->LoadAll();
        effect = dynamic_cast<engLayoutEffect*>(layout->FindObject("fx"));
        // With no time passing, this places the widget without running a step of the effect.
        layout->Update(0);
        Events(*layout); // the "init" report of the var
        return layout;
    }
    // Updates of a frame's time (each runs one step of the effect); the events queued meanwhile.
    std::vector<std::string> Run(engLayout& layout, int frames)
    {
        for (int i = 0; i < frames; ++i)
            layout.Update(0.05f);
        // Returns all events queued since the last call of Events, including those raised by a
        // request thrown before the run.
        return Events(layout);
    }
    engLayoutEffect* effect = nullptr;
};

TEST_F(EffectTest, AnIdleEffectWaitsForARequestAndReportsOnceWhenItEnds)
{
    auto layout = Load(R"(play="0")");
    ASSERT_NE(effect, nullptr);
    ASSERT_NE(effect->GetEmitter(), nullptr);
    EXPECT_TRUE(effect->IsPrecached());
    // Five frames are more than the 4 steps of emission, so an effect that had started by mistake
    // would have been running here.
    EXPECT_TRUE(Run(*layout, 5).empty());
    EXPECT_FALSE(effect->GetEmitter()->IsActive()) << "play 0: idle after loading";

    layout->ThrowRequest(9, "fx", engRequestParam(false));
    EXPECT_TRUE(Run(*layout, 2).empty()) << "stopping an idle effect queues nothing";
    EXPECT_FALSE(effect->GetEmitter()->IsActive());
    EXPECT_FALSE(effect->GetPlay());

    layout->ThrowRequest(9, "fx", engRequestParam(true));
    EXPECT_TRUE(effect->GetPlay());
    // The request changes the play flag at once, but the emitter starts only in the next update,
    // so one is needed before its state is checked.
    layout->Update(0.05f);
    EXPECT_EQ(effect->GetEmitter()->GetState(), engParticleEmitterRef::kRunning);
    EXPECT_EQ(effect->GetEmitter()->GetPosition(), vec2f(100, 50)) << "started at the widget's place";
    layout->ThrowRequest(9, "fx", engRequestParam());
    EXPECT_EQ(Events(*layout), (std::vector<std::string>{"9:true"})) << "asked, it tells that it plays";

    // The effect's life runs out, its particles fade: one event, then nothing more.
    EXPECT_EQ(Run(*layout, 60), (std::vector<std::string>{"9:false"}));
    EXPECT_FALSE(effect->GetEmitter()->IsActive());
    // The end of the effect also clears the play flag, so the widget does not start again by
    // itself in the ten frames that follow.
    EXPECT_FALSE(effect->GetPlay());
    EXPECT_TRUE(Run(*layout, 10).empty());

    // Played again by a request, it ends and reports again.
    layout->ThrowRequest(9, "fx", engRequestParam(true));
    EXPECT_EQ(Run(*layout, 60), (std::vector<std::string>{"9:false"}));
}

TEST_F(EffectTest, NumbersThatCannotBeReadKeepTheirDefaults)
{
    // "yes" is no number: the effect plays, as it does without the attribute.
    auto layout = Load(R"(play="yes" scaleable="on")");
    ASSERT_NE(effect, nullptr);
    // Each attribute falls back to its own default: play to on, scaleable to off.
    EXPECT_TRUE(effect->GetPlay());
    EXPECT_FALSE(effect->GetScaleable());
    layout->Update(0.05f);
    EXPECT_EQ(effect->GetEmitter()->GetState(), engParticleEmitterRef::kRunning);
}

TEST_F(EffectTest, APlayingEffectStoppedByRequestLetsItsParticlesRunOut)
{
    auto layout = Load("");
    ASSERT_NE(effect->GetEmitter(), nullptr);
    // Starting by the play attribute queues no event; only the end or a question does.
    EXPECT_TRUE(Run(*layout, 2).empty());
    EXPECT_EQ(effect->GetEmitter()->GetState(), engParticleEmitterRef::kRunning) << "play 1 starts at the first update";
    EXPECT_GT(effect->GetEmitter()->GetParticleCount(-1), 0);

    layout->ThrowRequest(9, "fx", engRequestParam(false));
    EXPECT_FALSE(effect->GetPlay());
    // The state changes with the request itself, before any update. Stopping ends the emission but
    // leaves the particles to live out their time.
    EXPECT_EQ(effect->GetEmitter()->GetState(), engParticleEmitterRef::kStopping);
    EXPECT_GT(effect->GetEmitter()->GetParticleCount(-1), 0) << "the live particles stay";
    // The list also holds anything the request queued, so a stop leads to exactly one event in
    // total, not one for the stop and another for the end.
    EXPECT_EQ(Run(*layout, 30), (std::vector<std::string>{"9:false"}));
    EXPECT_EQ(effect->GetEmitter()->GetParticleCount(-1), 0);
}

TEST_F(EffectTest, TheEmitterFollowsTheWidgetAndIsDrawnWithIt)
{
    auto layout = Load(R"(transpose="1")");
    engParticleEmitterRef* emitter = effect->GetEmitter();
    ASSERT_NE(emitter, nullptr);
    Run(*layout, 2);
    // The loop below follows the first particle, so there has to be one.
    ASSERT_GT(emitter->GetParticleCount(0), 0);

    // Drops the calls recorded so far, so that any quad found below was drawn by this Draw.
    engine.calls.clear();
    layout->Draw();
    EXPECT_FALSE(engine.Calls("DrawQuadTextured").empty()) << "the particles are drawn";

    // With transpose, moving the widget moves the live particles along; without, they stay.
    for (bool transpose : {true, false})
    {
        effect->SetTranspose(transpose);
        // The pointer leads to the particle inside the emitter, so reading it again after the move
        // shows its new place. The starting values are copied for the comparison. No step may run
        // in between, as it could age or remove the particle.
        const engParticle* p = emitter->GetSystemState(0).first;
        ASSERT_NE(p, nullptr);
        const vec2f before(p->x, p->y);
        const vec2f from = effect->GetWorldPosition();
        // The widget has no parent widget here, so its world position can serve as its position.
        effect->SetPosition(from + vec2f(20, 0));
        layout->Update(0); // places the widget without a step of the effect
        EXPECT_EQ(emitter->GetPosition(), effect->GetWorldPosition());
        EXPECT_FLOAT_EQ(p->x - before.x, transpose ? 20.0f : 0.0f) << "transpose " << transpose;
        EXPECT_FLOAT_EQ(p->y, before.y);
    }

    effect->SetAngle(30);
    layout->Update(0);
    EXPECT_FLOAT_EQ(emitter->GetAngle(), 30);
    effect->SetScale(2.0f);
    layout->Update(0);
    EXPECT_EQ(emitter->GetScale(), vec2f(1, 1)) << "not scaleable";
    effect->SetScaleable(true);
    // Switching scaleable applies the widget's present scale of 2 at once, without an update.
    // Switching it off below returns the emitter to 1 in the same way.
    EXPECT_EQ(emitter->GetScale(), vec2f(2, 2));
    effect->SetScale(3.0f);
    layout->Update(0);
    EXPECT_EQ(emitter->GetScale(), vec2f(3, 3));
    effect->SetScaleable(false);
    EXPECT_EQ(emitter->GetScale(), vec2f(1, 1));

    // The emitter's alpha is the widget's times its colour's.
    effect->SetAlpha(0.5f);
    EXPECT_FLOAT_EQ(emitter->GetAlpha(), 0.5f);
    effect->SetColor(255, 255, 255, 51);
    // The colour's alpha is 51 / 255 = 0.2, and 0.2 times the widget's 0.5 gives 0.1.
    EXPECT_FLOAT_EQ(emitter->GetAlpha(), 0.1f);

    // Unloading stops the emitter and frees its resources but keeps the emitter itself, so the
    // pointer taken at the start can still be asked.
    layout->UnloadAll();
    EXPECT_FALSE(emitter->IsActive());
    EXPECT_FALSE(emitter->IsPrecached());
    EXPECT_FALSE(effect->IsPrecached());
}

TEST_F(EffectTest, AnotherEffectNameReplacesTheEmitter)
{
    auto layout = Load("");
    Run(*layout, 1);
    ASSERT_NE(effect->GetEmitter(), nullptr);
    effect->SetEffect("no_such_effect");
    // An unknown name removes the emitter but is kept as the effect's name. Pointers to the former
    // emitter must not be used after this, so the test asks the widget again each time.
    EXPECT_EQ(effect->GetEmitter(), nullptr);
    EXPECT_EQ(effect->GetEffect(), "no_such_effect");
    EXPECT_TRUE(Run(*layout, 2).empty());

    // Back to a known effect in a loaded widget: precached and started at the next update.
    effect->SetEffect("burst");
    ASSERT_NE(effect->GetEmitter(), nullptr);
    // The layout is already loaded, so the new emitter has to be precached by SetEffect itself; no
    // further LoadAll comes.
    EXPECT_TRUE(effect->GetEmitter()->IsPrecached());
    layout->Update(0.05f);
    EXPECT_EQ(effect->GetEmitter()->GetState(), engParticleEmitterRef::kRunning);
}
