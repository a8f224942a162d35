// The frame-animation player's drawing, read from the quads the engine receives: where each layer
// goes, which cell of its strip it shows, mirroring, colours, masks and alpha, the height rule,
// tweens on the whole animation, the fitted draw of borders and the editor's draws.
#include "Source/Game/render/AniFade.h"
#include "Source/Game/render/AniShake.h"
#include "Source/Game/render/AnimationEntity.h"
#include "Source/Game/render/MaskSprite.h"
#include "tests/Game/render/AnimationTestSupport.h"

#include "framework/engDraw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// The line the engine writes for a textured quad from left, top to right, bottom with the u of
// its left and right corners and the v of its top and bottom corners.
std::string Textured(int image, float left, float top, float right, float bottom, float uLeft, float uRight, float vTop,
                     float vBottom)
{
    char text[512];
    // The corners run top left, top right, bottom right, bottom left, each as x, y, u, v. Whole
    // lines are compared as text, so the expected values have to print the same in seven
    // significant digits.
    std::snprintf(text, sizeof text,
                  "DrawQuadTextured %d %.7g %.7g %.7g %.7g %.7g %.7g %.7g %.7g %.7g %.7g %.7g %.7g %.7g %.7g %.7g %.7g",
                  image, left, top, uLeft, vTop, right, top, uRight, vTop, right, bottom, uRight, vBottom, left, bottom,
                  uLeft, vBottom);
    return text;
}

// The numbers of a recorded line after its name.
std::vector<float> Numbers(const std::string& line)
{
    // For a textured quad the result holds the image at 0, the top left corner at 1 and 2, the top
    // right at 5 and 6, and the bottom right at 9 and 10. Width is therefore n[5] - n[1] and
    // height n[10] - n[2].
    std::istringstream in(line.substr(line.find(' ') + 1));
    std::vector<float> out;
    for (float v; in >> v;)
        out.push_back(v);
    return out;
}

class AnimationEntityDrawTest : public AnimationFixture
{
protected:
    void SetUp() override
    {
        AnimationFixture::SetUp();
        // 64 x 16: four cells of 16 x 16, half a texel being 1/128 across and 1/32 down.
        Picture(u"gfx/strip", 64, 16);
        Picture(u"gfx/strip_mask", 64, 16);
        Picture(u"gfx/wide", 32, 8);
        // Draws take the engine's current colour as their base, so each test starts from opaque
        // white.
        engDraw::Instance()->SetColor(Color4i(255, 255, 255, 255));
    }
    // A playing player of a new animation, stepped on by steps frames.
    Ref<AnimationEntity> Player(const std::string& text, int steps = 0)
    {
        // Kept in the fixture so that a test can compare the animation's own layers with the
        // player's copies. Each call replaces the animation of the one before.
        animation = MakeAnimation(text, true);
        Ref<AnimationEntity> player(new AnimationEntity(animation.Get()));
        player->Play(true);
        // Each update lasts exactly one frame, so steps is also the number of places the order
        // moves on.
        for (int i = 0; i < steps; ++i)
            player->Update(1.0f / static_cast<float>(animation->framerate));
        // Drops whatever was recorded during set-up, so a test sees only the calls of its own
        // draws.
        engine.calls.clear();
        return player;
    }
    static int Texture(const AnimationEntity& player, size_t layer)
    {
        return player.GetLayers()[layer].sprite->GetTextureHandle();
    }
    static int MaskTexture(const AnimationEntity& player, size_t layer)
    {
        // The cast holds only for a layer that was given a mask, so call this for no other layer.
        return static_cast<MaskSprite*>(player.GetLayers()[layer].sprite.Get())->GetMask()->GetTextureHandle();
    }
    // The name matches as a prefix: "DrawQuad" also collects the DrawQuadTextured lines, in the
    // order they were drawn.
    std::vector<std::string> Quads() const { return engine.Calls("DrawQuad"); }
    std::vector<std::string> Colours() const { return engine.Calls("SetColor"); }

