// Pictures by handle on the headless renderer: pixel edits, clipped copies, PNG files written
// and read back, alpha masks, images by name with reuse and the image atlas.
#include "tests/Tarnex/Graphics/GraphicsTestSupport.h"

#include "Tarnex/src/Graphics/Material.h"

#include <filesystem>

using namespace Tarnex;
using namespace gfxtest;

namespace
{
class ImageDataTest : public HeadlessGraphics
{
protected:
    // Pixel (x, y) of a pattern picture: distinct in every pixel.
    static uint32_t Pattern(int x, int y) { return 0xFF000000u | uint32_t(x) << 8 | uint32_t(y); }

    // Every pixel holds its own position, for instance 0xFF000305 at (3, 5), so a wrong offset, a
    // swapped axis or a wrong row length shows up in the value. The caller releases the handle.
    int PatternData(int w, int h)
    {
        const int id = graphics->Pictures().CreateImageData(w, h);
        uint32_t* p = graphics->Pictures().GetImageDataPixels(id);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                p[y * w + x] = Pattern(x, y);
        return id;
    }

    // Writes a one-colour picture file through the engine.
    void WritePicture(const char16_t* path, int w, int h, uint32_t argb)
    {
        const int id = SolidImageData(w, h, argb);
        // Saving does not create folders, so the parent has to exist first. A bare name such as
        // red.png has no parent and needs nothing.
        const std::string parent = WideToUtf8String(Path::Parent(Path(path)).Text());
        if (!parent.empty())
            std::filesystem::create_directories(parent);
        graphics->Pictures().SaveImageData(id, path);
        graphics->Pictures().ReleaseImageData(id);
    }

    // Draws the image at (0, 0) on black and reads the frame back.
    std::shared_ptr<ITextureData> DrawOnBlack(int image, float x = 0, float y = 0)
    {
        EXPECT_TRUE(graphics->BeginFrame());
        graphics->Draw().DrawImage(image, x, y, 0);
        return FinishFrame();
    }
};
} // namespace

TEST_F(ImageDataTest, NewPicturesHaveTheirSizeAndName)
{
    const int id = graphics->Pictures().CreateImageData(64, 32);
    // Handles for new resources start at kFirstHandle, which keeps them apart from fixed ones such
    // as Material::kAlpha.
    ASSERT_GE(id, ResourceDB::kFirstHandle);
    int w = 0, h = 0;
    EXPECT_TRUE(graphics->Pictures().GetImageDataSize(id, &w, &h));
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 32);
    // Either output pointer may be null, which makes the call a plain test for a picture.
    EXPECT_TRUE(graphics->Pictures().GetImageDataSize(id, nullptr, nullptr));
    EXPECT_EQ(resources->Get(id)->GetName(), u"Custom 64x32");
    EXPECT_NE(graphics->Pictures().GetImageDataPixels(id), nullptr);
    // A handle that does not stand for image data has to be refused, not read as pixels.
    EXPECT_EQ(graphics->Pictures().GetImageDataPixels(Material::kAlpha), nullptr);
    EXPECT_FALSE(graphics->Pictures().GetImageDataSize(Material::kAlpha, &w, &h));
    // Creation counts as one reference and this call adds a second, so two releases succeed and
    // the third finds nothing to release.
    EXPECT_TRUE(graphics->Pictures().AddImageDataRef(id));
    EXPECT_TRUE(graphics->Pictures().ReleaseImageData(id));
    EXPECT_TRUE(graphics->Pictures().ReleaseImageData(id));
    EXPECT_FALSE(graphics->Pictures().ReleaseImageData(id));
}

