// Headless drawing through the SDL render system: clear, coloured and textured geometry,
// scissors, blending, buffers, bindings and statistics, checked by reading the frame back.
#include "tests/Tarnex/Render/RenderTestSupport.h"

#include "Tarnex/src/Log/ProxyLogger.h"
#include "Tarnex/src/Render/IIndexBuffer.h"
#include "Tarnex/src/Render/IShader.h"
#include "Tarnex/src/Render/ITexture.h"
#include "Tarnex/src/Render/IVertexBuffer.h"
#include "Tarnex/src/Render/SDL/SDLCallback.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <thread>

using namespace Tarnex;
using rendertest::Near;
using rendertest::PixelAt;
using rendertest::RecordingLogger;

namespace
{
// Draws small scenes through SDLRenderSystem on hidden windows and compares pixels of the finished
// frame, draw statistics and log lines with values worked out by hand. A drawing goes BeginFrame,
// then state, texture, vertices and indices, then Submit with a shader, then EndFrame; only after
// that are the frame and its statistics read. Fixture tests share one render system, its logger
// and a colour and a texture shader, so matrices, scissors and debug flags set in a test last
// until it changes them. Tests that create a window themselves release the render system before
// destroying it.
const Color kRed(255, 0, 0), kGreen(0, 255, 0), kBlue(0, 0, 255), kWhite(255, 255, 255), kBlack(0, 0, 0);

// Only the two factors are set; topology and scissor keep the defaults of RenderState.
RenderState Blend(int src, int dst)
{
    RenderState s;
    s.srcBlend = src;
    s.dstBlend = dst;
    return s;
}

// Packs a pair the way RenderState holds scissor positions and sizes: x or width in the low 16
// bits, y or height in the high ones. Word(48, 24) is 0x00180030. Both values must lie in 0 to
// 65535, since a larger or negative low half would spill into the high one.
uint32_t Word(int low, int high) { return uint32_t(low) | uint32_t(high) << 16; }

// Adds nothing to its base; it gives the tests below their own suite name.
class RenderSystemTest : public rendertest::HeadlessRender
{
};
} // namespace

TEST(RenderSystemCreate, NullWindowIsRefused)
{
    auto logger = std::make_shared<RecordingLogger>();
    // Creation reports failure by returning null and writing one of its messages to the logger
    // passed in, so the logger must be usable before any renderer exists.
    EXPECT_EQ(SDLRenderSystem::Create(0, 0, {}, {}, nullptr, nullptr, logger), nullptr);
    EXPECT_TRUE(logger->Has(kLogError, "Create - Argument 'window' is null"));
}

TEST(RenderSystemCreate, BackEndNamesMapBothWays)
{
    struct Case
    {
        // api is turned into a driver name, and that name is turned back into an id. back differs
        // from api where no driver name exists: the empty name leads to kRenderApiAuto, as for
        // Vulkan or the unknown id 42.
        int api;
        const char* driver;
        int back;
    };
    const Case cases[] = {
        {kRenderApiDirect3D9, "direct3d", kRenderApiDirect3D9},
        {kRenderApiDirect3D11, "direct3d11", kRenderApiDirect3D11},
        {kRenderApiDirect3D12, "direct3d12", kRenderApiDirect3D12},
        {kRenderApiOpenGL, "opengl", kRenderApiOpenGL},
        {kRenderApiOpenGLES, "opengles2", kRenderApiOpenGLES},
        {kRenderApiMetal, "metal", kRenderApiMetal},
        // No SDL renderer for these: the system chooses.
        {kRenderApiVulkan, "", kRenderApiAuto},
        {kRenderApiAuto, "", kRenderApiAuto},
        {8, "", kRenderApiAuto},
        {42, "", kRenderApiAuto},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(SDLRenderSystem::DriverNameForApi(c.api), c.driver) << c.api;
        EXPECT_EQ(SDLRenderSystem::ApiForDriverName(c.driver), c.back) << c.api;
    }
    // The software renderer has a driver name but no id of its own, so the way back ends at
    // kRenderApiAuto too.
    EXPECT_EQ(SDLRenderSystem::ApiForDriverName("software"), kRenderApiAuto);
}

// Lines written while the render system is being created must already pass through the proxy
// logger, which puts its tag in front.
TEST(RenderSystemCreate, LinesCarryTheRenderTag)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
    SDL_Window* window = SDL_CreateWindow("tagged", 0, 0, 8, 8, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr);
    auto root = std::make_shared<RecordingLogger>();
    auto render =
        SDLRenderSystem::Create(0, 0, {}, {}, window, nullptr, std::make_shared<ProxyLogger>(u"[Render] ", root));
    ASSERT_NE(render, nullptr);
    ASSERT_FALSE(root->lines.empty());
    // rfind with position 0 can match only at the start, so this is a prefix test: first the tag,
    // then the reporting source file.
    EXPECT_EQ(root->TextAt(0).rfind("[Render] SDLRenderSystem.cpp:", 0), 0u) << root->TextAt(0);
    // The render system draws to the window and must go first, then the window, then the video
    // subsystem.
    render.reset();
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST_F(RenderSystemTest, HeadlessRunsOnTheSoftwareRenderer)
{
    // The later pixel tests rest on this: their expected values and tolerances are those of SDL's
    // software renderer.
    EXPECT_EQ(render->DriverName(), "software");
    EXPECT_EQ(render->GetRendererType(), 0);
    EXPECT_TRUE(logger->Has(kLogInfo, "Created SDL software render"));
    EXPECT_TRUE(logger->Has(kLogInfo, "Started in 64x48 Windowed"));
    const RenderResolution r = render->GetResolution();
    EXPECT_EQ(r.width, kWidth);
    EXPECT_EQ(r.height, kHeight);
    EXPECT_GT(render->GetMaxTextureSize(), 0);
    const auto supported = SDLRenderSystem::GetSupportedRenderers();
    EXPECT_NE(std::find(supported.begin(), supported.end(), "software"), supported.end());
}

TEST_F(RenderSystemTest, ClearsAndDrawsColouredGeometry)
{
    // The clear colour is packed as alpha, red, green, blue, so the background reads back as
    // (0x10, 0x20, 0x30).
    ASSERT_TRUE(render->BeginFrame(0xFF102030));
    // The right and bottom edges are exclusive: (31, 23) is the last red pixel, and (33, 5)
    // already shows the background.
    DrawQuad(0, 0, 32, 24, kRed);
    // A triangle with colours per corner: its middle mixes them.
    std::vector<RenderVertex> tri = {{40, 30, 0, kRed}, {60, 30, 0, kGreen}, {40, 46, 0, kBlue}};
    render->SetState({});
    // No indices are bound, so the three vertices are taken in order as one triangle.
    render->SetVertexBuffer(tri.data(), 3);
    render->Submit(colorShader);
    EXPECT_EQ(render->EndFrame(), 1u);

    auto frame = Frame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(Near(PixelAt(*frame, 5, 5), kRed));
    EXPECT_TRUE(Near(PixelAt(*frame, 31, 23), kRed));
    EXPECT_TRUE(Near(PixelAt(*frame, 33, 5), Color(0x10, 0x20, 0x30)));
    EXPECT_TRUE(Near(PixelAt(*frame, 5, 26), Color(0x10, 0x20, 0x30)));
    // The pixel's centre is (44.5, 34.5): green weighs 4.5 / 20 = 0.225, blue 4.5 / 16 = 0.28 and
    // red the remaining 0.49, about 126. That is why red is tested against 100 and the others only
    // against 0.
    const Color mixed = PixelAt(*frame, 44, 34);
    EXPECT_GT(mixed.r, 100);
    EXPECT_GT(mixed.g, 0);
    EXPECT_GT(mixed.b, 0);

    const RenderStats stats = render->GetStats();
    // The rectangle is one draw of two triangles, the single triangle another draw.
    EXPECT_EQ(stats.drawCalls, 2u);
    EXPECT_EQ(stats.triangles, 3u);
}

