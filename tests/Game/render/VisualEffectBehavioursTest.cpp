// The behaviours that tie objects to what the player sees: effects that carry their objects,
// alpha faders, the one-off camera shake, and the mirroring by the creature's facing.
#include "Source/Game/ai/AI.h"
#include "Source/Game/ai/FlipTransformScaleToAiWay.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/AnimationContainer.h"
#include "Source/Game/render/EarthQuakeBehaviour.h"
#include "Source/Game/render/EffectPlayBehaviour.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/render/FaderBehaviour.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/IColor.h"
#include "Source/Game/render/Scale.h"
#include "framework/engParticleManager.h"
#include "tests/Game/render/RenderTestSupport.h"
#include "tests/framework/ImageTestSupport.h"
#include "tests/framework/ParticleTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
// A colour holder as skeletons and sprites are.
class TestTintBehaviour : public GameBehaviour, public IColor
{
public:
    // Every call leaves its alpha in the list, so a test can count the fader's writes as well as
    // check their values.
    void SetColor(const Color4f& colour) override
    {
        colour_ = colour;
        alphas.push_back(colour.a);
    }
    Color4f GetColor() override { return colour_; }

    // Opaque white, so a fade towards 0 starts from alpha 1 and its first write is already a plain
    // product.
    Color4f colour_{1.0f, 1.0f, 1.0f, 1.0f};
    std::vector<float> alphas;
};

// Builds the small world the behaviours run in: one particle effect named "sparks", the catalogue
// and the Effecter that play it, the object manager and a view frustum. The tests drive time by
// hand, through the manager, the Effecter or a behaviour's own Update.
class VisualEffectTest : public ImageFixture
{
protected:
    void SetUp() override
    {
        ImageFixture::SetUp();
        engine.AddPicture(u"gfx/particles/dot", 16, 16);
        engine.existing.insert(u"gfx/particles/dot.png");
        particletest::EffectText sparks;
        work.Dir().Write("gfx/particles/sparks.xml", sparks.Text());
        catalogue = std::make_unique<engParticleManager>();
        // The Effecter gets a bare pointer to the catalogue, which the fixture goes on owning.
        // TearDown therefore releases the Effecter before it resets the catalogue.
        effects = new Effecter();
        effects->SetCatalogue(catalogue.get());
        manager = new GameObjectManager();
        // The pointer is not kept: the frustum is reached through its class, and TearDown gives it
        // back with ReleaseInstance.
        new Frustum(&view);
    }
    void TearDown() override
    {
        // The manager goes first, while the Effecter and the frustum that its objects' behaviours
        // work with are still there.
        delete GameObjectManager::InstanceIfExists();
        // The source is a static function pointer and would otherwise stay set for the next test.
        EarthQuakeBehaviour::SetCameraSource(nullptr);
        Frustum::ReleaseInstance();
        Effecter::ReleaseInstance();
        Scale::ReleaseInstance();
        catalogue.reset();
        ImageFixture::TearDown();
    }
    // A null config leaves the behaviour as the factory made it. The config is set before the
    // caller adds the behaviour to an object, so it is in place at the first enable. EXPECT is
    // used because the ASSERT macros need a function that returns void.
    GameBehaviour* Make(const char* name, const char* config)
    {
        GameBehaviour* behaviour = GameBehaviourFactory::Instance()->Create(name);
        EXPECT_NE(behaviour, nullptr) << name;
        if (config)
            behaviour->SetConfigText(config);
        return behaviour;
    }
    // The default place lies in view and is the position the first test expects its effect to be
    // played at.
    GameObject* Holder(const vec2f& at = vec2f(300.0f, 200.0f))
    {
        auto* object = new GameObject(true, false);
        object->GetTransform()->SetPosition(at);
        object->SyncSizeToTransform();
        return object;
    }

    rendertest::LightGridWorld view;
    std::unique_ptr<engParticleManager> catalogue;
    Effecter* effects = nullptr;
    GameObjectManager* manager = nullptr;
};

// The camera source is a plain function and can capture nothing, so the quake test hands its local
// camera over through this pointer and clears it before the camera goes.
AnimationContainer* g_testCamera = nullptr;
AnimationContainer* TestCamera() { return g_testCamera; }
} // namespace

TEST_F(VisualEffectTest, AnEffectPlaysFromTheEnableCallAndTakesItsObjectWhenItEnds)
{
    GameObject* object = Holder();
    auto* play = static_cast<EffectPlayBehaviour*>(Make("EffectPlayBehaviour", "<c><effect value=\"sparks\"/></c>"));
    object->AddComponent(play);
    // The first update wakes the object; the enable call within it plays the effect, so the handle
    // is valid from here on.
    manager->Update(0.1f);
    const int32_t effect = play->GetEffect();
    ASSERT_NE(effect, -1);
    const Effecter::Record* record = effects->GetRecord(effect);
    ASSERT_NE(record, nullptr);
    // Without "time": a one-shot with life time 0, ending 3 s later, drawn in layer 97.
    EXPECT_EQ(record->looping, 0);
    EXPECT_EQ(record->lifeTime, 0.0f);
    EXPECT_EQ(record->endTime, 3.0f);
    EXPECT_EQ(record->layer, 97);
    EXPECT_EQ(record->position, vec2f(300.0f, 200.0f));
    // Not transposed: the late update moves only the birth point, which clears the cull flag.
    EXPECT_EQ(record->cull, 0);
    // At most 60 steps of 0.1 s, twice the 3 s the effect lasts, so a behaviour that never lets go
    // fails the test instead of hanging it. The Effecter steps first, so the manager's update sees
    // an effect that ended in the same pass.
    for (int i = 0; i < 60 && !object->IsDestroyed(); ++i)
    {
        effects->Update(0.1f);
        manager->Update(0.1f);
    }
    EXPECT_TRUE(object->IsDestroyed());
}

