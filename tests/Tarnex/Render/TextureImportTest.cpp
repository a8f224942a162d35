// Pictures decoded into BGRA8 texture data (with and without alpha masks) and written as PNG.
#include "tests/Tarnex/Render/RenderTestSupport.h"

#include "Tarnex/src/Render/SDL/PictureCodec.h"
#include "Tarnex/src/Render/SDL/SDLTextureData.h"
#include "tests/Tarnex/Render/PictureFixtures.h"

#include <cstring>

using namespace Tarnex;
using picturetest::Bytes;

namespace
{
// A 1 x 1 PNG with the given channels.
std::vector<uint8_t> OnePixelPng(std::vector<uint8_t> channels)
{
    // The array is indexed by channel count minus one, so its order has to stay grey, grey with
    // alpha, RGB, RGBA. Three channels pick index 2, the RGB type. An empty vector would wrap the
    // index, so callers pass one to four channels.
    static const int kTypes[] = {PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                                 PNG_COLOR_TYPE_RGB_ALPHA};
    picturetest::PngSpec spec;
    spec.colorType = kTypes[channels.size() - 1];
    spec.rows = channels;
    return picturetest::WritePng(spec);
}

// (red, green, blue, alpha) of the first pixel.
std::array<int, 4> FirstPixel(const ITextureData& data)
{
    // BGRA8 stores blue first, so red is read from byte 2 and blue from byte 0. Swapping them here
    // lets the tables below list colours in the usual order.
    const uint8_t* p = data.GetData();
    return {p[2], p[1], p[0], p[3]};
}

// The base fixture supplies the render and logger members that the tests below use.
class TextureImportTest : public rendertest::HeadlessRender
{
};
} // namespace

TEST_F(TextureImportTest, StoredFormatsBecomeBgra8)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> stored;
        std::array<int, 4> plain;
        // With the mask, a picture without its own grey-alpha pair turns white and its brightness
        // becomes the alpha. For (30, 60, 100) that is 190 / 3, cut to 63, and the RGBA row gives
        // the same 63 because its stored alpha of 7 is dropped. Grey with alpha already is a mask
        // and stays as it was.
        std::array<int, 4> masked;
    };
    const Case cases[] = {
        {"grey", {90}, {90, 90, 90, 255}, {255, 255, 255, 90}},
        {"grey and alpha", {90, 40}, {90, 90, 90, 40}, {90, 90, 90, 40}},
        {"rgb", {30, 60, 100}, {30, 60, 100, 255}, {255, 255, 255, 63}},
        {"rgba", {30, 60, 100, 7}, {30, 60, 100, 7}, {255, 255, 255, 63}},
    };
    for (const Case& c : cases)
    {
        const auto png = OnePixelPng(c.stored);
        ASSERT_FALSE(png.empty()) << c.name;
        // Both modes decode the same bytes, each through a new stream, so the second load does not
        // depend on where the first one stopped reading.
        for (bool mask : {false, true})
        {
            auto data = render->LoadData(rendertest::ReadStream(png), mask);
            ASSERT_NE(data, nullptr) << c.name;
            EXPECT_EQ(data->GetFormat(), TextureFormat::BGRA8);
            EXPECT_EQ(data->GetSize(), (TextureSize{1, 1}));
            EXPECT_EQ(FirstPixel(*data), mask ? c.masked : c.plain) << c.name << (mask ? " masked" : "");
        }
    }
}

TEST_F(TextureImportTest, PngRoundTripKeepsEveryByte)
{
    // Width and height differ, so a swap of the two would show in the size check after loading.
    auto data = render->CreateData(5, 3);
    ASSERT_NE(data, nullptr);
    // The pattern wraps at 256, for example 15 * 17 + 3 = 258 is stored as 2. As 17 is odd, all 60
    // bytes differ, so a swapped channel or row cannot go unnoticed. The alpha bytes vary too,
    // which means colours must survive without being multiplied by alpha.
    for (int i = 0; i < 5 * 3 * 4; ++i)
        data->GetData()[i] = uint8_t(i * 17 + 3);
    auto file = std::make_shared<rendertest::BufferStream>();
    ASSERT_TRUE(render->SaveTo(data, file));
    // A PNG signature alone takes eight bytes. The assertion also keeps the comparison below from
    // reading past a short buffer.
    ASSERT_GT(file->bytes.size(), 8u);
    EXPECT_EQ(std::memcmp(file->bytes.data(), "\x89PNG", 4), 0);
    auto back = render->LoadData(rendertest::ReadStream(file->bytes), false);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetSize(), (TextureSize{5, 3}));
    EXPECT_EQ(std::memcmp(back->GetData(), data->GetData(), 5 * 3 * 4), 0);
}

