// Image data in main memory and the software rasterizer drawing into it.
#include "framework/engImageData.h"
#include "framework/engRasterizer.h"
#include "tests/framework/FakeImageEngine.h"

#include <gtest/gtest.h>

namespace
{
class ImageDataTest : public ::testing::Test
{
protected:
    void SetUp() override { engSetEngine(&engine); }
    void TearDown() override { engSetEngine(nullptr); }

    FakeImageEngine engine;
};

const Color4i kRed(255, 0, 0, 255), kBlue(0, 0, 255, 255), kClear(0, 0, 0, 0);

engRasterizer::Corner At(float x, float y, Color4i colour = kRed, vec2f uv = {}) { return {{x, y}, uv, colour}; }

// The pixels of the picture as a text of rows, '#' where the pixel is the colour, '.' elsewhere.
std::string Mask(engImageData& picture, const Color4i& colour)
{
    std::string out;
    for (int y = 0; y < picture.GetSize().y; ++y)
    {
        for (int x = 0; x < picture.GetSize().x; ++x)
            out += picture.GetPixel({x, y}) == colour ? '#' : '.';
        out += '\n';
    }
    return out;
}
} // namespace

TEST_F(ImageDataTest, LifecyclePixelsAndReferences)
{
    engImageData picture(4, 3);
    ASSERT_TRUE(picture.IsLoaded());
    EXPECT_EQ(picture.GetSize(), vec2i(4, 3));
    const int handle = picture.GetHandle();
    EXPECT_TRUE(picture.Fill({10, 20, 30, 40}));
    EXPECT_EQ(engine.data[handle].pixels[11], 0x280A141Eu);
    EXPECT_EQ(picture.GetPixel({3, 2}), Color4i(10, 20, 30, 40));
    for (vec2i outside : {vec2i(4, 0), vec2i(0, 3), vec2i(-1, 1)})
        EXPECT_EQ(picture.GetPixel(outside), kClear);
    // Pixel access nests: the engine hears one lock and one unlock.
    const int locks = engine.pixelLocks;
    ASSERT_NE(picture.LockPixels(), nullptr);
    ASSERT_NE(picture.LockPixels(), nullptr);
    picture.UnlockPixels();
    EXPECT_EQ(engine.pixelUnlocks, locks);
    picture.UnlockPixels();
    EXPECT_EQ(engine.pixelLocks, locks + 1);
    EXPECT_EQ(engine.pixelUnlocks, locks + 1);

    // Released while locked: the lock is closed and the data freed.
    picture.LockPixels();
    picture.Release();
    EXPECT_EQ(engine.pixelUnlocks, locks + 2);
    EXPECT_FALSE(engine.data.count(handle));
    EXPECT_EQ(picture.GetSize(), vec2i(0, 0));
    EXPECT_FALSE(picture.Fill(kRed));
    EXPECT_EQ(picture.SaveToFile(u"out.png"), 0);
}

TEST_F(ImageDataTest, FilesThatFailAndSaving)
{
    engImageData missing(std::string("gfx/none"));
    EXPECT_FALSE(missing.IsLoaded());
    EXPECT_EQ(missing.GetPixel({0, 0}), kClear);
    EXPECT_FALSE(missing.Fill(kRed));

    engine.AddPicture(u"gfx/known", 2, 2);
    engImageData known(std::string("gfx/known"));
    EXPECT_TRUE(known.IsLoaded());
    EXPECT_EQ(known.GetName(), u"gfx/known");
    EXPECT_EQ(known.SaveToFile(u"saved.png"), 1);
    // A write the engine could not make is not reported as saved, also where an older file of
    // that name stands.
    engine.saveWorks = false;
    EXPECT_EQ(known.SaveToFile(u"unsaved.png"), 0);
    EXPECT_EQ(known.SaveToFile(u"saved.png"), 0);

    engImageData locked(2, 2);
    engine.pixelsUnavailable = true;
    EXPECT_EQ(locked.LockPixels(), nullptr);
    EXPECT_FALSE(locked.Fill(kRed));
    EXPECT_EQ(locked.GetPixel({0, 0}), kClear);
}

