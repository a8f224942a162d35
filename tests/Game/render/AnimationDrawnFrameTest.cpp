// The shipped torch animation drawn headless through the engine's software renderer: the flame
// over its glow, and the sparks rising above it from frame to frame.
#include "Source/Game/render/AnimationEntity.h"
#include "Source/Game/render/Animator.h"
#include "Source/Game/render/Scale.h"
#include "framework/engDraw.h"
#include "tests/Tarnex/Render/PixelCheck.h"
#include "tests/framework/HeadlessFrameSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace
{
using pixeltest::PixelAt;

class AnimationDrawnFrameTest : public HeadlessFrameFixture
{
protected:
    void SetUp() override
    {
        const char* source = std::getenv("QM_SOURCE_DIR");
        ASSERT_NE(source, nullptr);
        const std::filesystem::path content = std::filesystem::path(source) / "content";
        for (const char* file : {"data/animations.xml", "gfx/animations/torch_flame.png",
                                 "gfx/animations/torch_glow.png", "gfx/animations/torch_sparks.png"})
        {
            std::filesystem::create_directories(std::filesystem::path(file).parent_path());
            std::filesystem::copy_file(content / file, file);
        }
        HeadlessFrameFixture::SetUp();
    }
    void TearDown() override
    {
        Animator::ReleaseInstance();
        Scale::ReleaseInstance();
        HeadlessFrameFixture::TearDown();
    }
    // The first row from the top that has a lit pixel between x 60 and 100; -1 when none has.
    static int TopOfLight(const Tarnex::ITextureData& frame)
    {
        for (int y = 0; y < kHeight; ++y)
            for (int x = 60; x < 100; ++x)
            {
                const Tarnex::Color c = PixelAt(frame, x, y);
                if (c.r + c.g > 200)
                    return y;
            }
        return -1;
    }
};

TEST_F(AnimationDrawnFrameTest, TheTorchFlickers)
{
    Ref<AnimationEntity> torch = Animator::Instance()->CreateEntityByName(HashString("torch"));
    ASSERT_NE(torch, nullptr);
    torch->Play(true);
    // Twice the picture size: the flame is 32 x 48 around (80, 60).
    auto draw = [&] {
        engDraw::Instance()->SetColor(Color4i(255, 255, 255, 255));
        torch->Draw(vec2f(80, 60), 2.0f, false, 0);
    };
    auto first = Frame(draw);
    ASSERT_NE(first, nullptr);
    // The flame's yellow core low in the middle, its orange body above, nothing beside it.
    const Tarnex::Color core = PixelAt(*first, 80, 66);
    EXPECT_GT(core.r, 200);
    EXPECT_GT(core.g, 180);
    const Tarnex::Color body = PixelAt(*first, 80, 50);
    EXPECT_GT(body.r, 200);
    EXPECT_LT(body.g, 170);
    EXPECT_TRUE(pixeltest::Near(PixelAt(*first, 40, 60), Tarnex::Color(0, 0, 0), 0));
    // The warm glow shows beside the flame's outline, low down.
    const Tarnex::Color glow = PixelAt(*first, 66, 68);
    EXPECT_GT(glow.r, 30);
    EXPECT_GT(glow.r, glow.b);

    // Two frames on, the sparks have risen: each frame's move lifts them.
    const int sparksBefore = TopOfLight(*first);
    Animator::Instance()->Update(0.125f);
    Animator::Instance()->Update(0.125f);
    ASSERT_EQ(torch->GetOrderPosition(), 2);
    auto later = Frame(draw);
    ASSERT_NE(later, nullptr);
    EXPECT_LT(TopOfLight(*later), sparksBefore - 10);
}
} // namespace