TEST_F(VisualEffectTest, UnknownLateOrLoopingEffects)
{
    GameObject* unknown = Holder();
    unknown->AddComponent(Make("EffectPlayBehaviour", "<c><effect value=\"nothing\"/></c>"));
    GameObject* looping = Holder();
    auto* loop = static_cast<EffectPlayBehaviour*>(Make(
        "EffectPlayBehaviour", "<c><effect value=\"sparks\"/><loop value=\"true\"/><transpose value=\"true\"/></c>"));
    looping->AddComponent(loop);
    GameObject* late = Holder();
    // This wakes all three objects. The late one has no behaviour yet and has to be awake before
    // its effect is added below.
    manager->Update(0.1f);
    EXPECT_TRUE(unknown->IsDestroyed()) << "no effect: destroyed on the first late update";
    EXPECT_FALSE(late->IsDestroyed());

    // Added to an object that is awake already: nothing plays, and the object goes.
    late->AddComponent(Make("EffectPlayBehaviour", "<c><effect value=\"sparks\"/></c>"));
    manager->Update(0.1f);
    EXPECT_TRUE(late->IsDestroyed());

    // A looping effect keeps its object; transposed, it carries its particles (the cull flag).
    for (int i = 0; i < 50; ++i)
    {
        // 50 steps make 5 s, well past the 3 s after which the one-shot in the first test ends, so
        // only the looping can have kept the object.
        effects->Update(0.1f);
        manager->Update(0.1f);
    }
    EXPECT_FALSE(looping->IsDestroyed());
    const int32_t effect = loop->GetEffect();
    EXPECT_EQ(effects->GetRecord(effect)->cull, 1);
    // Disabling stops it with a fade and forgets it; enabling plays it anew.
    loop->OnDisable();
    EXPECT_EQ(loop->GetEffect(), -1);
    // Asked with the handle saved before the disable, since the behaviour itself answers -1 by
    // now.
    EXPECT_TRUE(effects->IsStopping(effect));
    loop->OnEnable();
    EXPECT_NE(loop->GetEffect(), -1);
    EXPECT_FALSE(effects->IsStopping(loop->GetEffect()));
}

