// The skeletal-animation widget: its attributes, playing once or in a loop with exactly one end
// event, requests, the world transform and colour it passes on, and skeletons that cannot load.
#include "framework/layout/engLayoutSpine.h"
#include "Tarnex/libs/skeleton/Skeleton.h"
#include "framework/engSpineInstance.h"
#include "framework/engXml.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutFactoryManager.h"
#include "tests/framework/SpineTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr float kSpineNear = 1e-3f;

// SetUp writes the skeleton hero/hero, Load builds a document around one widget, and the small
// readers below turn its queue, attributes and bones into values that compare easily. The document
// owns the widget, so a pointer from Load is good only until the next Load or the end of the test.
class LayoutSpineTest : public SpineFixture
{
protected:
    void SetUp() override
    {
        SpineFixture::SetUp();
        WriteHero("hero/hero", "hero");
    }

    // A layout "spine" holding one widget with the given attributes, var "s", at (100, 50); its
    // resources are loaded.
    engLayoutSpine* Load(const std::string& attributes)
    {
        // The attributes are pasted into the element after center, so a test must not give class,
        // name, var or center again: an XML element cannot hold the same attribute twice.
        WriteFile("Layouts/spine.xml", R"(<root size="640|480"><obj class="spine" name="s" var="s" center="100|50" )" +
                                           attributes + "/></root>");
        // The new document is built before the assignment deletes the old one, so for a moment
        // both exist. After it, the widget and the instance of an earlier Load are gone.
        layout = std::make_unique<engLayout>("spine");
        // The cast gives null when the object is absent or of another class; the tests assert on
        // that before they use the widget.
        auto* widget = dynamic_cast<engLayoutSpine*>(layout->FindByVar("s"));
        if (widget)
            layout->LoadAll();
        return widget;
    }

    // The events queued since the last call, as "id value".
    std::vector<std::string> Events()
    {
        // Popping empties the queue, so a call whose result is thrown away serves to drop the
        // events of loading or of an earlier step before the ones under test.
        std::vector<std::string> out;
        engRequest request;
        while (layout->PopRequest(request))
        {
            std::string text;
            request.value.ToString(text);
            out.push_back(std::to_string(request.id) + " " + text);
        }
        return out;
    }

    // The attributes the widget writes.
    static std::string Saved(const engLayoutSpine& widget)
    {
        // The node belongs to the local document, so the texts are copied into the result before
        // it goes. An attribute that was not written gives null and is left out, which lets a test
        // see that a default was not saved.
        engXml xml;
        engXmlNode node = xml.AddDeclaration("obj");
        widget.SaveXml(node);
        std::string out;
        // The order in the result is the order of this list, whatever order the widget writes in.
        for (const char* name : {"spine", "anim", "skin", "play", "loop", "stop", "flip"})
            if (const char* value = node.GetAttributeText(name))
                out += std::string(out.empty() ? "" : " ") + name + "=" + value;
        return out;
    }

    // The bone's own y, which the animation drop moves: 0 in the setup pose, -5 after a quarter of
    // a second and -10 in its last pose. The instance must exist.
    static float RootY(const engLayoutSpine& widget)
    {
        return widget.GetInstance()->GetSkeleton()->FindBone("root")->y;
    }
    // The arm stands at 90 in the setup pose, and half a second of the animation wave brings it to
    // 45.
    static float ArmRotation(const engLayoutSpine& widget)
    {
        return widget.GetInstance()->GetSkeleton()->FindBone("arm")->rotation;
    }

    std::unique_ptr<engLayout> layout;
};
} // namespace

TEST_F(LayoutSpineTest, FactoryMakesTheWidget)
{
    // The factory's object is in no document, so the test owns it and deletes it through the
    // pointer.
    std::unique_ptr<engLayoutObject> made(engLayoutFactoryManager::Instance()->Find("spine")->Create("s"));
    auto* widget = dynamic_cast<engLayoutSpine*>(made.get());
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->GetClassName(), "spine");
    EXPECT_TRUE(widget->IsNoFocus());
    EXPECT_FALSE(widget->GetFlag(engLayoutObject::kFlagPointerAware));
    EXPECT_FALSE(widget->GetFlag(engLayoutObject::kFlagResizable));
    EXPECT_FALSE(widget->GetFlag(engLayoutObject::kFlagConsumesPresses));
    EXPECT_TRUE(widget->GetFlag(engLayoutObject::kFlagDrawable));
    EXPECT_EQ(widget->GetSize(), vec2f(50, 50));
    EXPECT_FALSE(widget->GetPlay());
    EXPECT_TRUE(widget->GetLoop());
    // No skeleton was named and nothing was loaded, so there is no instance yet.
    EXPECT_EQ(widget->GetInstance(), nullptr);
}