TEST_F(ImageDataTest, PutPixelBlendsOrReplaces)
{
    engImageData picture(3, 1);
    uint32_t* pixels = engine.data[picture.GetHandle()].pixels.data();
    pixels[0] = 0x00FFFFFFu; // transparent
    pixels[1] = 0x80000000u; // half-transparent black
    pixels[2] = 0x80000000u;
    {
        engRasterizer::ImageData target(picture);
        const Color4i halfRed(255, 0, 0, 128);
        target.PutPixel({0, 0}, halfRed);
        target.PutPixel({1, 0}, halfRed);
        target.PutPixel({3, 0}, halfRed);
        target.PutPixel({-1, 0}, halfRed);
        target.replace = 1;
        target.PutPixel({2, 0}, {1, 2, 3, 4});
    }
    EXPECT_EQ(pixels[0], 0x00FFFFFFu) << "a transparent pixel is left as it is";
    EXPECT_EQ(pixels[1], 0x80800000u) << "128/255 of red over black, the pixel's alpha kept";
    EXPECT_EQ(pixels[2], 0x04010203u) << "replaced, alpha included";
    EXPECT_EQ(engine.pixelLocks, engine.pixelUnlocks);
}

TEST_F(ImageDataTest, TrianglesFillTheirSpans)
{
    engImageData picture(6, 5);
    picture.Fill(kClear);
    engRasterizer::ImageData target(picture);
    target.replace = 1;
    engRasterizer raster(target);
    // Three corners on one row draw nothing.
    raster.DrawTriangle(At(0, 2), At(5, 2), At(3, 2));
    EXPECT_EQ(Mask(picture, kRed), "......\n......\n......\n......\n......\n");

    // A right triangle: each row runs from the tall side (x = 0) up to, not including, the slope.
    raster.DrawTriangle(At(0, 0), At(4, 4), At(0, 4));
    EXPECT_EQ(Mask(picture, kRed), "......\n#.....\n##....\n###...\n......\n");

    // A quad is two triangles that share its diagonal.
    picture.Fill(kClear);
    raster.DrawQuad(At(1, 1), At(5, 1), At(5, 4), At(1, 4));
    EXPECT_EQ(Mask(picture, kRed), "......\n.####.\n.####.\n.####.\n......\n");
}

TEST_F(ImageDataTest, ColoursInterpolateAndTexturesMap)
{
    engImageData picture(4, 2);
    picture.Fill(kClear);
    engRasterizer::ImageData target(picture);
    target.replace = 1;
    engRasterizer raster(target);
    raster.DrawQuad(At(0, 0, kRed), At(4, 0, kBlue), At(4, 2, kBlue), At(0, 2, kRed));
    EXPECT_EQ(picture.GetPixel({0, 0}), kRed);
    const Color4i mid = picture.GetPixel({2, 0});
    EXPECT_NEAR(mid.r, 127, 2);
    EXPECT_NEAR(mid.b, 127, 2);

    // Texture coordinates pick texels at (size - 1) × u; those beyond 0..1 stay on the edge.
    engImageData texture(2, 1);
    uint32_t* texels = engine.data[texture.GetHandle()].pixels.data();
    texels[0] = 0xFF00FF00u, texels[1] = 0xFFFFFF00u;
    picture.Fill(kClear);
    raster.DrawQuad(At(0, 0, kRed, {-5, 0}), At(4, 0, kRed, {5, 0}), At(4, 2, kRed, {5, 1}), At(0, 2, kRed, {-5, 1}),
                    &texture);
    EXPECT_EQ(picture.GetPixel({0, 0}), Color4i(0, 255, 0, 255));
    EXPECT_EQ(picture.GetPixel({3, 1}), Color4i(255, 255, 0, 255));
    EXPECT_EQ(texture.LockPixels(), texels) << "the texture's pixels were closed again";
    texture.UnlockPixels();
}