TEST_F(ImageDataTest, WholeCopyFillsTheTargetFromTheSourcePoint)
{
    const int a = graphics->Pictures().CreateImageData(16, 16);
    const int b = PatternData(32, 32);
    // The target's size decides how much is copied: columns 10 to 25 and rows 0 to 15 of the
    // source, all inside its 32 by 32 pixels. The first target pixel is then Pattern(10, 0), or
    // 0xFF000A00.
    ASSERT_TRUE(graphics->Pictures().CopyImageData(a, b, 10, 0));
    const uint32_t* p = graphics->Pictures().GetImageDataPixels(a);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(p[y * 16 + x], Pattern(x + 10, y)) << x << "," << y;
    // Copying fails when either side is not a picture, whichever of the two it is.
    EXPECT_FALSE(graphics->Pictures().CopyImageData(a, Material::kAlpha, 0, 0));
    EXPECT_FALSE(graphics->Pictures().CopyImageDataRect(Material::kAlpha, b, 0, 0, 0, 0, 1, 1));
}

TEST_F(ImageDataTest, RectangleCopiesStayInsideBothPictures)
{
    struct Case
    {
        int srcX, srcY, dstX, dstY, w, h;
    };
    // Covers plain copies, origins off either picture, oversized blocks, a negative width and
    // values near the int limits. In the third case source columns -3 to -1 do not exist, so
    // target columns 0 to 2 stay as they were and columns 3 to 5 receive source columns 0 to 2.
    const Case cases[] = {
        {0, 0, 0, 0, 8, 8},
        {2, 3, 1, 1, 4, 4},
        {-3, 0, 0, 0, 6, 6},
        {0, -2, 2, 2, 8, 8},
        {0, 0, -4, -4, 8, 8},
        {4, 4, 6, 6, 100, 100},
        {0, 0, 0, 0, -5, 3},
        {10, 10, 0, 0, 4, 4},
        {0, 0, 9, 0, 4, 4},
        {-100, -100, 0, 0, 4, 4},
        {3, 3, 3, 3, 0x7FFFFFFF, 0x7FFFFFFF},
        {-0x7FFFFFFF, 0, 0x7FFFFFFF, 0, 0x7FFFFFFF, 2},
    };
    // The source is wider but shorter than the target, so using one picture's row length or height
    // for the other gives wrong pixels.
    const int srcW = 10, srcH = 7, dstW = 8, dstH = 8;
    const int src = PatternData(srcW, srcH);
    for (const Case& c : cases)
    {
        // The fill has an alpha of 0x11 while pattern pixels have 0xFF, so an untouched pixel
        // cannot be mistaken for a copied one.
        const int dst = SolidImageData(dstW, dstH, 0x11111111u);
        // Succeeds even when clipping leaves nothing to copy, as with the negative width or the
        // source point (10, 10).
        EXPECT_TRUE(graphics->Pictures().CopyImageDataRect(dst, src, c.srcX, c.srcY, c.dstX, c.dstY, c.w, c.h));
        const uint32_t* p = graphics->Pictures().GetImageDataPixels(dst);
        for (int y = 0; y < dstH; ++y)
        {
            for (int x = 0; x < dstW; ++x)
            {
                // Works out independently which source pixel belongs at each target pixel. The
                // sums are 64-bit because the last case goes beyond int: its source column is
                // -4294967294 at x = 0.
                const int64_t sx = int64_t(c.srcX) + (x - c.dstX), sy = int64_t(c.srcY) + (y - c.dstY);
                const bool inRect = x >= c.dstX && y >= c.dstY && int64_t(x) < int64_t(c.dstX) + c.w &&
                                    int64_t(y) < int64_t(c.dstY) + c.h;
                const bool inSource = sx >= 0 && sy >= 0 && sx < srcW && sy < srcH;
                // A pixel changes when it lies in the requested target block and its source pixel
                // exists; otherwise it keeps the fill colour.
                const uint32_t expected = inRect && inSource ? Pattern(int(sx), int(sy)) : 0x11111111u;
                ASSERT_EQ(p[y * dstW + x], expected) << "case " << c.srcX << "," << c.srcY << " -> " << c.dstX << ","
                                                     << c.dstY << " " << c.w << "x" << c.h << " at " << x << "," << y;
            }
        }
        graphics->Pictures().ReleaseImageData(dst);
    }
}

