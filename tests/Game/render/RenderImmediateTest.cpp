// The immediate drawing operations: the exact corners, texture coordinates and colours each one
// hands to the engine; the half-texel inset of texture regions.
#include "Source/Game/render/Render.h"
#include "Source/Game/render/RenderQuad.h"
#include "framework/engImage.h"
#include "tests/Game/render/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{
using rendertest::RenderTest;

// One immediate drawing call with the exact engine lines it must produce. The table in the test
// below is a list of these, run one after another against the same texture.
struct Case
{
    const char* what;
    // Set before the call. The case "top-left quad, not zoomed" runs at 2 with its zoom argument
    // false and still expects 10 20 40 20, which shows that the argument decides and not the zoom
    // alone.
    float zoom;
    // Receives the texture's id. Some cases capture the test's local arrays by reference, so they
    // may only run while that test body is still active.
    std::function<void(int texture)> draw;
    // Every recorded line in order, so an extra or missing engine call fails the case too. The
    // square frame expects four lines, one per side.
    std::vector<std::string> calls;
};
} // namespace

// A rotation of 90 takes an offset (x, y) from the turning point to (y, -x). For the 10 x 20 quad
// at (0, 0) the centre is (5, 10), so its top-left offset (-5, -10) becomes (-10, 5) and lands on
// (-5, 15), the first corner expected. With the pivot case at zoom 2, the corner (18, -2) turns
// about (0, 0) into (-2, -18). The corners keep their sending order after turning, so the first
// one sent need not be the top left on screen.
TEST_F(RenderTest, ImmediateOperationsSendTheirCornersInOrderTopLeftTopRightBottomRightBottomLeft)
{
    // 64 x 32 pixels: half a texel is 1/128 across and 1/64 down.
    const int texture = engine.Texture(64, 32);
    // The expected lines below contain this id as text, so a different numbering must stop the
    // test here instead of failing every textured case.
    ASSERT_EQ(texture, 2);
    // Four different values, in colour and in alpha, so that a swapped or repeated corner shows up
    // in the recorded line.
    const uint32_t colours[4] = {0xFF000001u, 0x80000002u, 0x40000003u, 0x00000004u};
    // The case that uses these is mirrored and inset: 0.75 - 1/128 = 0.7421875 comes first, then
    // 0.25 + 1/128 = 0.2578125. The v values go from 0 and 0.5 to 0.015625 and 0.484375.
    const float us[4] = {0.25f, 0.75f, 0.75f, 0.25f};
    const float vs[4] = {0, 0, 0.5f, 0.5f};
    // clang-format off
    const std::vector<Case> cases = {
        {"top-left quad, zoomed", 2, [](int) { Render::DrawQuadNow(10, 20, 30, 40, false, -1, true, 0); },
         {"DrawQuad 20 40 80 40 80 120 20 120"}},
        {"top-left quad, not zoomed", 2, [](int) { Render::DrawQuadNow(10, 20, 30, 40, false, -1, false, 0); },
         {"DrawQuad 10 20 40 20 40 60 10 60"}},
        {"whole texture inset by half a texel", 1, [](int t) { Render::DrawQuadNow(0, 0, 8, 4, false, t, false, 0); },
         {"DrawQuadTextured 2 0 0 0.0078125 0.015625 8 0 0.9921875 0.015625 8 4 0.9921875 0.984375 0 4 0.0078125 "
          "0.984375"}},
        {"mirrored: u swaps left for right", 1, [](int t) { Render::DrawQuadNow(0, 0, 8, 4, true, t, false, 0); },
         {"DrawQuadTextured 2 0 0 0.9921875 0.015625 8 0 0.0078125 0.015625 8 4 0.0078125 0.984375 0 4 0.9921875 "
          "0.984375"}},
        {"centred, a quarter turn about the centre", 1,
         [](int) { Render::DrawImageNow(0, 0, 10, 20, false, 90, -1, false); }, {"DrawQuad -10 5 -10 -5 10 -5 10 5"}},
        {"top-left, a quarter turn about its centre", 1,
         [](int) { Render::DrawQuadNow(0, 0, 10, 20, false, -1, false, 90); }, {"DrawQuad -5 15 -5 5 15 5 15 15"}},
        {"centred, a quarter turn about a zoomed pivot", 2,
         [](int) { Render::DrawImageNowPivot(10, 0, 0, 0, 2, 2, false, 90, -1, true); },
         {"DrawQuad -2 -18 -2 -22 2 -22 2 -18"}},
        {"the caller's coordinates inset and mirrored", 1,
         [&](int t) { Render::DrawImageNowUV(10, 10, 4, 4, us, vs, true, 0, t); },
         {"DrawQuadTextured 2 8 8 0.7421875 0.015625 12 8 0.2578125 0.015625 12 12 0.2578125 0.484375 8 12 0.7421875 "
          "0.484375"}},
        {"a region, zoomed, in the current colour", 2,
         [](int t) { Render::DrawTextureRegionNowPlain(1, 1, 2, 2, t, vec2f(0.5f, 0.5f), vec2f(1, 1), true); },
         {"DrawQuadTextured 2 2 2 0.5078125 0.515625 6 2 0.9921875 0.515625 6 6 0.9921875 0.984375 2 6 0.5078125 "
          "0.984375"}},
        {"a region with corner colours", 1,
         [&](int t) { Render::DrawTextureRegionNow(0, 0, 2, 2, t, vec2f(0, 0), vec2f(0.5f, 0.5f), false, colours); },
         {"DrawQuadTexturedColored 2 0 0 0.0078125 0.015625 2 0 0.4921875 0.015625 2 2 0.4921875 0.484375 0 2 "
          "0.0078125 0.484375 | FF000001 80000002 40000003 00000004"}},
        {"plain with corner colours", 1,
         [&](int) { Render::DrawQuadNowColors(0, 0, 2, 2, true, -1, false, 0, colours); },
         {"DrawQuadColored 0 0 2 0 2 2 0 2 | FF000001 80000002 40000003 00000004"}},
        {"a square texture is always zoomed", 2, [](int) { Render::DrawSquareTextureNow(5, 5, 2, -1, 0); },
         {"DrawQuad 8 8 12 8 12 12 8 12"}},
        {"a square is always zoomed", 2, [](int) { Render::DrawSquareNow(1, 1, 2, -1); },
         {"DrawQuad 2 2 6 2 6 6 2 6"}},
        {"a null image draws a plain quad", 1,
         [](int) { Render::DrawImageNowAt(vec2f(1, 1), vec2f(2, 2), false, 0, nullptr, false); },
         {"DrawQuad 0 0 2 0 2 2 0 2"}},
        {"a square frame, zoomed", 2, [](int) { Render::DrawSquareFrameNow(1, 2, 3); },
         {"DrawLine 2 4 8 4", "DrawLine 8 4 8 10", "DrawLine 8 10 2 10", "DrawLine 2 10 2 4"}},
    };
    // clang-format on
    for (const Case& c : cases)
    {
        SetZoom(c.zoom);
        // The counter runs on across cases, so it starts from zero for each one.
        engine.sizeQueries = 0;
        c.draw(texture);
        // Taking the calls also empties the record, which keeps one case's lines out of the next
        // comparison.
        EXPECT_EQ(TakeCalls(), c.calls) << c.what;
        // A plain quad needs no texture size; a textured one asks once.
        bool textured = false;
        // Whether a case is textured is read from its expected lines, so a new table row needs no
        // extra flag.
        for (const std::string& call : c.calls)
            textured |= call.find("Textured") != std::string::npos;
        EXPECT_EQ(engine.sizeQueries, textured ? 1 : 0) << c.what;
    }
    // The caller's coordinates are left as they were.
    EXPECT_EQ(us[0], 0.25f);
    // The arrays went to the call by pointer, so an inset done in place would have left 0.484375
    // here.
    EXPECT_EQ(vs[2], 0.5f);
}