    Ref<Animation> animation;
};

TEST_F(AnimationEntityDrawTest, ALayerIsPlacedByAllItsOffsetsAndShowsTheCellOfItsOrder)
{
    // Frame 6 of the default order; the layer's order 2, 4 at frame index 5 gives cell 4.
    Ref<AnimationEntity> player = Player(R"(<ani name="a" frames="6" framerate="1" ani_scale="1.5"><layers>
        <layer name="body" file="gfx/strip" frames="4" order="24"><moves><move pos="2,-1"/></moves></layer>
    </layers></ani>)",
                                         5);
    ASSERT_EQ(player->GetOrderPosition(), 5);
    player->SetPosition(vec2f(10, 0));
    player->SetScale(0.5f);
    player->SetDrawPosition(vec2f(1, 1));
    // The order 2, 4 repeats, so index 5 takes its second entry. Cell 4 spans u 0.75 to 1, drawn
    // in by half a texel to 0.7578125 and 0.9921875. The player's own scale of 0.5 shrinks the
    // quad but not the move offset, which grows by 2 x 1.5 = 3 only.
    player->Draw(vec2f(100, 50), 2.0f, false, 0);
    // Centre (100 + 10 + 1 + 2 x 3, 50 + 0 + 1 - 1 x 3) = (117, 48); side 0.5 x 16 x 3 = 24.
    EXPECT_EQ(Quads(), std::vector<std::string>{Textured(Texture(*player, 0), 105, 36, 129, 60, 0.7578125f, 0.9921875f,
                                                         0.03125f, 0.96875f)});

    engine.calls.clear();
    SetZoom(0.5f);
    player->Draw(vec2f(100, 50), 2.0f, false, 0);
    EXPECT_EQ(Quads(), std::vector<std::string>{Textured(Texture(*player, 0), 52.5f, 18, 64.5f, 30, 0.7578125f,
                                                         0.9921875f, 0.03125f, 0.96875f)})
        << "the zoom applies to the whole quad";
}

TEST_F(AnimationEntityDrawTest, MirroringFlipsTheHorizontalOffsetAndTheLayersOwnMirrorFlag)
{
    // The 16 wide cell is centred on the move's x of 16 or -16, which puts its left edge at 8 or
    // -24. The texture is swapped when just one of the two flags is set; two flags cancel out.
    // Only the caller's mirror moves the layer.
    const struct
    {
        const char* layerMirror;
        bool mirror;
        float left;
        bool swapped;
    } cases[] = {
        {"false", false, 8, false},
        {"false", true, -24, true},
        {"true", false, 8, true},
        {"true", true, -24, false},
    };
    for (const auto& c : cases)
    {
        Ref<AnimationEntity> player =
            Player(std::string(R"(<ani name="a" frames="1" framerate="1"><layers>
            <layer name="l" file="gfx/strip" frames="4" mirror=")") +
                   c.layerMirror + R"("><moves><move pos="16,5"/></moves></layer></layers></ani>)");
        player->Draw(vec2f(0, 0), 1.0f, c.mirror, 0);
        // Cell 1 spans u 0 to 0.25, drawn in by 1/128 on each side.
        const float uLeft = 0.0078125f, uRight = 0.2421875f;
        EXPECT_EQ(Quads(), std::vector<std::string>{Textured(Texture(*player, 0), c.left, -3, c.left + 16, 13,
                                                             c.swapped ? uRight : uLeft, c.swapped ? uLeft : uRight,
                                                             0.03125f, 0.96875f)})
            << c.layerMirror << " " << c.mirror << ": the vertical offset is never mirrored";
    }
}