TEST_F(ImageDataTest, CopyOntoItselfMovesTheBlockIntact)
{
    struct Case
    {
        int srcX, srcY, dstX, dstY;
    };
    // The shifts go in four diagonal directions, and source and target overlap in each. Moving
    // rows 0 to 4 down by 3 writes row 3 while it is still to be read, so a plain top-down copy
    // would spoil it; moving up has the opposite need.
    const Case cases[] = {{0, 0, 2, 3}, {2, 3, 0, 0}, {1, 0, 0, 1}, {0, 1, 1, 0}};
    for (const Case& c : cases)
    {
        // A fresh pattern for each case, since the copy overwrites its own source.
        const int id = PatternData(8, 8);
        ASSERT_TRUE(graphics->Pictures().CopyImageDataRect(id, id, c.srcX, c.srcY, c.dstX, c.dstY, 5, 5));
        const uint32_t* p = graphics->Pictures().GetImageDataPixels(id);
        // Checks the target block against the values from before the move; pixels outside the
        // block are not looked at.
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x)
                ASSERT_EQ(p[(c.dstY + y) * 8 + c.dstX + x], Pattern(c.srcX + x, c.srcY + y))
                    << c.srcX << "," << c.srcY << " -> " << c.dstX << "," << c.dstY << " at " << x << "," << y;
        graphics->Pictures().ReleaseImageData(id);
    }
}

TEST_F(ImageDataTest, SavedPicturesAreReadBackAsPng)
{
    const int id = PatternData(12, 9);
    // The name says JPEG; the bytes are PNG all the same.
    EXPECT_TRUE(graphics->Pictures().SaveImageData(id, u"Shot.JPG"));
    // The file is looked for in lower case, as the engine turns Shot.JPG into shot.jpg when it
    // writes.
    const std::string bytes = work.Dir().Read("shot.jpg");
    ASSERT_GE(bytes.size(), 8u);
    // A PNG file starts with one non-letter byte followed by these three letters, hence the offset
    // of 1.
    EXPECT_EQ(bytes.substr(1, 3), "PNG");

    // Looked for as "shot", then "shot.png", then "shot.jpg".
    const int loaded = graphics->Pictures().LoadImageData(u"SHOT.jpg");
    ASSERT_GE(loaded, 0);
    // The resource is named by its path in lower case without the extension.
    EXPECT_EQ(resources->Get(loaded)->GetName(), u"shot");
    int w = 0, h = 0;
    graphics->Pictures().GetImageDataSize(loaded, &w, &h);
    ASSERT_EQ(w, 12);
    ASSERT_EQ(h, 9);
    const uint32_t* p = graphics->Pictures().GetImageDataPixels(loaded);
    // PNG is lossless, so the pixels are compared exactly and not with a tolerance.
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 12; ++x)
            ASSERT_EQ(p[y * 12 + x], Pattern(x, y)) << x << "," << y;

    // Each load is an image data of its own.
    EXPECT_NE(graphics->Pictures().LoadImageData(u"shot"), loaded);
    EXPECT_EQ(graphics->Pictures().LoadImageData(u"nothing/here.png"), -1);
    EXPECT_EQ(graphics->Pictures().LoadImageData(nullptr), -1);
    EXPECT_FALSE(graphics->Pictures().SaveImageData(id, nullptr));
    EXPECT_EQ(logger->Count("LoadImageData - Argument 'wcs' is null"), 1);
    EXPECT_EQ(logger->Count("SaveImageData - Argument 'wcs' is null"), 1);
    // The folder is missing and is not created by saving, so opening the file fails and is logged
    // once.
    EXPECT_FALSE(graphics->Pictures().SaveImageData(id, u"no/such/folder/x.png"));
    EXPECT_FALSE(graphics->Pictures().SaveImageData(9999, u"none.png")) << "no such picture";
    EXPECT_EQ(logger->Count("save_image_data - Can't open 'no/such/folder/x.png' for write"), 1);
}