TEST_F(RenderSystemTest, ViewAndModelTransformsApply)
{
    // With identity view and projection, coordinates are clip space: (-1, 1) is the top left.
    render->SetMatrix(kMatrixProjection, Matrix4::Identity());
    render->BeginFrame(0xFF000000);
    // From the top left corner to the middle of clip space is the top left quarter of the frame,
    // 32 x 24 pixels: (10, 10) lies inside, (40, 10) to its right.
    DrawQuad(-1, 1, 0, 0, kGreen);
    render->EndFrame();
    auto frame = Frame();
    EXPECT_TRUE(Near(PixelAt(*frame, 10, 10), kGreen));
    EXPECT_TRUE(Near(PixelAt(*frame, 40, 10), kBlack));

    // Pixel projection; the model matrix scales by 2 then moves by (32, 0).
    render->SetMatrix(kMatrixProjection, Matrix4::Ortho(0, 0, kWidth, kHeight, 0, 1000, 0));
    render->SetMatrix(kMatrixView, Matrix4::LookAt({0, 0, -35}, {0, 0, 0}));
    render->SetMatrix(kMatrixModel, Matrix4::Scale(2) * Matrix4::Translation(32, 0, 0));
    render->BeginFrame(0xFF000000);
    // The rectangle lands on x 32 to 48 and y 0 to 16. The order of the matrix product matters:
    // moved first and scaled afterwards, it would begin at x = 64, just off the frame. Pixel (4,
    // 4) would be blue if the model matrix were ignored.
    DrawQuad(0, 0, 8, 8, kBlue);
    render->EndFrame();
    frame = Frame();
    EXPECT_TRUE(Near(PixelAt(*frame, 40, 12), kBlue));
    EXPECT_TRUE(Near(PixelAt(*frame, 4, 4), kBlack));
    EXPECT_TRUE(Near(PixelAt(*frame, 50, 4), kBlack));
}

TEST_F(RenderSystemTest, MatricesOfUnknownKindAreIdentity)
{
    // Kind 3 is none of the known matrices. Setting it must be ignored, reading it gives identity,
    // and the projection kept here must not be overwritten by a stray index.
    const Matrix4 before = render->GetMatrix(kMatrixProjection);
    render->SetMatrix(3, Matrix4::Scale(5));
    const Matrix4 identity = Matrix4::Identity();
    const Matrix4 got = render->GetMatrix(3);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(got[i], identity[i]);
        EXPECT_EQ(render->GetMatrix(kMatrixProjection)[i], before[i]);
    }
}

TEST_F(RenderSystemTest, ScissorsNarrowTheDraw)
{
    // View scissor (0, 0, 32, 48), draw scissor (16, 0, 48, 24): only (16..31, 0..23) is drawn.
    render->SetViewScissor({0, 0, 32, 48, 1});
    render->BeginFrame(0xFF000000);
    RenderState state;
    state.scissorEnabled = 1;
    state.scissorPos = Word(16, 0);
    state.scissorSize = Word(48, 24);
    DrawQuad(0, 0, kWidth, kHeight, kWhite, state);
    render->EndFrame();
    auto frame = Frame();
    // Each black sample below fails one condition: (10, 10) is in the view scissor but left of the
    // draw's, (40, 10) is in the draw's but right of the view's, and (20, 30) is in the view's but
    // below the draw's.
    EXPECT_TRUE(Near(PixelAt(*frame, 20, 10), kWhite));
    EXPECT_TRUE(Near(PixelAt(*frame, 10, 10), kBlack));
    EXPECT_TRUE(Near(PixelAt(*frame, 40, 10), kBlack));
    EXPECT_TRUE(Near(PixelAt(*frame, 20, 30), kBlack));

    // The view scissor stays until turned off; a draw without its own scissor fills it.
    render->BeginFrame(0xFF000000);
    // The default state has no scissor of its own, so the one of the previous draw must not
    // linger.
    DrawQuad(0, 0, kWidth, kHeight, kWhite);
    render->EndFrame();
    frame = Frame();
    EXPECT_TRUE(Near(PixelAt(*frame, 10, 40), kWhite));
    EXPECT_TRUE(Near(PixelAt(*frame, 40, 10), kBlack));

    // The last member switches the view scissor off; with it off, the zero rectangle does not clip
    // everything away.
    render->SetViewScissor({0, 0, 0, 0, 0});
    render->BeginFrame(0xFF000000);
    DrawQuad(0, 0, kWidth, kHeight, kWhite);
    render->EndFrame();
    EXPECT_TRUE(Near(PixelAt(*Frame(), 60, 40), kWhite));
}

TEST_F(RenderSystemTest, StandardBlendPairsGiveTheirColours)
{
    // Every pair is drawn twice, with plain and with textured geometry, and both must give the
    // same colour.
    struct Case
    {
        const char* name;
        int src, dst;
        Color source;
        // Source times its factor plus background times its factor. For "alpha", red is 255 * 128
        // / 255 = 128 and blue 255 * 127 / 255 = 127. "modulate" and "multiply" agree here because
        // the source is opaque, which makes the second factor of "multiply" zero.
        Color expected;
    };
    // Each over an opaque blue background.
    const Case cases[] = {
        {"replace", kBlendOne, kBlendZero, Color(255, 0, 0, 128), Color(255, 0, 0)},
        {"alpha", kBlendSrcAlpha, kBlendInvSrcAlpha, Color(255, 0, 0, 128), Color(128, 0, 127)},
        {"additive", kBlendSrcAlpha, kBlendOne, Color(255, 0, 0, 255), Color(255, 0, 255)},
        {"modulate", kBlendDestColor, kBlendZero, Color(255, 255, 128, 255), Color(0, 0, 128)},
        {"multiply", kBlendDestColor, kBlendInvSrcAlpha, Color(255, 255, 128, 255), Color(0, 0, 128)},
    };
    for (const Case& c : cases)
    {
        render->BeginFrame(0xFF0000FF);
        DrawQuad(0, 0, kWidth, kHeight, c.source, Blend(c.src, c.dst));
        render->EndFrame();
        EXPECT_TRUE(Near(PixelAt(*Frame(), 20, 20), c.expected)) << c.name;
        // Textured geometry blends alike.
        auto white = render->CreateData(1, 1);
        // A white texel leaves the vertex colour as it is, so the expected colour of the plain
        // draw holds again.
        std::memset(white->GetData(), 255, 4);
        render->BeginFrame(0xFF0000FF);
        // The texture has no name in this test, so nothing here keeps it alive until EndFrame; the
        // draw must come out right all the same.
        DrawQuad(0, 0, kWidth, kHeight, c.source, Blend(c.src, c.dst), render->CreateTexture(white, {}));
        render->EndFrame();
        EXPECT_TRUE(Near(PixelAt(*Frame(), 20, 20), c.expected)) << c.name << " textured";
    }
    // These pairs must be drawn exactly, not through the fallback, which would leave a warning.
    EXPECT_EQ(logger->Count(kLogWarning, "Blend factors"), 0);
}

TEST_F(RenderSystemTest, UnsupportedBlendPairFallsBackAndIsLoggedOnce)
{
    // One and inverse source alpha has no exact standard mode on the software renderer.
    for (int frame = 0; frame < 2; ++frame)
    {
        render->BeginFrame(0xFF0000FF);
        // With an opaque source the pair amounts to plain replacement, so the fallback can be
        // checked against pure red.
        DrawQuad(0, 0, kWidth, kHeight, kRed, Blend(kBlendOne, kBlendInvSrcAlpha));
        DrawQuad(0, 0, 8, 8, kGreen, Blend(kBlendOne, kBlendInvSrcAlpha));
        render->EndFrame();
    }
    EXPECT_TRUE(Near(PixelAt(*Frame(), 20, 20), kRed));
    // Four draws in two frames use the pair, yet there is one warning: a repeated pair must not
    // fill the log.
    EXPECT_EQ(logger->Count(kLogWarning, "Blend factors (1, 7) not supported by the 'software' renderer"), 1);
    // Unknown factor ids stand for zero.
    render->BeginFrame(0xFF0000FF);
    // With zero as the second factor the green replaces the blue background; any other reading of
    // 99 that kept some blue would show.
    DrawQuad(0, 0, 8, 8, kGreen, Blend(kBlendOne, 99));
    render->EndFrame();
    EXPECT_TRUE(Near(PixelAt(*Frame(), 4, 4), kGreen));
}