TEST_F(AnimationEntityDrawTest, TheAngleAddsTheMoveAngleSignedByTheMirror)
{
    // A 16 x 32 layer turned a quarter: its top-left corner lands at (-16, 8) of the centre; mirrored
    // it turns the other way.
    Ref<AnimationEntity> player = Player(R"(<ani name="a" frames="1" framerate="1"><layers>
        <layer name="l" file="gfx/strip" frames="4" scale="1,2"><moves><move angle="80"/></moves></layer>
    </layers></ani>)");
    // The angles add up to 10 + 80 = 90, or to -10 - 80 = -90 when mirrored. The corner starts at
    // (-8, -16) from the centre, and a quarter turn takes it to (-16, 8) or (16, -8). Were the
    // move's angle not negated, the mirrored sum would be 70 and the corner would land elsewhere.
    for (const auto& [mirror, x, y] : {std::tuple{false, -16.0f, 8.0f}, std::tuple{true, 16.0f, -8.0f}})
    {
        engine.calls.clear();
        player->Draw(vec2f(0, 0), 1.0f, mirror, mirror ? -10 : 10);
        ASSERT_EQ(Quads().size(), 1u);
        const std::vector<float> n = Numbers(Quads()[0]);
        // Compared as numbers with a tolerance, because the sine and cosine of a quarter turn are
        // not exact in floats.
        EXPECT_NEAR(n[1], x, 1e-4f) << mirror;
        EXPECT_NEAR(n[2], y, 1e-4f) << mirror;
    }
}

TEST_F(AnimationEntityDrawTest, TheMaskIsDrawnFirstInItsTintAndAMovesAlphaFadesBoth)
{
    Ref<AnimationEntity> player = Player(R"(<ani name="a" frames="1" framerate="1"><layers>
        <layer name="l" file="gfx/strip" mask="gfx/strip_mask" frames="4"><moves><move alpha="0.5"/></moves></layer>
        <layer name="next" file="gfx/strip" frames="4"/>
    </layers></ani>)");
    static_cast<MaskSprite*>(player->GetLayers()[0].sprite.Get())->SetMaskColor(100, 150, 200);
    engDraw::Instance()->SetColor(Color4i(255, 255, 255, 200));
    // Also drops the SetColor just recorded, so the list starts with the draw's own calls.
    engine.calls.clear();
    player->Draw(vec2f(0, 0), 1.0f, false, 0);
    std::vector<std::string> calls;
    // Cuts a textured quad down to its name and image. "DrawQuadTextured" has 16 characters and a
    // space, so a search from 17 finds the space after the image number. Other calls are kept
    // whole.
    for (const std::string& call : engine.calls)
        calls.push_back(call.substr(0, call.rfind("Textured") != std::string::npos ? call.find(' ', 17) : call.size()));
    // An alpha of 0.5 becomes 127, and 200 x 127 / 255 = 99.6 is cut to 99. The colour is put back
    // after each layer; without that, the second layer would inherit the faded 99.
    EXPECT_EQ(calls, (std::vector<std::string>{
                         // The mask: 255 x (100, 150, 200) / 255, and the alpha 200 x 127 / 255.
                         "SetColor 100 150 200 99",
                         "DrawQuadTextured " + std::to_string(MaskTexture(*player, 0)),
                         "SetColor 255 255 255 99",
                         "DrawQuadTextured " + std::to_string(Texture(*player, 0)),
                         // The next layer starts from the colour the first one started from.
                         "SetColor 255 255 255 200",
                         "SetColor 255 255 255 200",
                         "DrawQuadTextured " + std::to_string(Texture(*player, 1)),
                         "SetColor 255 255 255 200",
                     }));
}

