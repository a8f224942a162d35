// Texture data, in-memory buffers and byte blocks of the render layer.
#include "Tarnex/src/Render/SDL/SDLIndexBuffer.h"
#include "Tarnex/src/Render/SDL/SDLTextureData.h"
#include "Tarnex/src/Render/SDL/SDLVertexBuffer.h"
#include "Tarnex/src/Render/VectorData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace Tarnex;

namespace
{
// Each pixel's first byte is its number, the others follow it.
std::shared_ptr<SDLTextureData> Numbered(int width, int height, TextureFormat format = TextureFormat::BGRA8)
{
    // The buffer is written pixel after pixel without row padding. In a 4 x 4 BGRA8 picture pixel
    // (1, 2) is number 2 * 4 + 1 = 9 and holds 9, 10, 11, 12, so a test can tell from one byte
    // where a pixel came from.
    auto data = std::make_shared<SDLTextureData>(width, height, format);
    const int bpp = data->BytesPerPixel();
    for (int i = 0; i < width * height; ++i)
        for (int b = 0; b < bpp; ++b)
            data->GetData()[i * bpp + b] = uint8_t(i + b);
    return data;
}
} // namespace

TEST(TextureData, SizeFormatAndChannelMasks)
{
    SDLTextureData data(3, 2, TextureFormat::BGRA8);
    EXPECT_EQ(data.GetSize(), (TextureSize{3, 2}));
    EXPECT_EQ(data.GetWidth(), 3);
    EXPECT_EQ(data.GetHeight(), 2);
    // 3 * 2 pixels of 4 bytes each.
    EXPECT_EQ(data.ByteSize(), 24u);
    const auto masks = data.GetChannelMasks();
    // The masks come in the order red, green, blue, alpha and apply to the pixel as a
    // little-endian 32-bit word: blue is the first byte in memory and so the lowest.
    EXPECT_EQ(masks[0], 0x00FF0000u);
    EXPECT_EQ(masks[1], 0x0000FF00u);
    EXPECT_EQ(masks[2], 0x000000FFu);
    EXPECT_EQ(masks[3], 0xFF000000u);
    data.SetName(u"pictures/stone");
    EXPECT_EQ(data.GetName(), u"pictures/stone");
}

TEST(TextureData, CopyRectCopiesRowsBetweenPictures)
{
    auto source = Numbered(4, 4);
    SDLTextureData target(3, 3, TextureFormat::BGRA8);
    // Source rectangle (1, 2)-(2, 3) into target at (1, 0).
    ASSERT_TRUE(target.CopyRect({1, 0, 2, 2}, *source, 1, 2));
    // Reads the first byte of a target pixel, which is the source pixel's number. Source (1, 2) is
    // 9 and lands at (1, 0); source (2, 3) is 14 and lands at (2, 1).
    auto pixel = [&](int x, int y) { return target.GetData()[(y * 3 + x) * 4]; };
    EXPECT_EQ(pixel(1, 0), 9);
    EXPECT_EQ(pixel(2, 0), 10);
    EXPECT_EQ(pixel(1, 1), 13);
    EXPECT_EQ(pixel(2, 1), 14);
    // Pixels outside the rectangle keep the zeros a new picture starts with.
    EXPECT_EQ(pixel(0, 0), 0);
    EXPECT_EQ(pixel(1, 2), 0);
}

TEST(TextureData, CopyRectRefusesOtherFormatsAndOutsideRectangles)
{
    auto source = Numbered(4, 4, TextureFormat::RGB8);
    SDLTextureData target(4, 4, TextureFormat::BGRA8);
    // The rectangle fits both pictures here; the differing formats alone cause the refusal.
    EXPECT_FALSE(target.CopyRect({0, 0, 2, 2}, *source, 0, 0));
    auto same = Numbered(4, 4);
    // The rectangle must lie wholly inside both pictures and is not clipped: here 3 + 2 passes the
    // target's 4, in the next call the source's, and then the left edge is negative.
    EXPECT_FALSE(target.CopyRect({3, 3, 2, 2}, *same, 0, 0));
    EXPECT_FALSE(target.CopyRect({0, 0, 2, 2}, *same, 3, 0));
    EXPECT_FALSE(target.CopyRect({-1, 0, 2, 2}, *same, 0, 0));
    // An empty rectangle counts as a successful copy of nothing.
    EXPECT_TRUE(target.CopyRect({0, 0, 0, 0}, *same, 0, 0));
}