TEST_F(RenderSystemTest, TexturedGeometryIsTextureTimesColour)
{
    // 2 x 2 picture: red, green / blue, white, drawn with point filtering.
    auto data = render->CreateData(2, 2);
    ASSERT_NE(data, nullptr);
    // Bytes are in the order blue, green, red, alpha, so 0, 0, 255, 255 is opaque red.
    const uint8_t bgra[16] = {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 255, 255, 255, 255};
    std::memcpy(data->GetData(), bgra, sizeof(bgra));
    TextureParams params;
    // Without point filtering, two texels stretched over 32 pixels would blend into each other and
    // the samples would not be pure colours.
    params.minFilter = params.magFilter = 0;
    auto texture = render->CreateTexture(data, params);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetSize(), (TextureSize{2, 2}));

    render->BeginFrame(0xFF000000);
    DrawQuad(0, 0, 32, 32, kWhite, Blend(kBlendSrcAlpha, kBlendInvSrcAlpha), texture);
    // The grey vertex colour multiplies the texel: in the white quarter 255 * 128 / 255 gives 128.
    // The sample at (56, 24) lies in that quarter, 24 pixels into the second rectangle.
    DrawQuad(32, 0, 64, 32, Color(128, 128, 128), Blend(kBlendSrcAlpha, kBlendInvSrcAlpha), texture);
    render->EndFrame();
    auto frame = Frame();
    EXPECT_TRUE(Near(PixelAt(*frame, 8, 8), kRed));
    EXPECT_TRUE(Near(PixelAt(*frame, 24, 8), kGreen));
    EXPECT_TRUE(Near(PixelAt(*frame, 8, 24), kBlue));
    EXPECT_TRUE(Near(PixelAt(*frame, 24, 24), kWhite));
    EXPECT_TRUE(Near(PixelAt(*frame, 56, 24), Color(128, 128, 128), 3));

    // Cut by a scissor, the picture keeps its place: texture coordinates follow the clipping.
    // (A larger picture of the same four quarters: the software renderer rounds texture
    // coordinates to whole texels at the corners.)
    auto quarters = render->CreateData(16, 16);
    // (y / 8) * 2 + x / 8 picks one of the four pixels above: texel (9, 3) gives 0 * 2 + 1 = 1,
    // green.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            std::memcpy(quarters->GetData() + (y * 16 + x) * 4, bgra + ((y / 8) * 2 + x / 8) * 4, 4);
    // Assigning drops the last handle this test holds on the small texture, which is why one
    // texture is counted at the end.
    texture = render->CreateTexture(quarters, params);
    render->BeginFrame(0xFF000000);
    RenderState scissored = Blend(kBlendOne, kBlendZero);
    scissored.scissorEnabled = 1;
    // Pixels 8 to 23 remain in both directions, and the quarters must still meet at 16, the middle
    // of the unclipped rectangle.
    scissored.scissorPos = Word(8, 8);
    scissored.scissorSize = Word(16, 16);
    DrawQuad(0, 0, 32, 32, kWhite, scissored, texture);
    render->EndFrame();
    frame = Frame();
    EXPECT_TRUE(Near(PixelAt(*frame, 12, 12), kRed));
    EXPECT_TRUE(Near(PixelAt(*frame, 20, 12), kGreen));
    EXPECT_TRUE(Near(PixelAt(*frame, 12, 20), kBlue));
    EXPECT_TRUE(Near(PixelAt(*frame, 20, 20), kWhite));
    EXPECT_TRUE(Near(PixelAt(*frame, 4, 4), kBlack));
    EXPECT_TRUE(Near(PixelAt(*frame, 26, 26), kBlack));

    // The colour program ignores a bound texture.
    render->BeginFrame(0xFF000000);
    // The texture stays bound while the colour shader draws; a pixel in the red quarter must come
    // out as plain green.
    render->SetTexture(texture);
    std::vector<RenderVertex> v;
    std::vector<uint16_t> i;
    // Quad appends to both lists, so they can be handed on as they are or filled with further
    // rectangles.
    Quad(0, 0, 32, 32, kGreen, v, i);
    render->SetVertexBuffer(v.data(), int(v.size()));
    render->SetIndexBuffer(i.data(), int(i.size()));
    render->Submit(colorShader);
    render->EndFrame();
    EXPECT_TRUE(Near(PixelAt(*Frame(), 8, 8), kGreen));

    const RenderStats stats = render->GetStats();
    // The texture numbers describe what is alive now, not the last frame: releasing the handle
    // below brings the count to 0 with no frame in between. It also shows that the render system
    // keeps no hold on a texture once its draw is done.
    EXPECT_EQ(stats.textures, 1u);
    EXPECT_EQ(stats.textureMemory, 16u * 16u * 4u);
    texture.reset();
    EXPECT_EQ(render->GetStats().textures, 0u);
}