TEST_F(AnimationEntityDrawTest, LayersThatAreNotDrawn)
{
    const struct
    {
        const char* what;
        const char* text;
    } cases[] = {
        {"a hidden layer",
         R"(<ani name="a" frames="1"><layers><layer name="l" file="gfx/strip" show="false"/></layers></ani>)"},
        {"a preview layer",
         R"(<ani name="a" frames="1"><layers><layer name="l" file="gfx/strip" preview="true"/></layers></ani>)"},
        {"a frame whose move hides the layer",
         R"(<ani name="a" frames="1"><layers><layer name="l" file="gfx/strip"><moves><move show="false"/></moves></layer></layers></ani>)"},
        {"an order entry of 0",
         R"(<ani name="a" frames="2" order="x,1"><layers><layer name="l" file="gfx/strip" order="1,2"/></layers></ani>)"},
        {"a frame after the layer's last move record",
         R"(<ani name="a" frames="1" order="9"><layers><layer name="l" file="gfx/strip"/></layers></ani>)"},
        {"a strip of no cells",
         R"(<ani name="a" frames="1"><layers><layer name="l" file="gfx/strip" frames="0"/></layers></ani>)"},
        {"the single-layer form", R"(<ani name="a" frames="1" file="gfx/strip"/>)"},
        {"a layer whose pictures are missing",
         R"(<ani name="a" frames="1"><layers><layer name="l" file="gfx/none"/></layers></ani>)"},
    };
    for (const auto& c : cases)
    {
        // No steps are taken, so each case is judged at the first entry of its order: the "x" in
        // one, frame 9 in another.
        Ref<AnimationEntity> player = Player(c.text);
        player->Draw(vec2f(0, 0), 1.0f, false, 0);
        EXPECT_TRUE(Quads().empty()) << c.what;
    }
    // A player without an animation is allowed, and drawing it does nothing.
    Ref<AnimationEntity> none(new AnimationEntity(nullptr));
    none->Draw(vec2f(0, 0), 1.0f, false, 0);
    EXPECT_TRUE(Quads().empty());
}

TEST_F(AnimationEntityDrawTest, TheWantedHeightBecomesTheCopysScaleOnce)
{
    Ref<AnimationEntity> player = Player(R"(<ani name="a" frames="1"><layers>
        <layer name="l" file="gfx/strip" frames="4" height="32" scale="1,1.5"/></layers></ani>)");
    // The second draw shows that the height is not applied again. The first turns 32 / 16 = 2 into
    // the scales 1 x 2 and 1.5 x 2, then sets the height to the cell's own 16, so the next factor
    // is 1. Applied twice, the width would be 64.
    for (int i = 0; i < 2; ++i)
    {
        engine.calls.clear();
        player->Draw(vec2f(0, 0), 1.0f, false, 0);
        ASSERT_EQ(Quads().size(), 1u);
        const std::vector<float> n = Numbers(Quads()[0]);
        EXPECT_FLOAT_EQ(n[5] - n[1], 32.0f) << "width, draw " << i;
        EXPECT_FLOAT_EQ(n[10] - n[2], 48.0f) << "height, draw " << i;
    }
    EXPECT_FLOAT_EQ(player->GetLayers()[0].scaleX, 2.0f);
    EXPECT_FLOAT_EQ(player->GetLayers()[0].scaleY, 3.0f);
    EXPECT_FLOAT_EQ(player->GetLayers()[0].height, 16.0f);
    // The scale is changed in the player's copy of the layer, so other players of the same
    // animation are not affected.
    EXPECT_FLOAT_EQ(animation->layers[0].scaleX, 1.0f) << "the animation's own layer stays";
    EXPECT_FLOAT_EQ(animation->layers[0].height, 32.0f);
}

