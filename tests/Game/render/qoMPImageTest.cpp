// Mip-level images: which smaller versions are found and loaded, and which one the zoom picks.
#include "Source/Game/render/qoMPImage.h"
#include "tests/Game/render/AnimationTestSupport.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{
// Registers pictures with the fake engine and tells by their widths which level an image shows,
// because a handle alone says nothing about the level.
class MipImageTest : public AnimationFixture
{
protected:
    // The handle the image answers at the zoom.
    static int32_t HandleAt(qoMPImage& image, float zoom)
    {
        // The zoom has to be set first: the image picks its level at the moment the handle is
        // asked for.
        SetZoom(zoom);
        return image.GetHandle();
    }
    // The width of the picture behind a handle.
    int Width(int32_t handle) const
    {
        // The engine lists only what is loaded, so a handle already given back answers -1, which
        // matches no expected width.
        const auto it = engine.images.find(handle);
        return it == engine.images.end() ? -1 : it->second.width;
    }
};

TEST_F(MipImageTest, TheZoomPicksTheLevel)
{
    // Zoom 0.5 wants level 1 and 0.3 wants level 2. Where the wanted level is missing the full
    // image is shown, not the nearest level: with level 1 alone, 0.3 gives 64, not 32.
    const struct
    {
        const char* what;
        // Level pictures, each half as wide as the one before.
        std::vector<std::pair<const char16_t*, int>> levels;
        // Counts the smaller versions only, without the full image.
        size_t loaded;
        // The width of the picture shown at zoom 1.0, 0.5 and 0.3.
        int shown[3];
    } cases[] = {
        {"no levels", {}, 0, {64, 64, 64}},
        {"level 1 only: far zoom needs level 2", {{u"gfx/rock_mip1", 32}}, 1, {64, 32, 64}},
        {"levels 1 to 3: the third is loaded, never shown",
         {{u"gfx/rock_mip1", 32}, {u"gfx/rock_mip2", 16}, {u"gfx/rock_mip3", 8}},
         3,
         {64, 32, 16}},
        {"level 2 without level 1 is not looked at", {{u"gfx/rock_mip2", 16}}, 0, {64, 64, 64}},
    };
    for (const auto& c : cases)
    {
        // Without this, the levels of the case before would still be found.
        engine.pictures.clear();
        engine.existing.clear();
        Picture(u"gfx/rock", 64, 64);
        for (const auto& [level, width] : c.levels)
            Picture(level, width, 8);
        // The name carries its extension here, yet the levels are found as "gfx/rock_mip1": the
        // suffix goes after the bare name.
        Ref<qoMPImage> image(qoMPImage::Create(String("gfx/rock.png")));
        ASSERT_TRUE(image->Precache()) << c.what;
        const float zooms[3] = {1.0f, 0.5f, 0.3f};
        // All handles are taken before a width is looked up, so a level dropped on a later change
        // of zoom would show as -1.
        std::vector<int32_t> shown;
        for (float zoom : zooms)
            shown.push_back(HandleAt(*image, zoom));
        EXPECT_EQ(image->GetLevelCount(), c.loaded) << c.what;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Width(shown[static_cast<size_t>(i)]), c.shown[i]) << c.what << " at zoom " << zooms[i];
    }
}

TEST_F(MipImageTest, ForcedDetailShowsTheFullImage)
{
    Picture(u"gfx/rock", 64, 64);
    Picture(u"gfx/rock_mip1", 32, 32);
    Picture(u"gfx/rock_mip2", 16, 16);
    Ref<qoMPImage> image(qoMPImage::Create(String("gfx/rock")));
    // Nothing was precached: asking for the handle loads the image.
    const int32_t full = HandleAt(*image, 1.0f);
    Scale::Instance()->SetForceDetail(true);
    EXPECT_EQ(HandleAt(*image, 0.3f), full);
    Scale::Instance()->SetForceDetail(false);
    // Shows that a smaller level was there to be picked, so the equality above was due to the
    // forced detail.
    EXPECT_NE(HandleAt(*image, 0.3f), full);
}

TEST_F(MipImageTest, UnloadingLetsGoOfTheLevels)
{
    Picture(u"gfx/rock", 64, 64);
    Picture(u"gfx/rock_mip1", 32, 32);
    Ref<qoMPImage> image(qoMPImage::Create(String("gfx/rock")));
    ASSERT_TRUE(image->Precache());
    HandleAt(*image, 0.5f);
    // The full image and its one level.
    EXPECT_EQ(engine.images.size(), 2u);
    image->Unload();
    EXPECT_EQ(image->GetLevelCount(), 0u);
    EXPECT_TRUE(engine.images.empty());
    EXPECT_TRUE(image->Precache()) << "loads again";
    EXPECT_EQ(image->GetLevelCount(), 1u);
    // Drops the last reference, this time without an Unload call.
    image = nullptr;
    EXPECT_TRUE(engine.images.empty()) << "everything is given back";
}

TEST_F(MipImageTest, ImagesThatDoNotLoad)
{
    // An empty name yields no image at all, while a name without a file yields one that fails to
    // load.
    EXPECT_EQ(qoMPImage::Create(String()), nullptr);
    Ref<qoMPImage> missing(qoMPImage::Create(String("gfx/none")));
    ASSERT_NE(missing, nullptr);
    EXPECT_FALSE(missing->Precache());
    EXPECT_EQ(missing->GetHandle(), -1);
    // The file is listed as existing, but no picture is registered for it, so the lookup succeeds
    // and the loading fails.
    engine.existing.insert(u"gfx/broken.png");
    Ref<qoMPImage> broken(qoMPImage::Create(String("gfx/broken")));
    EXPECT_FALSE(broken->Precache()) << "found but not made by the engine";
    EXPECT_EQ(broken->GetLevelCount(), 0u);
}
} // namespace
