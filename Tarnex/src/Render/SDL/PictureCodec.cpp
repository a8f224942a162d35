// The picture codec's entry: recognises the file format by its content and checks the size.
#include "Tarnex/src/Render/SDL/PictureCodec.h"

#include "Tarnex/src/IO/IStream.h"
#include "Tarnex/src/Render/SDL/PictureReaders.h"
#include "Tarnex/src/Render/SDL/SDLTextureData.h"

#include <algorithm>
#include <bit>
#include <cstring>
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
        SwapRedAndBlue(image.pixels.get(), count);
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
    ToBgra8(image.format, alphaMask, image.pixels.get(), result->GetData(), count);
    return result;
}

void SwapRedAndBlue(uint8_t* pixels, size_t count)
{
    // A pixel taken as one 32-bit word, its first and third bytes moved by shifts and masks: the
    // compiler makes vector code of this loop, while a loop of byte swaps goes through the stack.
    if constexpr (std::endian::native == std::endian::little)
    {
        for (size_t i = 0; i < count; ++i)
        {
            uint32_t pixel;
            std::memcpy(&pixel, pixels + 4 * i, 4);
            pixel = (pixel & 0xFF00FF00u) | ((pixel >> 16) & 0xFFu) | ((pixel & 0xFFu) << 16);
            std::memcpy(pixels + 4 * i, &pixel, 4);
        }
    }
    else
    {
        for (size_t i = 0; i < count; ++i, pixels += 4)
            std::swap(pixels[0], pixels[2]);
    }
}

void ToBgra8(TextureFormat format, bool alphaMask, const uint8_t* in, uint8_t* out, size_t count)
{
    // One plain loop for each layout over blocks that do not overlap, which the compiler turns
    // into vector code: an atlas page has two million pixels.
    const uint8_t* __restrict from = in;
    uint8_t* __restrict to = out;
    auto average = [](unsigned r, unsigned g, unsigned b) { return uint8_t((r + g + b) / 3); };
    switch (format)
    {
    case TextureFormat::R8:
        for (size_t i = 0; i < count; ++i)
        {
            const uint8_t grey = from[i];
            to[4 * i + 0] = alphaMask ? 255 : grey;
            to[4 * i + 1] = alphaMask ? 255 : grey;
            to[4 * i + 2] = alphaMask ? 255 : grey;
            to[4 * i + 3] = alphaMask ? grey : 255;
        }
        break;
    case TextureFormat::RG8:
        for (size_t i = 0; i < count; ++i)
        {
            to[4 * i + 0] = to[4 * i + 1] = to[4 * i + 2] = from[2 * i];
            to[4 * i + 3] = from[2 * i + 1];
        }
        break;
    case TextureFormat::RGB8:
        if (alphaMask)
            for (size_t i = 0; i < count; ++i)
            {
                to[4 * i + 0] = to[4 * i + 1] = to[4 * i + 2] = 255;
                to[4 * i + 3] = average(from[3 * i], from[3 * i + 1], from[3 * i + 2]);
            }
        else
            for (size_t i = 0; i < count; ++i)
            {
                to[4 * i + 0] = from[3 * i + 2];
                to[4 * i + 1] = from[3 * i + 1];
                to[4 * i + 2] = from[3 * i];
                to[4 * i + 3] = 255;
            }
        break;
    default:
        if (alphaMask)
            for (size_t i = 0; i < count; ++i)
            {
                to[4 * i + 0] = to[4 * i + 1] = to[4 * i + 2] = 255;
                to[4 * i + 3] = average(from[4 * i], from[4 * i + 1], from[4 * i + 2]);
            }
        else
            for (size_t i = 0; i < count; ++i)
            {
                to[4 * i + 0] = from[4 * i + 2];
                to[4 * i + 1] = from[4 * i + 1];
                to[4 * i + 2] = from[4 * i];
                to[4 * i + 3] = from[4 * i + 3];
            }
        break;
    }
}