TEST_F(RenderSystemTest, ScreenAlignedRectanglesShowEveryTexelInPlace)
{
    // The software renderer draws a screen-aligned rectangle of one colour with its blitters
    // rather than as two triangles: the picture must land texel for texel (tinted, blended, cut
    // by a scissor), a scaled picture must show each texel once and in order, and rectangles
    // meeting between pixels must neither leave a gap nor cover a pixel twice.
    // 16 x 16 picture: green counts the column, red and blue mark the quarters, and the bottom
    // row is mostly see-through.
    auto texel = [](int x, int y) {
        // Green rises by 15 for each column, from 0 to 225, so a column can be read back from one
        // pixel; the row y = 15 has alpha 60.
        return Color(uint8_t(x < 8 ? 230 : 30), uint8_t(x * 15), uint8_t(y < 8 ? 40 : 220),
                     uint8_t(y == 15 ? 60 : 255));
    };
    auto data = render->CreateData(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            // Color holds red first while the picture's memory starts with blue, hence the swapped
            // order of the writes.
            const Color c = texel(x, y);
            uint8_t* p = data->GetData() + (y * 16 + x) * 4;
            p[0] = c.b;
            p[1] = c.g;
            p[2] = c.r;
            p[3] = c.a;
        }
    TextureParams params;
    // Filter value 1 instead of the 0 used for point filtering: at one texel per pixel the picture
    // must still come out unblurred.
    params.minFilter = params.magFilter = 1;
    auto texture = render->CreateTexture(data, params);
    ASSERT_NE(texture, nullptr);

    const RenderState blend = Blend(kBlendSrcAlpha, kBlendInvSrcAlpha);
    // Draws one rectangle as two triangles that share the diagonal from corner 0 to corner 2, with
    // one colour on all corners. That shape is what allows the renderer to use its blitters. The
    // flag chooses texture and shader together, so the two cannot disagree.
    auto drawRect = [&](float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, Color c,
                        const RenderState& state, bool textured) {
        std::vector<RenderVertex> v = {
            {x0, y0, 0, u0, v0, c}, {x1, y0, 0, u1, v0, c}, {x1, y1, 0, u1, v1, c}, {x0, y1, 0, u0, v1, c}};
        std::vector<uint16_t> i = {0, 1, 2, 0, 2, 3};
        render->SetState(state);
        render->SetTexture(textured ? texture : nullptr);
        render->SetVertexBuffer(v.data(), int(v.size()));
        render->SetIndexBuffer(i.data(), int(i.size()));
        render->Submit(textured ? textureShader : colorShader);
    };
    const Color background(0x20, 0x30, 0x40);
    // The expected pixel: texel times tint, then laid over the background by the combined alpha. A
    // left bottom-row texel has red 230 and alpha 60; over background red 32 this gives (230 * 60
    // + 32 * 195) / 255 = 78. Each integer step rounds down, which is one reason the comparisons
    // allow a difference of 3.
    auto over = [&](Color top, Color tint) {
        auto mix = [&](int t, int k, int b) {
            const int src = t * k / 255, a = top.a * tint.a / 255;
            return uint8_t((src * a + b * (255 - a)) / 255);
        };
        return Color(mix(top.r, tint.r, background.r), mix(top.g, tint.g, background.g),
                     mix(top.b, tint.b, background.b));
    };

    // Texel for texel, one plain and one tinted.
    const Color tint(128, 200, 255);
    render->BeginFrame(0xFF203040);
    drawRect(5, 5, 21, 21, 0, 0, 1, 1, kWhite, blend, true);
    drawRect(30, 8, 46, 24, 0, 0, 1, 1, tint, blend, true);
    render->EndFrame();
    auto frame = Frame();
    // Misses are counted instead of asserted one by one, so a shifted picture gives one failure
    // and not up to 512.
    int wrong = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            wrong += Near(PixelAt(*frame, 5 + x, 5 + y), over(texel(x, y), kWhite), 3) ? 0 : 1;
            wrong += Near(PixelAt(*frame, 30 + x, 8 + y), over(texel(x, y), tint), 3) ? 0 : 1;
        }
    EXPECT_EQ(wrong, 0) << "pixels off their texel";
    // One pixel left of the rectangle, and below one pixel right of its last column, 20: the blit
    // must not spill over.
    EXPECT_TRUE(Near(PixelAt(*frame, 4, 5), background));
    EXPECT_TRUE(Near(PixelAt(*frame, 21, 20), background));

    // Cut by a scissor: what lies inside keeps its texels' places, the rest is not drawn.
    RenderState scissored = blend;
    scissored.scissorEnabled = 1;
    // The scissor covers x 9 to 38 and y 7 to 26 and so cuts the picture only at the left and the
    // top, by 6 columns and 4 rows.
    scissored.scissorPos = Word(9, 7);
    scissored.scissorSize = Word(30, 20);
    render->BeginFrame(0xFF203040);
    drawRect(3, 3, 19, 19, 0, 0, 1, 1, kWhite, scissored, true);
    render->EndFrame();
    frame = Frame();
    wrong = 0;
    for (int y = 3; y < 19; ++y)
        for (int x = 3; x < 19; ++x)
        {
            // The right and bottom edges of the scissor lie beyond the picture and need no test.
            // Inside, the texel is found from the picture's own corner (3, 3), not from the
            // scissor's.
            const bool inside = x >= 9 && y >= 7;
            wrong += Near(PixelAt(*frame, x, y), inside ? over(texel(x - 3, y - 3), kWhite) : background, 3) ? 0 : 1;
        }
    EXPECT_EQ(wrong, 0) << "pixels of the scissored picture";

    // Half-transparent fills meeting at a quarter pixel: every pixel whose centre lies inside
    // either is covered once (columns 3 to 39, rows 2 to 16).
    const Color fill(200, 40, 40, 128);
    render->BeginFrame(0xFF203040);
    // The first fill ends at 20.75, so it takes column 20, whose centre is 20.5, and the second
    // starts with column 21. At the far ends, column 39 is in and column 40, with its centre at
    // 40.5, is past 40.4.
    drawRect(3.25f, 2.25f, 20.75f, 17.25f, 0, 0, 1, 1, fill, blend, false);
    drawRect(20.75f, 2.25f, 40.4f, 17.25f, 0, 0, 1, 1, fill, blend, false);
    render->EndFrame();
    frame = Frame();
    wrong = 0;
    for (int y = 1; y < 19; ++y)
        for (int x = 1; x < 42; ++x)
        {
            const bool covered = x >= 3 && x <= 39 && y >= 2 && y <= 16;
            // Drawing white tinted by the fill gives the fill itself over the background. Red is
            // then 116 where a pixel is covered once, 158 if it were covered twice and 32 in a
            // gap, all far beyond the tolerance.
            wrong += Near(PixelAt(*frame, x, y), covered ? over(kWhite, fill) : background, 3) ? 0 : 1;
        }
    EXPECT_EQ(wrong, 0) << "pixels of the two fills";

    // Scaled up, half a texel inside its edges (as atlas pictures are drawn): across the
    // covered columns (2 to 39) the texels come once each, in order, none skipped.
    const float h = 0.5f / 16.0f;
    render->BeginFrame(0xFF203040);
    // A centre exactly on the left edge counts as covered, as column 2 at 2.5 does; one exactly on
    // the bottom edge does not, as with row 44 at 44.5. The samples below check both sides of each
    // edge.
    drawRect(2.5f, 3.25f, 40.25f, 44.5f, h, h, 1 - h, 1 - h, kWhite, blend, true);
    render->EndFrame();
    frame = Frame();
    EXPECT_TRUE(Near(PixelAt(*frame, 1, 10), background));
    EXPECT_TRUE(Near(PixelAt(*frame, 40, 10), background));
    EXPECT_TRUE(Near(PixelAt(*frame, 10, 2), background));
    EXPECT_TRUE(Near(PixelAt(*frame, 10, 44), background));
    EXPECT_FALSE(Near(PixelAt(*frame, 10, 3), background));
    EXPECT_FALSE(Near(PixelAt(*frame, 10, 43), background));
    // Starting at -1 forces the first covered pixel to show column 0.
    int previous = -1;
    for (int x = 2; x <= 39; ++x)
    {
        // Adding 7 before dividing by 15 rounds to the nearest column, so a green of 46 still
        // reads as column 3. Row 10 shows an opaque row of the picture, so no background is mixed
        // into the green.
        const int column = (PixelAt(*frame, x, 10).g + 7) / 15;
        EXPECT_TRUE(column == previous || column == previous + 1) << "column " << column << " at x " << x;
        previous = column;
    }
    // Together with the steps of at most one, ending at 15 proves that all 16 columns were seen.
    EXPECT_EQ(previous, 15);
}

TEST_F(RenderSystemTest, MutableTexturesUpdateAndStaticOnesDoNot)
{
    auto red = render->CreateData(4, 4);
    auto green = render->CreateData(4, 4);
    for (int p = 0; p < 16; ++p)
    {
        // Blue, green, red, alpha: opaque red here and opaque green in the next line.
        std::memcpy(red->GetData() + p * 4, "\x00\x00\xFF\xFF", 4);
        std::memcpy(green->GetData() + p * 4, "\x00\xFF\x00\xFF", 4);
    }
    auto mutableTexture = render->CreateTexture(red, {});
    TextureParams staticParams;
    staticParams.flags = TextureParams::kStatic;
    auto staticTexture = render->CreateTexture(red, staticParams);
    ASSERT_NE(mutableTexture, nullptr);
    ASSERT_NE(staticTexture, nullptr);
    EXPECT_EQ(staticTexture->GetFlags(), TextureParams::kStatic);

    // An update succeeds only on a texture that is not static and with data of the texture's own
    // size; 2 x 2 data for a 4 x 4 texture and null are refused through the return value.
    EXPECT_TRUE(mutableTexture->Update(green));
    EXPECT_FALSE(staticTexture->Update(green));
    EXPECT_FALSE(mutableTexture->Update(render->CreateData(2, 2)));
    EXPECT_FALSE(mutableTexture->Update(nullptr));

    render->BeginFrame(0xFF000000);
    DrawQuad(0, 0, 16, 16, kWhite, {}, mutableTexture);
    DrawQuad(16, 0, 32, 16, kWhite, {}, staticTexture);
    render->EndFrame();
    auto frame = Frame();
    // The refused updates must leave no trace either: the first texture shows the green it
    // accepted, the static one its original red.
    EXPECT_TRUE(Near(PixelAt(*frame, 8, 8), kGreen));
    EXPECT_TRUE(Near(PixelAt(*frame, 24, 8), kRed));
}

