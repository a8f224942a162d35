// Helpers shared by the render tests: a logger that keeps its lines, memory streams and a
// headless render system.
#pragma once

#include "Tarnex/portable/Color.h"
#include "Tarnex/portable/Matrix4.h"
#include "Tarnex/portable/Portable.h"
#include "Tarnex/portable/Profiler.h"
#include "Tarnex/src/IO/AbstractStream.h"
#include "Tarnex/src/IO/FixedMemoryStream.h"
#include "Tarnex/src/IO/VectorData.h"
#include "Tarnex/src/Log/ILogger.h"
#include "Tarnex/src/Render/ITextureData.h"
#include "Tarnex/src/Render/SDL/SDLRenderSystem.h"

#include "tests/Tarnex/Render/PixelCheck.h"
#include "tests/support/RecordingLogger.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace rendertest
{
// The shared recording logger with look-ups by level and text.
class RecordingLogger final : public testsupport::RecordingLogger
{
public:
    std::string TextAt(size_t i) const { return WideToUtf8String(lines.at(i).text); }
    // Lines at level that contain part.
    int Count(int level, const std::string& part) const
    {
        int n = 0;
        for (const Line& line : lines)
            if (line.level == level && WideToUtf8String(line.text).find(part) != std::string::npos)
                ++n;
        return n;
    }
    bool Has(int level, const std::string& part) const { return Count(level, part) > 0; }
};

// A growing in-memory stream for writing; writes can be made to fail.
class BufferStream final : public Tarnex::AbstractStream
{
public:
    explicit BufferStream(int mode = Tarnex::kStreamWrite) : m_mode(mode) {}
    std::string Name() const override { return "buffer"; }
    int Mode() const override { return m_mode; }
    int64_t Size() override { return int64_t(bytes.size()); }
    Tarnex::StreamResult Read(void*, uint64_t) override { return {}; }
    Tarnex::StreamResult Write(const void* source, uint64_t count) override
    {
        if (failWrites || !CanWrite())
            return {};
        const auto* from = static_cast<const uint8_t*>(source);
        bytes.insert(bytes.end(), from, from + count);
        return {count, true};
    }
    bool IsEOF() override { return true; }
    Tarnex::StreamResult Tell() override { return {bytes.size(), true}; }
    bool SetPosition(uint64_t position) override { return position == bytes.size(); }

    std::vector<uint8_t> bytes;
    bool failWrites = false;

private:
    int m_mode;
};

// A read-only stream over a copy of bytes.
inline std::shared_ptr<Tarnex::IStream> ReadStream(const std::vector<uint8_t>& bytes)
{
    return std::make_shared<Tarnex::FixedMemoryStream>(std::make_shared<Tarnex::VectorData>(bytes));
}

using pixeltest::PixelAt;

// A 64 x 48 hidden window on SDL's dummy driver with the render system drawing into it.
class HeadlessRender : public ::testing::Test
{
protected:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 48;

    void SetUp() override
    {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        m_window = SDL_CreateWindow("render test", 0, 0, kWidth, kHeight, SDL_WINDOW_HIDDEN);
        ASSERT_NE(m_window, nullptr) << SDL_GetError();
        logger = std::make_shared<RecordingLogger>();
        render = Tarnex::SDLRenderSystem::Create(0, Tarnex::kRenderApiAuto, {}, {}, m_window,
                                                 std::make_shared<Tarnex::DummyProfiler>(), logger);
        ASSERT_NE(render, nullptr);
        // Drawing in window pixels, origin top left.
        render->SetMatrix(Tarnex::kMatrixProjection, Tarnex::Matrix4::Ortho(0, 0, kWidth, kHeight, 0, 1000, 0));
        colorShader = render->CreateShader(Tarnex::kShaderColor);
        textureShader = render->CreateShader(Tarnex::kShaderTexture);
    }

    void TearDown() override
    {
        colorShader.reset();
        textureShader.reset();
        render.reset();
        if (m_window)
            SDL_DestroyWindow(m_window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // A rectangle as four vertices and six indices.
    static void Quad(float x0, float y0, float x1, float y1, Tarnex::Color c, std::vector<Tarnex::RenderVertex>& v,
                     std::vector<uint16_t>& i)
    {
        const auto base = uint16_t(v.size());
        v.emplace_back(x0, y0, 0.f, 0.f, 0.f, c);
        v.emplace_back(x1, y0, 0.f, 1.f, 0.f, c);
        v.emplace_back(x1, y1, 0.f, 1.f, 1.f, c);
        v.emplace_back(x0, y1, 0.f, 0.f, 1.f, c);
        for (int k : {0, 1, 2, 0, 2, 3})
            i.push_back(uint16_t(base + k));
    }

    // One transient indexed draw of a rectangle.
    void DrawQuad(float x0, float y0, float x1, float y1, Tarnex::Color c, Tarnex::RenderState state = {},
                  const std::shared_ptr<Tarnex::ITexture>& texture = nullptr)
    {
        std::vector<Tarnex::RenderVertex> v;
        std::vector<uint16_t> i;
        Quad(x0, y0, x1, y1, c, v, i);
        render->SetState(state);
        render->SetTexture(texture);
        render->SetVertexBuffer(v.data(), int(v.size()));
        render->SetIndexBuffer(i.data(), int(i.size()));
        render->Submit(texture ? textureShader : colorShader);
    }

    std::shared_ptr<Tarnex::ITextureData> Frame()
    {
        auto frame = render->ReadFrame();
        EXPECT_NE(frame, nullptr);
        return frame;
    }

    SDL_Window* Window() const { return m_window; }

    std::shared_ptr<RecordingLogger> logger;
    std::shared_ptr<Tarnex::SDLRenderSystem> render;
    std::shared_ptr<Tarnex::IShader> colorShader;
    std::shared_ptr<Tarnex::IShader> textureShader;

private:
    SDL_Window* m_window = nullptr;
};

// Colours compared with a small tolerance for the renderer's rounding.
inline ::testing::AssertionResult Near(Tarnex::Color actual, Tarnex::Color expected, int tolerance = 2)
{
    return pixeltest::Near(actual, expected, tolerance);
}
} // namespace rendertest