TEST_F(ImageDataTest, AlphaMaskBesideAPictureGivesItTransparency)
{
    // A mask has the picture's name with an underscore in front. The red and blue pairs differ in
    // mask size, and the ghost mask has no picture at all.
    WritePicture(u"red.png", 8, 8, 0xFFFF0000u);
    WritePicture(u"_red.png", 8, 8, 0xFF808080u);
    WritePicture(u"blue.png", 8, 8, 0xFF0000FFu);
    WritePicture(u"_blue.png", 4, 4, 0xFF000000u);
    WritePicture(u"_ghost.png", 8, 8, 0xFFFFFFFFu);

    auto frame = DrawOnBlack(graphics->Images().CreateImage(u"red", 0));
    // The grey mask value 0x80 becomes an alpha of 128, and red at that alpha over black gives 255
    // * 128 / 255 = 128.
    EXPECT_TRUE(Near(PixelAt(*frame, 4, 4), Color(128, 0, 0)));

    // A mask of another size is refused and the picture stays opaque.
    frame = DrawOnBlack(graphics->Images().CreateImage(u"blue.png", 0));
    EXPECT_TRUE(Near(PixelAt(*frame, 4, 4), Color(0, 0, 255)));
    EXPECT_EQ(logger->Count("load_data() Can't set alpha mask for image 'blue'"), 1);

    // A mask without its picture is drawn as white with the mask's alpha.
    frame = DrawOnBlack(graphics->Images().CreateImage(u"ghost", 0));
    // This mask is full white, so its alpha is 255 and nothing of the black background shows
    // through.
    EXPECT_TRUE(Near(PixelAt(*frame, 4, 4), Color(255, 255, 255)));

    // Image data loaded by handle take no mask.
    const int data = graphics->Pictures().LoadImageData(u"red");
    // The mask file _red.png is still there, yet the alpha stays 0xFF.
    EXPECT_EQ(graphics->Pictures().GetImageDataPixels(data)[0], 0xFFFF0000u);
}

TEST_F(ImageDataTest, ADamagedPictureFileMakesNoImageAndSaysWhy)
{
    WritePicture(u"gfx/cut.png", 40, 30, 0xFF00FF00u);
    // Half the file keeps the start of the PNG but loses later picture data, so the damage appears
    // while reading and not while opening.
    std::filesystem::resize_file("gfx/cut.png", std::filesystem::file_size("gfx/cut.png") / 2);
    EXPECT_EQ(graphics->Images().CreateImage(u"gfx/cut", 0), -1);
    // Two lines are expected: one from the reader of the picture, then one from its caller that
    // names the file.
    EXPECT_EQ(logger->Count("LoadData - "), 1);
    EXPECT_EQ(logger->Count("Failed to load image data from 'gfx/cut'"), 1);
}

TEST_F(ImageDataTest, ImagesByNameAreReused)
{
    WritePicture(u"gfx/a.png", 4, 4, 0xFF00FF00u);
    // Upper case in the request must lead to the same image as the lower-case name below, with or
    // without the extension.
    const int first = graphics->Images().CreateImage(u"gfx/A.png", 0);
    ASSERT_GE(first, 0);
    EXPECT_EQ(graphics->Images().CreateImage(u"gfx/a", 0), first);
    // The second request returned the same handle with another reference, so two releases are due.
    EXPECT_EQ(resources->GetRefCount(first), 2);
    EXPECT_EQ(resources->Get(first)->GetName(), u"gfx/a");
    // Images are shared per name and flags, so the same name with flags 2 makes a separate image.
    const int other = graphics->Images().CreateImage(u"gfx/a.png", 2);
    EXPECT_NE(other, first);
    EXPECT_EQ(graphics->Images().GetImageFlags(other), 2);
    EXPECT_EQ(graphics->Images().CreateImage(u"gfx/none.png", 0), -1);
    // The cast makes the null a path pointer, which selects the overload that takes a name.
    EXPECT_EQ(graphics->Images().CreateImage(static_cast<const char16_t*>(nullptr), 0), -1);
    EXPECT_EQ(logger->Count("CreateImage - Argument 'wcs' is null"), 1);
}