TEST_F(RenderSystemTest, TextureCreationErrors)
{
    EXPECT_EQ(render->CreateTexture(nullptr, {}), nullptr);
    EXPECT_TRUE(logger->Has(kLogError, "CreateTexture - Argument 'data' is null"));
    // A picture of 0 x 0 is refused as well, and the message then speaks of the format.
    EXPECT_EQ(render->CreateTexture(render->CreateData(0, 0), {}), nullptr);
    EXPECT_TRUE(logger->Has(kLogError, "CreateTexture - Texture format not valid"));
}

TEST_F(RenderSystemTest, DynamicBuffersDrawRangesAndGrow)
{
    // The vertex buffer starts with room for 4 and must grow for the 8 vertices below; the index
    // buffer is fixed but just large enough for its 12.
    auto vertices = render->CreateVertexBuffer({BufferParams::kResizable, 4});
    auto indices = render->CreateIndexBuffer({0, 12});
    ASSERT_NE(vertices, nullptr);
    ASSERT_NE(indices, nullptr);
    std::vector<RenderVertex> v;
    std::vector<uint16_t> i;
    Quad(0, 0, 16, 16, kRed, v, i);
    // Appends to the same lists, so this rectangle owns vertices 4 to 7 and the last six indices.
    Quad(32, 0, 48, 16, kGreen, v, i);
    vertices->Update(v.data(), 8, 0);
    EXPECT_EQ(vertices->GetCount(), 8);
    indices->Update(i.data(), 12, 0);

    render->BeginFrame(0xFF000000);
    // The second quad alone: vertices 4 to 7 with its indices made relative to them.
    const uint16_t relative[6] = {0, 1, 2, 0, 2, 3};
    // The range starts at vertex 4, and index 0 then means the first vertex of the range, not of
    // the buffer.
    render->SetVertexBuffer(vertices, 4, 4);
    render->SetIndexBuffer(relative, 6);
    render->Submit(colorShader);
    // Then both quads from the buffers whole.
    render->SetVertexBuffer(vertices);
    // Takes six indices from the start of the buffer, which are the two triangles of the first
    // rectangle.
    render->SetIndexBuffer(indices, 0, 6);
    render->Submit(colorShader);
    render->EndFrame();
    auto frame = Frame();
    EXPECT_TRUE(Near(PixelAt(*frame, 8, 8), kRed));
    EXPECT_TRUE(Near(PixelAt(*frame, 40, 8), kGreen));
    // Two triangles from each of the two draws.
    EXPECT_EQ(render->GetStats().triangles, 4u);
}

TEST_F(RenderSystemTest, IndicesPastTheVerticesAreDropped)
{
    std::vector<RenderVertex> v;
    std::vector<uint16_t> i;
    Quad(0, 0, 16, 16, kRed, v, i);
    // There are only four vertices, so index 200 points past them. The third triangle is left out,
    // while the two good ones before it are drawn and counted.
    i.insert(i.end(), {0, 1, 200});
    render->BeginFrame(0xFF000000);
    render->SetVertexBuffer(v.data(), int(v.size()));
    render->SetIndexBuffer(i.data(), int(i.size()));
    render->Submit(colorShader);
    render->EndFrame();
    EXPECT_TRUE(Near(PixelAt(*Frame(), 8, 8), kRed));
    EXPECT_EQ(render->GetStats().triangles, 2u);

    // A corner at infinity or not a number takes its triangle with it.
    std::vector<RenderVertex> odd = {{0, 0, 0, kGreen},
                                     {std::numeric_limits<float>::infinity(), 0, 0, kGreen},
                                     {0, 40, 0, kGreen},
                                     {std::numeric_limits<float>::quiet_NaN(), 0, 0, kGreen}};
    // Each triangle holds one bad corner, the first the infinite one and the second the one that
    // is not a number, so nothing may be drawn at all.
    const uint16_t oddIndices[6] = {0, 1, 2, 0, 3, 2};
    render->BeginFrame(0xFF000000);
    render->SetVertexBuffer(odd.data(), 4);
    render->SetIndexBuffer(oddIndices, 6);
    render->Submit(colorShader);
    render->EndFrame();
    EXPECT_TRUE(Near(PixelAt(*Frame(), 4, 4), kBlack));
}

TEST_F(RenderSystemTest, TopologiesOtherThanTriangles)
{
    render->BeginFrame(0xFF000000);
    // A strip of four vertices is two triangles.
    std::vector<RenderVertex> strip = {{0, 0, 0, kRed}, {16, 0, 0, kRed}, {0, 16, 0, kRed}, {16, 16, 0, kRed}};
    RenderState s;
    // In a strip every vertex after the second adds a triangle with the two before it: 4 - 2 = 2.
    s.topology = kTopologyTriangleStrip;
    render->SetState(s);
    render->SetVertexBuffer(strip.data(), 4);
    render->Submit(colorShader);
    // A horizontal line and two points.
    std::vector<RenderVertex> line = {{20, 30.5f, 0, kGreen}, {60, 30.5f, 0, kGreen}};
    s.topology = kTopologyLineList;
    render->SetState(s);
    render->SetVertexBuffer(line.data(), 2);
    render->Submit(colorShader);
    // The points fall on pixels 5 and 7; pixel 6 staying black shows that they are not joined into
    // a line.
    std::vector<RenderVertex> points = {{5.5f, 40.5f, 0, kBlue}, {7.5f, 40.5f, 0, kBlue}};
    s.topology = kTopologyPoints;
    render->SetState(s);
    render->SetVertexBuffer(points.data(), 2);
    render->Submit(colorShader);
    render->EndFrame();

    auto frame = Frame();
    EXPECT_TRUE(Near(PixelAt(*frame, 8, 8), kRed));
    EXPECT_TRUE(Near(PixelAt(*frame, 40, 30), kGreen));
    EXPECT_TRUE(Near(PixelAt(*frame, 5, 40), kBlue));
    EXPECT_TRUE(Near(PixelAt(*frame, 6, 40), kBlack));
    const RenderStats stats = render->GetStats();
    // The statistics keep triangles, lines and points apart, while drawCalls counts one for each
    // of the three submits.
    EXPECT_EQ(stats.triangles, 2u);
    EXPECT_EQ(stats.lines, 1u);
    EXPECT_EQ(stats.points, 2u);
    EXPECT_EQ(stats.drawCalls, 3u);
}

TEST_F(RenderSystemTest, UnknownTopologyDrawsTriangles)
{
    RenderState s;
    // An unknown topology is reported by SetState, but the draw still happens, as a list of
    // triangles.
    s.topology = 7;
    render->BeginFrame(0xFF000000);
    DrawQuad(0, 0, 16, 16, kRed, s);
    render->EndFrame();
    EXPECT_TRUE(logger->Has(kLogError, "SetState - Wrong PrimitiveTopology value"));
    EXPECT_TRUE(Near(PixelAt(*Frame(), 8, 8), kRed));
}

namespace
{
// This class and the ones after it implement the public interfaces without coming from the render
// system. They let the next test show that a binding checks the real type of an object before
// using it.
class ForeignVertexBuffer final : public IVertexBuffer
{
public:
    int GetCount() const override { return 0; }
    int GetFlags() const override { return 0; }
    BufferParams GetParams() const override { return {}; }
    void Update(const void*, int, int) override {}
};
class ForeignIndexBuffer final : public IIndexBuffer
{
public:
    int GetCount() const override { return 0; }
    int GetFlags() const override { return 0; }
    BufferParams GetParams() const override { return {}; }
    void Update(const void*, int, int) override {}
};
class ForeignShader final : public IShader
{
};
class ForeignTexture final : public ITexture
{
public:
    TextureSize GetSize() const override { return {}; }
    int GetFlags() const override { return 0; }
    TextureParams GetParams() const override { return {}; }
    bool Update(const std::shared_ptr<ITextureData>&) override { return false; }
};
} // namespace

