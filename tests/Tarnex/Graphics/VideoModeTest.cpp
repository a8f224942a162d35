// Sizing of the picture: letterboxing, video modes, display modes, statistics and the render
// transform handed to the render system and the event queue.
#include "tests/Tarnex/Graphics/GraphicsTestSupport.h"

#include "Tarnex/src/Graphics/Letterbox.h"

using namespace Tarnex;
using namespace gfxtest;

// Checks the letterbox arithmetic on its own from a table, then drives a graphics object whose
// window, platform, render system, event queue and logger can be set and read by the test. A mode
// request goes in through Video, and its effect is read back from the reported sizes, the
// viewport, the model matrix, the reset count, the log and the queued events. Later tests cover
// the display mode list, the counters, which are taken when a frame begins, and the conditions
// under which a frame may begin.
TEST(Letterbox, FitsTheLogicScreenIntoWindows)
{
    struct Case
    {
        uint16_t windowW, windowH, logicW, logicH;
        float scale;
        uint16_t x, y, w, h;
    };
    // The scale is the smaller of the two ratios, and the space left over is halved. For 800x600
    // in 1920x1080 the ratios are 2.4 and 1.8, so the picture is 1440 wide and starts at (1920 -
    // 1440) / 2 = 240. In 1024x1024 the width decides: 1.28, height 768, and y = 128.
    const Case cases[] = {
        {800, 600, 800, 600, 1.0f, 0, 0, 800, 600},       {1920, 1080, 1280, 720, 1.5f, 0, 0, 1920, 1080},
        {1920, 1080, 800, 600, 1.8f, 240, 0, 1440, 1080}, {1024, 1024, 800, 600, 1.28f, 0, 128, 1024, 768},
        {640, 480, 800, 600, 0.8f, 0, 0, 640, 480},       {1366, 768, 1024, 768, 1.0f, 171, 0, 1024, 768},
        {1000, 600, 800, 600, 1.0f, 100, 0, 800, 600},
    };
    for (const Case& c : cases)
    {
        const Letterbox fit = Letterbox::Fit(c.windowW, c.windowH, c.logicW, c.logicH);
        EXPECT_FLOAT_EQ(fit.scale, c.scale) << c.windowW << "x" << c.windowH;
        EXPECT_EQ(fit.x, c.x) << c.windowW << "x" << c.windowH;
        EXPECT_EQ(fit.y, c.y) << c.windowW << "x" << c.windowH;
        EXPECT_EQ(fit.width, c.w) << c.windowW << "x" << c.windowH;
        EXPECT_EQ(fit.height, c.h) << c.windowW << "x" << c.windowH;
    }
}

namespace
{
class VideoModeTest : public RecordingGraphics
{
protected:
    // Collects the logic size and the window size together, because the two come from separate
    // calls and may differ in full screen.
    void Sizes(int& logicW, int& logicH, int& windowW, int& windowH, int& windowed)
    {
        graphics->Video().GetVideoMode(&logicW, &logicH, &windowed);
        graphics->Video().GetWindowSize(&windowW, &windowH, nullptr);
    }
};
} // namespace

TEST_F(VideoModeTest, StartsAt800By600WindowedWithVerticalSync)
{
    int lw, lh, ww, wh, windowed;
    Sizes(lw, lh, ww, wh, windowed);
    EXPECT_EQ(lw, 800);
    EXPECT_EQ(lh, 600);
    EXPECT_EQ(ww, 800);
    EXPECT_EQ(wh, 600);
    EXPECT_EQ(windowed, 1);
    EXPECT_EQ(graphics->Video().VideoFlags(), VideoMode::kVsync);
}

TEST_F(VideoModeTest, BadLogicSizeIsRefused)
{
    // One zero side is enough for a refusal, which is logged and leaves the old size in place
    // without resetting the render system.
    graphics->Video().SetVideoMode(0, 600, 0, 0, true);
    EXPECT_EQ(logger->Count("SetVideoMode - Arguments 'width, height' is invalid"), 1);
    EXPECT_EQ(graphics->Video().LogicWidth(), 800);
    EXPECT_EQ(render->resets, 0);
}

