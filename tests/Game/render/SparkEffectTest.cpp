// The lightning bolt of the spark spell: its frame rate, its life, the direction and size of the
// bolt, and the bolt from a point to itself.
#include "Source/Game/render/SparkEffect.h"
#include "core/Random.h"
#include "tests/Game/render/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
class SparkEffectTest : public rendertest::RenderTest
{
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        // Seven frames of 16 x 64 pixels side by side.
        engine.AddPicture(u"gfx/particles/lightining", 112, 64);
    }
    void TearDown() override
    {
        Random::Seed(5489u);
        RenderTest::TearDown();
    }
    // The frames that a fresh generator with the seed would pick, in order.
    static std::vector<int32_t> Frames(uint32_t seed, size_t count)
    {
        Random::Seed(seed);
        std::vector<int32_t> frames;
        for (size_t i = 0; i < count; ++i)
            frames.push_back(Random::Int(SparkEffect::kFrameCount));
        Random::Seed(seed);
        return frames;
    }
    static void ExpectPoint(const vec2f& p, float x, float y)
    {
        EXPECT_NEAR(p.x, x, 1e-3f);
        EXPECT_NEAR(p.y, y, 1e-3f);
    }
};
} // namespace

TEST_F(SparkEffectTest, ANewFrameOnlyAfterMoreThanFourHundredthsOfASecond)
{
    const std::vector<int32_t> frames = Frames(7u, 8);
    SparkEffect spark(10.0f);
    EXPECT_EQ(spark.GetImageSize(), vec2i(112, 64));
    EXPECT_EQ(spark.GetFrame(), frames[0]);
    // Steps of 0.015 s: the time gathered passes 0.04 s at every third step.
    for (int step = 1; step <= 9; ++step)
    {
        spark.Update(0.015f);
        EXPECT_EQ(spark.GetFrame(), frames[static_cast<size_t>(step / 3)]) << "step " << step;
    }
    // Steps of 0.05 s: a new frame at every step.
    const std::vector<int32_t> more = Frames(11u, 5);
    SparkEffect fast(10.0f);
    for (size_t step = 1; step < more.size(); ++step)
    {
        fast.Update(0.05f);
        EXPECT_EQ(fast.GetFrame(), more[step]);
    }
}

TEST_F(SparkEffectTest, OnceItsLifeIsOverItNeitherChangesNorDraws)
{
    SparkEffect spark(0.1f);
    spark.Update(0.05f);
    const int32_t frame = spark.GetFrame();
    spark.Update(0.05f);
    EXPECT_LE(spark.GetLife(), 0.0f);
    for (int i = 0; i < 20; ++i)
        spark.Update(0.05f);
    EXPECT_EQ(spark.GetFrame(), frame);
    TakeCalls();
    spark.Draw(vec2f(10.0f, 10.0f), vec2f(10.0f, 200.0f), 1.0f);
    EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(SparkEffectTest, TheBoltRunsFromOnePointToTheOtherOverhangingBothEnds)
{
    Random::Seed(3u);
    SparkEffect spark(1.0f);
    const float u0 = static_cast<float>(spark.GetFrame()) * SparkEffect::kFrameWidthU;
    SparkEffect::Quad quad;
    // Straight down, 300 long, 64-pixel strip: the ends overhang by 300 / 64 x 10.
    ASSERT_TRUE(spark.BuildQuad(vec2f(100.0f, 50.0f), vec2f(100.0f, 350.0f), 1.0f, quad));
    const float overhang = 300.0f / 64.0f * 10.0f;
    EXPECT_NEAR(overhang, 46.875f, 1e-4f);
    ExpectPoint(quad.corners[0], 92.0f, 50.0f - overhang);
    ExpectPoint(quad.corners[1], 108.0f, 50.0f - overhang);
    ExpectPoint(quad.corners[2], 108.0f, 350.0f + overhang);
    ExpectPoint(quad.corners[3], 92.0f, 350.0f + overhang);
    ExpectPoint(quad.uvs[0], u0, 0.0f);
    ExpectPoint(quad.uvs[2], u0 + SparkEffect::kFrameWidthU, 1.0f);

    const struct
    {
        const char* what;
        vec2f to;
        vec2f farEnd;
    } directions[] = {
        {"right", {400.0f, 50.0f}, {400.0f + overhang, 50.0f}},
        {"left", {-200.0f, 50.0f}, {-200.0f - overhang, 50.0f}},
        {"up", {100.0f, -250.0f}, {100.0f, -250.0f - overhang}},
    };
    for (const auto& d : directions)
    {
        SCOPED_TRACE(d.what);
        ASSERT_TRUE(spark.BuildQuad(vec2f(100.0f, 50.0f), d.to, 1.0f, quad));
        const vec2f mid((quad.corners[2].x + quad.corners[3].x) / 2.0f, (quad.corners[2].y + quad.corners[3].y) / 2.0f);
        ExpectPoint(mid, d.farEnd.x, d.farEnd.y);
    }

    // At zoom 2 the points are already scaled: the bolt keeps its screen length, its width doubles.
    ASSERT_TRUE(spark.BuildQuad(vec2f(100.0f, 50.0f), vec2f(100.0f, 350.0f), 2.0f, quad));
    ExpectPoint(quad.corners[0], 84.0f, 50.0f - 2.0f * overhang);
    ExpectPoint(quad.corners[2], 116.0f, 350.0f + 2.0f * overhang);
}

TEST_F(SparkEffectTest, ABoltFromAPointToItselfIsNotDrawn)
{
    SparkEffect spark(1.0f);
    SparkEffect::Quad quad;
    EXPECT_FALSE(spark.BuildQuad(vec2f(5.0f, 5.0f), vec2f(5.0f, 5.0f), 1.0f, quad));
    TakeCalls();
    spark.Draw(vec2f(5.0f, 5.0f), vec2f(5.0f, 5.0f), 1.0f);
    EXPECT_TRUE(TakeCalls().empty());
    spark.Draw(vec2f(5.0f, 5.0f), vec2f(5.0f, 25.0f), 1.0f);
    const std::vector<std::string> calls = TakeCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().rfind("DrawQuadTextured", 0), 0u) << calls.back();
}

TEST_F(SparkEffectTest, WithoutItsPictureNothingIsDrawn)
{
    engine.pictures.clear();
    SparkEffect spark(1.0f);
    EXPECT_EQ(spark.GetImage(), -1);
    TakeCalls();
    spark.Draw(vec2f(5.0f, 5.0f), vec2f(5.0f, 25.0f), 1.0f);
    EXPECT_TRUE(TakeCalls().empty());
}