TEST_F(RenderSystemTest, BadBindingsAreLoggedAndBindNothing)
{
    // One misuse and the text it must log. The calls are wrapped as functions so that they run
    // inside the loop, each with an empty log.
    struct Case
    {
        std::function<void()> call;
        const char* message; // nullptr: no message at all
    };
    const Case cases[] = {
        {[&] { render->SetVertexBuffer(static_cast<const RenderVertex*>(nullptr), 3); },
         "SetVertexBuffer - Argument 'data' is null"},
        {[&] { render->SetVertexBuffer(std::shared_ptr<IVertexBuffer>()); },
         "SetVertexBuffer - Argument 'vbuffer' is null"},
        {[&] { render->SetVertexBuffer(std::make_shared<ForeignVertexBuffer>(), 0, 1); },
         "SetVertexBuffer - Wrong vertex buffer type"},
        {[&] { render->SetIndexBuffer(static_cast<const uint16_t*>(nullptr), 3); },
         "SetIndexBuffer - Argument 'data' is null"},
        {[&] { render->SetIndexBuffer(std::shared_ptr<IIndexBuffer>()); },
         "SetIndexBuffer - Argument 'vbuffer' is null"},
        {[&] { render->SetIndexBuffer(std::make_shared<ForeignIndexBuffer>()); },
         "SetIndexBuffer - Wrong index buffer type"},
        {[&] { render->SetTexture(std::make_shared<ForeignTexture>()); }, "SetTexture - Wrong texture type"},
        {[&] { render->SetTexture(nullptr); }, nullptr},
        {[&] { render->Submit(nullptr); }, "Submit - Argument 'shader' is null"},
        {[&] { render->Submit(std::make_shared<ForeignShader>()); }, "Submit - Wrong shader type"},
        {[&] { EXPECT_EQ(render->CreateShader(2), nullptr); }, "CreateShader - Can't create shader for type 2"},
        {[&] {
             // A negative count gives no buffer; the check sits inside the call because the
             // returned pointer is not visible to the loop.
             EXPECT_EQ(render->CreateVertexBuffer({0, -1}), nullptr);
         },
         "CreateVertexBuffer - Can't create vertex buffer"},
    };
    for (const Case& c : cases)
    {
        // Clearing first lets the loop demand exactly one line per case, and so catches a misuse
        // that is reported twice.
        logger->lines.clear();
        c.call();
        if (c.message)
        {
            ASSERT_EQ(logger->lines.size(), 1u) << c.message;
            EXPECT_EQ(logger->lines[0].level, kLogError);
            EXPECT_NE(logger->TextAt(0).find(c.message), std::string::npos) << logger->TextAt(0);
            // The line starts at the reporting source file.
            EXPECT_EQ(logger->TextAt(0).rfind("SDLRenderSystem.cpp:", 0), 0u) << logger->TextAt(0);
        }
        else
            EXPECT_TRUE(logger->lines.empty());
    }

    // Nothing bound (a zero count binds nothing either): the draw is skipped.
    render->BeginFrame(0xFF000000);
    // The triangle is large enough to cover (4, 4), so black there means that it was not drawn.
    std::vector<RenderVertex> v = {{0, 0, 0, kRed}, {64, 0, 0, kRed}, {0, 48, 0, kRed}};
    render->SetVertexBuffer(v.data(), 0);
    render->Submit(colorShader);
    render->EndFrame();
    EXPECT_EQ(render->GetStats().drawCalls, 0u);
    EXPECT_TRUE(Near(PixelAt(*Frame(), 4, 4), kBlack));
}

TEST_F(RenderSystemTest, SubmitDropsTheBindings)
{
    // Submit uses up the bindings: the second call finds no vertices and is skipped without a draw
    // call. Code drawing the same geometry again has to bind it again.
    render->BeginFrame(0xFF000000);
    std::vector<RenderVertex> v = {{0, 0, 0, kRed}, {64, 0, 0, kRed}, {0, 48, 0, kRed}};
    render->SetVertexBuffer(v.data(), 3);
    render->Submit(colorShader);
    render->Submit(colorShader);
    render->EndFrame();
    EXPECT_EQ(render->GetStats().drawCalls, 1u);
}

TEST_F(RenderSystemTest, TransientGeometryStopsAtTheFrameLimit)
{
    // The number of whole vertices that fit in one frame's transient memory; it follows the size
    // of RenderVertex by itself.
    const int limit = int(SDLRenderSystem::kTransientVertexBytes / sizeof(RenderVertex));
    std::vector<RenderVertex> v(size_t(limit) + 300, RenderVertex(1, 1, 0, kRed));
    render->BeginFrame(0xFF000000);
    // 300 vertices more than fit: the binding is shortened to the limit instead of being refused,
    // so the draw still takes place.
    render->SetVertexBuffer(v.data(), int(v.size()));
    render->Submit(colorShader);
    // The frame's transient memory is used up: this one binds nothing.
    render->SetVertexBuffer(v.data(), 3);
    render->Submit(colorShader);
    render->EndFrame();
    RenderStats stats = render->GetStats();
    EXPECT_EQ(stats.drawCalls, 1u);
    // Whole-number division, because leftover vertices that do not fill a triangle are not
    // counted. All corners are the same point, yet the empty triangles count.
    EXPECT_EQ(stats.triangles, uint32_t(limit / 3));

    // The next frame has its memory again.
    render->BeginFrame(0xFF000000);
    render->SetVertexBuffer(v.data(), 3);
    render->Submit(colorShader);
    render->EndFrame();
    EXPECT_EQ(render->GetStats().drawCalls, 1u);
}

TEST_F(RenderSystemTest, DebugFlagsApplyFromTheNextFrame)
{
    // Bit 3 skips the draws. GetDebugFlags returns the new value at once, while the frame begun
    // next is still drawn as before.
    render->SetDebugFlags(1 << 3);
    EXPECT_EQ(render->GetDebugFlags(), 8);
    render->BeginFrame(0xFF000000);
    DrawQuad(0, 0, 16, 16, kRed);
    render->EndFrame();
    EXPECT_TRUE(Near(PixelAt(*Frame(), 8, 8), kRed));
    // Draws are skipped from here on.
    render->BeginFrame(0xFF000000);
    DrawQuad(0, 0, 16, 16, kRed);
    render->EndFrame();
    EXPECT_TRUE(Near(PixelAt(*Frame(), 8, 8), kBlack));

    // Wireframe: the outline of the rectangle, not its inside.
    render->SetDebugFlags(1 << 2);
    // An EndFrame without a BeginFrame lets the new flags take hold, so that the very next frame
    // is already drawn in wireframe.
    render->EndFrame();
    render->BeginFrame(0xFF000000);
    DrawQuad(4, 4, 40, 40, kRed);
    render->EndFrame();
    auto frame = Frame();
    // The sample lies away from the edges and from both diagonals of the rectangle, since in
    // wireframe the line between its two triangles may show too.
    EXPECT_TRUE(Near(PixelAt(*frame, 30, 12), kBlack));
    EXPECT_TRUE(Near(PixelAt(*frame, 20, 4), kRed));
}

TEST_F(RenderSystemTest, ResetStoresOnlyAChangedResolution)
{
    RenderResolution same = render->GetResolution();
    render->Reset(same);
    EXPECT_EQ(render->GetResolution(), same);
    RenderResolution vsync = same;
    // Only the flags differ from the current resolution, and that is enough for Reset to store it.
    vsync.flags |= RenderResolution::kVSync;
    render->Reset(vsync);
    EXPECT_TRUE(render->GetResolution().HasVSync());
    // Bits above the low byte do not count.
    RenderResolution high = vsync;
    // Equality compares just the low byte of the flags, so 0x100 makes no difference and a Reset
    // with it would count as unchanged.
    high.flags |= 0x100;
    EXPECT_EQ(high, vsync);

    RenderResolution smaller{32, 24, 0};
    render->Reset(smaller);
    EXPECT_EQ(render->GetResolution(), smaller);
}

