// What the player sees: frames drawn through the framework on the headless engine and read back
// (QM_FRAME_DIR keeps them as PNG files).
#include "Tarnex/portable/Portable.h"
#include "framework/engAnimation.h"
#include "framework/engDraw.h"
#include "framework/engFont.h"
#include "framework/engFontManager.h"
#include "framework/engImage.h"
#include "framework/engImageData.h"
#include "framework/engImageManager.h"
#include "framework/engImagePack.h"
#include "framework/engMatrix.h"
#include "framework/engSprite.h"
#include "framework/layout/engLayoutText.h"
#include "tests/Tarnex/Render/PixelCheck.h"
#include "tests/framework/HeadlessFrameSupport.h"
#include "tools/picturegen/AllPictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <tuple>

namespace
{
using pixeltest::PixelAt;
using Tarnex::Color;

class DrawnFrameTest : public HeadlessFrameFixture
{
protected:
    void TearDown() override
    {
        manager.reset();
        HeadlessFrameFixture::TearDown();
    }

    static Color Rgb(const Color4i& c) { return Color(uint8_t(c.r), uint8_t(c.g), uint8_t(c.b)); }

    std::unique_ptr<engImageManager> manager = std::make_unique<engImageManager>();
};
} // namespace

TEST_F(DrawnFrameTest, NineSliceCornersMatchTheSourcePicture)
{
    // A 24 × 24 frame picture cut 6 | 12 | 6 both ways; every pixel has its own colour.
    engImageData source(24, 24);
    uint32_t* pixels = source.LockPixels();
    ASSERT_NE(pixels, nullptr);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            pixels[y * 24 + x] = engImageData::Pack({20 + x * 9, 20 + y * 9, (x / 6 + y / 6 * 4) * 16, 255});
    source.UnlockPixels();
    engImage picture;
    picture.SetImageData(source.GetHandle());
    ASSERT_TRUE(picture.Precache());

    std::vector<engQuad> quads;
    const engNineSlice slice{31, 1, 6, 6, 12, 12, 6, 6};
    ASSERT_TRUE(engDraw::Instance()->BuildNineSlice(picture.GetHandle(), slice, {100, 80}, quads));
    ASSERT_EQ(quads.size(), 9u);
    auto frame = Frame([&] {
        for (engQuad quad : quads)
        {
            quad.Translate({80, 60});
            quad.image = picture.GetHandle();
            engDraw::Instance()->DrawQuad(quad);
        }
    });
    // The target's corners: (30, 20) top-left, 100 × 80. The software renderer may sample a
    // texel beside the one under a pixel's centre, so each pixel is matched against its source
    // pixel and the neighbours of that inside the same corner; the gradient of the picture still
    // tells a moved, mirrored or wrong corner apart.
    struct Corner
    {
        int frameX, frameY, sourceX, sourceY;
    };
    for (const Corner& c :
         {Corner{30, 20, 0, 0}, Corner{124, 20, 18, 0}, Corner{30, 94, 0, 18}, Corner{124, 94, 18, 18}})
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x)
            {
                const Color seen = PixelAt(*frame, c.frameX + x, c.frameY + y);
                bool matched = false;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                    {
                        const int sx = std::clamp(x + dx, 0, 5), sy = std::clamp(y + dy, 0, 5);
                        matched |= pixeltest::Near(seen, Rgb(source.GetPixel({c.sourceX + sx, c.sourceY + sy})), 4);
                    }
                EXPECT_TRUE(matched) << "frame (" << c.frameX + x << ", " << c.frameY + y << ") shows (" << int(seen.r)
                                     << ", " << int(seen.g) << ", " << int(seen.b) << ")";
            }
    // The centre is stretched from the source's centre, whose blue marks its piece: the pixel
    // looked at lies well inside the top-left quarter of the stretched centre (the middle of the
    // target falls on a texel edge, where samplers may round either way).
    EXPECT_NEAR(PixelAt(*frame, 60, 45).b, (1 + 4) * 16, 4);
    EXPECT_TRUE(pixeltest::Near(PixelAt(*frame, 20, 60), Color(0, 0, 0), 0));
}

