// Pictures decoded in bands of rows straight into textures: the bands and the textures hold
// exactly what the whole-picture import and CreateTexture make of the same files, and a picture
// that does not decode fails with the same messages.
#include "tests/Tarnex/Render/RenderTestSupport.h"

#include "Tarnex/src/Render/SDL/PictureCodec.h"
#include "Tarnex/src/Render/SDL/SDLTexture.h"
#include "Tarnex/src/Render/SDL/SDLTextureData.h"
#include "tests/Tarnex/Render/PictureFixtures.h"

#include <cstring>

using namespace Tarnex;
using picturetest::Bytes;

namespace
{
// Rows whose every byte differs from its neighbours', so that a band put at the wrong row, a
// swapped channel or a lost alpha shows.
Bytes BandTestRows(int width, int height, int channels)
{
    Bytes rows(size_t(width) * size_t(height) * size_t(channels));
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = uint8_t(i * 7 + i / 251);
    return rows;
}

Bytes BandTestPng(int width, int height, int colorType, int channels, bool interlaced = false)
{
    return picturetest::WritePng(
        picturetest::Png(width, height, colorType, 8, BandTestRows(width, height, channels), interlaced));
}

// The pictures of both tables: sizes of one band and of several (the last one short), every
// stored layout, and files of the other readers.
struct BandPicture
{
    const char* name;
    Bytes file;
    int width, height;
};

std::vector<BandPicture> BandPictures()
{
    auto palette = picturetest::Png(5, 3, PNG_COLOR_TYPE_PALETTE, 8, BandTestRows(5, 3, 1));
    for (int i = 0; i < 256; ++i)
        palette.palette.push_back({uint8_t(i), uint8_t(255 - i), uint8_t(i * 3)});
    palette.transparency = BandTestRows(256, 1, 1);
    return {
        {"rgba, one pixel", BandTestPng(1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 4), 1, 1},
        {"rgba, several bands", BandTestPng(300, 131, PNG_COLOR_TYPE_RGB_ALPHA, 4), 300, 131},
        {"rgba as wide as an atlas page", BandTestPng(2048, 21, PNG_COLOR_TYPE_RGB_ALPHA, 4), 2048, 21},
        {"rgb without alpha", BandTestPng(97, 203, PNG_COLOR_TYPE_RGB, 3), 97, 203},
        {"grey", BandTestPng(61, 90, PNG_COLOR_TYPE_GRAY, 1), 61, 90},
        {"grey and alpha", BandTestPng(40, 70, PNG_COLOR_TYPE_GRAY_ALPHA, 2), 40, 70},
        {"palette with transparency", picturetest::WritePng(palette), 5, 3},
        {"interlaced rgba", BandTestPng(37, 150, PNG_COLOR_TYPE_RGB_ALPHA, 4, true), 37, 150},
        {"jpeg", picturetest::WriteJpeg(45, 33, JCS_RGB, 3, BandTestRows(45, 33, 3)), 45, 33},
        {"tga", picturetest::WriteTga(picturetest::Tga(2, 9, 4, 32, 0x28, BandTestRows(9, 4, 4))), 9, 4},
    };
}

// Keeps the bands in one block and checks that they come once each, top to bottom.
class BandCollector final : public PictureCodec::Bgra8Bands
{
public:
    bool Begin(int w, int h, std::string&) override
    {
        ++begins;
        width = w, height = h;
        pixels.assign(size_t(w) * size_t(h) * 4, 0);
        return true;
    }
    void Band(int y, int count, const uint8_t* band) override
    {
        if (y != next || count <= 0 || y + count > height)
            inOrder = false;
        else
            std::memcpy(pixels.data() + size_t(y) * size_t(width) * 4, band, size_t(count) * size_t(width) * 4);
        next = y + count;
        ++bands;
    }

