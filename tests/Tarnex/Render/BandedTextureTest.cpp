// Pictures decoded in bands of rows straight into textures: the bands and the textures hold
// exactly what the whole-picture import and CreateTexture make of the same files, and a picture
// that does not decode fails with the same messages.
#include "tests/Tarnex/Render/RenderTestSupport.h"

#include "Tarnex/src/Render/SDL/PictureCodec.h"
#include "Tarnex/src/Render/SDL/SDLTexture.h"
#include "Tarnex/src/Render/SDL/SDLTextureData.h"
#include "tests/Tarnex/Render/PictureFixtures.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

using namespace Tarnex;
using picturetest::Bytes;

namespace
{
// Rows whose every byte differs from its neighbours', so that a band put at the wrong row, a
// swapped channel or a lost alpha shows.
Bytes BandTestRows(int width, int height, int channels)
{
    Bytes rows(size_t(width) * size_t(height) * size_t(channels));
    // Neighbouring bytes differ by 7, or by 8 where i passes a multiple of 251: byte 250 is 214
    // and byte 251 is 222. Without the second term the pattern would repeat every 256 bytes, and
    // the 8192-byte rows of a picture 2048 pixels wide would all be alike.
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = uint8_t(i * 7 + i / 251);
    return rows;
}

// The channel count must be the one that colorType implies, because it sets how many bytes of rows
// are made; the depth is fixed at eight bits.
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
    // All 256 entries are filled, so any index byte the pattern gives is valid. The three channels
    // run at different rates (up by 1, down by 1, up by 3), which makes a channel swap visible.
    for (int i = 0; i < 256; ++i)
        palette.palette.push_back({uint8_t(i), uint8_t(255 - i), uint8_t(i * 3)});
    // One alpha per palette entry, from the same pattern, so entries differ in transparency as
    // well as in colour.
    palette.transparency = BandTestRows(256, 1, 1);
    // The two numbers after each file are the size the tests expect to decode, so they have to
    // change together with the size in the builder call.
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
        // Bytes that no band covers stay zero, so a missing band shows up in the later comparison
        // of pixels.
        pixels.assign(size_t(w) * size_t(h) * 4, 0);
        return true;
    }
    void Band(int y, int count, const uint8_t* band) override
    {
        // The checks also guard the copy: a band is copied only if it starts where the last one
        // ended, has rows and stays within the height. For a height of 131 with next at 128, a
        // band of 3 rows fits and one of 4 does not.
        if (y != next || count <= 0 || y + count > height)
            inOrder = false;
        else
            std::memcpy(pixels.data() + size_t(y) * size_t(width) * 4, band, size_t(count) * size_t(width) * 4);
        // Counting goes on after a bad band, but inOrder stays false. When inOrder holds and next
        // equals the height, every row came exactly once.
        next = y + count;
        ++bands;
    }

    int begins = 0, bands = 0, width = 0, height = 0, next = 0;
    bool inOrder = true;
    Bytes pixels;
};

// A picture whose stored layout libpng makes RGBA8 (eight bits per channel and an alpha), with
// the BGRA8 pixels it must become, worked out here from the picture's own values.
struct StoredRgbaPicture
{
    std::string name;
    picturetest::PngSpec spec;
    Bytes bgra;
};

// The channels of a pixel lie 113 apart, and the product term keeps rows from being mere shifts of
// each other. For x 2, y 3 and channel 1 the sum is 58 + 213 + 113 + 6 = 390, which is stored as
// 134.
uint8_t StoredRgbaValue(int x, int y, int channel) { return uint8_t(x * 29 + y * 71 + channel * 113 + (x * y) % 7); }