TEST_F(VideoModeTest, SameModeTwiceResetsOnce)
{
    // Given 0 by 0 for the window, the window takes the logic size, as both log lines show. The
    // repeated request must add no reset, no log line and no second event.
    graphics->Video().SetVideoMode(1024, 768, 0, 0, true);
    graphics->Video().SetVideoMode(1024, 768, 0, 0, true);
    EXPECT_EQ(render->resets, 1);
    EXPECT_EQ(logger->Count("Set logic screen size to 1024x768"), 1);
    EXPECT_EQ(logger->Count("Set native screen size to 1024x768"), 1);
    EngineEvent e;
    ASSERT_TRUE(events->Poll(e));
    EXPECT_FALSE(events->Poll(e));
}

TEST_F(VideoModeTest, FullScreenLetterboxesOnTheDesktop)
{
    // The window takes the desktop size while the logic size stays as asked.
    graphics->Video().SetVideoMode(1280, 720, 0, 0, false);
    int lw, lh, ww, wh, windowed;
    Sizes(lw, lh, ww, wh, windowed);
    EXPECT_EQ(ww, 1920);
    EXPECT_EQ(wh, 1080);
    EXPECT_EQ(lw, 1280);
    EXPECT_EQ(lh, 720);
    EXPECT_EQ(windowed, 0);
    EXPECT_TRUE(window->GetFlag(kWindowFullscreen));
    // Both ratios are 1.5, so no bars are left, yet the viewport must be active because logic
    // pixels still have to be scaled.
    ASSERT_TRUE(graphics->Video().IsViewportActive());
    EXPECT_FLOAT_EQ(graphics->Video().GetViewport().scale, 1.5f);
    EXPECT_FLOAT_EQ(events->GetViewport().scale, 1.5f);
    // The model matrix scales logic pixels into the window.
    EXPECT_FLOAT_EQ(render->matrices[kMatrixModel][0], 1.5f);
}

TEST_F(VideoModeTest, FullScreenOnAWideDesktopCentresThePicture)
{
    graphics->Video().SetVideoMode(800, 600, 0, 0, false);
    const Viewport& vp = graphics->Video().GetViewport();
    EXPECT_EQ(vp.x, 240);
    EXPECT_EQ(vp.y, 0);
    EXPECT_EQ(vp.width, 1440);
    // Element 12 is the horizontal shift of the matrix: it moves the picture right by the width of
    // the left bar, (1920 - 800 * 1.8) / 2 = 240.
    EXPECT_FLOAT_EQ(render->matrices[kMatrixModel][12], 240.0f);
}

// In a window there is no letterboxing: where the two sizes asked for differ, the window size wins
// and becomes the logic size.
TEST_F(VideoModeTest, WindowedLogicSizeFollowsTheWindow)
{
    graphics->Video().SetVideoMode(800, 600, 1024, 768, true);
    int lw, lh, ww, wh, windowed;
    Sizes(lw, lh, ww, wh, windowed);
    EXPECT_EQ(ww, 1024);
    EXPECT_EQ(wh, 768);
    EXPECT_EQ(lw, 1024);
    EXPECT_EQ(lh, 768);
    EXPECT_FALSE(graphics->Video().IsViewportActive());
}

TEST_F(VideoModeTest, WindowThatKeepsItsSizeIsReadBack)
{
    // The window will not take the new size, so both sizes must come from what it really has and
    // not from the request.
    window->fixedSize = true;
    graphics->Video().SetVideoMode(1024, 768, 0, 0, true);
    EXPECT_EQ(graphics->Video().WindowWidth(), 800);
    EXPECT_EQ(graphics->Video().LogicWidth(), 800);
}

TEST_F(VideoModeTest, UserResizedWindowIsFollowed)
{
    EXPECT_FALSE(graphics->Video().FollowWindowSize());
    // Writing the size straight into the window bypasses SetVideoMode, as a user's resize does.
    // The call before it returned false because nothing had changed yet.
    window->width = 1000;
    window->height = 700;
    EXPECT_TRUE(graphics->Video().FollowWindowSize());
    EXPECT_EQ(graphics->Video().LogicWidth(), 1000);
    EXPECT_EQ(graphics->Video().LogicHeight(), 700);
    EngineEvent e;
    ASSERT_TRUE(events->Poll(e));
    EXPECT_EQ(e.Type(), uint32_t(kEventWindow));
}

