// The picture codec's entry: recognises the file format by its content and checks the size.
#include "Tarnex/src/Render/SDL/PictureCodec.h"

#include "Tarnex/src/IO/IStream.h"
#include "Tarnex/src/Render/SDL/PictureReaders.h"
#include "Tarnex/src/Render/SDL/SDLTextureData.h"

#include <memory>
#include <string>
#include <utility>

namespace Tarnex::PictureCodec
{
bool CheckSize(int64_t width, int64_t height, int maxSide, std::string& error)
{
    if (width <= 0 || height <= 0)
    {
        error = "Picture has no pixels";
        return false;
    }
    if (width > maxSide || height > maxSide)
    {
        error = "Picture of " + std::to_string(width) + "x" + std::to_string(height) +
                " pixels is larger than the maximum texture size " + std::to_string(maxSide);
        return false;
    }
    return true;
}

bool StartImage(int64_t width, int64_t height, TextureFormat format, int maxSide, DecodedImage& out, std::string& error)
{
    if (!CheckSize(width, height, maxSide, error))
        return false;
    out.width = int(width);
    out.height = int(height);
    out.format = format;
    out.pixels = AllocatePixels(out.ByteSize());
    if (!out.pixels)
    {
        error = "Out of memory for a picture of " + std::to_string(width) + "x" + std::to_string(height) + " pixels";
        return false;
    }
    return true;
}

bool DecodeImage(const void* bytes, size_t size, int maxSide, DecodedImage& out, std::string& error)
{
    const auto* data = static_cast<const uint8_t*>(bytes);
    out = DecodedImage{};
    bool ok = false;
    if (!data || size == 0)
        error = "No picture data";
    else if (LooksLikePng(data, size))
        ok = DecodePng(data, size, maxSide, out, error);
    else if (LooksLikeJpeg(data, size))
        ok = DecodeJpeg(data, size, maxSide, out, error);
    else if (LooksLikeTga(data, size))
        ok = DecodeTga(data, size, maxSide, out, error);
    else
        error = "Unknown picture format";
    if (!ok)
        out = DecodedImage{};
    return ok;
}

std::shared_ptr<SDLTextureData> ImportBgra8(const void* bytes, size_t size, int maxSide, bool alphaMask,
                                            std::string& error)
{
    DecodedImage image;
    if (!DecodeImage(bytes, size, maxSide, image, error))
        return nullptr;
    const size_t count = size_t(image.width) * size_t(image.height);
    if (image.format == TextureFormat::RGBA8 && !alphaMask)
    {
        // Red and blue change places where the decoder put the pixels, and the texture data
        // takes that block: a large picture (an atlas page) is neither copied nor zeroed again.
        uint8_t* p = image.pixels.get();
        for (size_t i = 0; i < count; ++i, p += 4)
            std::swap(p[0], p[2]);
        return std::make_shared<SDLTextureData>(image.width, image.height, TextureFormat::BGRA8,
                                                std::move(image.pixels));
    }
    // Every pixel is written below, so the block starts uninitialised.
    PixelBlock block = AllocatePixels(count * 4);
    if (!block)
    {
        error = "Out of memory for a picture of " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                " pixels";
        return nullptr;
    }
    auto result = std::make_shared<SDLTextureData>(image.width, image.height, TextureFormat::BGRA8, std::move(block));
    const uint8_t* in = image.pixels.get();
    uint8_t* out = result->GetData();
    auto put = [&out](uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        out[0] = b, out[1] = g, out[2] = r, out[3] = a;
        out += 4;
    };
    auto average = [](const uint8_t* p) { return uint8_t((unsigned(p[0]) + p[1] + p[2]) / 3); };
    for (size_t i = 0; i < count; ++i)
    {
        switch (image.format)
        {
        case TextureFormat::R8:
            alphaMask ? put(255, 255, 255, in[0]) : put(in[0], in[0], in[0], 255);
            in += 1;
            break;
        case TextureFormat::RG8:
            put(in[0], in[0], in[0], in[1]);
            in += 2;
            break;
        case TextureFormat::RGB8:
            alphaMask ? put(255, 255, 255, average(in)) : put(in[0], in[1], in[2], 255);
            in += 3;
            break;
        default:
            alphaMask ? put(255, 255, 255, average(in)) : put(in[0], in[1], in[2], in[3]);
            in += 4;
            break;
        }
    }
    return result;
}

int32_t StreamWriter::Write(const void* data, int32_t size)
{
    if (!m_stream || !data || size <= 0)
        return 0;
    const StreamResult written = m_stream->Write(data, uint64_t(size));
    return written.ok ? int32_t(written.value) : 0;
}
} // namespace Tarnex::PictureCodec