TEST_F(DrawnFrameTest, RotatedSpriteLandsWhereItsMatrixSays)
{
    // A 20 × 10 red picture with a blue 4 × 4 block in its top-left corner.
    engImageData data(20, 10);
    data.Fill({255, 0, 0, 255});
    uint32_t* pixels = data.LockPixels();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            pixels[y * 20 + x] = 0xFF0000FFu;
    data.UnlockPixels();
    auto* image = new engImage();
    image->SetImageData(data.GetHandle());
    engSprite sprite;
    sprite.AttachImage(image);
    ASSERT_TRUE(sprite.IsPrecached());
    sprite.SetPosition({80, 60});
    sprite.SetAngle(30);
    sprite.SetScale({2, 1.5f});
    sprite.SetOrigin(2, 1);

    engQuad quad;
    sprite.BuildQuad(quad);
    auto frame = Frame([&] { engDraw::Instance()->DrawQuad(quad); });
    const engMatrix m = engMatrix::FromTransform({80, 60}, 30, {2, 1.5f});
    // Points of the picture around its centre (the origin), through the sprite's matrix.
    auto at = [&](float x, float y) {
        const vec2f p = m.TransformPoint({2 + x, 1 + y});
        return PixelAt(*frame, int(p.x), int(p.y));
    };
    EXPECT_TRUE(pixeltest::Near(at(-8, -3), Color(0, 0, 255), 8)) << "the blue corner";
    EXPECT_TRUE(pixeltest::Near(at(0, 0), Color(255, 0, 0), 8)) << "the centre";
    EXPECT_TRUE(pixeltest::Near(at(8, 3), Color(255, 0, 0), 8)) << "the opposite corner";
    EXPECT_TRUE(pixeltest::Near(at(14, 0), Color(0, 0, 0), 8)) << "beyond the right edge";
    EXPECT_TRUE(pixeltest::Near(at(-8, 3), Color(255, 0, 0), 8)) << "the bottom-left corner is red";

    // Drawn by the engine the same sprite turns the other way: clockwise on the screen.
    auto drawn = Frame([&] { sprite.Draw(); });
    const engMatrix clockwise = engMatrix::FromTransform({80, 60}, -30, {2, 1.5f});
    const vec2f blue = clockwise.TransformPoint({2 - 8, 1 - 3});
    EXPECT_TRUE(pixeltest::Near(PixelAt(*drawn, int(blue.x), int(blue.y)), Color(0, 0, 255), 8));
}

namespace
{
// The game's own pictures in the working folder, put there before the engine starts (the engine
// keeps the folder listings it has read).
class ShippedPicturesTest : public DrawnFrameTest
{
protected:
    void SetUp() override
    {
        const std::filesystem::path content = std::filesystem::path(std::getenv("QM_SOURCE_DIR")) / "content";
        std::filesystem::copy(content / "gfx", "gfx", std::filesystem::copy_options::recursive);
        // The generator also writes the atlas descriptions there.
        std::filesystem::copy(content / "data", "data", std::filesystem::copy_options::recursive);
        DrawnFrameTest::SetUp();
    }
};
} // namespace