TEST_F(LayoutSpineTest, AttributesAreReadAndWritten)
{
    struct Case
    {
        const char* attributes;
        const char* saved;
    };
    // Only what differs from the defaults is written, except loop, which appears in each result.
    // In the third case play 0 and stop 1 are defaults and vanish, and the 2 in flip counts as set
    // and comes back as 1.
    const Case cases[] = {
        {"", "loop=1"},
        {R"(spine="hero/hero" anim="wave" skin="big" play="1" loop="0" stop="0" flip="1|0")",
         "spine=hero/hero anim=wave skin=big play=1 loop=0 stop=0 flip=1|0"},
        {R"(play="0" stop="1" flip="0|2")", "loop=1 flip=0|1"},
        {R"(flip="0|0" loop="1")", "loop=1"},
        // Values that cannot be read are logged and leave the defaults.
        {R"(play="x" flip="1" loop="" spine="../hero/hero")", "loop=1"},
    };
    for (const Case& c : cases)
    {
        // The log is emptied for each case, so that a warning is counted for the attributes that
        // caused it.
        heard.lines.clear();
        engLayoutSpine* widget = Load(c.attributes);
        ASSERT_NE(widget, nullptr) << c.attributes;
        EXPECT_EQ(Saved(*widget), c.saved) << c.attributes;
        // Only the last case contains the text x", from its play value, so it alone must warn; the
        // other cases must load without this warning.
        EXPECT_EQ(HeardStarting(engLogWarning, u"engLayoutObject::LoadXml()") > 0,
                  std::string(c.attributes).find("x\"") != std::string::npos)
            << c.attributes;
    }
}

TEST_F(LayoutSpineTest, AnAnimationPlayedOnceEndsWithOneEventInTheSetupPose)
{
    engLayoutSpine* widget = Load(R"(spine="hero/hero" anim="drop" play="1" loop="0")");
    ASSERT_NE(widget, nullptr);
    ASSERT_NE(widget->GetInstance(), nullptr);
    EXPECT_TRUE(widget->GetInstance()->IsRunning());
    // Drops what loading queued, so that only the end of the animation can appear below.
    Events();
    layout->Update(0.25f);
    EXPECT_NEAR(RootY(*widget), -5, kSpineNear);
    // Ten more steps bring the time to 1.25 seconds, well past the end. The updates after the end
    // would show a second event if the end were reported more than once.
    for (int i = 0; i < 10; ++i)
        layout->Update(0.1f);
    EXPECT_EQ(Events(), std::vector<std::string>{"9 false"});
    EXPECT_NEAR(RootY(*widget), 0, kSpineNear) << "back in the setup pose";
    EXPECT_FALSE(widget->GetInstance()->HasAnimation());
    EXPECT_TRUE(widget->GetPlay()) << "the play flag stays set";

    // Without the stop flag the last pose stays and nothing is said.
    widget = Load(R"(spine="hero/hero" anim="drop" play="1" loop="0" stop="0")");
    ASSERT_NE(widget, nullptr);
    Events();
    for (int i = 0; i < 10; ++i)
        layout->Update(0.1f);
    EXPECT_TRUE(Events().empty());
    // The last pose is held at -10, where the run with the stop flag went back to 0.
    EXPECT_NEAR(RootY(*widget), -10, kSpineNear);

    // A looping animation never ends.
    widget = Load(R"(spine="hero/hero" anim="drop" play="1")");
    ASSERT_NE(widget, nullptr);
    Events();
    // Three seconds are several passes of drop, so an end reported at the turn of a pass would be
    // seen.
    for (int i = 0; i < 30; ++i)
        layout->Update(0.1f);
    EXPECT_TRUE(Events().empty());
    EXPECT_TRUE(widget->GetInstance()->IsRunning());
}