TEST_F(AnimationEntityDrawTest, AFadeOnTheAnimationAtGivenTimes)
{
    Ref<AnimationEntity> player =
        Player(R"(<ani name="a" frames="1"><layers><layer name="l" file="gfx/strip" frames="4"/></layers></ani>)");
    player->AddAnimation(new AniFade(255.0f, 0.0f, 1.0f));
    // The alpha is cut, not rounded: 191.25 gives 191 and 127.5 gives 127. In the last step the
    // tween has already left the list, yet the draw still uses its final 0, because the value
    // stays with the player.
    const struct
    {
        float dt;
        const char* colour;
        size_t tweens;
    } steps[] = {
        {0.25f, "SetColor 255 255 255 191", 1},
        {0.25f, "SetColor 255 255 255 127", 1},
        {0.5f, "SetColor 255 255 255 0", 0},
    };
    for (const auto& step : steps)
    {
        player->Update(step.dt);
        engine.calls.clear();
        player->Draw(vec2f(0, 0), 1.0f, false, 0);
        ASSERT_FALSE(Colours().empty());
        EXPECT_EQ(Colours()[0], step.colour) << "the animation's colour is the drawing colour";
        EXPECT_EQ(player->Count(), step.tweens);
        // Back to white, so that the next step's alpha comes from the fade alone and not from what
        // this draw left behind.
        engDraw::Instance()->SetColor(Color4i(255, 255, 255, 255));
    }
}

TEST_F(AnimationEntityDrawTest, AShakeMovesTheWholeAnimationUntilItEnds)
{
    Ref<AnimationEntity> player =
        Player(R"(<ani name="a" frames="1"><layers><layer name="l" file="gfx/strip" frames="4"/></layers></ani>)");
    player->AddAnimation(new AniShake(10.0f, 5.0f, 0.5f, 0));
    // Four updates reach 0.4 s, still inside the shake's 0.5 s; the fifth, after the loop, ends
    // it.
    for (int i = 0; i < 4; ++i)
    {
        player->Update(0.1f);
        const vec2f offset = player->GetPosition();
        // The limit holds for the length of the offset, not for each axis by itself. The offset
        // changes from update to update, so it is read back instead of being expected as a fixed
        // value.
        EXPECT_LE(std::hypot(offset.x, offset.y), 5.0f + 1e-4f);
        engine.calls.clear();
        player->Draw(vec2f(100, 100), 1.0f, false, 0);
        const std::vector<float> n = Numbers(Quads().at(0));
        // A 16 x 16 cell centred on 100 starts at 92, and the shake's offset is added to that.
        EXPECT_NEAR(n[1], 92.0f + offset.x, 1e-3f);
        EXPECT_NEAR(n[2], 92.0f + offset.y, 1e-3f);
    }
    player->Update(0.1f);
    EXPECT_EQ(player->GetPosition(), vec2f(0, 0)) << "back in place when the time is up";
    EXPECT_EQ(player->Count(), 0u);
}

TEST_F(AnimationEntityDrawTest, TheFittedDrawOfBorders)
{
    Picture(u"gfx/mask_only_mask", 16, 16);
    // One frame with a move record, then a frame without one.
    Ref<AnimationEntity> player = Player(R"(<ani name="a" frames="1" order="1,2"><layers>
        <layer name="a" file="gfx/strip" frames="4" mirror="true"><moves><move pos="1,2" alpha="0.1"/></moves></layer>
        <layer name="b" file="gfx/wide" frames="2"/>
        <layer name="c" file="gfx/missing" mask="gfx/mask_only_mask" frames="1"/>
        <layer name="d" file="gfx/strip" frames="4" show="false"/>
    </layers></ani>)");
    // Layer a fits a 32 x 32 box twice over (16 x 16 cells), so its move (1, 2) counts twice; layer b
    // (16 x 8 cells) fits it twice over too, at its own move record (0, 0).
    player->DrawFitted(vec2f(100, 100), 32, 32, false, 0, 0);
    EXPECT_EQ(Quads(), (std::vector<std::string>{
                           Textured(Texture(*player, 0), 86, 88, 118, 120, 0.0078125f, 0.2421875f, 0.03125f, 0.96875f),
                           Textured(Texture(*player, 1), 84, 92, 116, 108, 0.015625f, 0.484375f, 0.0625f, 0.9375f),
                           // A layer with only a mask picture is drawn as a plain quad of the mask's size.
                           "DrawQuad 84 84 116 84 116 116 84 116",
                       }))
        << "neither the layer's mirror flag nor alpha nor mask is used";
    // The fitted draw sets no colour at all, so the caller's current colour holds for all the
    // layers.
    EXPECT_TRUE(Colours().empty());

    // A phase one step on shows the frame without records: the layers at the player's position.
    engine.calls.clear();
    player->DrawFitted(vec2f(100, 100), 32, 32, true, 0, 1);
    // Draw leaves out a layer whose frame has no move record, while the fitted draw still shows
    // it, just without an offset.
    ASSERT_EQ(Quads().size(), 3u);
    // Cell 2 spans u 0.25 to 0.5, less 1/128 on each side, with left and right swapped. The
    // layer's own mirror flag is set as well; were it counted, the two would cancel out and
    // nothing would be swapped.
    EXPECT_EQ(Quads()[0], Textured(Texture(*player, 0), 84, 84, 116, 116, 0.4921875f, 0.2578125f, 0.03125f, 0.96875f))
        << "cell 2 of 4, mirrored by the caller";
}

