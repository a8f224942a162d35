// The engine with its real render system, headless: start, frames, resizing and statistics.
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

using namespace Tarnex;
using namespace Tarnex::Test;

namespace
{
int s_renders = 0;
void CountRender()
{
    ++s_renders;
}

// The Linux engine as it is, with only the clock replaced.
class RenderingEngine : public LinuxEngine
{
public:
    RenderingEngine() : LinuxEngine(1, kArgs) { m_timer = std::make_shared<FakeTimer>(); }
    static constexpr const char* kArgs[] = {"quarrymoot"};
};
} // namespace

TEST(EngineRender, StartsRendersAndShutsDownHeadless)
{
    s_renders = 0;
    RenderingEngine engine;
    engine.SetState(ENG_CALLBACK_RENDER, &CountRender);
    DrainLog(engine);
    engine.Init();
    std::vector<LogLine> lines = DrainLog(engine);
    EXPECT_EQ(CountContaining(lines, u"[System] Render created"), 1);
    EXPECT_EQ(CountContaining(lines, u"Init failed"), 0);
    ASSERT_TRUE(engine.GetWindow());
    for (int i = 0; i < 3; ++i)
    {
        engine.Update();
        engine.Render();
    }
    EXPECT_EQ(s_renders, 3);
    EXPECT_EQ(engine.GetFpsCounter().renderedFrames, 3u);
    int width = 0, height = 0;
    EXPECT_EQ(engine.GetMaxTextureSize(&width, &height), 1);
    EXPECT_GT(width, 0);
    EXPECT_GE(engine.GetState(ENG_DRAW_CALLS), 0);

    int api = engine.GetState(ENG_GRAPHICS_API);
    engine.SetState(ENG_GRAPHICS_API, api == 5 ? 7 : 5);
    EXPECT_EQ(engine.GetState(ENG_GRAPHICS_API), api);
    EXPECT_EQ(CountContaining(DrainLog(engine), u"Can't change GraphicsApi after init"), 1);

    engine.Shutdown();
    EXPECT_FALSE(engine.GetWindow());
    engine.Render();
    EXPECT_EQ(s_renders, 3);
}

TEST(EngineRender, VideoModeChangesReachTheWindow)
{
    RenderingEngine engine;
    engine.Init();
    engine.SetVideoMode(640, 480, 0, 0, true);
    int w = 0, h = 0, windowed = 0;
    engine.GetWindowSize(&w, &h, &windowed);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_EQ(windowed, 1);
    EXPECT_EQ(engine.GetWindow()->GetWidth(), 640);
    engine.Update();
    engine.GetVideoMode(&w, &h, nullptr);
    EXPECT_EQ(w, 640);
}