    int begins = 0, bands = 0, width = 0, height = 0, next = 0;
    bool inOrder = true;
    Bytes pixels;
};

class BandedTextureTest : public rendertest::HeadlessRender
{
protected:
    // The texture's pixels as BGRA8, copied by the renderer into a picture it can read.
    Bytes TexturePixels(const std::shared_ptr<ITexture>& texture)
    {
        auto* own = dynamic_cast<SDLTexture*>(texture.get());
        if (!own || !own->Handle())
            return {};
        SDL_Renderer* renderer = SDL_GetRenderer(Window());
        const int w = own->GetSize().width, h = own->GetSize().height;
        SDL_Texture* target = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
        Bytes pixels(size_t(w) * size_t(h) * 4);
        SDL_SetRenderTarget(renderer, target);
        SDL_SetTextureBlendMode(own->Handle(), SDL_BLENDMODE_NONE);
        SDL_RenderCopy(renderer, own->Handle(), nullptr, nullptr);
        SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), w * 4);
        SDL_SetRenderTarget(renderer, nullptr);
        SDL_DestroyTexture(target);
        return pixels;
    }
};
} // namespace

TEST(BandedDecoding, BandsHoldWhatTheWholeImportMakes)
{
    constexpr int kMaxSide = 4096;
    for (const BandPicture& picture : BandPictures())
    {
        ASSERT_FALSE(picture.file.empty()) << picture.name;
        for (bool mask : {false, true})
        {
            std::string wholeError, bandError;
            auto whole =
                PictureCodec::ImportBgra8(picture.file.data(), picture.file.size(), kMaxSide, mask, wholeError);
            ASSERT_NE(whole, nullptr) << picture.name << ": " << wholeError;
            BandCollector bands;
            ASSERT_TRUE(PictureCodec::DecodeBgra8Bands(picture.file.data(), picture.file.size(), kMaxSide, mask, bands,
                                                       bandError))
                << picture.name << ": " << bandError;
            EXPECT_EQ(bands.begins, 1) << picture.name;
            EXPECT_TRUE(bands.inOrder) << picture.name;
            EXPECT_EQ(bands.next, picture.height) << picture.name;
            EXPECT_EQ(bands.width, picture.width) << picture.name;
            ASSERT_EQ(bands.pixels.size(), whole->ByteSize()) << picture.name;
            EXPECT_EQ(std::memcmp(bands.pixels.data(), whole->GetData(), whole->ByteSize()), 0)
                << picture.name << (mask ? " as a mask" : "");
        }
    }
    // A large picture comes in many bands, each a small block.
    BandCollector page;
    const Bytes file = BandTestPng(2048, 64, PNG_COLOR_TYPE_RGB_ALPHA, 4);
    std::string error;
    ASSERT_TRUE(PictureCodec::DecodeBgra8Bands(file.data(), file.size(), kMaxSide, false, page, error));
    EXPECT_GE(page.bands, 8);
}

TEST(BandedDecoding, DamagedFilesFailWithTheWholeImportsReason)
{
    const Bytes png = BandTestPng(300, 131, PNG_COLOR_TYPE_RGB_ALPHA, 4);
    const Bytes jpeg = picturetest::WriteJpeg(45, 33, JCS_RGB, 3, BandTestRows(45, 33, 3));
    struct Case
    {
        const char* name;
        Bytes file;
        int maxSide;
        bool fails; // a JPEG that ends early may be finished in grey instead
    };
    const Case cases[] = {
        {"png cut in its pixels", Bytes(png.begin(), png.begin() + long(png.size() * 2 / 3)), 4096, true},
        {"png cut in its header", Bytes(png.begin(), png.begin() + 20), 4096, true},
        {"jpeg cut short", Bytes(jpeg.begin(), jpeg.begin() + long(jpeg.size() / 3)), 4096, false},
        {"png wider than a texture", png, 256, true},
        {"not a picture", Bytes{'n', 'o', 'p', 'e'}, 4096, true},
        {"nothing", Bytes{}, 4096, true},
    };
    for (const Case& c : cases)
    {
        std::string wholeError, bandError;
        auto whole = PictureCodec::ImportBgra8(c.file.data(), c.file.size(), c.maxSide, false, wholeError);
        BandCollector bands;
        const bool banded =
            PictureCodec::DecodeBgra8Bands(c.file.data(), c.file.size(), c.maxSide, false, bands, bandError);
        EXPECT_EQ(banded, whole != nullptr) << c.name;
        EXPECT_TRUE(bands.inOrder) << c.name;
        if (c.fails)
        {
            EXPECT_FALSE(banded) << c.name;
        }
        if (!whole)
        {
            EXPECT_EQ(bandError, wholeError) << c.name;
        }
        else if (banded)
        {
            EXPECT_TRUE(bands.pixels.size() == whole->ByteSize() &&
                        std::memcmp(bands.pixels.data(), whole->GetData(), whole->ByteSize()) == 0)
                << c.name;
        }
    }
}