// Red, green, blue and alpha per pixel, eight or sixteen bits per channel; a sixteen-bit channel
// keeps its high byte.
StoredRgbaPicture RgbaOfDepth(int width, int height, int bitDepth, bool interlaced = false)
{
    StoredRgbaPicture picture{std::to_string(width) + "x" + std::to_string(height) + " rgba of " +
                                  std::to_string(bitDepth) + " bits" + (interlaced ? ", interlaced" : ""),
                              {},
                              {}};
    Bytes rows;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            for (int c = 0; c < 4; ++c)
            {
                // PNG stores sixteen-bit samples with the high byte first, so this byte is the one
                // that must survive.
                rows.push_back(StoredRgbaValue(x, y, c));
                // The low byte cannot equal the high one: v * 3 + 1 and v differ by 2v + 1, which
                // is odd and so never a multiple of 256. A decoder that kept the wrong byte would
                // fail for every sample.
                if (bitDepth == 16)
                    rows.push_back(uint8_t(StoredRgbaValue(x, y, c) * 3 + 1));
            }
            // The expected pixel takes the stored channels in the order blue, green, red, alpha.
            for (int c : {2, 1, 0, 3})
                picture.bgra.push_back(StoredRgbaValue(x, y, c));
        }
    picture.spec = picturetest::Png(width, height, PNG_COLOR_TYPE_RGB_ALPHA, bitDepth, rows, interlaced);
    return picture;
}

// Palette indices of 1, 2, 4 or 8 bits, packed from the high bits; the transparency covers half
// the palette, so that the rest is opaque.
StoredRgbaPicture PaletteOfDepth(int width, int height, int bitDepth)
{
    // One bit gives 2 entries, two bits 4, four bits 16 and eight bits 256.
    const int entries = 1 << bitDepth;
    picturetest::PngSpec spec = picturetest::Png(width, height, PNG_COLOR_TYPE_PALETTE, bitDepth, {});
    for (int i = 0; i < entries; ++i)
        spec.palette.push_back({uint8_t(i * 37), uint8_t(255 - i * 11), uint8_t(i * 5 + 3)});
    // The list covers only the first half of the entries: at two bits, entries 0 and 1 get alpha 1
    // and 54, while entries 2 and 3 have none listed.
    for (int i = 0; i < std::max(1, entries / 2); ++i)
        spec.transparency.push_back(uint8_t(i * 53 + 1));
    StoredRgbaPicture picture{std::to_string(width) + "x" + std::to_string(height) + " palette of " +
                                  std::to_string(bitDepth) + " bits",
                              {},
                              {}};
    // Each row starts on a whole byte, so the bit count is rounded up: 45 pixels take 6 bytes at
    // one bit, 12 at two bits and 23 at four.
    const size_t pitch = (size_t(width) * size_t(bitDepth) + 7) / 8;
    // The rows must start as zeros because the indices are ORed into them.
    spec.rows.assign(pitch * size_t(height), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const int index = (x * 3 + y) % entries;
            const size_t bit = size_t(x) * size_t(bitDepth);
            // The first pixel goes into the highest bits of a byte. At two bits, pixel 5 starts at
            // bit 10, which is byte 1 with a shift of 8 - 2 - 2 = 4.
            spec.rows[size_t(y) * pitch + bit / 8] |= uint8_t(index << (8 - bitDepth - int(bit % 8)));
            const png_color& entry = spec.palette[size_t(index)];
            // PNG treats palette entries past the end of the transparency list as opaque, hence
            // 255.
            const uint8_t alpha = size_t(index) < spec.transparency.size() ? spec.transparency[size_t(index)] : 255;
            picture.bgra.insert(picture.bgra.end(), {entry.blue, entry.green, entry.red, alpha});
        }
    // The spec is moved only now, since the loop above still reads its palette and transparency.
    picture.spec = std::move(spec);
    return picture;
}