namespace
{
// A band's BGRA8 pixels stay within this many bytes, so that the band stays in the cache and its
// block is taken from the allocator's heap rather than from new pages of the system.
constexpr size_t kBandBytes = size_t(64) << 10;

// Turns the reader's stored rows into BGRA8 bands for the target. RGBA8 rows become BGRA8 where
// the reader put them (red and blue change places), so that they need no second block: most
// pictures, an atlas page among them, are RGBA8.
class BandConverter final : public RowTarget
{
public:
    BandConverter(Bgra8Bands& target, bool alphaMask) : m_target(target), m_alphaMask(alphaMask) {}

    bool Begin(int width, int height, TextureFormat format, std::string& error) override
    {
        m_width = size_t(width);
        m_format = format;
        m_inPlace = format == TextureFormat::RGBA8 && !m_alphaMask;
        m_bandRows = int(std::max<size_t>(1, kBandBytes / (m_width * 4)));
        if (!m_inPlace)
            m_bgra = AllocatePixels(size_t(m_bandRows) * m_width * 4);
        if (!m_inPlace && !m_bgra)
        {
            error =
                "Out of memory for a picture of " + std::to_string(width) + "x" + std::to_string(height) + " pixels";
            return false;
        }
        return m_target.Begin(width, height, error);
    }
    int BandRows() const override { return m_bandRows; }
    uint8_t* Rows(int, int count, std::string& error) override
    {
        const size_t bytes = size_t(count) * m_width * size_t(BytesPerPixel(m_format));
        if (bytes > m_storedSize)
        {
            m_stored = AllocatePixels(bytes);
            m_storedSize = m_stored ? bytes : 0;
        }
        if (!m_stored)
            error = "Out of memory for " + std::to_string(count) + " rows of a picture";
        return m_stored.get();
    }
    void Filled(int y, int count) override { Deliver(m_stored.get(), y, count); }

    // Hands rows [y, y + count) in the stored format on to the target, a band at a time; RGBA8
    // rows are rewritten in place.
    void Deliver(uint8_t* stored, int y, int count)
    {
        const size_t pitch = m_width * size_t(BytesPerPixel(m_format));
        for (int done = 0; done < count; done += m_bandRows)
        {
            const int rows = std::min(m_bandRows, count - done);
            uint8_t* band = stored + size_t(done) * pitch;
            if (m_inPlace)
                SwapRedAndBlue(band, size_t(rows) * m_width);
            else
                ToBgra8(m_format, m_alphaMask, band, m_bgra.get(), size_t(rows) * m_width);
            m_target.Band(y + done, rows, m_inPlace ? band : m_bgra.get());
        }
    }

private:
    Bgra8Bands& m_target;
    bool m_alphaMask;
    size_t m_width = 0;
    TextureFormat m_format = TextureFormat::Unknown;
    bool m_inPlace = false;
    int m_bandRows = 1;
    PixelBlock m_bgra;
    PixelBlock m_stored;
    size_t m_storedSize = 0;
};
} // namespace

bool DecodeBgra8Bands(const void* bytes, size_t size, int maxSide, bool alphaMask, Bgra8Bands& target,
                      std::string& error)
{
    const auto* data = static_cast<const uint8_t*>(bytes);
    BandConverter converter(target, alphaMask);
    if (data && size > 0 && LooksLikePng(data, size))
        return ReadPng(data, size, maxSide, converter, error);
    // JPEG and TGA pictures are decoded whole and handed on in bands.
    DecodedImage image;
    if (!DecodeImage(bytes, size, maxSide, image, error) ||
        !converter.Begin(image.width, image.height, image.format, error))
        return false;
    converter.Deliver(image.pixels.get(), 0, image.height);
    return true;
}

int32_t StreamWriter::Write(const void* data, int32_t size)
{
    if (!m_stream || !data || size <= 0)
        return 0;
    const StreamResult written = m_stream->Write(data, uint64_t(size));
    return written.ok ? int32_t(written.value) : 0;
}
} // namespace Tarnex::PictureCodec