TEST_F(RenderTest, ImagesAreDrawnThroughTheirHandle)
{
    // The picture is registered without an extension, while the file that has to exist carries
    // one; Load is given the bare name.
    engine.AddPicture(u"gfx/tile", 16, 16);
    engine.existing.insert(u"gfx/tile.png");
    engImage image;
    image.Load("gfx/tile");
    // Both calls describe the rectangle from (0, 0) to (4, 4): the first by its top-left corner,
    // the second by its centre (2, 2). They must therefore record identical lines. Half a texel of
    // a 16-pixel picture is 1/32 = 0.03125.
    Render::DrawQuadNowImage(0, 0, 4, 4, false, &image, false, 0);
    Render::DrawImageNowAt(vec2f(2, 2), vec2f(4, 4), false, 0, &image, false);
    EXPECT_EQ(TakeCalls(),
              (std::vector<std::string>{
                  "DrawQuadTextured 1 0 0 0.03125 0.03125 4 0 0.96875 0.03125 4 4 0.96875 0.96875 0 4 0.03125 0.96875",
                  "DrawQuadTextured 1 0 0 0.03125 0.03125 4 0 0.96875 0.03125 4 4 0.96875 0.96875 0 4 0.03125 0.96875",
              }));
}

TEST(RenderQuadTest, RegionsAreInsetTowardsTheirInsideAndStayInsideTheTexture)
{
    // A texture 64 texels across: half a texel is 1/128.
    const float h = 1.0f / 128.0f;
    // Each row gives the two edges of a region along one axis and the edges expected after the
    // inset. The order of the edges carries the mirroring, so a row with from greater than to must
    // come back in that order.
    const struct
    {
        const char* what;
        float from, to;
        float insetFrom, insetTo;
    } cases[] = {
        {"a tile", 0.25f, 0.5f, 0.25f + h, 0.5f - h},
        {"the same tile mirrored (right edge first): inset inwards too", 0.5f, 0.25f, 0.5f - h, 0.25f + h},
        {"a mirrored tile at the picture's right edge stays inside", 1.0f, 0.75f, 1.0f - h, 0.75f + h},
        {"a strip narrower than a texel shows the texel at its middle", 0.0f, 0.001f, h, h},
        {"a strip cut to nothing at the top edge", 0.0f, 0.0f, h, h},
        {"a region reaching past the picture's edge is held half a texel inside", 0.5f, 1.02f, 0.5f + h, 1.0f - h},
        {"a region starting before it likewise", -0.03f, 0.5f, h, 0.5f - h},
        {"no number: an edge", std::nanf(""), 0.5f, h, 0.5f - h},
    };
    for (const auto& c : cases)
    {
        // InsetTexels changes its arguments in place, so it works on copies and the table row
        // stays intact.
        float from = c.from, to = c.to;
        RenderQuad::InsetTexels(from, to, h);
        EXPECT_FLOAT_EQ(from, c.insetFrom) << c.what;
        EXPECT_FLOAT_EQ(to, c.insetTo) << c.what;
    }
    // A texture the engine does not know (no inset): held within 0..1.
    float from = -0.5f, to = 1.5f;
    // With an inset of zero only the clamping is left, so the results are exactly 0 and 1 and can
    // be compared without a tolerance.
    RenderQuad::InsetTexels(from, to, 0.0f);
    EXPECT_EQ(from, 0.0f);
    EXPECT_EQ(to, 1.0f);
}
