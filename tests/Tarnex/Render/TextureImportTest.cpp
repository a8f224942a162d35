// Pictures decoded into BGRA8 texture data (with and without alpha masks) and written as PNG.
#include "RenderTestSupport.h"

#include "Tarnex/src/Render/SDL/SDLTextureData.h"

#include <stb/stb_image_write.h>

#include <cstring>

using namespace Tarnex;

namespace
{
// A 1 x 1 PNG with the given channels, made by the test itself.
std::vector<uint8_t> OnePixelPng(std::vector<uint8_t> channels)
{
    std::vector<uint8_t> png;
    auto append = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<uint8_t>*>(context);
        out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    };
    stbi_write_png_to_func(append, &png, 1, 1, int(channels.size()), channels.data(), int(channels.size()));
    return png;
}

// (red, green, blue, alpha) of the first pixel.
std::array<int, 4> FirstPixel(const ITextureData& data)
{
    const uint8_t* p = data.GetData();
    return {p[2], p[1], p[0], p[3]};
}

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
        for (bool mask : {false, true})
        {
            auto data = render->LoadData(png.data(), png.size(), mask, c.name);
            ASSERT_NE(data, nullptr) << c.name;
            EXPECT_EQ(data->GetFormat(), TextureFormat::BGRA8);
            EXPECT_EQ(data->GetSize(), (TextureSize{1, 1}));
            EXPECT_EQ(FirstPixel(*data), mask ? c.masked : c.plain) << c.name << (mask ? " masked" : "");
        }
    }
}

TEST_F(TextureImportTest, PngRoundTripKeepsEveryByte)
{
    auto data = render->CreateData(5, 3);
    ASSERT_NE(data, nullptr);
    for (int i = 0; i < 5 * 3 * 4; ++i)
        data->GetData()[i] = uint8_t(i * 17 + 3);
    std::vector<uint8_t> png;
    ASSERT_TRUE(render->SaveTo(data, png));
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(std::memcmp(png.data(), "\x89PNG", 4), 0);
    auto back = render->LoadData(png.data(), png.size(), false, "round.png");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetSize(), (TextureSize{5, 3}));
    EXPECT_EQ(std::memcmp(back->GetData(), data->GetData(), 5 * 3 * 4), 0);
}

TEST_F(TextureImportTest, BadInputIsLoggedAndRefused)
{
    EXPECT_EQ(render->LoadData("", 0, false, "empty.png"), nullptr);
    EXPECT_TRUE(logger->Has(kLogError, "LoadData - Stream is empty"));
    const char garbage[] = "this is not a picture at all";
    EXPECT_EQ(render->LoadData(garbage, sizeof(garbage), false, "garbage.png"), nullptr);
    EXPECT_TRUE(logger->Has(kLogError, "LoadData - "));
    // A PNG cut short.
    const auto png = OnePixelPng({1, 2, 3});
    EXPECT_EQ(render->LoadData(png.data(), png.size() / 2, false, "cut.png"), nullptr);

    EXPECT_EQ(render->CreateData(-1, 4), nullptr);
    EXPECT_EQ(render->CreateData(4, -1), nullptr);
    EXPECT_TRUE(logger->Has(kLogError, "CreateData - Argument 'size"));
    auto empty = render->CreateData(0, 0);
    ASSERT_NE(empty, nullptr);
    std::vector<uint8_t> out;
    EXPECT_FALSE(render->SaveTo(empty, out));
    EXPECT_FALSE(render->SaveTo(nullptr, out));
    EXPECT_TRUE(logger->Has(kLogError, "SaveTo - Argument 'data"));
}
