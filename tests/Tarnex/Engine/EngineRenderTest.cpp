// The engine with its real render system, headless: start, frames, resizing and statistics.
#include "tests/Tarnex/Engine/EngineTestSupport.h"

#include "Tarnex/src/EngineGraphics.h"
#include "Tarnex/src/Render/SDL/SDLRenderSystem.h"
#include "tests/Tarnex/Graphics/GraphicsTestSupport.h"

#include <SDL.h>
#include <gtest/gtest.h>

using namespace Tarnex;
using namespace Tarnex::Test;

namespace
{
int s_renders = 0;
uint8_t s_colorAtRender[4] = {};
int s_materialAtRender = 0;
void CountRender() { ++s_renders; }

// The Linux engine as it is, with only the clock replaced.
class RenderingEngine : public LinuxEngine
{
public:
    RenderingEngine() : LinuxEngine(1, kArgs) { m_timer = std::make_shared<FakeTimer>(); }
    static constexpr const char* kArgs[] = {"quarrymoot"};
};

// The same on a fake 16:9 desktop of 1920 x 1080, drawing into a render system that keeps what
// it is given.
class WideDesktopEngine : public RenderingEngine
{
public:
    WideDesktopEngine()
    {
        m_platform = std::make_shared<FakePlatform>();
        // The graphics ask the platform for the desktop: made again over the fake one.
        InitGraphics();
    }
    ~WideDesktopEngine() override { ReleaseRender(); }
    bool CreateRender() override { return m_graphics->AttachRenderSystem(render); }