TEST_F(BandedTextureTest, TexturesHoldWhatCreateTextureMakesOfLoadData)
{
    logger->lines.clear();
    for (const BandPicture& picture : BandPictures())
    {
        for (int flags : {int(TextureParams::kStatic), 0})
        {
            TextureParams params;
            params.flags = flags;
            params.magFilter = 1;
            auto data = render->LoadData(rendertest::ReadStream(picture.file), false);
            ASSERT_NE(data, nullptr) << picture.name;
            const Bytes expected(data->GetData(), data->GetData() + size_t(picture.width) * size_t(picture.height) * 4);
            // The renderer's copy reads back what the old way put in the texture.
            ASSERT_TRUE(TexturePixels(render->CreateTexture(data, params)) == expected) << picture.name;
            bool decoded = false;
            auto banded = render->LoadTexture(rendertest::ReadStream(picture.file), params, decoded);
            EXPECT_TRUE(decoded) << picture.name;
            ASSERT_NE(banded, nullptr) << picture.name;
            EXPECT_EQ(banded->GetSize(), (TextureSize{picture.width, picture.height})) << picture.name;
            EXPECT_EQ(dynamic_cast<SDLTexture&>(*banded).IsStatic(), flags != 0) << picture.name;
            EXPECT_TRUE(TexturePixels(banded) == expected) << picture.name;
        }
    }
    for (size_t i = 0; i < logger->lines.size(); ++i)
        ADD_FAILURE() << logger->TextAt(i);
}

TEST_F(BandedTextureTest, PicturesThatDoNotDecodeFailAsLoadDataDoes)
{
    const Bytes png = BandTestPng(300, 131, PNG_COLOR_TYPE_RGB_ALPHA, 4);
    const Bytes cut(png.begin(), png.begin() + long(png.size() / 2));
    const std::string garbage = "this is not a picture at all";
    struct Case
    {
        const char* name;
        std::shared_ptr<IStream> stream;
    };
    const Case cases[] = {
        {"truncated png", rendertest::ReadStream(cut)},
        {"garbage", rendertest::ReadStream(Bytes(garbage.begin(), garbage.end()))},
        {"empty stream", rendertest::ReadStream({})},
        {"no stream", nullptr},
    };
    for (const Case& c : cases)
    {
        logger->lines.clear();
        EXPECT_EQ(render->LoadData(c.stream, false), nullptr) << c.name;
        const auto expected = logger->lines;
        logger->lines.clear();
        bool decoded = true;
        EXPECT_EQ(render->LoadTexture(c.stream, TextureParams{}, decoded), nullptr) << c.name;
        EXPECT_FALSE(decoded) << c.name;
        ASSERT_EQ(logger->lines.size(), expected.size()) << c.name;
        ASSERT_FALSE(expected.empty()) << c.name;
        for (size_t i = 0; i < expected.size(); ++i)
        {
            EXPECT_EQ(logger->lines[i].level, expected[i].level) << c.name;
            // The same message, from its own line of the source.
            const auto text = logger->lines[i].text, old = expected[i].text;
            EXPECT_EQ(text.substr(text.find(u' ')), old.substr(old.find(u' '))) << c.name;
        }
    }
}
