// Shared pieces of the render tests: a logger that keeps its lines and a headless render system.
#pragma once

#include "Tarnex/src/Log/ILogger.h"
#include "Tarnex/src/Portable/Color.h"
#include "Tarnex/src/Portable/Matrix4.h"
#include "Tarnex/src/Portable/Portable.h"
#include "Tarnex/src/Portable/Profiler.h"
#include "Tarnex/src/Render/ITextureData.h"
#include "Tarnex/src/Render/SDL/SDLRenderSystem.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace rendertest
{
class RecordingLogger final : public Tarnex::AbstractLogger
{
public:
    int Log(int level, std::u16string_view text) override
    {
        lines.emplace_back(level, WideToUtf8String(text));
        return 0;
    }
    // Lines at level that contain part.
    int Count(int level, const std::string& part) const
    {
        int n = 0;
        for (const auto& [l, text] : lines)
            if (l == level && text.find(part) != std::string::npos)
                ++n;
        return n;
    }
    bool Has(int level, const std::string& part) const { return Count(level, part) > 0; }

    std::vector<std::pair<int, std::string>> lines;
};

inline Tarnex::Color PixelAt(const Tarnex::ITextureData& frame, int x, int y)
{
    const uint8_t* p = frame.GetData() + (size_t(y) * size_t(frame.GetWidth()) + size_t(x)) * 4;
    return {p[2], p[1], p[0], p[3]};
}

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
    auto off = [&](int a, int b) { return a - b > tolerance || b - a > tolerance; };
    if (off(actual.r, expected.r) || off(actual.g, expected.g) || off(actual.b, expected.b))
        return ::testing::AssertionFailure()
               << "got (" << int(actual.r) << ", " << int(actual.g) << ", " << int(actual.b) << "), expected ("
               << int(expected.r) << ", " << int(expected.g) << ", " << int(expected.b) << ")";
    return ::testing::AssertionSuccess();
}
} // namespace rendertest