TEST_F(VisualEffectTest, FaderDurationAndTargetFromParameters)
{
    struct Case
    {
        const char* what;
        bool byFactory;
        const char* config;
        float duration;
        float target;
    };
    // The duration in use is 0.8 times the one given: 2 becomes 1.6, and the constructor's 3
    // becomes 2.4.
    const Case cases[] = {
        {"factory defaults", true, nullptr, 0.8f, 0.0f},
        {"duration 2", true, "<c><duration value=\"2\"/></c>", 1.6f, 0.0f},
        {"half alpha", true, "<c><dest_alpha value=\"0.5\"/></c>", 0.8f, 0.5f},
        {"zero target reads as absent", false, "<c><dest_alpha value=\"0\"/></c>", 2.4f, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GameObject* object = Holder();
        // The zero target is tried on a fader built with target 1. From the factory the target is
        // 0 anyway, and an ignored parameter would look the same as one that was read.
        auto* fader = c.byFactory ? static_cast<FaderBehaviour*>(Make("FaderBehaviour", c.config))
                                  : new FaderBehaviour(3.0f, 1.0f);
        if (!c.byFactory && c.config)
            fader->SetConfigText(c.config);
        object->AddComponent(fader);
        // A step of no time starts the fader, which settles its duration and target without moving
        // any alpha.
        manager->Update(0.0f);
        EXPECT_FLOAT_EQ(fader->GetDuration(), c.duration);
        EXPECT_FLOAT_EQ(fader->GetTargetAlpha(), c.target);
    }
}

TEST_F(VisualEffectTest, AFaderClosesItsShareOfTheGapEachFrameAndEndsNearTheTarget)
{
    GameObject* object = Holder();
    auto* fader = static_cast<FaderBehaviour*>(Make("FaderBehaviour", nullptr));
    object->AddComponent(fader);
    manager->Update(0.0f);
    // No colour yet: nothing happens until one appears.
    fader->Update(0.1f);
    EXPECT_EQ(fader->GetColorTarget(), nullptr);
    auto* tint = new TestTintBehaviour();
    object->AddComponent(tint);
    // The fader is stepped directly, so each pass is exactly one step of 0.1. Ending only marks it
    // for destruction, which is why it can still be asked afterwards.
    for (int i = 0; i < 100 && !fader->IsDestroyPending(); ++i)
        fader->Update(0.1f);
    ASSERT_GE(tint->alphas.size(), 3u);
    // dt 0.1 over 0.8: 12.5 % of the gap per frame.
    EXPECT_FLOAT_EQ(tint->alphas[0], 0.875f);
    EXPECT_FLOAT_EQ(tint->alphas[1], 0.875f * 0.875f);
    EXPECT_TRUE(fader->IsDestroyPending());
    // Once the gap falls below 0.01 the target itself is written. The 34th write is about 0.0107;
    // the 35th would be about 0.0093 and is 0 instead.
    EXPECT_EQ(tint->alphas.back(), 0.0f);
    EXPECT_GE(tint->alphas[tint->alphas.size() - 2], 0.01f);
    // 0.875^n < 0.01 first at n = 35.
    EXPECT_EQ(tint->alphas.size(), 35u);

    // A given start alpha replaces the current one for one frame.
    auto* again = new FaderBehaviour(0.8f, 1.0f);
    // The object is awake already and no manager update follows, so here the 0.8 counts as given:
    // 0.1 / 0.8 is again 0.125 of the gap.
    object->AddComponent(again);
    again->SetStartAlpha(0.5f);
    tint->alphas.clear();
    again->Update(0.1f);
    again->Update(0.1f);
    // The first fade left the alpha at 0, which would give 0.125 here. From the start alpha of 0.5
    // it is 0.4375 + 0.125 = 0.5625.
    EXPECT_FLOAT_EQ(tint->alphas[0], 0.5f * 0.875f + 0.125f);
    // The second step goes on from the colour just written, not from 0.5 again: 0.5625 * 0.875 +
    // 0.125 is about 0.617.
    EXPECT_FLOAT_EQ(tint->alphas[1], tint->alphas[0] * 0.875f + 0.125f);
}

TEST_F(VisualEffectTest, AQuakeShakesTheCameraOnlyInViewAndGoesEitherWay)
{
    AnimationContainer camera;
    g_testCamera = &camera;
    EarthQuakeBehaviour::SetCameraSource(&TestCamera);
    GameObject* seen = Holder(vec2f(600.0f, 300.0f));
    GameBehaviour* near =
        Make("EarthQuakeBehaviour", "<c><duration value=\"0.5\"/><amp value=\"4\"/><freq value=\"10\"/></c>");
    seen->AddComponent(near);
    GameObject* unseen = Holder(vec2f(-900.0f, 300.0f));
    GameBehaviour* far = Make("EarthQuakeBehaviour", nullptr);
    unseen->AddComponent(far);
    manager->Update(0.1f);
    // Two quakes ran but one shake arrived: the object at x = -900 is out of view and adds
    // nothing.
    EXPECT_EQ(camera.Count(), 1u);
    ASSERT_FALSE(camera.GetAnimations().empty());
    EXPECT_FLOAT_EQ(camera.GetAnimations()[0]->GetDuration(), 0.5f);
    // Both removed themselves, and the shake is added once only.
    manager->Update(0.1f);
    // The unseen quake gives up as well; it does not wait for its object to come into view.
    EXPECT_TRUE(seen->GetBehaviours().empty());
    EXPECT_TRUE(unseen->GetBehaviours().empty());
    EXPECT_LE(camera.Count(), 1u);
    g_testCamera = nullptr;
}

TEST_F(VisualEffectTest, FlippingFollowsTheFacingOfTheNearestCreature)
{
    auto* creature = new AI();
    auto* child = new GameObject(true, false);
    child->GetTransform()->SetParent(creature->GetTransform());
    // Uneven sizes show that the flip keeps the width and leaves the height alone.
    child->GetTransform()->SetScale(0.5f, 2.0f);
    auto* flip = Make("FlipTransformScaleToAiWay", nullptr);
    child->AddComponent(flip);
    // The sign is set, not multiplied: a second -1 leaves -0.5 as it is. Facing 0 keeps the last
    // side, and 1 turns the scale back to 0.5.
    const struct
    {
        int8_t facing;
        float scaleX;
    } steps[] = {{-1, -0.5f}, {-1, -0.5f}, {0, -0.5f}, {1, 0.5f}, {-1, -0.5f}};
    for (const auto& step : steps)
    {
        creature->SetFacing(step.facing);
        flip->Update(0.1f);
        EXPECT_FLOAT_EQ(child->GetTransform()->GetScale().x, step.scaleX) << int(step.facing);
        EXPECT_FLOAT_EQ(child->GetTransform()->GetScale().y, 2.0f);
    }
    // Without a creature anywhere up the chain nothing changes.
    GameObject* alone = Holder();
    // A negative start tells "left alone" apart from "set to face right", which would give 3.
    alone->GetTransform()->SetScale(-3.0f, 1.0f);
    auto* lonely = Make("FlipTransformScaleToAiWay", nullptr);
    alone->AddComponent(lonely);
    lonely->Update(0.1f);
    EXPECT_FLOAT_EQ(alone->GetTransform()->GetScale().x, -3.0f);
}
