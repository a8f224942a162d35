// Game sprites and mask sprites: tweens on the sprite's own transform, drawing with the zoom and
// the alpha test, the mask under the image, copies by image name and the scale helpers.
#include "Source/Game/render/AniFade.h"
#include "Source/Game/render/AnimationInterface.h"
#include "Source/Game/render/MaskSprite.h"
#include "tests/Game/render/AnimationTestSupport.h"

#include "framework/engImage.h"

#include <gtest/gtest.h>

namespace
{
// Moves its target from (0, 0) to (10, 20) over one second.
class MoveTween : public AnimationInterface<vec2f>
{
public:
    MoveTween() : AnimationInterface<vec2f>({0, 0}, {10, 20}, 1.0f) {}
    void Start() override {}
    void Update(float dt) override
    {
        // Advance runs first because the position is set from m_current, which it moves on. With a
        // step of 0.5 s out of 1 s, m_current goes from (0, 0) to (5, 10).
        Advance(dt);
        GetTarget()->SetPosition(m_current);
    }
};

using SpriteTest = AnimationFixture;

TEST_F(SpriteTest, TweensActOnTheSpritesOwnColourPositionAndAngle)
{
    Ref<Sprite> sprite(new Sprite());
    // Values are written through the container base and read back through the framework's classes.
    // The qualified getters below bypass any override in Sprite, so they show what the framework
    // itself holds.
    AnimationContainer* container = sprite.Get();
    container->SetColor(Color4i(1, 2, 3, 4));
    EXPECT_EQ(*sprite->engColoredItem::GetColor(), Color4i(1, 2, 3, 4));
    container->SetAngle(30.0f);
    EXPECT_FLOAT_EQ(sprite->engSprite::GetAngle(), 30.0f);
    container->SetScale(3.0f);
    // The container's scale is 3 at this point, yet the framework's scale keeps its initial 1.
    EXPECT_EQ(sprite->engSprite::GetScale(), vec2f(1, 1)) << "scale tweens leave the drawing scale alone";

    container->AddAnimation(new MoveTween());
    engSprite* framework = sprite.Get();
    // The call goes through an engSprite pointer, as the framework would make it, so Update has to
    // reach the container's tweens from there.
    framework->Update(0.5f);
    EXPECT_EQ(sprite->engSprite::GetPosition(), vec2f(5, 10)) << "the framework's per-frame hook runs the tweens";
    EXPECT_EQ(container->GetPosition(), vec2f(5, 10));
}

TEST_F(SpriteTest, DrawingWithTheZoomAndTheAlphaTest)
{
    Picture(u"gfx/a", 16, 8);
    Ref<Sprite> sprite(new Sprite());
    ASSERT_TRUE(sprite->SetImage(std::string("gfx/a")));
    SetZoom(0.5f);
    // The position is set once, before the loop, so the cases depend on their order. Each zoomed
    // draw halves what the one before left: (100, 40) stays, becomes (50, 20), stays, then becomes
    // (25, 10).
    sprite->SetPosition(vec2f(100, 40));
    const struct
    {
        int alpha;
        bool zoom;
        // The one draw call expected, or null where nothing may be drawn.
        const char* call;
        vec2f position;
    } cases[] = {
        {255, false, "DrawImageEx 1 100 40 0 1 1 0 0 0", {100, 40}},
        {255, true, "DrawImageEx 1 50 20 0 1 1 0 0 0", {50, 20}},
        {1, false, "DrawImageEx 1 50 20 0 1 1 0 0 0", {50, 20}},
        // A sprite faded out is not drawn, but the zoom still replaces its position.
        {0, true, nullptr, {25, 10}},
    };
    for (const auto& c : cases)
    {
        engine.calls.clear();
        // Alpha 1 is the smallest value that must still draw; alpha 0 must not.
        sprite->SetColor(255, 255, 255, c.alpha);
        sprite->Draw(c.zoom);
        const std::vector<std::string> draws = engine.Calls("DrawImageEx");
        if (c.call)
            EXPECT_EQ(draws, std::vector<std::string>{c.call}) << c.alpha;
        else
            EXPECT_TRUE(draws.empty());
        EXPECT_EQ(sprite->GetPosition(), c.position);
    }
}

TEST_F(SpriteTest, ASpriteFadedOutIsNotDrawn)
{
    Picture(u"gfx/a", 16, 8);
    Ref<Sprite> sprite(new Sprite());
    sprite->SetImage(std::string("gfx/a"));
    sprite->AddAnimation(new AniFade(255.0f, 0.0f, 1.0f));
    engSprite* framework = sprite.Get();
    framework->Update(0.5f);
    // Halfway from 255 to 0 is 127.5, and the fraction is cut off.
    EXPECT_EQ(sprite->GetColor()->a, 127);
    EXPECT_TRUE(sprite->IsColorOverridden());
    sprite->Draw(false);
    EXPECT_EQ(engine.Calls("DrawImageEx").size(), 1u);
    // The second half second completes the fade: alpha reaches 0 and the finished tween leaves the
    // container, hence the count of 0 below.
    framework->Update(0.5f);
    // Without this the draw made at alpha 127 would still be in the record.
    engine.calls.clear();
    sprite->Draw(false);
    EXPECT_TRUE(engine.Calls("DrawImageEx").empty());
    EXPECT_EQ(sprite->Count(), 0u);
}

TEST_F(SpriteTest, TheMaskIsDrawnFirstInTheMaskColourAtTheSpritesScaleAndPosition)
{
    Picture(u"gfx/body", 16, 8);
    Picture(u"gfx/body_mask", 16, 8);
    Ref<MaskSprite> sprite(MaskSprite::Create("gfx/body", "gfx/body_mask"));
    sprite->SetMaskColor(10, 20, 30);
    sprite->SetColor(200, 100, 50, 128);
    sprite->SetUniformScale(2.0f);
    sprite->SetAngle(45.0f);
    sprite->SetPosition(vec2f(8, 6));
    engine.calls.clear();
    sprite->Draw(false);
    // The mask has picture handle 2 and comes first, so the body covers it. Both share position
    // (8, 6) and scale 2, but only the body is turned by 45 degrees; the mask keeps angle 0.
    EXPECT_EQ(engine.Calls("Draw"),
              (std::vector<std::string>{"DrawImageEx 2 8 6 0 2 2 0 0 0", "DrawImageEx 1 8 6 45 2 2 0 0 0"}));
    // The mask is drawn at alpha 255 even though the sprite's own alpha is 128.
    EXPECT_EQ(engine.Calls("SetColor"), (std::vector<std::string>{"SetColor 10 20 30 255", "SetColor 200 100 50 128"}));

    sprite->SetMask("gfx/body");
    EXPECT_EQ(sprite->GetMaskColor(), Color3i(255, 255, 255)) << "a new mask is white";
}

TEST_F(SpriteTest, CopiesTakeTheImagesByNameAndTheMaskColour)
{
    Picture(u"gfx/body", 16, 8);
    Picture(u"gfx/body_mask", 20, 10);
    Ref<MaskSprite> source(MaskSprite::Create("gfx/body", "gfx/body_mask"));
    source->SetMaskColor(1, 2, 3);
    // Create takes a plain or a masked sprite and returns a MaskSprite either way.
    Ref<MaskSprite> copy(Sprite::Create(source.Get()));
    ASSERT_NE(copy->GetImage(), nullptr);
    EXPECT_NE(copy->GetImage(), source->GetImage()) << "an image of its own";
    EXPECT_EQ(copy->GetImage()->GetPath(), u"gfx/body");
    ASSERT_NE(copy->GetMask(), nullptr);
    EXPECT_EQ(copy->GetMask()->GetImage()->GetPath(), u"gfx/body_mask");
    EXPECT_EQ(copy->GetMaskColor(), Color3i(1, 2, 3));

    // A plain sprite has no mask to copy; an empty sprite gives an empty mask sprite.
    Ref<Sprite> plain(new Sprite());
    plain->SetImage(std::string("gfx/body"));
    Ref<MaskSprite> fromPlain(Sprite::Create(plain.Get()));
    EXPECT_EQ(fromPlain->GetImage()->GetPath(), u"gfx/body");
    EXPECT_EQ(fromPlain->GetMask(), nullptr);
    // The temporary Ref lives until the end of the full expression, so the source still exists
    // while Create reads it.
    Ref<MaskSprite> empty(Sprite::Create(Ref<Sprite>(new Sprite()).Get()));
    EXPECT_EQ(empty->GetImage(), nullptr);
    EXPECT_EQ(empty->GetMask(), nullptr);
    EXPECT_EQ(empty->GetMaskColor(), Color3i(255, 255, 255));
    EXPECT_EQ(Sprite::Create(nullptr), nullptr);
}

TEST_F(SpriteTest, SizesAndTextureHandles)
{
    Picture(u"gfx/mask", 20, 10);
    // No picture is registered under gfx/missing, so the main image stays unset, but Create still
    // returns a usable sprite.
    Ref<MaskSprite> maskOnly(MaskSprite::Create("gfx/missing", "gfx/mask"));
    EXPECT_EQ(maskOnly->GetSize(), vec2i(20, 10)) << "without its main image, the mask's size";
    EXPECT_EQ(maskOnly->GetTextureHandle(), -1);
    EXPECT_GE(maskOnly->GetMask()->GetTextureHandle(), 0);
    Ref<Sprite> empty(new Sprite());
    EXPECT_EQ(empty->GetSize(), vec2i(0, 0));
    EXPECT_EQ(empty->GetTextureHandle(), -1);
}

TEST_F(SpriteTest, ScaleHelpers)
{
    // The sides differ so that the result shows which one is used: 60 / 30 = 2 comes from the
    // height, while the width would give 60 / 120 = 0.5. The zoomed variants multiply by 0.5, so 2
    // becomes 1 and 3 becomes 1.5.
    Picture(u"gfx/wide", 120, 30);
    SetZoom(0.5f);
    const struct
    {
        const char* what;
        void (*apply)(Sprite&);
        float scale;
    } cases[] = {
        {"fit 60", [](Sprite& s) { s.FitToSize(60, false); }, 2.0f},
        {"fit 60 zoomed", [](Sprite& s) { s.FitToSize(60, true); }, 1.0f},
        {"height 60", [](Sprite& s) { s.SetHeightScale(60, false); }, 2.0f},
        {"height 60 zoomed", [](Sprite& s) { s.SetHeightScale(60, true); }, 1.0f},
        {"zoomed scale 3", [](Sprite& s) { s.SetZoomedScale(3.0f, true); }, 1.5f},
        {"scale 3", [](Sprite& s) { s.SetZoomedScale(3.0f, false); }, 3.0f},
    };
    for (const auto& c : cases)
    {
        // A new sprite for each case keeps one case's scale out of the next.
        Ref<Sprite> sprite(new Sprite());
        sprite->SetImage(std::string("gfx/wide"));
        c.apply(*sprite);
        EXPECT_EQ(sprite->engSprite::GetScale(), vec2f(c.scale, c.scale)) << c.what;
    }
    // Before there is an image nothing changes.
    Ref<Sprite> empty(new Sprite());
    // With no image there is no size to divide by, so both helpers must leave the scale at 1.
    empty->FitToSize(60, false);
    empty->SetHeightScale(60, false);
    EXPECT_EQ(empty->engSprite::GetScale(), vec2f(1, 1));
}
} // namespace