TEST_F(RenderSystemTest, SdlLogOutputReachesTheRenderLog)
{
    // SDL's warnings and errors arrive with the prefixes WARN and CHECK, from which the callback
    // derives the log level. Messages of info level are not passed on.
    SDL_LogWarn(SDL_LOG_CATEGORY_RENDER, "texture %s", "trouble");
    SDL_LogError(SDL_LOG_CATEGORY_RENDER, "broken");
    SDL_LogInfo(SDL_LOG_CATEGORY_RENDER, "chatter");
    EXPECT_TRUE(logger->Has(kLogWarning, "WARN texture trouble"));
    EXPECT_TRUE(logger->Has(kLogError, "CHECK broken"));
    EXPECT_FALSE(logger->Has(kLogInfo, "chatter"));

    render.reset();
    // Cleared after the release, so lines written during shutdown do not count. The logger
    // outlives the render system here, and SDL's later output must no longer reach it.
    logger->lines.clear();
    SDL_LogWarn(SDL_LOG_CATEGORY_RENDER, "after");
    EXPECT_TRUE(logger->lines.empty());
}

TEST_F(RenderSystemTest, SdlLogOutputFromOtherThreadsWaitsForTheNextFrame)
{
    // SDL may log from its own threads; the render log belongs to the main thread, which takes
    // those lines over when it begins its next frame.
    std::thread([] {
        // The thread is joined before the checks, so both lines are certainly waiting by then and
        // the test does not depend on timing.
        SDL_LogWarn(SDL_LOG_CATEGORY_RENDER, "from a device thread");
        SDL_LogCritical(SDL_LOG_CATEGORY_RENDER, "lost on a device thread");
    }).join();
    EXPECT_FALSE(logger->Has(kLogWarning, "from a device thread"));
    render->BeginFrame(0);
    EXPECT_TRUE(logger->Has(kLogWarning, "WARN from a device thread"));
    EXPECT_TRUE(logger->Has(kLogError, "lost on a device thread"));
    render->EndFrame();
    // A second BeginFrame must add nothing, which shows that the waiting lines were removed when
    // they were delivered.
    const size_t lines = logger->lines.size();
    render->BeginFrame(0);
    EXPECT_EQ(logger->lines.size(), lines) << "each line is delivered once";
    render->EndFrame();

    // A burst is bounded; what is left of it is dropped rather than kept without end.
    std::thread([] {
        for (int i = 0; i < 1000; ++i)
            SDL_LogWarn(SDL_LOG_CATEGORY_RENDER, "burst");
    }).join();
    logger->lines.clear();
    render->BeginFrame(0);
    // 256 of the 1000 lines were kept and the other 744 dropped.
    EXPECT_EQ(logger->lines.size(), 256u);
    render->EndFrame();
}

TEST_F(RenderSystemTest, AFrameWritesAsPng)
{
    render->BeginFrame(0xFF000000);
    // Covers the left half at full height, so the two samples below tell the sides apart after the
    // round trip.
    DrawQuad(0, 0, 32, 48, kRed);
    render->EndFrame();
    auto frame = Frame();
    auto file = std::make_shared<rendertest::BufferStream>();
    // The frame is written to a stream in memory and loaded again from its bytes, so writer and
    // reader are tested together.
    ASSERT_TRUE(render->SaveTo(frame, file));
    auto back = render->LoadData(rendertest::ReadStream(file->bytes), false);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(Near(PixelAt(*back, 8, 8), kRed));
    EXPECT_TRUE(Near(PixelAt(*back, 40, 8), kBlack));
}

TEST_F(RenderSystemTest, ASecondRenderSystemKeepsItsOwnTexturesAndLog)
{
    SDL_Window* window = SDL_CreateWindow("second", 0, 0, 16, 16, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr);
    auto secondLogger = std::make_shared<RecordingLogger>();
    auto second = SDLRenderSystem::Create(0, 0, {}, {}, window, nullptr, secondLogger);
    ASSERT_NE(second, nullptr);
    auto data = second->CreateData(2, 2);
    auto foreign = second->CreateTexture(data, {});
    ASSERT_NE(foreign, nullptr);
    // The texture has the right class but belongs to the other render system. It must be refused
    // as a wrong type, because an SDL texture can be used only with the renderer that made it.
    render->SetTexture(foreign);
    EXPECT_TRUE(logger->Has(kLogError, "SetTexture - Wrong texture type"));

    // SDL's messages go to the newest render system, and back to the first when it goes.
    SDL_LogWarn(SDL_LOG_CATEGORY_RENDER, "to the second");
    // One render system receives SDL's output at a time: the second takes over when it is created,
    // and releasing it hands the output back to the first.
    EXPECT_TRUE(secondLogger->Has(kLogWarning, "to the second"));
    EXPECT_FALSE(logger->Has(kLogWarning, "to the second"));
    second.reset();
    // A texture outliving its render system is released without touching the renderer.
    foreign.reset();
    SDL_DestroyWindow(window);
    SDL_LogWarn(SDL_LOG_CATEGORY_RENDER, "to the first");
    EXPECT_TRUE(logger->Has(kLogWarning, "to the first"));
}

