// Whole frames drawn through the engine's operations on the headless renderer and read back:
// what the player would see.
#include "tests/Tarnex/Graphics/GraphicsTestSupport.h"

#include "Tarnex/src/Graphics/Material.h"

using namespace Tarnex;
using namespace gfxtest;

namespace
{
// Draws whole frames and checks single pixels of the picture read back, so that blending,
// clipping, scaling and buffer growth are tested by their result. A test begins the frame, draws
// with Rect or the engine's calls, and lets FinishFrame return the picture for PixelAt. Near
// allows for small rounding differences. The chosen pixels lie well inside or outside the shapes,
// since the exact edge depends on the rasteriser.
class DrawnFrameTest : public HeadlessGraphics
{
protected:
    void Rect(float x0, float y0, float x1, float y1, uint32_t argb)
    {
        const float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
        const uint32_t colors[4] = {argb, argb, argb, argb};
        graphics->Draw().DrawQuadColored(xs, ys, colors);
    }
};

const Color kBlack(0, 0, 0), kRed(255, 0, 0), kGreen(0, 255, 0), kBlue(0, 0, 255);
} // namespace

TEST_F(DrawnFrameTest, ShapesImagesAndColours)
{
    ASSERT_TRUE(graphics->BeginFrame());
    Rect(10, 10, 50, 50, 0xFFFF0000u);
    graphics->Draw().SetColorRGB(0, 0, 255);
    const float xs[3] = {60, 100, 60}, ys[3] = {10, 10, 50};
    graphics->Draw().DrawTriangle(xs, ys);
    // The image is white; the current colour tints it green.
    const int image = graphics->Images().CreateImage(SolidImageData(20, 20, 0xFFFFFFFFu), 0);
    graphics->Draw().SetColor(0, 255, 0, 255);
    graphics->Draw().DrawImage(image, 110, 20, 0);
    auto frame = FinishFrame();
    EXPECT_TRUE(Near(PixelAt(*frame, 30, 30), kRed));
    EXPECT_TRUE(Near(PixelAt(*frame, 65, 15), kBlue));
    // The triangle's long side runs from (100, 10) to (60, 50), where x + y is 110. This pixel
    // sums to 140 and lies beyond it though inside the bounding box, while (65, 15) sums to 80 and
    // is covered.
    EXPECT_TRUE(Near(PixelAt(*frame, 95, 45), kBlack));
    EXPECT_TRUE(Near(PixelAt(*frame, 120, 30), kGreen));
    EXPECT_TRUE(Near(PixelAt(*frame, 5, 5), kBlack));
    EXPECT_TRUE(Near(PixelAt(*frame, 135, 30), kBlack));
}

TEST_F(DrawnFrameTest, ClipRectangleCutsLaterDrawing)
{
    ASSERT_TRUE(graphics->BeginFrame());
    Rect(0, 60, 160, 120, 0xFF0000FFu);
    // The clip leaves x 20 to 60 and y 20 to 40 open. The blue drawn before it must survive, so
    // the clip has to take effect in drawing order and not for the whole frame.
    graphics->Draw().SetClipRect(20, 20, 40, 20);
    Rect(0, 0, 160, 60, 0xFFFF0000u);
    // An empty rectangle lifts the clip, otherwise the green square, which lies outside it, would
    // not appear.
    graphics->Draw().SetClipRect(0, 0, 0, 0);
    Rect(100, 80, 120, 100, 0xFF00FF00u);
    auto frame = FinishFrame();
    EXPECT_TRUE(Near(PixelAt(*frame, 30, 30), kRed));
    EXPECT_TRUE(Near(PixelAt(*frame, 10, 30), kBlack));
    EXPECT_TRUE(Near(PixelAt(*frame, 30, 45), kBlack));
    EXPECT_TRUE(Near(PixelAt(*frame, 10, 70), kBlue));
    EXPECT_TRUE(Near(PixelAt(*frame, 110, 90), kGreen));
}

TEST_F(DrawnFrameTest, MaterialsBlend)
{
    ASSERT_TRUE(graphics->BeginFrame());
    Rect(0, 0, 160, 120, 0xFF800000u);
    // Half-transparent green: over the dark red, alpha blending halves both.
    Rect(10, 10, 40, 40, 0x8000FF00u);
    graphics->Materials().SetMaterial(Material::kAdditive);
    Rect(60, 10, 90, 40, 0x8000FF00u);
    graphics->Materials().SetMaterial(Material::kSolid);
    Rect(110, 10, 140, 40, 0xFF0000FFu);
    auto frame = FinishFrame();
    // Alpha 0x80 is about one half: red 128 drops to 64 and green 255 gives 128. Additive keeps
    // red at 128 and adds the same 128 of green. The tolerance of 4 covers the rounding.
    EXPECT_TRUE(Near(PixelAt(*frame, 25, 25), Color(64, 128, 0), 4));
    EXPECT_TRUE(Near(PixelAt(*frame, 75, 25), Color(128, 128, 0), 4));
    EXPECT_TRUE(Near(PixelAt(*frame, 125, 25), kBlue));
    EXPECT_TRUE(Near(PixelAt(*frame, 75, 80), Color(128, 0, 0), 4));
}