TEST_F(ShippedPicturesTest, LoadAndDraw)
{
    engImage* cursor = manager->CreateImage(std::string("gfx/ui/cursor"));
    ASSERT_TRUE(cursor->Precache());
    EXPECT_EQ(cursor->GetSize(), vec2i(32, 32));

    std::unique_ptr<engSprite> loaded(engAnimation::Load(u"gfx/ui/spinner", manager.get()));
    auto* spinner = dynamic_cast<engAnimation*>(loaded.get());
    ASSERT_NE(spinner, nullptr);
    EXPECT_EQ(spinner->GetFrameCount(), 8);
    EXPECT_GT(spinner->GetFrameDuration(0), 0.0f);

    std::unique_ptr<engImagePack> icons(manager->CreateImagePack(std::string("gfx/ui/icons")));
    ASSERT_TRUE(icons->IsLoaded());
    EXPECT_EQ(icons->GetFrameCount(), 4);
    ASSERT_NE(icons->GetFrame(3), nullptr);

    EXPECT_FALSE(spinner->IsPrecached()) << "a loaded animation is precached by its user";
    ASSERT_TRUE(spinner->Precache());
    spinner->Play(0, 0);
    spinner->SetPosition({120, 40});
    auto frame = Frame([&] {
        cursor->Draw(10, 10, 0);
        spinner->Draw();
        icons->GetFrame(0)->Draw(10, 80, 0);
    });
    // The cursor at (10, 10): white inside its arrow, clear beside it.
    EXPECT_TRUE(pixeltest::Near(PixelAt(*frame, 13, 18), Color(255, 255, 255), 4));
    EXPECT_TRUE(pixeltest::Near(PixelAt(*frame, 38, 13), Color(0, 0, 0), 0));
    EXPECT_TRUE(pixeltest::Near(PixelAt(*frame, 80, 110), Color(0, 0, 0), 0));
    bool spinnerShows = false;
    for (int y = 24; y < 56; ++y)
        for (int x = 104; x < 136; ++x)
            spinnerShows |= PixelAt(*frame, x, y).r > 40;
    EXPECT_TRUE(spinnerShows);
}

TEST_F(ShippedPicturesTest, AreWhatTheirGeneratorMakes)
{
    std::vector<picturegen::Output> outputs = picturegen::AllOutputs();
    for (const picturegen::Output& out : outputs)
    {
        if (!out.IsPicture())
        {
            std::ifstream file(out.path, std::ios::binary);
            std::stringstream text;
            text << file.rdbuf();
            EXPECT_EQ(text.str(), out.text) << out.path;
            continue;
        }
        // Decoded by the engine, every pixel is the generator's.
        engImageData decoded(out.path);
        ASSERT_TRUE(decoded.IsLoaded()) << out.path;
        ASSERT_EQ(decoded.GetSize(), vec2i(out.picture.width, out.picture.height)) << out.path;
        int differing = 0;
        for (int y = 0; y < out.picture.height; ++y)
            for (int x = 0; x < out.picture.width; ++x)
            {
                const uint8_t* p = &out.picture.rgba[(size_t(y) * size_t(out.picture.width) + size_t(x)) * 4];
                differing += decoded.GetPixel({x, y}) != Color4i(p[0], p[1], p[2], p[3]);
            }
        EXPECT_EQ(differing, 0) << out.path;
    }
}

namespace
{
// The game's data pack as the build makes it from content/, mounted in a frame test.
class PackedFontsTest : public DrawnFrameTest
{
protected:
    void SetUp() override
    {
        DrawnFrameTest::SetUp();
        // The test programs live in a folder beside the pack.
        const std::filesystem::path pack =
            std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "main.pak";
        ASSERT_TRUE(engine->AddPack(Utf8ToWideString(pack.string()).c_str())) << pack;
    }

    // Every pixel of the glyph's cell, drawn at the pen in white over black, shows the coverage of
    // the font's own picture there (or of a neighbouring texel: the renderer may sample beside
    // the one under a pixel's centre). Returns how many of them are inked.
    int ExpectGlyphAt(const Tarnex::ITextureData& frame, engImageData& page, const engGlyph& g, vec2i pen)
    {
        int inked = 0;
        for (int y = 0; y < g.h; ++y)
            for (int x = 0; x < g.w; ++x)
            {
                const Color seen = PixelAt(frame, pen.x - g.dx + x, pen.y + g.dy + y);
                bool matched = false;
                for (int dy = -1; dy <= 1 && !matched; ++dy)
                    for (int dx = -1; dx <= 1 && !matched; ++dx)
                    {
                        const int sx = std::clamp(x + dx, 0, g.w - 1), sy = std::clamp(y + dy, 0, g.h - 1);
                        const int alpha = page.GetPixel({g.x + sx, g.y + sy}).a;
                        matched = pixeltest::Near(seen, Color(uint8_t(alpha), uint8_t(alpha), uint8_t(alpha)), 6);
                    }
                EXPECT_TRUE(matched) << "glyph " << g.code << " pixel (" << x << ", " << y << ") shows " << int(seen.r);
                inked += page.GetPixel({g.x + x, g.y + y}).a > 128;
            }
        return inked;
    }
};
} // namespace