    std::shared_ptr<gfxtest::RecordingRenderSystem> render = std::make_shared<gfxtest::RecordingRenderSystem>();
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

// A run that turns a headless run's pixels off before the start gets a render system that fills
// none (its frame cannot be read back), while its frames are still drawn; by default they are
// filled and read back.
TEST(EngineRender, HeadlessPixelsTurnedOffBeforeTheStartReachTheRenderSystem)
{
    for (const bool filled : {true, false})
    {
        SCOPED_TRACE(filled ? "filled" : "without pixels");
        s_renders = 0;
        RenderingEngine engine;
        engine.SetState(ENG_CALLBACK_RENDER, &CountRender);
        if (!filled)
            engine.SetHeadlessPixels(false);
        engine.Init();
        ASSERT_TRUE(engine.GetGraphics() && engine.GetGraphics()->RenderSystem());
        engine.Update();
        engine.Render();
        EXPECT_EQ(s_renders, 1);
        auto& sdl = static_cast<SDLRenderSystem&>(*engine.GetGraphics()->RenderSystem());
        EXPECT_EQ(sdl.ReadFrame() != nullptr, filled);
        engine.Shutdown();
    }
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

namespace
{
IEngine* s_engine = nullptr;
void ReadColourAndMaterial()
{
    s_engine->GetColor(&s_colorAtRender[0], &s_colorAtRender[1], &s_colorAtRender[2], &s_colorAtRender[3]);
    s_materialAtRender = s_engine->GetMaterial();
}

int s_resized = 0;
void CountResizes()
{
    EngineEvent e;
    while (s_engine->PollEvent(&e))
        s_resized += e.Type() == kEventWindow && e.words[2] == kWindowResized;
}
} // namespace

TEST(EngineRender, EveryFrameStartsWithOpaqueWhiteAndTheAlphaMaterial)
{
    RenderingEngine engine;
    s_engine = &engine;
    engine.SetState(ENG_CALLBACK_RENDER, &ReadColourAndMaterial);
    engine.Init();
    engine.SetColor(1, 2, 3, 4);
    engine.SetMaterial(0);
    engine.Update();
    engine.Render();
    EXPECT_EQ(s_colorAtRender[0], 255);
    EXPECT_EQ(s_colorAtRender[3], 255);
    EXPECT_EQ(s_materialAtRender, 1);
    s_engine = nullptr;
}

TEST(EngineRender, AWindowResizedByTheUserIsFollowed)
{
    RenderingEngine engine;
    s_engine = &engine;
    s_resized = 0;
    engine.SetState(ENG_CALLBACK_UPDATE, &CountResizes);
    engine.Init();
    engine.Update();
    s_resized = 0;
    SDL_SetWindowSize(static_cast<SDL_Window*>(engine.GetWindow()->GetHandle()), 700, 500);
    engine.Update();
    EXPECT_EQ(s_resized, 1);
    int w = 0, h = 0;
    engine.GetWindowSize(&w, &h, nullptr);
    EXPECT_EQ(w, 700);
    EXPECT_EQ(h, 500);
    // Windowed, the logic size follows the window.
    engine.GetVideoMode(&w, &h, nullptr);
    EXPECT_EQ(w, 700);
    EXPECT_FALSE(engine.GetGraphics()->Video().IsViewportActive());
    engine.Update();
    EXPECT_EQ(s_resized, 1);
    s_engine = nullptr;
}

TEST(EngineRender, FullScreenLetterboxesTheLogicSizeOnAWideDesktop)
{
    WideDesktopEngine engine;
    engine.Init();
    engine.SetVideoMode(800, 600, 0, 0, false);
    int w = 0, h = 0, windowed = 1;
    engine.GetWindowSize(&w, &h, &windowed);
    EXPECT_EQ(w, 1920);
    EXPECT_EQ(h, 1080);
    EXPECT_EQ(windowed, 0);
    engine.GetVideoMode(&w, &h, nullptr);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    // 800 x 600 scaled by 1080 / 600 is 1440 x 1080, centred with 240 pixels either side.
    ASSERT_TRUE(engine.GetGraphics()->Video().IsViewportActive());
    const Viewport& vp = engine.GetGraphics()->Video().GetViewport();
    EXPECT_EQ(vp.x, 240);
    EXPECT_EQ(vp.y, 0);
    EXPECT_EQ(vp.width, 1440);
    EXPECT_EQ(vp.height, 1080);
    EXPECT_FLOAT_EQ(vp.scale, 1.8f);
    EXPECT_EQ(engine.GetEventQueue()->GetViewport().x, 240);
    engine.Update();
    engine.Render();
    EXPECT_EQ(engine.render->viewScissor.x, 240);
    EXPECT_EQ(engine.render->viewScissor.width, 1440);
    EXPECT_EQ(engine.render->viewScissor.height, 1080);
    EXPECT_EQ(engine.GetFpsCounter().renderedFrames, 1u);
}

namespace
{
IEngine* s_drawingEngine = nullptr;
void DrawDuringTheUpdate()
{
    s_drawingEngine->SetColor(1, 2, 3, 4);
    s_drawingEngine->DrawLine(0, 0, 10, 10);
}
} // namespace

TEST(EngineRender, AMinimisedWindowStillStartsEachFrameAfresh)
{
    // A game that draws in its update while the window is minimised: nothing is shown, and the
    // queue and the drawing state start afresh every frame instead of piling up.
    WideDesktopEngine engine;
    s_drawingEngine = &engine;
    engine.SetState(ENG_CALLBACK_UPDATE, &DrawDuringTheUpdate);
    engine.Init();
    ASSERT_TRUE(engine.GetWindow());
    static_cast<FakeWindow&>(*engine.GetWindow()).flags |= kWindowMinimized;
    for (int frame = 0; frame < 3; ++frame)
    {
        engine.Update();
        EXPECT_EQ(engine.GetGraphics()->Queue().VertexCount(), 2u) << "frame " << frame;
        engine.Render();
        EXPECT_EQ(engine.GetGraphics()->Queue().VertexCount(), 0u) << "frame " << frame;
        uint8_t red = 0;
        engine.GetColor(&red, nullptr, nullptr, nullptr);
        EXPECT_EQ(red, 255) << "frame " << frame;
    }
    EXPECT_EQ(engine.GetFpsCounter().renderedFrames, 0u);
    EXPECT_TRUE(engine.render->draws.empty());
    s_drawingEngine = nullptr;
}