// Red, green and blue with one colour marked transparent (every third pixel has it).
StoredRgbaPicture KeyedRgbOfDepth(int width, int height, int bitDepth)
{
    const uint8_t key[3] = {12, 34, 56};
    StoredRgbaPicture picture{std::to_string(width) + "x" + std::to_string(height) +
                                  " rgb with a transparent colour of " + std::to_string(bitDepth) + " bits",
                              {},
                              {}};
    Bytes rows;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // The keyed pixels form diagonals. No other pixel can match the key by chance:
            // StoredRgbaValue puts green 113 above red modulo 256, while the key's green is only
            // 22 above its red.
            const bool keyed = (x + y) % 3 == 0;
            uint8_t rgb[3];
            for (int c = 0; c < 3; ++c)
            {
                rgb[c] = keyed ? key[c] : StoredRgbaValue(x, y, c);
                rows.push_back(rgb[c]);
                if (bitDepth == 16)
                    rows.push_back(rgb[c]); // the key below repeats each byte as well
            }
            // A keyed pixel keeps its colour in the result; only its alpha becomes 0.
            picture.bgra.insert(picture.bgra.end(), {rgb[2], rgb[1], rgb[0], uint8_t(keyed ? 0 : 255)});
        }
    picture.spec = picturetest::Png(width, height, PNG_COLOR_TYPE_RGB, bitDepth, rows);
    // Multiplying by 257 repeats the byte in both halves, as the rows do: 12 becomes 3084, or
    // 0x0C0C. The key must match the full sixteen-bit sample for the pixel to turn transparent.
    for (int c = 0; c < 3; ++c)
        picture.spec.transparentRgb[c] = bitDepth == 16 ? key[c] * 257 : key[c];
    return picture;
}

class BandedTextureTest : public rendertest::HeadlessRender
{
protected:
    // The texture's pixels as BGRA8, copied by the renderer into a picture it can read.
    Bytes TexturePixels(const std::shared_ptr<ITexture>& texture)
    {
        auto* own = dynamic_cast<SDLTexture*>(texture.get());
        // An unusable texture gives an empty result, which cannot equal the pixels of a real
        // picture, so the caller's comparison fails.
        if (!own || !own->Handle())
            return {};
        SDL_Renderer* renderer = SDL_GetRenderer(Window());
        const int w = own->GetSize().width, h = own->GetSize().height;
        // SDL reads pixels back from the current render target and not from a texture, so the
        // picture is first drawn into a target of its own size.
        SDL_Texture* target = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
        Bytes pixels(size_t(w) * size_t(h) * 4);
        SDL_SetRenderTarget(renderer, target);
        // Without blending the copy carries colour and alpha over unchanged; a blended copy would
        // mix them with what the new target holds.
        SDL_SetTextureBlendMode(own->Handle(), SDL_BLENDMODE_NONE);
        SDL_RenderCopy(renderer, own->Handle(), nullptr, nullptr);
        // The read has to come before the target is switched back, or it would return the window's
        // pixels.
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
        // Both kinds of import are compared, since the mask option must act on bands exactly as on
        // the whole picture.
        for (bool mask : {false, true})
        {
            std::string wholeError, bandError;
            // The whole import is the reference here; it has to succeed before the bands can be
            // judged against it.
            auto whole =
                PictureCodec::ImportBgra8(picture.file.data(), picture.file.size(), kMaxSide, mask, wholeError);
            ASSERT_NE(whole, nullptr) << picture.name << ": " << wholeError;
            BandCollector bands;
            ASSERT_TRUE(PictureCodec::DecodeBgra8Bands(picture.file.data(), picture.file.size(), kMaxSide, mask, bands,
                                                       bandError))
                << picture.name << ": " << bandError;
            EXPECT_EQ(bands.begins, 1) << picture.name;
            EXPECT_TRUE(bands.inOrder) << picture.name;
            // Together with inOrder this shows that the bands reached the last row with no gap or
            // overlap.
            EXPECT_EQ(bands.next, picture.height) << picture.name;
            EXPECT_EQ(bands.width, picture.width) << picture.name;
            // The sizes must agree before memcmp reads as many bytes as the whole picture has from
            // the collected bands.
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
    // Eight bands for 64 rows means 8 rows each on average, or 64 KiB at 2048 pixels of 4 bytes,
    // where the whole picture takes 512 KiB.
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
    // The size limit is a case of its own: the intact PNG is 300 pixels wide and is refused when
    // the limit is 256.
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
        // Whatever the file, both ways must agree on whether it decodes, which also covers the
        // JPEG whose outcome is left open.
        EXPECT_EQ(banded, whole != nullptr) << c.name;
        // Bands may arrive before the damage is reached, and those too must be in order.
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
            // The size is compared first, so that memcmp does not run past the end of a shorter
            // block.
            EXPECT_TRUE(bands.pixels.size() == whole->ByteSize() &&
                        std::memcmp(bands.pixels.data(), whole->GetData(), whole->ByteSize()) == 0)
                << c.name;
        }
    }
}

