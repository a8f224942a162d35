// The picture codec through the render system's LoadData: every stored PNG, JPEG and TGA layout,
// the size limit checked before decoding, and damaged files refused with a reason.
#include "tests/Tarnex/Render/RenderTestSupport.h"

#include "tests/Tarnex/Render/PictureFixtures.h"

using namespace Tarnex;
using picturetest::Bytes;
using picturetest::Tga;

namespace
{
using Pixels = std::vector<std::array<int, 4>>;

// Every pixel as (red, green, blue, alpha), rows top to bottom.
Pixels AllPixels(const ITextureData& data)
{
    // The loader's bytes lie as blue, green, red, alpha, so indices 2 and 0 are swapped here to
    // give red first. The pointer moves four bytes per pixel with no gap between rows, so this
    // relies on tightly packed data.
    Pixels out;
    const uint8_t* p = data.GetData();
    for (int i = 0; i < data.GetWidth() * data.GetHeight(); ++i, p += 4)
        out.push_back({p[2], p[1], p[0], p[3]});
    return out;
}

::testing::AssertionResult PixelsNear(const Pixels& actual, const Pixels& expected, int tolerance)
{
    // Checked first because the loop below indexes both lists by the size of the actual one.
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << actual.size() << " pixels, expected " << expected.size();
    // Stops at the first channel that is off by more than the tolerance; a difference equal to it
    // still passes, so 0 demands exact values.
    for (size_t i = 0; i < actual.size(); ++i)
        for (int c = 0; c < 4; ++c)
            if (std::abs(actual[i][c] - expected[i][c]) > tolerance)
                return ::testing::AssertionFailure() << "pixel " << i << " channel " << c << " is " << actual[i][c]
                                                     << ", expected " << expected[i][c];
    return ::testing::AssertionSuccess();
}

// Tests hand a complete file in memory to Load and look at two results: the texture, which is null
// for a refused file, and the lines collected by the fixture's logger.
class PictureCodecTest : public rendertest::HeadlessRender
{
protected:
    std::shared_ptr<ITextureData> Load(const Bytes& file)
    {
        return render->LoadData(rendertest::ReadStream(file), false);
    }
};

// The JPEG with its first Huffman table replaced by one of 300 codes: a table holds at most 256,
// one for each byte value.
Bytes WithOversizedHuffmanTable(const Bytes& jpeg)
{
    // Starts after the two-byte start-of-image marker and steps from segment to segment. The size
    // test comes first, so the marker and its length can be read without passing the end.
    for (size_t at = 2; at + 4 <= jpeg.size() && jpeg[at] == 0xFF;)
    {
        // Segment lengths are big-endian and count their own two bytes but not the marker, so the
        // next segment begins at 2 + length.
        const size_t length = size_t(jpeg[at + 2]) << 8 | jpeg[at + 3];
        // 0xC4 marks a segment that defines Huffman tables; other segments are skipped whole.
        if (jpeg[at + 1] != 0xC4)
        {
            at += 2 + length;
            continue;
        }
        // Sixteen counts, one per code length, follow the class byte, and their sum is the number
        // of values after them. The first table therefore ends at at + 21 + oldCodes.
        size_t oldCodes = 0;
        for (size_t i = 0; i < 16; ++i)
            oldCodes += jpeg[at + 5 + i];
        Bytes table{jpeg[at + 4]}; // class and slot of the table
        // Zero counts for lengths 1 to 14. A count is a single byte, so 300 codes can't sit at one
        // length and are split as 150 + 150 over the last two.
        table.resize(table.size() + 14, 0);
        table.push_back(150); // codes of 15 bits
        table.push_back(150); // codes of 16 bits
        // Exactly as many values as the counts promise, so the table is wrong in its total and not
        // cut short. Values past 255 wrap to 0 and on.
        for (int i = 0; i < 300; ++i)
            table.push_back(uint8_t(i));
        // Any further tables of the same segment stay as they were.
        table.insert(table.end(), jpeg.begin() + long(at + 21 + oldCodes), jpeg.begin() + long(at + 2 + length));
        Bytes out(jpeg.begin(), jpeg.begin() + long(at));
        // The length is written afresh for the larger table. With a single table, 1 + 16 + 300
        // bytes plus 2 for the length itself gives 319, stored as 0x01 0x3F.
        out.insert(out.end(), {0xFF, 0xC4, uint8_t((table.size() + 2) >> 8), uint8_t(table.size() + 2)});
        out.insert(out.end(), table.begin(), table.end());
        out.insert(out.end(), jpeg.begin() + long(at + 2 + length), jpeg.end());
        return out;
    }
    // Reached when the walk meets no Huffman table before the segments end.
    return {};
}

// Channel order matches AllPixels: red, green, blue, alpha.
const std::array<int, 4> kPixelRed{255, 0, 0, 255}, kPixelGreen{0, 255, 0, 255}, kPixelBlue{0, 0, 255, 255},
    kPixelWhite{255, 255, 255, 255};
} // namespace