TEST_F(TextureImportTest, BadPicturesAreLoggedAndRefused)
{
    EXPECT_EQ(render->LoadData(nullptr, false), nullptr);
    EXPECT_TRUE(logger->Has(kLogError, "LoadData - Argument 'stream' is null"));
    EXPECT_EQ(render->LoadData(rendertest::ReadStream({}), false), nullptr);
    EXPECT_TRUE(logger->Has(kLogError, "LoadData - Stream is empty"));
    const std::string garbage = "this is not a picture at all";
    // Clearing the earlier refusals makes the count below speak for this load alone: one failed
    // decode gives one line.
    logger->lines.clear();
    EXPECT_EQ(render->LoadData(rendertest::ReadStream({garbage.begin(), garbage.end()}), false), nullptr);
    ASSERT_EQ(logger->lines.size(), 1u);
    EXPECT_NE(logger->TextAt(0).find("LoadData - "), std::string::npos);
    // A PNG cut short.
    auto png = OnePixelPng({1, 2, 3});
    // Half of the file still begins with a valid PNG signature, so the failure comes from missing
    // data and not from an unknown format.
    png.resize(png.size() / 2);
    EXPECT_EQ(render->LoadData(rendertest::ReadStream(png), false), nullptr);

    // Each dimension is tried negative on its own, so a check of just one of them would fail here.
    EXPECT_EQ(render->CreateData(-1, 4), nullptr);
    EXPECT_EQ(render->CreateData(4, -1), nullptr);
    EXPECT_TRUE(logger->Has(kLogError, "CreateData - Argument 'size"));
}

TEST_F(TextureImportTest, SavingChecksStreamAndData)
{
    auto data = render->CreateData(2, 2);
    auto file = std::make_shared<rendertest::BufferStream>();
    struct Case
    {
        const char* name;
        std::shared_ptr<ITextureData> data;
        std::shared_ptr<IStream> stream;
        // The text is searched for within the logged line, so an entry may hold just the start of
        // the expected message.
        const char* message;
    };
    auto failing = std::make_shared<rendertest::BufferStream>();
    // This stream accepts being written to but fails when it happens, which gets past the argument
    // checks and reaches the error of the PNG writer itself.
    failing->failWrites = true;
    const Case cases[] = {
        {"null stream", data, nullptr, "SaveTo - Argument 'stream' is null"},
        {"read stream", data, std::make_shared<rendertest::BufferStream>(kStreamRead), "SaveTo - Argument 'stream"},
        {"null data", nullptr, file, "SaveTo - Argument 'data"},
        {"empty picture", render->CreateData(0, 0), file, "SaveTo - "},
        {"failing stream", data, failing, "SaveTo - Can't write the PNG file to 'buffer'"},
    };
    for (const Case& c : cases)
    {
        logger->lines.clear();
        EXPECT_FALSE(render->SaveTo(c.data, c.stream)) << c.name;
        ASSERT_EQ(logger->lines.size(), 1u) << c.name;
        EXPECT_NE(logger->TextAt(0).find(c.message), std::string::npos) << logger->TextAt(0);
    }
    // Two of the refused cases were given this stream. It must still be empty, so a refusal may
    // not leave a partial PNG behind.
    EXPECT_TRUE(file->bytes.empty());
}

TEST(StreamWriter, ReportsWhatTheStreamWrote)
{
    auto stream = std::make_shared<rendertest::BufferStream>();
    PictureCodec::StreamWriter writer(stream);
    EXPECT_EQ(writer.Write("abcd", 4), 4);
    EXPECT_EQ(stream->bytes.size(), 4u);
    stream->failWrites = true;
    // A failed write is reported as zero bytes written, not as a negative number or as the
    // requested four.
    EXPECT_EQ(writer.Write("abcd", 4), 0);
}