TEST(BandedDecoding, LayoutsStoredAsRgbaBecomeTheirBgraPixels)
{
    // Widths below, at and past a few pixels, an atlas page's width (several bands of a few rows)
    // and a band that ends inside a picture.
    std::vector<StoredRgbaPicture> pictures;
    for (auto [width, height] : {std::pair{1, 1}, {3, 2}, {4, 1}, {7, 5}, {33, 9}, {300, 131}, {2048, 21}})
        pictures.push_back(RgbaOfDepth(width, height, 8));
    // Sixteen-bit channels and interlacing take other paths to the same layout: the first must
    // drop a byte per channel, the second needs several passes over the rows.
    pictures.push_back(RgbaOfDepth(37, 19, 16));
    pictures.push_back(RgbaOfDepth(37, 150, 8, true));
    // A width of 45 leaves the last byte of each row partly used at one, two and four bits, so
    // reading past the row's real pixels would show.
    for (int depth : {1, 2, 4, 8})
        pictures.push_back(PaletteOfDepth(45, 7, depth));
    pictures.push_back(KeyedRgbOfDepth(29, 6, 8));
    pictures.push_back(KeyedRgbOfDepth(29, 6, 16));
    constexpr int kMaxSide = 4096;
    for (const StoredRgbaPicture& picture : pictures)
    {
        const Bytes file = picturetest::WritePng(picture.spec);
        ASSERT_FALSE(file.empty()) << picture.name;
        std::string error;
        auto whole = PictureCodec::ImportBgra8(file.data(), file.size(), kMaxSide, false, error);
        ASSERT_NE(whole, nullptr) << picture.name << ": " << error;
        // This compares with pixels worked out from the picture's own values, so a mistake shared
        // by the whole import and the bands is caught as well.
        EXPECT_TRUE(Bytes(whole->GetData(), whole->GetData() + whole->ByteSize()) == picture.bgra) << picture.name;
        BandCollector bands;
        ASSERT_TRUE(PictureCodec::DecodeBgra8Bands(file.data(), file.size(), kMaxSide, false, bands, error))
            << picture.name << ": " << error;
        EXPECT_TRUE(bands.inOrder) << picture.name;
        EXPECT_EQ(bands.next, picture.spec.height) << picture.name;
        EXPECT_TRUE(bands.pixels == picture.bgra) << picture.name;
    }
}

TEST(BandedDecoding, DamagedPixelDataFailsWithLibpngsReason)
{
    // One chunk of pixel data: its last four bytes are the compressed data's own check.
    const Bytes png = picturetest::WritePng(RgbaOfDepth(16, 16, 8).spec);
    // The chunks start after the 8-byte PNG signature.
    size_t idat = 8;
    // Each chunk has 4 bytes of length, 4 of type, the data and 4 of checksum, so the next one
    // lies 12 bytes plus the length further on. The 13-byte header chunk at 8 is thus followed by
    // one at 33. The walk stops with idat at the length field of the pixel data.
    while (idat + 8 <= png.size() && std::memcmp(png.data() + idat + 4, "IDAT", 4) != 0)
        idat +=
            12 + (size_t(png[idat]) << 24 | size_t(png[idat + 1]) << 16 | size_t(png[idat + 2]) << 8 | png[idat + 3]);
    ASSERT_LT(idat + 8, png.size());
    // The low two bytes of the length are enough: 16 x 16 pixels are 1024 bytes plus one filter
    // byte per row, so the compressed data stays far below 65536.
    const size_t length = size_t(png[idat + 2]) << 8 | png[idat + 3];
    const size_t data = idat + 8;
    auto flipped = [&png](size_t at) {
        Bytes file = png;
        // One flipped bit in a copy is enough to break a checksum and leaves the file's length and
        // chunk layout as they were.
        file[at] ^= 0x10;
        return file;
    };
    struct Case
    {
        const char* name;
        Bytes file;
        const char* reason;
    };
    // The first offset passes the signature (8), the header's length and type (8) and its data
    // (13), landing on the checksum at 29. Damage in the compressed data gives the decompressor's
    // reason and not a checksum error, because libpng inflates the data before it reaches the
    // chunk's checksum. For the byte in the middle only the prefix is fixed, as the exact
    // complaint depends on what the flipped bit meant.
    const Case cases[] = {
        {"the header's checksum", flipped(8 + 8 + 13), "IHDR: CRC error"},
        {"the pixel data's checksum", flipped(data + length), "IDAT: CRC error"},
        {"the compressed data's own check", flipped(data + length - 2), "IDAT: incorrect data check"},
        {"a byte inside the compressed data", flipped(data + length / 2), "IDAT: "},
    };
    for (const Case& c : cases)
    {
        std::string wholeError, bandError;
        EXPECT_EQ(PictureCodec::ImportBgra8(c.file.data(), c.file.size(), 4096, false, wholeError), nullptr) << c.name;
        BandCollector bands;
        EXPECT_FALSE(PictureCodec::DecodeBgra8Bands(c.file.data(), c.file.size(), 4096, false, bands, bandError))
            << c.name;
        EXPECT_NE(wholeError.find(c.reason), std::string::npos) << c.name << ": " << wholeError;
        // The reason must be the same text both ways, not merely contain the same phrase.
        EXPECT_EQ(bandError, wholeError) << c.name;
    }
}