TEST_F(PictureCodecTest, PngLayoutsBecomeEightBitsPerChannel)
{
    struct Case
    {
        const char* name;
        picturetest::PngSpec spec;
        Pixels expected;
    };
    // Two pixels use palette entries 0 and 1. The transparency list runs parallel to the palette,
    // so entry 0 stays opaque and entry 1 becomes fully transparent while keeping its colour.
    picturetest::PngSpec palette = picturetest::Png(2, 1, PNG_COLOR_TYPE_PALETTE, 8, {0, 1});
    palette.palette = {{10, 20, 30}, {40, 50, 60}};
    palette.transparency = {255, 0};
    picturetest::PngSpec keyedGrey = picturetest::Png(2, 1, PNG_COLOR_TYPE_GRAY, 8, {7, 9});
    keyedGrey.transparentGrey = 7;
    Bytes interlacedRows;
    Pixels interlacedPixels;
    // Input rows and expected pixels are built together, with red following x and green following
    // y, so a pixel put in the wrong place by the interlace passes shows up. At 3 x 3, two of the
    // seven passes hold no pixels.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
        {
            interlacedRows.insert(interlacedRows.end(), {uint8_t(x * 80), uint8_t(y * 80), 10});
            interlacedPixels.push_back({x * 80, y * 80, 10, 255});
        }
    const picturetest::PngSpec interlaced = picturetest::Png(3, 3, PNG_COLOR_TYPE_RGB, 8, interlacedRows, true);
    // Worked values: 16-bit 0x1234 becomes 0x12, and 0xABCD becomes 0xAB. The byte 0x1B is 00 01
    // 10 11 in bits, four 2-bit greys that scale by 85 to 0, 85, 170 and 255.
    const Case cases[] = {
        {"palette with transparency", palette, {{10, 20, 30, 255}, {40, 50, 60, 0}}},
        {"16-bit colour keeps the high bytes",
         picturetest::Png(1, 1, PNG_COLOR_TYPE_RGB, 16, {0x12, 0x34, 0xAB, 0xCD, 0xFF, 0x00}),
         {{0x12, 0xAB, 0xFF, 255}}},
        {"16-bit grey and alpha",
         picturetest::Png(1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 16, {0x80, 0x01, 0x40, 0x02}),
         {{0x80, 0x80, 0x80, 0x40}}},
        {"2-bit grey is widened",
         picturetest::Png(4, 1, PNG_COLOR_TYPE_GRAY, 2, {0x1B}),
         {{0, 0, 0, 255}, {85, 85, 85, 255}, {170, 170, 170, 255}, {255, 255, 255, 255}}},
        {"grey with a transparent value", keyedGrey, {{7, 7, 7, 0}, {9, 9, 9, 255}}},
        {"interlaced", interlaced, interlacedPixels},
    };
    for (const Case& c : cases)
    {
        const Bytes file = picturetest::WritePng(c.spec);
        // Separates a failure to write the fixture from a failure to load it.
        ASSERT_FALSE(file.empty()) << c.name;
        auto data = Load(file);
        ASSERT_NE(data, nullptr) << c.name;
        EXPECT_EQ(data->GetSize(), (TextureSize{c.spec.width, c.spec.height})) << c.name;
        // PNG is lossless, so no tolerance is allowed.
        EXPECT_TRUE(PixelsNear(AllPixels(*data), c.expected, 0)) << c.name;
    }
}

TEST_F(PictureCodecTest, JpegGreyColourAndInks)
{
    struct Case
    {
        const char* name;
        J_COLOR_SPACE space;
        Bytes pixel;
        std::array<int, 4> expected;
    };
    const Case cases[] = {
        {"grey", JCS_GRAYSCALE, {100}, {100, 100, 100, 255}},
        {"colour", JCS_RGB, {200, 40, 90}, {200, 40, 90, 255}},
        // Adobe CMYK stores the inks inverted: full stored black is no black at all.
        {"cmyk", JCS_CMYK, {200, 100, 50, 255}, {200, 100, 50, 255}},
    };
    for (const Case& c : cases)
    {
        // One flat colour fills the picture, which keeps compression loss small enough for the
        // tolerance of 3. The length of the case's pixel also gives the number of components: 1, 3
        // or 4.
        Bytes pixels;
        for (int i = 0; i < 16 * 8; ++i)
            pixels.insert(pixels.end(), c.pixel.begin(), c.pixel.end());
        auto data = Load(picturetest::WriteJpeg(16, 8, c.space, int(c.pixel.size()), pixels));
        ASSERT_NE(data, nullptr) << c.name;
        EXPECT_EQ(data->GetSize(), (TextureSize{16, 8})) << c.name;
        EXPECT_TRUE(PixelsNear(AllPixels(*data), Pixels(16 * 8, c.expected), 3)) << c.name;
    }
}