TEST_F(LayoutSpineTest, PlayLoopAndAnimationChanges)
{
    engLayoutSpine* widget = Load(R"(spine="hero/hero" anim="wave")");
    ASSERT_NE(widget, nullptr);
    // The same instance is used to the end of the test: changes of play, loop and animation act on
    // it and do not make a new one.
    engSpineInstance* instance = widget->GetInstance();
    ASSERT_NE(instance, nullptr);
    EXPECT_FALSE(instance->HasAnimation()) << "play is off";

    widget->SetPlay(true);
    EXPECT_TRUE(instance->IsRunning());
    layout->Update(0.5f);
    EXPECT_NEAR(ArmRotation(*widget), 45, kSpineNear);

    // Request 10 switches to another animation from the setup pose.
    layout->ThrowRequest(10, "s", engRequestParam::FromTextC("drop"));
    EXPECT_EQ(widget->GetAnimation(), "drop");
    // The arm is back at its setup angle of 90, so nothing of the 45 that wave had reached is
    // carried into drop.
    EXPECT_NEAR(ArmRotation(*widget), 90, kSpineNear);
    layout->Update(0.25f);
    EXPECT_NEAR(RootY(*widget), -5, kSpineNear);

    // Changing the loop flag while playing restarts the animation with it.
    widget->SetLoop(false);
    // The root had reached -5; being at 0 again shows that the animation began anew and did not go
    // on from where it was.
    EXPECT_NEAR(RootY(*widget), 0, kSpineNear);
    EXPECT_TRUE(instance->IsRunning());

    // Request 9 false stops; 9 without a value is answered with the play flag.
    layout->ThrowRequest(9, "s", engRequestParam(false));
    EXPECT_FALSE(widget->GetPlay());
    EXPECT_FALSE(instance->HasAnimation());
    // The queue is emptied so that the answer to the question below stands alone in it.
    Events();
    layout->ThrowRequest(9, "s", engRequestParam());
    EXPECT_EQ(Events(), std::vector<std::string>{"9 false"});
    // The value may be text as well as a bool: "1" turns play on.
    layout->ThrowRequest(9, "s", engRequestParam::FromTextC("1"));
    EXPECT_TRUE(widget->GetPlay());
    EXPECT_TRUE(instance->IsRunning());

    // A name the skeleton lacks stops the animation and plays nothing.
    widget->SetAnimation("fly");
    EXPECT_FALSE(instance->HasAnimation());
    EXPECT_TRUE(Events().empty());
    // Names compare without regard to case.
    widget->SetAnimation("FLY");
    // FLY equals the name already set, so the call changes nothing and the first spelling is kept.
    EXPECT_EQ(widget->GetAnimation(), "fly");
}

TEST_F(LayoutSpineTest, ANewSkeletonOnALoadedWidgetPlaysAtOnce)
{
    WriteHero("other/other", "other");
    engLayoutSpine* widget = Load(R"(spine="hero/hero" anim="wave" play="1" skin="big")");
    ASSERT_NE(widget, nullptr);
    ASSERT_NE(widget->GetInstance(), nullptr);
    // The first skeleton's data is held here, so a new skeleton cannot take its place in memory.
    const std::shared_ptr<Skel::SkeletonData> firstData = widget->GetInstance()->GetSkeleton()->GetData();
    widget->SetSpine("other/other");
    ASSERT_NE(widget->GetInstance(), nullptr);
    EXPECT_NE(widget->GetInstance()->GetSkeleton()->GetData(), firstData) << "an instance of the other skeleton";
    EXPECT_TRUE(widget->GetInstance()->IsRunning());
    EXPECT_EQ(widget->GetInstance()->GetSkinName(), "big");
    // The skin's name alone could be remembered without effect; this checks that the skeleton
    // really wears a skin.
    EXPECT_NE(widget->GetInstance()->GetSkeleton()->GetSkin(), nullptr);
    EXPECT_EQ(widget->GetInstance()->GetPosition(), vec2f(100, 50));

    // Unloading gives the instance back; loading again makes a new one.
    layout->UnloadAll();
    // Unloading takes the instance but not the widget, whose pointer stays good; an instance
    // pointer kept from before would not.
    EXPECT_EQ(widget->GetInstance(), nullptr);
    layout->LoadAll();
    ASSERT_NE(widget->GetInstance(), nullptr);
    EXPECT_TRUE(widget->GetInstance()->IsRunning());
}