TEST_F(BandedTextureTest, TexturesHoldWhatCreateTextureMakesOfLoadData)
{
    // Lines logged while the fixture was set up are dropped, so that any line left at the end
    // comes from the loads and draws of this test.
    logger->lines.clear();
    for (const BandPicture& picture : BandPictures())
    {
        // Both kinds of texture are loaded, static and not, because the pixels may reach them in
        // different ways.
        for (int flags : {int(TextureParams::kStatic), 0})
        {
            TextureParams params;
            params.flags = flags;
            params.magFilter = 1;
            auto data = render->LoadData(rendertest::ReadStream(picture.file), false);
            ASSERT_NE(data, nullptr) << picture.name;
            // The expected pixels are copied out of the loaded data before any texture is made
            // from it.
            const Bytes expected(data->GetData(), data->GetData() + size_t(picture.width) * size_t(picture.height) * 4);
            // The renderer's copy reads back what the old way put in the texture.
            ASSERT_TRUE(TexturePixels(render->CreateTexture(data, params)) == expected) << picture.name;
            // Starting from false shows that LoadTexture itself reports the success.
            bool decoded = false;
            auto banded = render->LoadTexture(rendertest::ReadStream(picture.file), params, decoded);
            EXPECT_TRUE(decoded) << picture.name;
            ASSERT_NE(banded, nullptr) << picture.name;
            EXPECT_EQ(banded->GetSize(), (TextureSize{picture.width, picture.height})) << picture.name;
            EXPECT_EQ(dynamic_cast<SDLTexture&>(*banded).IsStatic(), flags != 0) << picture.name;
            EXPECT_TRUE(TexturePixels(banded) == expected) << picture.name;
        }
    }
    // Loading good pictures must log nothing, so every line found here is reported as a failure
    // with its text.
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
        // LoadData runs first to record the messages it logs for the bad input; they become the
        // expected lines for LoadTexture.
        logger->lines.clear();
        EXPECT_EQ(render->LoadData(c.stream, false), nullptr) << c.name;
        const auto expected = logger->lines;
        logger->lines.clear();
        // Starting from true shows that LoadTexture clears the flag on failure, even when there is
        // no stream at all.
        bool decoded = true;
        EXPECT_EQ(render->LoadTexture(c.stream, TextureParams{}, decoded), nullptr) << c.name;
        EXPECT_FALSE(decoded) << c.name;
        ASSERT_EQ(logger->lines.size(), expected.size()) << c.name;
        // Two empty logs would match each other, so at least one message is required.
        ASSERT_FALSE(expected.empty()) << c.name;
        for (size_t i = 0; i < expected.size(); ++i)
        {
            EXPECT_EQ(logger->lines[i].level, expected[i].level) << c.name;
            // The same message, from its own line of the source.
            const auto text = logger->lines[i].text, old = expected[i].text;
            // The comparison starts at the first space, which leaves out the leading word where
            // the two messages may differ.
            EXPECT_EQ(text.substr(text.find(u' ')), old.substr(old.find(u' '))) << c.name;
        }
    }
}

