// The blinking that draws attention to an object: its timing, the colours it gives a placed item
// entity, its removal, and the picture shown over other objects.
#include "Source/Game/items/BlinkEntityBehaviour.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/render/Render.h"
#include "tests/Game/objects/ObjectTestSupport.h"
#include "tests/Game/render/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
constexpr std::array<float, 4> kRed{1.0f, 0.0f, 0.0f, 1.0f};
constexpr std::array<float, 4> kOwn{0.5f, 0.6f, 0.7f, 0.8f};

class BlinkTest : public objtest::ObjectTest
{
protected:
    void TearDown() override
    {
        Render::ReleaseInstance();
        ObjectTest::TearDown();
    }
    BlinkEntityBehaviour* Attach(GameObject& object, const std::string& params, float duration = 0.0f)
    {
        auto* blink = new BlinkEntityBehaviour();
        blink->SetDuration(duration);
        blink->SetConfigText(String("<root>" + params + "</root>"));
        object.AddComponent(blink);
        object.SetAwoken(true);
        return blink;
    }
    // Runs the object's updates of dt until the behaviour is gone (at most limit seconds); the
    // time of the update that removed it, or -1. Writes the blink phase at each update into phases.
    static float RunUntilGone(GameObject& object, float dt, float limit, std::string* phases = nullptr,
                              const ItemEntity* entity = nullptr)
    {
        float t = 0.0f;
        for (int i = 0; t < limit; ++i)
        {
            object.Update(dt);
            t += dt;
            if (object.GetBehaviours().empty())
                return t;
            auto* blink = static_cast<BlinkEntityBehaviour*>(object.GetBehaviours()[0]);
            if (phases)
                *phases += blink->IsOn() ? '1' : '0';
            if (entity)
            {
                EXPECT_EQ(entity->GetColour(), blink->IsOn() ? kRed : kOwn) << "update " << i;
            }
        }
        return -1.0f;
    }
};
} // namespace

TEST_F(BlinkTest, DefaultsBlinkAnItemEntityThreeSecondsAndGiveItsColourBack)
{
    auto* entity = new ItemEntity();
    entity->SetColour(kOwn);
    BlinkEntityBehaviour* blink = Attach(*entity, "");
    entity->Update(0.0f);
    EXPECT_EQ(blink->GetTarget(), entity);
    EXPECT_EQ(entity->GetColour(), kRed);
    std::string phases = "1";
    // Steps of 1/4 s: the first update switches on, and each switch waits until 1/3 s has run
    // down. After 3 s, in the off phase, it gives the colour back and is dropped at the next update.
    const float gone = RunUntilGone(*entity, 0.25f, 10.0f, &phases, entity);
    EXPECT_EQ(phases, "1110001110000");
    EXPECT_EQ(gone, 3.25f);
    EXPECT_EQ(entity->GetColour(), kOwn);
    delete entity;
}

TEST_F(BlinkTest, DurationAndFrequencySetByCodeOrParameters)
{
    const struct
    {
        const char* what;
        const char* params;
        float codeDuration;
        float duration, frequency;
    } cases[] = {
        {"defaults", "", 0.0f, 3.0f, 3.0f},
        {"parameters", R"(<duration value="5"/><frequency value="2"/>)", 0.0f, 5.0f, 2.0f},
        {"zero parameters give the defaults", R"(<duration value="0"/><frequency value="x"/>)", 0.0f, 3.0f, 3.0f},
        {"code-set duration wins", R"(<duration value="2"/>)", 10.0f, 10.0f, 3.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto* object = new GameObject(String("o"), true, false);
        BlinkEntityBehaviour* blink = Attach(*object, c.params, c.codeDuration);
        object->Update(0.0f);
        EXPECT_EQ(blink->GetDuration(), c.duration);
        EXPECT_EQ(blink->GetFrequency(), c.frequency);
    }
}

TEST_F(BlinkTest, AnObjectWithoutPictureBlinksInvisiblyAndRemovesItself)
{
    auto* creature = new GameObject(String("creature"), true, false);
    BlinkEntityBehaviour* blink = Attach(*creature, R"(<duration value="1"/>)");
    creature->Update(0.1f);
    EXPECT_TRUE(blink->IsOn());
    EXPECT_EQ(blink->GetTarget(), nullptr);
    blink->Render();
    EXPECT_TRUE(Render::Instance()->GetItems(98).empty());
    const float gone = RunUntilGone(*creature, 0.1f, 5.0f);
    EXPECT_GT(gone, 0.9f);
    EXPECT_LT(gone, 1.6f);
}

TEST_F(BlinkTest, AnObjectWithAPictureShowsItOverItsCellWhileOn)
{
    RecordingRenderEngine engine;
    engSetEngine(&engine);
    engine.AddPicture(u"gfx/extra/blink", 16, 16);
    engine.existing.insert(u"gfx/extra/blink.png");
    static rendertest::LightGridWorld world;
    world.view.cameraOffset = vec2f(10.4f, -20.6f);
    IRenderWorld::SetCurrentSource([]() -> IRenderWorld* { return &world; });

    auto* creature = new GameObject(String("creature"), true, false);
    creature->GetTransform()->SetCell(3, 2);
    BlinkEntityBehaviour* blink = Attach(*creature, R"(<mob_blink_image value="gfx/extra/blink"/>)");
    creature->Update(0.1f);
    ASSERT_TRUE(blink->IsOn());
    ASSERT_NE(blink->GetImage(), nullptr);
    blink->Render();
    ASSERT_EQ(Render::Instance()->GetItems(98).size(), 1u);
    engine.calls.clear();
    Render::Instance()->DrawLayers(0, 98, nullptr);
    // One cell wide (the world's cells are 60) at the cell, the camera offset rounded.
    std::string square;
    for (const std::string& call : engine.calls)
        if (call.rfind("DrawQuadTextured", 0) == 0)
            square = call;
    EXPECT_EQ(square.rfind("DrawQuadTextured 1 190 99 ", 0), 0u) << square;
    EXPECT_NE(square.find(" 250 159 "), std::string::npos) << square;

    // Off: nothing.
    while (blink->IsOn())
        creature->Update(0.1f);
    blink->Render();
    EXPECT_TRUE(Render::Instance()->GetItems(98).empty());
    IRenderWorld::SetCurrentSource(nullptr);
    delete creature;
    engSetEngine(nullptr);
}
