// A fixture for what the player sees: the real engine in a fresh working folder, drawing with
// SDL's software renderer off screen. A frame is drawn by a function the test hands over and read
// back (QM_FRAME_DIR keeps the frames as PNG files).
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

class HeadlessFrameFixture : public ::testing::Test
{
protected:
    // Starts the engine with a window of that size; files the test puts in the working folder
    // before are seen by the engine.
    void StartEngine(int width, int height)
    {
        static const char* const kArgs[] = {"quarrymoot"};
        engine = std::make_unique<Tarnex::LinuxEngine>(1, kArgs);
        engSetEngine(engine.get());
        engine->Init();
        ASSERT_TRUE(engine->GetGraphics() && engine->GetGraphics()->RenderSystem());
        engine->SetVideoMode(width, height, width, height, true);
        engine->SetState(ENG_CALLBACK_RENDER, &RenderCallback);
        engine->Update();
    }
    void TearDown() override
    {
        if (!engine)
            return;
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
    std::unique_ptr<Tarnex::LinuxEngine> engine;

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

    int m_frames = 0;
};