// A loaded picture whose every pixel is opaque is copied without blending where blending would
// change nothing, and a picture blended at alpha 0 is not copied: every frame reads back what
// SDL's own copy of the picture in the draw's blend mode draws over the same background, for
// opaque pictures and others alike.
TEST_F(BandedTextureTest, PicturesDrawTheFramesOfSdlsOwnCopies)
{
    Bytes opaqueRows = BandTestRows(23, 17, 4), nearlyRows = opaqueRows;
    // Every fourth byte from index 3 on is an alpha. Both sets of rows become opaque here and keep
    // their varied colours.
    for (size_t i = 3; i < opaqueRows.size(); i += 4)
        opaqueRows[i] = nearlyRows[i] = 255;
    // This is the alpha of pixel 40, which is column 17 of row 1 at a width of 23. A single 254 is
    // the smallest departure from opaque, so a check that samples pixels or allows a tolerance
    // would be caught.
    nearlyRows[4 * 40 + 3] = 254;
    struct Picture
    {
        const char* name;
        Bytes file;
        bool opaque;
    };
    const Picture pictures[] = {
        {"rgb", BandTestPng(23, 17, PNG_COLOR_TYPE_RGB, 3), true},
        {"rgba, every alpha 255",
         picturetest::WritePng(picturetest::Png(23, 17, PNG_COLOR_TYPE_RGB_ALPHA, 8, opaqueRows)), true},
        {"rgba, one alpha 254",
         picturetest::WritePng(picturetest::Png(23, 17, PNG_COLOR_TYPE_RGB_ALPHA, 8, nearlyRows)), false},
        {"rgba, varied alpha", BandTestPng(23, 17, PNG_COLOR_TYPE_RGB_ALPHA, 4), false},
    };
    RenderState alpha;
    alpha.srcBlend = kBlendSrcAlpha;
    alpha.dstBlend = kBlendInvSrcAlpha;
    RenderState add;
    add.srcBlend = kBlendSrcAlpha;
    add.dstBlend = kBlendOne;
    struct Draw
    {
        const char* name;
        SDL_Rect dst;
        Color color;
        RenderState state;
        // This must describe the same blending as state: the state drives the engine's draw, the
        // mode drives SDL's own copy, and the frames are compared.
        SDL_BlendMode mode;
    };
    // The sizes cover a plain copy at 23 x 17, an uneven enlargement to 59 x 42 and a reduction to
    // 11 x 8. Alpha 0 appears both blended, where the picture leaves no mark, and replaced, where
    // the draw still changes the frame and must not be skipped.
    const Draw draws[] = {
        {"blended, unscaled", {5, 4, 23, 17}, Color(255, 255, 255, 255), alpha, SDL_BLENDMODE_BLEND},
        {"blended, enlarged", {2, 3, 59, 42}, Color(255, 255, 255, 255), alpha, SDL_BLENDMODE_BLEND},
        {"blended, reduced", {9, 7, 11, 8}, Color(255, 255, 255, 255), alpha, SDL_BLENDMODE_BLEND},
        {"blended, tinted", {2, 3, 59, 42}, Color(200, 90, 30, 255), alpha, SDL_BLENDMODE_BLEND},
        {"blended, half alpha", {2, 3, 59, 42}, Color(255, 255, 255, 128), alpha, SDL_BLENDMODE_BLEND},
        {"blended, alpha 0", {2, 3, 59, 42}, Color(255, 255, 255, 0), alpha, SDL_BLENDMODE_BLEND},
        {"blended, tinted, alpha 0", {5, 4, 23, 17}, Color(200, 90, 30, 0), alpha, SDL_BLENDMODE_BLEND},
        {"replaced, alpha 0", {2, 3, 59, 42}, Color(255, 255, 255, 0), RenderState{}, SDL_BLENDMODE_NONE},
        {"added", {2, 3, 59, 42}, Color(255, 255, 255, 255), add, SDL_BLENDMODE_ADD},
        {"replaced", {2, 3, 59, 42}, Color(255, 255, 255, 255), RenderState{}, SDL_BLENDMODE_NONE},
    };
    // Two overlapping quads, the second translucent, leave areas of different colour under the
    // picture, so blending that should or should not have happened shows in the frame.
    const auto background = [&] {
        render->BeginFrame(0xFF000000);
        DrawQuad(0, 0, 40, 48, Color(30, 160, 220, 255));
        DrawQuad(24, 10, 64, 48, Color(250, 20, 120, 200), alpha);
    };
    const auto endFrame = [&] {
        // The frame is read before EndFrame closes it. If it cannot be read, the result is empty.
        auto frame = Frame();
        render->EndFrame();
        return frame ? Bytes(frame->GetData(), frame->GetData() + size_t(kWidth) * kHeight * 4) : Bytes{};
    };
    SDL_Renderer* renderer = SDL_GetRenderer(Window());
    for (const Picture& picture : pictures)
    {
        bool decoded = false;
        auto loaded = render->LoadTexture(rendertest::ReadStream(picture.file), TextureParams{}, decoded);
        ASSERT_NE(loaded, nullptr) << picture.name;
        EXPECT_EQ(dynamic_cast<SDLTexture&>(*loaded).IsOpaque(), picture.opaque) << picture.name;
        // The same file is also taken through LoadData and CreateTexture. That texture is not
        // marked opaque even when its pixels are, so it serves as SDL's source and as a second
        // subject.
        auto made = render->CreateTexture(render->LoadData(rendertest::ReadStream(picture.file), false), {});
        ASSERT_NE(made, nullptr) << picture.name;
        EXPECT_FALSE(dynamic_cast<SDLTexture&>(*made).IsOpaque()) << picture.name;
        for (const Draw& d : draws)
        {
            // The picture copied by SDL itself in the draw's blend mode.
            background();
            SDL_Texture* handle = dynamic_cast<SDLTexture&>(*made).Handle();
            // The modes are set on the texture directly and the copy goes straight to the
            // renderer, passing by the engine's own choice of blending.
            SDL_SetTextureBlendMode(handle, d.mode);
            SDL_SetTextureColorMod(handle, d.color.r, d.color.g, d.color.b);
            SDL_SetTextureAlphaMod(handle, d.color.a);
            SDL_RenderCopy(renderer, handle, nullptr, &d.dst);
            // The tint and alpha belong to the SDL texture and outlast the copy; they are put back
            // to neutral because the same texture is drawn through the engine below.
            SDL_SetTextureColorMod(handle, 255, 255, 255);
            SDL_SetTextureAlphaMod(handle, 255);
            const Bytes expected = endFrame();
            // An unreadable frame must stop the test here, since an empty reference would equal an
            // empty result.
            ASSERT_FALSE(expected.empty());
            for (const auto& texture : {loaded, made})
            {
                // Each draw gets a fresh background, as a blended picture left from the draw
                // before would change the result.
                background();
                // DrawQuad takes two corners and not a size, so the rectangle at 2, 3 of 59 x 42
                // ends at 61, 45.
                DrawQuad(float(d.dst.x), float(d.dst.y), float(d.dst.x + d.dst.w), float(d.dst.y + d.dst.h), d.color,
                         d.state, texture);
                EXPECT_TRUE(endFrame() == expected)
                    << picture.name << ", " << d.name << (texture == loaded ? ", loaded" : ", made");
            }
        }
        // New pixels are not looked through: the texture is no longer taken as opaque.
        EXPECT_TRUE(loaded->Update(render->LoadData(rendertest::ReadStream(picture.file), false))) << picture.name;
        // This holds even when the new pixels are the same opaque ones; the texture then simply
        // goes back to blended copies, which give the same frame.
        EXPECT_FALSE(dynamic_cast<SDLTexture&>(*loaded).IsOpaque()) << picture.name;
    }
}