// A headless run that reads no frame back draws them without their pixels: the same draw calls,
// clipping and statistics as a run that fills them, an untouched surface, and no frame to read.
TEST(RenderSystemPixels, AHeadlessRunDrawnWithoutPixelsMakesTheSameDrawsAndFillsNothing)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    // What one run leaves behind, kept in plain values so that two runs can be compared after
    // their windows are gone.
    struct Drawn
    {
        RenderStats stats;
        bool surfaceTouched;
        bool frameRead;
        bool refusalLogged;
    };
    // Makes a complete run with a window, logger and render system of its own, so nothing passes
    // from one run to the other. The argument is the only difference: 1 fills the pixels, 0 leaves
    // them out.
    const auto draw = [](uint8_t headlessPixels) {
        SDL_Window* window = SDL_CreateWindow("pixels", 0, 0, 64, 48, SDL_WINDOW_HIDDEN);
        EXPECT_NE(window, nullptr) << SDL_GetError();
        auto logger = std::make_shared<RecordingLogger>();
        RenderOptions options;
        options.headlessPixels = headlessPixels;
        auto render = SDLRenderSystem::Create(0, kRenderApiAuto, {}, options, window, nullptr, logger);
        EXPECT_NE(render, nullptr);
        // Zeroed, so a run whose creation fails returns empty statistics and false flags.
        Drawn drawn{};
        if (!render)
            return drawn;
        render->SetMatrix(kMatrixProjection, Matrix4::Ortho(0, 0, 64, 48, 0, 1000, 0));
        auto colour = render->CreateShader(kShaderColor);
        auto textured = render->CreateShader(kShaderTexture);
        auto data = render->CreateData(2, 2);
        std::memset(data->GetData(), 0xFF, 16);
        TextureParams params;
        params.minFilter = params.magFilter = 0;
        auto texture = render->CreateTexture(data, params);

        render->BeginFrame(0xFF102030);
        // Every way a draw reaches the renderer: a filled rectangle, a copied picture, triangles,
        // a line and points.
        const auto submit = [&](std::vector<RenderVertex> vertices, std::vector<uint16_t> indices, int topology,
                                const std::shared_ptr<ITexture>& picture) {
            RenderState state;
            state.topology = topology;
            render->SetState(state);
            // A null picture unbinds the texture and also selects the colour shader at the Submit
            // below.
            render->SetTexture(picture);
            render->SetVertexBuffer(vertices.data(), int(vertices.size()));
            if (!indices.empty())
                render->SetIndexBuffer(indices.data(), int(indices.size()));
            render->Submit(picture ? textured : colour);
        };
        const std::vector<uint16_t> quad = {0, 1, 2, 0, 2, 3};
        submit({{0, 0, 0, 0, 0, kRed}, {16, 0, 0, 1, 0, kRed}, {16, 16, 0, 1, 1, kRed}, {0, 16, 0, 0, 1, kRed}}, quad,
               kTopologyTriangleList, nullptr);
        // A 2 x 2 picture on 2 x 2 pixels, the case of a plain copy.
        submit({{20, 0, 0, 0, 0, kWhite}, {22, 0, 0, 1, 0, kWhite}, {22, 2, 0, 1, 1, kWhite}, {20, 2, 0, 0, 1, kWhite}},
               quad, kTopologyTriangleList, texture);
        submit({{40, 30, 0, kRed}, {60, 30, 0, kGreen}, {40, 46, 0, kBlue}}, {}, kTopologyTriangleList, nullptr);
        submit({{20, 30.5f, 0, kGreen}, {60, 30.5f, 0, kGreen}}, {}, kTopologyLineList, nullptr);
        submit({{5.5f, 40.5f, 0, kBlue}, {7.5f, 40.5f, 0, kBlue}}, {}, kTopologyPoints, nullptr);
        render->EndFrame();

        drawn.stats = render->GetStats();
        // The software renderer draws into the window's surface, so its bytes show directly
        // whether anything was filled.
        const SDL_Surface* surface = SDL_GetWindowSurface(window);
        EXPECT_NE(surface, nullptr);
        if (surface)
        {
            const auto* bytes = static_cast<const uint8_t*>(surface->pixels);
            const size_t size = size_t(surface->pitch) * size_t(surface->h);
            // The background colour alone has bytes other than zero, so a filled run is certain to
            // be noticed.
            drawn.surfaceTouched = std::any_of(bytes, bytes + size, [](uint8_t b) { return b != 0; });
        }
        // Must come before the log check below, because this read is what causes the refusal to be
        // logged.
        drawn.frameRead = render->ReadFrame() != nullptr;
        drawn.refusalLogged = logger->Has(kLogError, "ReadFrame - This run's frames are drawn without their pixels");
        // Texture and shaders go before the render system that made them, and the window last.
        texture.reset();
        colour.reset();
        textured.reset();
        render.reset();
        SDL_DestroyWindow(window);
        return drawn;
    };
    const Drawn filled = draw(1);
    const Drawn unfilled = draw(0);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);

    EXPECT_TRUE(filled.surfaceTouched);
    EXPECT_TRUE(filled.frameRead);
    EXPECT_FALSE(filled.refusalLogged);
    EXPECT_FALSE(unfilled.surfaceTouched);
    EXPECT_FALSE(unfilled.frameRead);
    EXPECT_TRUE(unfilled.refusalLogged);
    for (const Drawn* drawn : {&filled, &unfilled})
    {
        // Five submits: the two rectangles give four triangles and the single one the fifth, then
        // one line and two points.
        EXPECT_EQ(drawn->stats.drawCalls, 5u);
        EXPECT_EQ(drawn->stats.triangles, 5u);
        EXPECT_EQ(drawn->stats.lines, 1u);
        EXPECT_EQ(drawn->stats.points, 2u);
    }
}

// Triangles drawn without pixels are counted as a filled run counts them: a triangle with a
// corner that the transform leaves off the finite plane (a coordinate not a number, infinite, or
// carried past the largest float) is dropped, one with only large corners is kept, whatever the
// model matrix (affine, projective, or holding a number that is not one).
TEST(RenderSystemPixels, TrianglesWithCornersOffTheFinitePlaneAreCountedAlikeWithoutPixels)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // With m[3] = 0.5 a corner at x = 30 gets w = 1 + 15 = 16. The result is still finite, so the
    // triangle has to be kept.
    Matrix4 projective = Matrix4::Identity();
    projective.m[3] = 0.5f; // w grows with x
    Matrix4 notANumber = Matrix4::Identity();
    // Zero times not a number is not a number either, so this spoils even corners with zero
    // coordinates, and both triangles of the case are dropped.
    notANumber.m[6] = nan;
    struct Case
    {
        const char* name;
        Matrix4 model;
        float x, y, z; // the first corner of the second of two triangles
        int topology;
        // The count expected from both runs, with and without pixels.
        uint32_t triangles;
    };
    // The scaled case starts from finite input: 1.0e30 * 1.0e10 is 1.0e40, above the largest float
    // of about 3.4e38, so it turns infinite only in the transform. This is why corners must be
    // tested after it and not before.
    const Case cases[] = {
        {"on screen", Matrix4::Identity(), 30, 10, 0, kTopologyTriangleList, 2},
        {"x not a number", Matrix4::Identity(), nan, 10, 0, kTopologyTriangleList, 1},
        {"y infinite", Matrix4::Identity(), 30, -inf, 0, kTopologyTriangleList, 1},
        {"z infinite", Matrix4::Identity(), 30, 10, inf, kTopologyTriangleList, 1},
        {"large but finite", Matrix4::Identity(), 1.0e30f, 10, 0, kTopologyTriangleList, 2},
        {"scaled past the largest float", Matrix4::Scale(1.0e10f), 1.0e30f, 10, 0, kTopologyTriangleList, 1},
        {"projective", projective, 30, 10, 0, kTopologyTriangleList, 2},
        {"projective, x not a number", projective, nan, 10, 0, kTopologyTriangleList, 1},
        {"model not a number", notANumber, 30, 10, 0, kTopologyTriangleList, 0},
        // A strip of the six corners: four triangles, three of them holding the fourth corner.
        {"strip", Matrix4::Identity(), 30, 10, 0, kTopologyTriangleStrip, 4},
        {"strip, x infinite", Matrix4::Identity(), inf, 10, 0, kTopologyTriangleStrip, 1},
    };
    // Draws the six corners of one case in a run of its own and returns its statistics; they stay
    // zero if the render system cannot be created.
    const auto draw = [](const Case& c, uint8_t headlessPixels) {
        SDL_Window* window = SDL_CreateWindow("finite", 0, 0, 64, 48, SDL_WINDOW_HIDDEN);
        EXPECT_NE(window, nullptr) << SDL_GetError();
        RenderOptions options;
        options.headlessPixels = headlessPixels;
        auto render = SDLRenderSystem::Create(0, kRenderApiAuto, {}, options, window, nullptr,
                                              std::make_shared<RecordingLogger>());
        EXPECT_NE(render, nullptr);
        RenderStats stats{};
        if (render)
        {
            render->SetMatrix(kMatrixProjection, Matrix4::Ortho(0, 0, 64, 48, 0, 1000, 0));
            render->SetMatrix(kMatrixModel, c.model);
            auto colour = render->CreateShader(kShaderColor);
            render->BeginFrame(0xFF000000);
            // The first triangle is sound in itself. The case's corner is vertex 3, so in a list
            // it spoils only the second triangle, while in a strip it belongs to 1-2-3, 2-3-4 and
            // 3-4-5 and leaves just 0-1-2.
            std::vector<RenderVertex> vertices = {{0, 0, 0, kRed},       {16, 0, 0, kRed},  {0, 16, 0, kRed},
                                                  {c.x, c.y, c.z, kRed}, {40, 10, 0, kRed}, {30, 30, 0, kRed}};
            RenderState state;
            state.topology = c.topology;
            render->SetState(state);
            render->SetVertexBuffer(vertices.data(), int(vertices.size()));
            render->Submit(colour);
            render->EndFrame();
            stats = render->GetStats();
            colour.reset();
            render.reset();
        }
        SDL_DestroyWindow(window);
        return stats;
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const RenderStats filled = draw(c, 1), unfilled = draw(c, 0);
        EXPECT_EQ(filled.triangles, c.triangles);
        EXPECT_EQ(unfilled.triangles, c.triangles);
        // A draw that loses all its triangles makes no draw call, which happens when the model
        // matrix itself is not a number.
        EXPECT_EQ(filled.drawCalls, c.triangles > 0 ? 1u : 0u);
        EXPECT_EQ(unfilled.drawCalls, filled.drawCalls);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