TEST_F(VideoModeTest, DisplayModesAreOfferedSmallestFirst)
{
    // Given largest first, so that the order checked below can only come from sorting.
    platform->modes = {{1920, 1080, 32}, {1280, 720, 32}, {800, 600, 32}};
    graphics->InitGraphics();
    ASSERT_EQ(graphics->Video().GetDisplayModeCount(), 3);
    const int expected[3][2] = {{800, 600}, {1280, 720}, {1920, 1080}};
    for (int i = 0; i < 3; ++i)
    {
        int w = 0, h = 0, bpp = 0;
        ASSERT_TRUE(graphics->Video().GetDisplayMode(i, &w, &h, &bpp));
        EXPECT_EQ(w, expected[i][0]);
        EXPECT_EQ(h, expected[i][1]);
        EXPECT_EQ(bpp, 32);
    }
    // Valid indices run from 0 to 2; one step outside on either side is refused.
    EXPECT_FALSE(graphics->Video().GetDisplayMode(-1, nullptr, nullptr, nullptr));
    EXPECT_FALSE(graphics->Video().GetDisplayMode(3, nullptr, nullptr, nullptr));
    int dw = 0, dh = 0;
    graphics->Video().GetDesktopSize(&dw, &dh);
    EXPECT_EQ(dw, 1920);
    EXPECT_EQ(dh, 1080);
}

TEST_F(VideoModeTest, RenderStatsStayFixedWithinAFrame)
{
    render->stats = {7, 1, 2, 3, 4, 5000};
    ASSERT_TRUE(graphics->BeginFrame());
    int counters[5] = {}, textures[2] = {};
    graphics->GetRenderStats(counters, textures);
    // The second counter is a weighted sum, 1 + 2 * 2 + 3 * 3 = 14, and the three numbers in it
    // follow singly in reverse order.
    const int expected[5] = {7, 1 + 2 * 2 + 3 * 3, 3, 2, 1};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(counters[i], expected[i]) << i;
    EXPECT_EQ(textures[0], 5000);
    EXPECT_EQ(textures[1], 4);
    // Changed in the middle of the frame: the counters must stay at 7 until the next BeginFrame
    // takes the new values.
    render->stats = {99, 99, 99, 99, 99, 99};
    graphics->GetRenderStats(counters, nullptr);
    EXPECT_EQ(counters[0], 7);
    graphics->EndFrame();
    ASSERT_TRUE(graphics->BeginFrame());
    graphics->GetRenderStats(counters, nullptr);
    EXPECT_EQ(counters[0], 99);
}

TEST_F(VideoModeTest, ResourceStatsCountByType)
{
    const int data = graphics->Pictures().CreateImageData(4, 4);
    graphics->Images().CreateImage(data, 0);
    graphics->Materials().CreateMaterial();
    int counters[8] = {};
    graphics->GetResourceStats(counters);
    // The first counter is the total of those after it: 1 + 1 + 4 = 6.
    const int expected[8] = {6, 1, 1, 4, 0, 0, 0, 0};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(counters[i], expected[i]) << i;
    graphics->GetResourceStats(nullptr);
}

TEST_F(VideoModeTest, FramesAreSkippedWhileMinimisedOrRefused)
{
    window->flags |= kWindowMinimized;
    EXPECT_FALSE(graphics->BeginFrame());
    // Cleared again so that the next refusal can come from the render system alone.
    window->flags &= ~kWindowMinimized;
    render->beginAnswer = false;
    EXPECT_FALSE(graphics->BeginFrame());
    render->beginAnswer = true;
    EXPECT_TRUE(graphics->BeginFrame());
    // An accepted frame starts with the view scissor off.
    EXPECT_EQ(render->viewScissor.enabled, 0);
}

TEST_F(VideoModeTest, StubsLogAndAnswerTheirFixedValues)
{
    graphics->Video().SetGraphicsScale(2.0f);
    graphics->DebugOutput(u"x");
    EXPECT_EQ(graphics->Pictures().ScreenCapture(), -1);
    EXPECT_EQ(logger->Count("SetGraphicsScale not implemented"), 1);
    EXPECT_EQ(logger->Count("DebugOutput - Unimplemented"), 1);
    EXPECT_EQ(logger->Count("ScreenCapture - Unimplemented"), 1);
    int w = 0, h = 0;
    EXPECT_EQ(graphics->GetMaxTextureSize(&w, &h), 1);
    EXPECT_EQ(w, 4096);
    EXPECT_EQ(h, 4096);
}