TEST_F(PackedFontsTest, TextShowsTheGlyphsOfTheFontsPicture)
{
    engFontManager fonts;
    fonts.LoadFonts();
    ASSERT_EQ(fonts.GetFontCount(), 3);
    engFont* system = fonts.GetDefaultFont();
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->GetDescription(), "system");
    engFont* numbers = fonts.FindFont("FatNumbers", false);
    ASSERT_NE(numbers, nullptr);
    ASSERT_TRUE(numbers->IsPrecached());
    ASSERT_TRUE(system->Precache());

    const std::u16string word = u"\u0416g";
    const std::u16string digits = u"42";
    auto frame = Frame([&] {
        engDraw::Instance()->SetColorRGBA(255, 255, 255, 255);
        system->DrawText(vec2f(20, 10), std::u16string_view(word), 0.0f, vec2f(1, 1));
        numbers->DrawText(vec2f(20, 50), std::u16string_view(digits), 0.0f, vec2f(1, 1));
    });
    for (const auto& [font, text, pen, pageName] : {std::tuple{system, word, vec2i(20, 10), "fonts/font_000.png"},
                                                    std::tuple{numbers, digits, vec2i(20, 50), "fonts/font_001.png"}})
    {
        engImageData page(pageName);
        ASSERT_TRUE(page.IsLoaded()) << pageName;
        vec2i at = pen;
        for (size_t i = 0; i < text.size(); ++i)
        {
            const engGlyph* glyph = nullptr;
            const int32_t advance = font->Advance(text[i], i + 1 < text.size() ? text[i + 1] : 0, glyph);
            ASSERT_NE(glyph, nullptr) << pageName << " " << i;
            EXPECT_GT(ExpectGlyphAt(*frame, page, *glyph, at), 10) << "the glyph has ink";
            at.x += advance;
        }
    }
}

// A layout text widget wrapped at 120 pixels with a shadow: both lines are inked, and the shadow
// darkens pixels of a light background beside the glyphs.
TEST_F(PackedFontsTest, WrappedTextWithShadow)
{
    engFontManager::Instance()->LoadFonts();
    engLayoutText text;
    text.Init();
    ASSERT_TRUE(text.Precache());
    text.SetSize(200, 100);
    text.SetWidth(120);
    text.SetEffectType(engLayoutText::kEffectShadow);
    text.SetEffectValue(255);
    text.SetText(u"Dwarves dig deeper");
    text.SetPosition(160, 120);
    text.UpdateTransform();
    text.Arrange();
    ASSERT_EQ(text.GetRunCount(), 2);
    ASSERT_EQ(text.GetRun(0).lineEnd, 1);
    auto frame = Frame([&] {
        engDraw::Instance()->SetColorRGBA(128, 128, 128, 255);
        engDraw::Instance()->DrawRect(0.0f, 0.0f, 320.0f, 240.0f, true);
        text.Draw();
    });
    int white[2] = {0, 0}, black = 0;
    for (int line = 0; line < 2; ++line)
    {
        const engLayoutText::Run& run = text.GetRun(line);
        for (int y = 0; y < int(run.height) + 2; ++y)
            for (int x = 0; x < int(run.width) + 2; ++x)
            {
                const Color c = PixelAt(*frame, int(160 + run.x) + x, int(120 + run.y) + y);
                white[line] += c.r > 230;
                black += c.r < 30;
            }
    }
    EXPECT_GT(white[0], 20);
    EXPECT_GT(white[1], 20);
    EXPECT_GT(black, 20) << "the shadow";
}