TEST_F(AnimationEntityDrawTest, TheEditorsDraws)
{
    Ref<AnimationEntity> player = Player(R"(<ani name="a" frames="1"><layers>
        <layer name="a" file="gfx/strip" mask="gfx/strip_mask" frames="4"><moves><move pos="4,0" alpha="0.5"/></moves></layer>
        <layer name="p" file="gfx/strip" frames="4" preview="true"/>
        <layer name="z" file="gfx/none" frames="4"/>
    </layers></ani>)");
    // To a height: 48 high at scale 1, so three times the 16-pixel cells; mask first; no move alpha.
    player->DrawToHeight(vec2f(0, 0), 48.0f, 1.0f, false, 0);
    EXPECT_EQ(Quads(),
              (std::vector<std::string>{
                  Textured(MaskTexture(*player, 0), -20, -24, 28, 24, 0.0078125f, 0.2421875f, 0.03125f, 0.96875f),
                  Textured(Texture(*player, 0), -20, -24, 28, 24, 0.0078125f, 0.2421875f, 0.03125f, 0.96875f),
                  Textured(Texture(*player, 1), -24, -24, 24, 24, 0.0078125f, 0.2421875f, 0.03125f, 0.96875f),
              }));
    EXPECT_EQ(Colours(), (std::vector<std::string>{"SetColor 255 255 255 255", "SetColor 255 255 255 255"}));

    // The editor's view: layer 0 selected, the preview layer faint, a small square for the layer
    // without pictures, the bounding box outlined, and the colour given back.
    engine.calls.clear();
    // Unlike the draw to a height, this one does use the move's alpha: 0.5 gives the 127 in both
    // of layer 0's colours, once for its mask and once for its picture.
    player->DrawForEditor(vec2f(0, 0), 1.0f, false, 0, {0}, false);
    EXPECT_EQ(Colours(), (std::vector<std::string>{
                             "SetColor 255 100 100 127",
                             "SetColor 255 100 100 127",
                             "SetColor 255 255 255 255",
                             "SetColor 255 255 255 120",
                             "SetColor 255 255 255 255",
                             "SetColor 255 255 255 255",
                             "SetColor 255 255 255 255",
                             "SetColor 100 100 100 255",
                             "SetColor 255 255 255 255",
                         }));
    // The quads are layer 0's mask and picture, the preview layer, and last the square, 5 units
    // wide and centred on the draw position. The outline is made of four lines, so it adds no
    // quad.
    ASSERT_EQ(Quads().size(), 4u);
    EXPECT_EQ(Quads()[3], "DrawQuad -2.5 -2.5 2.5 -2.5 2.5 2.5 -2.5 2.5");
    EXPECT_EQ(engine.Calls("DrawLine").size(), 4u);
}
} // namespace