TEST_F(PictureCodecTest, ProgressiveJpegScansAreLimited)
{
    // Each scan is a pass over the picture: a small file must not be able to ask for thousands.
    // The encoder writes six scans for a grey picture.
    const std::pair<int, bool> cases[] = {{0, true}, {494, true}, {495, false}, {2000, false}};
    // The extra scans come on top of the encoder's six: 494 makes 500, which still loads, and 495
    // makes 501, the first count refused.
    for (const auto& [extra, loads] : cases)
    {
        // Without this, an error logged by an earlier case could satisfy the check below.
        logger->lines.clear();
        auto data = Load(picturetest::WriteProgressiveJpeg(64, 32, extra));
        EXPECT_EQ(data != nullptr, loads) << extra;
        if (!loads)
        {
            EXPECT_TRUE(logger->Has(kLogError, "LoadData - JPEG file has more than 500 scans"));
        }
    }
}

TEST_F(PictureCodecTest, TgaLayoutsOrientationsAndRuns)
{
    // Every case is the same 2 x 2 picture: red, green on top; blue, white below.
    const Pixels picture{kPixelRed, kPixelGreen, kPixelBlue, kPixelWhite};
    // TGA stores a pixel as blue, green, red.
    const Bytes red24{0, 0, 255}, green24{0, 255, 0}, blue24{255, 0, 0}, white24{255, 255, 255};
    auto join = [](std::initializer_list<Bytes> parts) {
        Bytes out;
        for (const Bytes& p : parts)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    struct Case
    {
        const char* name;
        picturetest::TgaSpec spec;
        Pixels expected;
    };
    // The colour map is in reverse order, so indices 3, 2, 1, 0 give red, green, blue, white. A
    // loader that ignored the map or its order would not produce the picture.
    const picturetest::TgaSpec mapped =
        picturetest::MappedTga(2, 2, join({white24, blue24, green24, red24}), {3, 2, 1, 0});
    // In the descriptor byte, 0x20 means rows from the top, 0x10 columns from the right, and the
    // low four bits give the alpha depth, so 0x28 is top-down with 8 bits of alpha. The 16-bit
    // pixels are little-endian with five bits per colour: 0x7C00 is pure red, and 31 must widen to
    // 255. A packet byte with the high bit set is a run, its low bits holding the count less one:
    // 0x82 repeats three times, 0x00 is one raw pixel.
    const Case cases[] = {
        {"24-bit, rows from the bottom", Tga(2, 2, 2, 24, 0x00, join({blue24, white24, red24, green24})), picture},
        {"32-bit from the top, with alpha",
         Tga(2, 2, 2, 32, 0x28, {0, 0, 255, 255, 0, 255, 0, 128, 255, 0, 0, 64, 255, 255, 255, 0}),
         {kPixelRed, {0, 255, 0, 128}, {0, 0, 255, 64}, {255, 255, 255, 0}}},
        {"16-bit", Tga(2, 2, 2, 16, 0x20, {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0xFF, 0x7F}), picture},
        {"columns from the right", Tga(2, 2, 2, 24, 0x30, join({green24, red24, white24, blue24})), picture},
        {"grey",
         Tga(3, 2, 2, 8, 0x20, {10, 20, 30, 40}),
         {{10, 10, 10, 255}, {20, 20, 20, 255}, {30, 30, 30, 255}, {40, 40, 40, 255}}},
        {"colour-mapped", mapped, picture},
        // A run of three crosses from the first row into the second.
        {"runs",
         Tga(10, 2, 2, 24, 0x20, join({{0x82}, red24, {0x00}, white24})),
         {kPixelRed, kPixelRed, kPixelRed, kPixelWhite}},
        {"grey runs", Tga(11, 2, 2, 8, 0x20, {0x83, 77}), Pixels(4, {77, 77, 77, 255})},
    };
    for (const Case& c : cases)
    {
        auto data = Load(picturetest::WriteTga(c.spec));
        // The first logged line, if there is one, tells why the load failed.
        ASSERT_NE(data, nullptr) << c.name << ": " << (logger->lines.empty() ? "" : logger->TextAt(0));
        EXPECT_EQ(data->GetSize(), (TextureSize{2, 2})) << c.name;
        EXPECT_TRUE(PixelsNear(AllPixels(*data), c.expected, 0)) << c.name;
    }
}

TEST_F(PictureCodecTest, PicturesLargerThanATextureAreRefusedBeforeDecoding)
{
    const int max = render->GetMaxTextureSize();
    ASSERT_GT(max, 0);
    auto wideRgb = [](int width) {
        return picturetest::WritePng(picturetest::Png(width, 1, PNG_COLOR_TYPE_RGB, 8, Bytes(size_t(width) * 3, 9)));
    };
    // The limit itself is allowed: a picture exactly max pixels wide must load.
    auto atLimit = Load(wideRgb(max));
    ASSERT_NE(atLimit, nullptr);
    EXPECT_EQ(atLimit->GetSize(), (TextureSize{max, 1}));

    // A TGA of a few hundred bytes that declares 65527 x 9977 pixels; a PNG one pixel too wide;
    // a JPEG one pixel too high.
    const picturetest::TgaSpec hugeTga = picturetest::Tga(2, 65527, 9977, 24, 0, Bytes(300, 1));
    // At three bytes a pixel the declared TGA would need nearly 2 GB, yet it holds 300 bytes.
    // Getting the size message instead of one about missing data shows that the dimensions are
    // checked first.
    const std::pair<Bytes, std::string> cases[] = {
        {picturetest::WriteTga(hugeTga), "65527x9977"},
        {wideRgb(max + 1), std::to_string(max + 1) + "x1"},
        {picturetest::WriteJpeg(8, max + 1, JCS_GRAYSCALE, 1, Bytes(size_t(8) * size_t(max + 1), 50)),
         "8x" + std::to_string(max + 1)},
    };
    for (const auto& [file, size] : cases)
    {
        logger->lines.clear();
        EXPECT_EQ(Load(file), nullptr) << size;
        // Exactly one line per refusal; being an assertion, it also guards the TextAt(0) calls
        // that follow.
        ASSERT_EQ(logger->lines.size(), 1u) << size;
        EXPECT_NE(logger->TextAt(0).find("LoadData - Picture of " + size +
                                         " pixels is larger than the maximum texture size " + std::to_string(max)),
                  std::string::npos)
            << logger->TextAt(0);
    }
}

TEST_F(PictureCodecTest, DamagedFilesAreRefusedWithAReason)
{
    const Bytes pixels24(12, 200);
    // Twelve bytes make a map of four colours, so 3 is the last valid index and 9 lies outside.
    const picturetest::TgaSpec badIndex = picturetest::MappedTga(2, 2, Bytes(12, 0), {0, 1, 2, 9});
    const Bytes jpeg = picturetest::WriteJpeg(16, 16, JCS_RGB, 3, Bytes(16 * 16 * 3, 99));
    const Bytes png = picturetest::WritePng(picturetest::Png(4, 4, PNG_COLOR_TYPE_RGB, 8, Bytes(48, 7)));
    // The first TGA is one byte short of the 12 its four pixels need. The cut PNG and JPEG are
    // matched by the message prefix alone, which leaves the rest of the wording open.
    const std::pair<Bytes, std::string> cases[] = {
        {picturetest::WriteTga(picturetest::Tga(2, 2, 2, 24, 0, Bytes(pixels24.begin(), pixels24.end() - 1))),
         "TGA data ends early"},
        // A raw packet of four pixels with three present.
        {picturetest::WriteTga(picturetest::Tga(10, 2, 2, 24, 0, Bytes{0x03, 1, 2, 3, 4, 5, 6, 7, 8, 9})),
         "TGA data ends early"},
        {picturetest::WriteTga(badIndex), "TGA colour index outside its colour map"},
        {Bytes{'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'}, "Unknown picture format"},
        {Bytes(png.begin(), png.begin() + 33), "LoadData - "}, // signature and header only
        {Bytes(jpeg.begin(), jpeg.begin() + 20), "LoadData - "},
        {WithOversizedHuffmanTable(jpeg), "Bogus Huffman table definition"},
    };
    for (const auto& [file, reason] : cases)
    {
        logger->lines.clear();
        EXPECT_EQ(Load(file), nullptr) << reason;
        ASSERT_EQ(logger->lines.size(), 1u) << reason;
        EXPECT_EQ(logger->lines[0].level, kLogError);
        EXPECT_NE(logger->TextAt(0).find(reason), std::string::npos) << logger->TextAt(0);
    }
    // A JPEG cut inside its picture data is shown as far as it goes, as picture viewers do.
    Bytes stripes;
    // The product wraps at 256, giving strongly varying bytes that compress poorly. The file is
    // then mostly picture data, and dropping its last quarter leaves the headers whole.
    for (int i = 0; i < 64 * 64 * 3; ++i)
        stripes.push_back(uint8_t(i * 37));
    const Bytes striped = picturetest::WriteJpeg(64, 64, JCS_RGB, 3, stripes);
    auto cut = Load(Bytes(striped.begin(), striped.end() - long(striped.size() / 4)));
    ASSERT_NE(cut, nullptr);
    // The full declared size is kept although the data stops early; pixel values are not checked.
    EXPECT_EQ(cut->GetSize(), (TextureSize{64, 64}));
}