TEST(TextureData, CloneIsIndependent)
{
    auto source = Numbered(2, 2);
    auto clone = std::dynamic_pointer_cast<SDLTextureData>(source->Clone());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetSize(), source->GetSize());
    EXPECT_EQ(clone->GetFormat(), TextureFormat::BGRA8);
    EXPECT_EQ(std::memcmp(clone->GetData(), source->GetData(), 16), 0);
    // The byte was 0 before, so a clone sharing the memory would show 99.
    source->GetData()[0] = 99;
    EXPECT_NE(clone->GetData()[0], 99);
}

TEST(TextureData, ConvertBetweenFormats)
{
    SDLTextureData rgba(1, 1, TextureFormat::RGBA8);
    const uint8_t pixel[4] = {10, 20, 30, 40};
    std::memcpy(rgba.GetData(), pixel, 4);
    // Converting moves channels, not bytes in place: red, 10, goes from the first byte to the
    // third.
    auto bgra = rgba.Convert(TextureFormat::BGRA8);
    ASSERT_NE(bgra, nullptr);
    EXPECT_EQ(bgra->GetData()[0], 30);
    EXPECT_EQ(bgra->GetData()[1], 20);
    EXPECT_EQ(bgra->GetData()[2], 10);
    EXPECT_EQ(bgra->GetData()[3], 40);
    // A8 keeps the alpha byte alone.
    auto alpha = bgra->Convert(TextureFormat::A8);
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha->GetData()[0], 40);
    EXPECT_EQ(bgra->Convert(TextureFormat::Unknown), nullptr);
}

TEST(RenderBuffers, UpdateGrowsOnlyResizableBuffers)
{
    std::vector<RenderVertex> vertices(50, RenderVertex(1, 2, 3, Color(4, 5, 6)));
    SDLVertexBuffer resizable({BufferParams::kResizable, 100});
    // 50 elements from position 80 need 130 places, so the buffer of 100 grows to exactly that.
    resizable.Update(vertices.data(), 50, 80);
    EXPECT_EQ(resizable.GetCount(), 130);
    EXPECT_EQ(resizable.Elements().size(), 130u);
    EXPECT_EQ(resizable.Elements()[129].x, 1.0f);

    SDLVertexBuffer fixed({0, 100});
    // The same update on a fixed buffer is cut at its end: the elements for 80 to 99 are written
    // and the other 30 dropped.
    fixed.Update(vertices.data(), 50, 80);
    EXPECT_EQ(fixed.GetCount(), 100);
    EXPECT_EQ(fixed.Elements().size(), 100u);
    EXPECT_EQ(fixed.Elements()[99].y, 2.0f);
    EXPECT_EQ(fixed.GetParams().flags, 0);

    SDLIndexBuffer indices({BufferParams::kResizable, 4});
    const uint16_t values[3] = {7, 8, 9};
    // A count of zero writes nothing.
    indices.Update(values, 0, 0);
    EXPECT_EQ(indices.Elements()[0], 0);
    // Position 2 plus three values makes five elements, the last one 9.
    indices.Update(values, 3, 2);
    EXPECT_EQ(indices.GetCount(), 5);
    EXPECT_EQ(indices.Elements()[4], 9);
    EXPECT_EQ(indices.GetFlags(), BufferParams::kResizable);
}

TEST(VectorData, StartsZeroFilled)
{
    VectorData data(16);
    EXPECT_EQ(data.GetSize(), 16u);
    for (size_t i = 0; i < 16; ++i)
        EXPECT_EQ(data.At(i), 0);
    *data.Pointer(3) = 7;
    EXPECT_EQ(data.GetData()[3], 7);
    // The position just past the end gives null rather than an end pointer.
    EXPECT_EQ(data.Pointer(16), nullptr);
}