TEST_F(DrawnFrameTest, IndexedFanWithPerVertexColours)
{
    ASSERT_TRUE(graphics->BeginFrame());
    const BatchVertex v[4] = {{20, 20, 0, 0, 0xFF00FF00u},
                              {100, 20, 0, 0, 0xFF00FF00u},
                              {100, 100, 0, 0, 0xFF00FF00u},
                              {20, 100, 0, 0, 0xFF00FF00u}};
    const uint16_t fan[4] = {0, 1, 2, 3};
    // The two fan triangles meet on the diagonal from (20, 20) to (100, 100). One pixel is tested
    // on each side of it, so a missing triangle would show.
    graphics->Draw().DrawBatchIndexed(-1, 5, v, 4, fan, 2);
    auto frame = FinishFrame();
    EXPECT_TRUE(Near(PixelAt(*frame, 30, 90), kGreen));
    EXPECT_TRUE(Near(PixelAt(*frame, 90, 30), kGreen));
    EXPECT_TRUE(Near(PixelAt(*frame, 110, 60), kBlack));
}

TEST_F(DrawnFrameTest, OverlayBorderIsGreen)
{
    graphics->Overlay().SetDebugDrawFlags(2);
    ASSERT_TRUE(graphics->BeginFrame());
    auto frame = FinishFrame();
    // The top edge runs along logic row 1; the rasteriser may put it a row either side.
    bool top = false;
    for (int y = 0; y <= 2; ++y)
        top |= Near(PixelAt(*frame, 80, y), kGreen);
    EXPECT_TRUE(top);
    // On a 160 x 120 screen this point lies on the diagonal, as 60 * 120 / 160 = 45, so the
    // border's lines also cross the middle. The pixel (80, 30) lies off both diagonals.
    EXPECT_TRUE(Near(PixelAt(*frame, 60, 45), kGreen));
    EXPECT_TRUE(Near(PixelAt(*frame, 80, 30), kBlack));
}

TEST_F(DrawnFrameTest, FullScreenKeepsTheLogicSizeLetterboxed)
{
    // A 16:9 logic screen full screen on the dummy driver's 1024 x 768 desktop: scaled by 6.4 to
    // 1024 x 576, with bars of 96 pixels above and below.
    constexpr uint16_t kLogicW = 160, kLogicH = 90;
    graphics->Video().SetVideoMode(kLogicW, kLogicH, 0, 0, false);
    int desktopW = 0, desktopH = 0;
    graphics->Video().GetDesktopSize(&desktopW, &desktopH);
    ASSERT_EQ(desktopW, 1024) << "SDL's dummy video driver reports a 1024 x 768 desktop";
    ASSERT_EQ(desktopH, 768);
    EXPECT_EQ(graphics->Video().LogicWidth(), kLogicW);
    EXPECT_EQ(graphics->Video().LogicHeight(), kLogicH);
    EXPECT_EQ(graphics->Video().WindowWidth(), 1024);
    ASSERT_TRUE(graphics->Video().IsViewportActive());
    const Viewport& viewport = graphics->Video().GetViewport();
    EXPECT_EQ(viewport.x, 0);
    // 90 rows at 6.4 make 576, and half of the remaining 768 - 576 = 192 is 96.
    EXPECT_EQ(viewport.y, 96);
    EXPECT_EQ(viewport.width, 1024);
    EXPECT_EQ(viewport.height, 576);

    ASSERT_TRUE(graphics->BeginFrame());
    // The whole logic screen in red, one logic pixel (6.4 window pixels) in from each edge.
    Rect(1, 1, kLogicW - 1, kLogicH - 1, 0xFFFF0000u);
    auto frame = FinishFrame();
    ASSERT_EQ(frame->GetWidth(), 1024);
    ASSERT_EQ(frame->GetHeight(), 768);
    EXPECT_TRUE(Near(PixelAt(*frame, 512, 384), kRed));
    // Window row 110 is (110 - 96) / 6.4, about 2.2 logic rows down, and row 657 about 87.7, both
    // within the painted rows 1 to 89. Row 99 is about 0.5 and falls in the unpainted first row.
    EXPECT_TRUE(Near(PixelAt(*frame, 512, 110), kRed)) << "just inside the top of the logic screen";
    EXPECT_TRUE(Near(PixelAt(*frame, 512, 657), kRed)) << "just inside its bottom";
    EXPECT_TRUE(Near(PixelAt(*frame, 512, 48), kBlack)) << "the bar above";
    EXPECT_TRUE(Near(PixelAt(*frame, 512, 99), kBlack)) << "the logic screen's unpainted first row";
    EXPECT_TRUE(Near(PixelAt(*frame, 512, 720), kBlack)) << "the bar below";
}

TEST_F(DrawnFrameTest, FrameLargerThanTheFirstVertexBufferIsDrawnWhole)
{
    ASSERT_TRUE(graphics->BeginFrame());
    // 4,000 quads, 24,000 vertices: more than the buffer made with the renderer holds; the
    // last ones, past its first size, must reach the screen too.
    for (int i = 0; i < 3999; ++i)
        Rect(float(i % 40) * 4, 0, float(i % 40) * 4 + 4, 60, i < 3960 ? 0xFF0000FFu : 0xFFFF0000u);
    Rect(80, 70, 120, 110, 0xFF00FF00u);
    EXPECT_EQ(graphics->Queue().VertexCount(), 24000u);
    // Untextured quads with one material join into a single batch, so the whole frame goes out as
    // one large draw.
    EXPECT_EQ(graphics->Queue().Batches().size(), 1u);
    auto frame = FinishFrame();
    EXPECT_TRUE(Near(PixelAt(*frame, 100, 90), kGreen));
    EXPECT_TRUE(Near(PixelAt(*frame, 50, 30), kRed));
    EXPECT_TRUE(Near(PixelAt(*frame, 50, 90), kBlack));
}