TEST_F(LayoutSpineTest, TheInstanceFollowsTheWorldTransformAndTheDrawingColour)
{
    WriteFile("Layouts/spine.xml",
              R"(<root size="640|480"><obj class="object" name="g" center="10|20" scale="2|0.5" angle="30">
        <obj class="spine" name="s" var="s" center="5|0" color="255|255|0|255" spine="hero/hero" flip="1|1"/></obj></root>)");
    layout = std::make_unique<engLayout>("spine");
    auto* widget = dynamic_cast<engLayoutSpine*>(layout->FindByVar("s"));
    ASSERT_NE(widget, nullptr);
    layout->LoadAll();
    engSpineInstance* instance = widget->GetInstance();
    ASSERT_NE(instance, nullptr);
    // The instance has one scale for both axes, so from the world scale 2|0.5 it takes the
    // smaller, 0.5.
    EXPECT_FLOAT_EQ(instance->GetScale(), 0.5f) << "the smaller world scale";
    EXPECT_FLOAT_EQ(instance->GetAngle(), 30);
    // The expected place is read from the widget's world transform, so the test does not repeat
    // the parent's rotation and scale.
    EXPECT_NEAR(instance->GetPosition().x, widget->GetWorldPosition().x, kSpineNear);
    EXPECT_NEAR(instance->GetPosition().y, widget->GetWorldPosition().y, kSpineNear);
    EXPECT_TRUE(instance->GetSkeleton()->flipX);
    EXPECT_TRUE(instance->GetSkeleton()->flipY);
    EXPECT_EQ(instance->GetColor(), Color4i(255, 255, 0, 255));

    widget->SetPosition({15, 0});
    // No time passes, but the update brings the moved widget's world position to the instance.
    layout->Update(0);
    EXPECT_NEAR(instance->GetPosition().x, widget->GetWorldPosition().x, kSpineNear);

    // The alpha modulates the colour, also for an instance made after the alpha was set.
    widget->SetAlpha(0.5f);
    // Half of 255 is 127.5, cut to 127. The alpha scales red, green and blue too, not only the
    // fourth component.
    EXPECT_EQ(instance->GetColor(), Color4i(127, 127, 0, 127));
    layout->UnloadAll();
    layout->LoadAll();
    // The instance from before the unloading is gone, so from here on it is asked for anew each
    // time.
    ASSERT_NE(widget->GetInstance(), nullptr);
    EXPECT_EQ(widget->GetInstance()->GetColor(), Color4i(127, 127, 0, 127));
    widget->SetColor(Color4i(0, 0, 255, 255));
    EXPECT_EQ(widget->GetInstance()->GetColor(), Color4i(0, 0, 127, 127));

    // Drawing hands every triangle to the engine with its own colour.
    engine.calls.clear();
    layout->Draw();
    EXPECT_EQ(engine.Calls("DrawTriangleTextured").size(), widget->GetInstance()->GetWorldTriangles().size());
    // Guards the comparison above, which would also hold if both counts were zero.
    EXPECT_FALSE(engine.Calls("DrawTriangleTextured").empty());
}

TEST_F(LayoutSpineTest, ASkeletonThatCannotLoadDrawsNothingAndIsTriedAgain)
{
    WriteFile("bad/bad.json", "{");
    engLayoutSpine* widget = Load(R"(spine="bad/bad" anim="wave" play="1")");
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->GetInstance(), nullptr);
    // Staying not precached is what lets a later update try the loading again.
    EXPECT_FALSE(widget->IsPrecached());
    EXPECT_TRUE(HeardText(engLogError, u"Spine: Can't load skeleton bad/bad"));
    engine.calls.clear();
    layout->Draw();
    EXPECT_TRUE(engine.Calls("DrawTriangle").empty());

    // Once the file is mended the next update loads it.
    WriteFile("bad/bad.json", spinetest::kHero);
    // The hero skeleton needs these pictures, and they are looked for beside the skeleton file,
    // here in bad.
    WritePicture("bad/head", 4, 4);
    WritePicture("bad/cape", 4, 4);
    WritePicture("bad/tail", 4, 4);
    // Nobody calls LoadAll again: the update alone loads the skeleton, and the play flag from the
    // attributes then starts the animation.
    layout->Update(0.1f);
    ASSERT_NE(widget->GetInstance(), nullptr);
    EXPECT_TRUE(widget->GetInstance()->IsRunning());
}
