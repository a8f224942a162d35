// A fixture over the engine in headless mode, inside a fresh working folder: frames drawn through
// the framework are rendered by SDL's software renderer and read back (QM_FRAME_DIR keeps them as
// PNG files).
#pragma once

#include "Tarnex/src/EngineGraphics.h"
#include "Tarnex/src/LinuxEngine.h"
#include "Tarnex/src/Render/SDL/SDLRenderSystem.h"
#include "framework/engBaseObject.h"
#include "tests/Tarnex/IO/WorkingFolder.h"
#include "tests/Tarnex/Render/FrameDump.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

class HeadlessFrameEngine : public Tarnex::LinuxEngine
{
public:
    HeadlessFrameEngine() : LinuxEngine(1, kArgs) {}
    static constexpr const char* kArgs[] = {"quarrymoot"};
};

class HeadlessFrameFixture : public ::testing::Test
{
protected:
    static constexpr int kWidth = 160, kHeight = 120;

    // Files the engine should see are put into the working folder before this runs (the engine
    // keeps the folder listings it has read).
    void SetUp() override
    {
        engine = std::make_unique<HeadlessFrameEngine>();
        engSetEngine(engine.get());
        engine->Init();
        ASSERT_TRUE(engine->GetGraphics() && engine->GetGraphics()->RenderSystem());
        const vec2i size = ScreenSize();
        engine->SetVideoMode(size.x, size.y, size.x, size.y, true);
        engine->SetState(ENG_CALLBACK_RENDER, &RenderCallback);
        engine->Update();
    }
    // The window's size; kWidth by kHeight unless a fixture needs another.
    virtual vec2i ScreenSize() const { return {kWidth, kHeight}; }
    void TearDown() override
    {
        engine->Shutdown();
        engSetEngine(nullptr);
        engine.reset();
    }

    // Renders one frame with draw as the application's drawing and reads it back.
    std::shared_ptr<Tarnex::ITextureData> Frame(const std::function<void()>& draw)
    {
        CurrentDraw() = &draw;
        engine->Render();
        CurrentDraw() = nullptr;
        auto& sdl = static_cast<Tarnex::SDLRenderSystem&>(*engine->GetGraphics()->RenderSystem());
        auto frame = sdl.ReadFrame();
        EXPECT_NE(frame, nullptr);
        pixeltest::DumpFrameIfAsked(sdl, frame, m_frames);
        return frame;
    }

    iotest::WorkingFolder work;
    int m_frames = 0;
    std::unique_ptr<HeadlessFrameEngine> engine;

private:
    static const std::function<void()>*& CurrentDraw()
    {
        static const std::function<void()>* s_draw = nullptr;
        return s_draw;
    }
    static void RenderCallback()
    {
        if (CurrentDraw())
            (*CurrentDraw())();
    }
};