TEST_F(ImageDataTest, AtlasEntriesWinOverLooseFilesAndShareTheirPage)
{
    // Page: left half blue, right half green; the loose picture is red.
    const int page = SolidImageData(8, 4, 0xFF0000FFu);
    uint32_t* p = graphics->Pictures().GetImageDataPixels(page);
    // Repaints columns 4 to 7 of the blue page in green.
    for (int y = 0; y < 4; ++y)
        for (int x = 4; x < 8; ++x)
            p[y * 8 + x] = 0xFF00FF00u;
    std::filesystem::create_directories("gfx_atlas");
    graphics->Pictures().SaveImageData(page, u"gfx_atlas/page.png");
    // Red occurs nowhere on the page, so the colour drawn tells which source was used.
    WritePicture(u"gfx/ui/ok.png", 4, 4, 0xFFFF0000u);
    work.Dir().Write("gfx_atlas/ui.xml", R"(<atlas><page name="page.png">
        <image path="gfx/ui/ok.png" x="4" y="0" w="4" h="4"/>
        <image path="gfx/ui/cancel.png" x="0" y="0" w="4" h="4"/></page></atlas>)");
    // The files have to be in place before this call, and the call has to come before the images
    // are requested.
    graphics->Images().LoadAtlases();

    const int ok = graphics->Images().CreateImage(u"gfx/ui/ok.png", 0);
    ASSERT_GE(ok, 0);
    // Flags 0 were asked for, but an image taken from an atlas carries flags 2.
    EXPECT_EQ(graphics->Images().GetImageFlags(ok), 2);
    int w = 0, h = 0;
    // The size is that of the entry, not of the 8 by 4 page.
    graphics->Images().GetImageSize(ok, &w, &h);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 4);
    // Drawn at (8, 8), the image covers columns 8 to 11. Column 14 has to stay black; it would be
    // green if the whole page were drawn.
    auto frame = DrawOnBlack(ok, 8, 8);
    EXPECT_TRUE(Near(PixelAt(*frame, 9, 9), Color(0, 255, 0)));
    EXPECT_TRUE(Near(PixelAt(*frame, 10, 10), Color(0, 255, 0)));
    EXPECT_TRUE(Near(PixelAt(*frame, 14, 10), Color(0, 0, 0)));

    // There is no loose file of this name, so the picture can come from nowhere but the atlas.
    const int cancel = graphics->Images().CreateImage(u"gfx/ui/cancel", 0);
    frame = DrawOnBlack(cancel);
    EXPECT_TRUE(Near(PixelAt(*frame, 2, 2), Color(0, 0, 255)));
    std::vector<int> pages;
    resources->FindByName(u"gfx_atlas/page.png", pages);
    // Both pictures use one page resource, not a copy each. The check is fatal because pages[0] is
    // read next.
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(resources->GetParent(ok), pages[0]);
    EXPECT_EQ(resources->GetParent(cancel), pages[0]);

    // Switched off, the loose file is loaded.
    graphics->Images().SetAtlasesEnabled(false);
    // Flags 3 differ from the atlas image's 2, so reuse by name and flags cannot hand that image
    // back and the file has to be read.
    const int loose = graphics->Images().CreateImage(u"gfx/ui/ok.png", 2 | 1);
    frame = DrawOnBlack(loose);
    EXPECT_TRUE(Near(PixelAt(*frame, 1, 1), Color(255, 0, 0)));
}
