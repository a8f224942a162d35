// The shipped particle effects on the headless engine: each loads from the game's data, emits from
// its shape, and an effect run for a fixed number of frames from the same start looks the same.
#include "Tarnex/portable/Portable.h"
#include "framework/engImage.h"
#include "framework/engParticleEmitter.h"
#include "framework/engParticleEmitterRef.h"
#include "framework/engParticleManager.h"
#include "tests/Tarnex/Render/PixelCheck.h"
#include "tests/framework/HeadlessFrameSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
using pixeltest::PixelAt;

// The game's own pictures and effects in the working folder, put there before the engine starts
// (the engine keeps the folder listings it has read).
class ShippedParticlesTest : public HeadlessFrameFixture
{
protected:
    void SetUp() override
    {
        const std::filesystem::path content = std::filesystem::path(std::getenv("QM_SOURCE_DIR")) / "content";
        std::filesystem::copy(content / "gfx", "gfx", std::filesystem::copy_options::recursive);
        HeadlessFrameFixture::SetUp();
        m_randomState = EngRandomGetState();
    }
    void TearDown() override
    {
        catalogue.reset();
        EngRandomSetState(m_randomState);
        HeadlessFrameFixture::TearDown();
    }

    // Runs the effect from a fixed state of the generators for a number of frames of 0.04 s (one
    // step each), moving it by move a frame, and reads back the last frame drawn.
    std::shared_ptr<Tarnex::ITextureData> Run(const std::string& name, int frames, vec2f from, vec2f move = {0, 0})
    {
        EngRandomSetState(20240601u);
        EngSrand(7);
        std::unique_ptr<engParticleEmitterRef> effect(catalogue->GetEmitter(name));
        EXPECT_NE(effect, nullptr) << name;
        if (!effect)
            return nullptr;
        EXPECT_TRUE(effect->Start(from));
        std::shared_ptr<Tarnex::ITextureData> frame;
        for (int i = 0; i < frames; ++i)
        {
            effect->SetPosition(effect->GetPosition() + move);
            effect->Update(0.04f);
            frame = Frame([&] { effect->Draw(); });
        }
        return frame;
    }

    static int LitPixels(const Tarnex::ITextureData& frame, int x0, int y0, int x1, int y1)
    {
        int lit = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
            {
                const Tarnex::Color c = PixelAt(frame, x, y);
                lit += c.r + c.g + c.b > 60;
            }
        return lit;
    }

    std::unique_ptr<engParticleManager> catalogue = std::make_unique<engParticleManager>();

private:
    uint32_t m_randomState = 0;
};
} // namespace

TEST_F(ShippedParticlesTest, EachShapeEmitsItsCount)
{
    // Every shape effect is 80 × 40 with particles going in and out.
    const std::pair<const char*, int> cases[] = {{"shape_point", 1},      {"shape_line", 6},     {"shape_circle", 10},
                                                 {"shape_area", 8},       {"shape_ellipse", 10}, {"shape_image", 0},
                                                 {"shape_areahollow", 12}};
    for (const auto& [name, count] : cases)
    {
        std::unique_ptr<engParticleEmitterRef> effect(catalogue->GetEmitter(name));
        ASSERT_NE(effect, nullptr) << name;
        EXPECT_EQ(effect->GetDefinition()->GetName(), name);
        ASSERT_TRUE(effect->Start({80, 60}));
        ASSERT_EQ(effect->GetSystemCount(), 1) << name;
        EXPECT_TRUE(effect->EmitAt(effect->GetSystemState(0), {80, 60}));
        EXPECT_EQ(effect->GetParticleCount(-1), count) << name;
        ASSERT_NE(effect->GetSystemState(0).picture, nullptr);
        EXPECT_TRUE(effect->GetSystemState(0).picture->IsPrecached()) << name;
        // And over time: a steady stream of particles that stays on the screen.
        for (int i = 0; i < 30; ++i)
            effect->Update(0.04f);
        if (count > 0)
            EXPECT_GT(effect->GetParticleCount(-1), count) << name;
        else
            EXPECT_EQ(effect->GetParticleCount(-1), 0) << name;
    }
}

TEST_F(ShippedParticlesTest, WaterSplashesLoadAndEmit)
{
    for (const char* name : {"water_splash", "water_splash_big"})
    {
        std::unique_ptr<engParticleEmitterRef> effect(catalogue->GetEmitter(name));
        ASSERT_NE(effect, nullptr) << name;
        EXPECT_EQ(effect->GetDefinition()->GetName(), name);
        ASSERT_TRUE(effect->Start({80, 60}));
        ASSERT_EQ(effect->GetSystemCount(), 1) << name;
        EXPECT_TRUE(effect->EmitAt(effect->GetSystemState(0), {80, 60}));
        EXPECT_GT(effect->GetParticleCount(-1), 0) << name;
        ASSERT_NE(effect->GetSystemState(0).picture, nullptr);
    }
}

TEST_F(ShippedParticlesTest, TouchEffectLooksTheSameFromTheSameStart)
{
    const auto first = Run("screen_touch", 12, {80, 60});
    const auto second = Run("screen_touch", 12, {80, 60});
    ASSERT_TRUE(first && second);
    int differing = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            const Tarnex::Color a = PixelAt(*first, x, y), b = PixelAt(*second, x, y);
            differing += a.r != b.r || a.g != b.g || a.b != b.b;
        }
    EXPECT_EQ(differing, 0);
    // Sparks thrown outward and the ring around the touch: lit near it, dark at the edges, warm.
    EXPECT_GT(LitPixels(*first, 40, 20, 120, 100), 100);
    EXPECT_EQ(LitPixels(*first, 0, 0, 20, 20) + LitPixels(*first, 140, 100, 160, 120), 0);
    const Tarnex::Color ring = PixelAt(*first, 80, 60 - 12);
    EXPECT_GE(ring.r, ring.b);
}

TEST_F(ShippedParticlesTest, TouchEffectEndsByItself)
{
    std::unique_ptr<engParticleEmitterRef> touch(catalogue->GetEmitter("screen_touch"));
    ASSERT_NE(touch, nullptr);
    ASSERT_TRUE(touch->Start({80, 60}));
    int frames = 0;
    while (touch->IsActive() && frames < 300)
    {
        touch->Update(0.04f);
        ++frames;
    }
    EXPECT_FALSE(touch->IsActive());
    EXPECT_LT(frames, 75) << "a touch is over within three seconds";
    const auto frame = Frame([&] { touch->Draw(); });
    EXPECT_EQ(LitPixels(*frame, 0, 0, kWidth, kHeight), 0);
}

TEST_F(ShippedParticlesTest, TailTrailsAlongItsWay)
{
    // Moved 4 pixels a frame from the left: the trail lies along the way, thickest near its head.
    const auto frame = Run("tail", 30, {20, 60}, {4, 0});
    ASSERT_TRUE(frame);
    for (int x = 80; x < 140; x += 20)
        EXPECT_GT(LitPixels(*frame, x, 50, x + 20, 70), 0) << "at " << x;
    EXPECT_EQ(LitPixels(*frame, 0, 0, kWidth, 30), 0) << "nothing far from the way";
}
