// Fixtures of the tests that draw frames through the framework on the real engine, headless, and
// read them back (QM_FRAME_DIR keeps them as PNG files): a 160 × 120 window in a fresh working
// folder, optionally with the game's own pictures copied there first.
#pragma once

#include "Tarnex/portable/Color.h"
#include "Tarnex/src/EngineGraphics.h"
#include "Tarnex/src/LinuxEngine.h"
#include "Tarnex/src/Render/SDL/SDLRenderSystem.h"
#include "core/Color4i.h"
#include "framework/engBaseObject.h"
#include "framework/engImageManager.h"
#include "tests/Tarnex/IO/WorkingFolder.h"
#include "tests/Tarnex/Render/FrameDump.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

namespace headlesstest
{
class HeadlessEngine : public Tarnex::LinuxEngine
{
public:
    HeadlessEngine() : LinuxEngine(1, kArgs) {}
    static constexpr const char* kArgs[] = {"quarrymoot"};
};

inline const std::function<void()>* s_draw = nullptr;
inline void RenderCallback()
{
    if (s_draw)
        (*s_draw)();
}

class DrawnFrameTest : public ::testing::Test
{
protected:
    static constexpr int kWidth = 160, kHeight = 120;

    void SetUp() override
    {
        engine = std::make_unique<HeadlessEngine>();
        engSetEngine(engine.get());
        engine->Init();
        ASSERT_TRUE(engine->GetGraphics() && engine->GetGraphics()->RenderSystem());
        engine->SetVideoMode(kWidth, kHeight, kWidth, kHeight, true);
        engine->SetState(ENG_CALLBACK_RENDER, &RenderCallback);
        engine->Update();
    }
    void TearDown() override
    {
        manager.reset();
        engine->Shutdown();
        engSetEngine(nullptr);
        engine.reset();
    }

    // Renders one frame with draw as the application's drawing and reads it back.
    std::shared_ptr<Tarnex::ITextureData> Frame(const std::function<void()>& draw)
    {
        s_draw = &draw;
        engine->Render();
        s_draw = nullptr;
        auto& sdl = static_cast<Tarnex::SDLRenderSystem&>(*engine->GetGraphics()->RenderSystem());
        auto frame = sdl.ReadFrame();
        EXPECT_NE(frame, nullptr);
        pixeltest::DumpFrameIfAsked(sdl, frame, m_frames);
        return frame;
    }

    static Tarnex::Color Rgb(const Color4i& c) { return Tarnex::Color(uint8_t(c.r), uint8_t(c.g), uint8_t(c.b)); }

    iotest::WorkingFolder work;
    int m_frames = 0;
    std::unique_ptr<HeadlessEngine> engine;
    std::unique_ptr<engImageManager> manager = std::make_unique<engImageManager>();
};

// The game's own pictures in the working folder, put there before the engine starts (the engine
// keeps the folder listings it has read).
class ShippedPicturesTest : public DrawnFrameTest
{
protected:
    void SetUp() override
    {
        const std::filesystem::path content = std::filesystem::path(std::getenv("QM_SOURCE_DIR")) / "content";
        std::filesystem::copy(content / "gfx", "gfx", std::filesystem::copy_options::recursive);
        DrawnFrameTest::SetUp();
    }
};
} // namespace headlesstest
