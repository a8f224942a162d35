// Texture data: rectangle copies, clones and pixel-format conversion.
#include "Tarnex/src/Render/SDL/SDLTextureData.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace Tarnex
{
namespace
{
// Holds a picture as one tightly packed block and copies, clones or converts it. PixelBytes gives
// the block's size, AllocatePixels makes it, and the constructors either zero a new block or take
// over a filled one. Convert passes each pixel through Rgba, so a format needs only one reading
// and one writing case.
size_t PixelBytes(int width, int height, TextureFormat format)
{
    if (width <= 0 || height <= 0)
        return 0;
    // Widened before multiplying: 50000 x 50000 pixels already exceed a 32-bit int.
    return size_t(width) * size_t(height) * size_t(BytesPerPixel(format));
}

struct Rgba
{
    uint8_t r, g, b, a;
};

// Channels the format lacks read as 0 and a lacking alpha as 255, so R8 value 200 becomes {200, 0,
// 0, 255}; A8 gives black with its alpha.
Rgba ReadPixel(TextureFormat format, const uint8_t* p)
{
    switch (format)
    {
    case TextureFormat::A8: return {0, 0, 0, p[0]};
    case TextureFormat::R8: return {p[0], 0, 0, 255};
    case TextureFormat::RG8: return {p[0], p[1], 0, 255};
    case TextureFormat::RGB8: return {p[0], p[1], p[2], 255};
    case TextureFormat::BGRA8: return {p[2], p[1], p[0], p[3]};
    case TextureFormat::RGBA8: return {p[0], p[1], p[2], p[3]};
    default: return {0, 0, 0, 0};
    }
}

void WritePixel(TextureFormat format, uint8_t* p, Rgba c)
{
    switch (format)
    {
    case TextureFormat::A8: p[0] = c.a; break;
    case TextureFormat::R8: p[0] = c.r; break;
    case TextureFormat::RG8: p[0] = c.r, p[1] = c.g; break;
    case TextureFormat::RGB8: p[0] = c.r, p[1] = c.g, p[2] = c.b; break;
    case TextureFormat::BGRA8: p[0] = c.b, p[1] = c.g, p[2] = c.r, p[3] = c.a; break;
    case TextureFormat::RGBA8: p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a; break;
    default: break;
    }
}
} // namespace

// Blocks come from malloc or posix_memalign, and free releases both; the default delete[] would
// not match.
void PixelBlockFree::operator()(uint8_t* pixels) const noexcept { std::free(pixels); }

// An empty picture still gets one byte, since malloc(0) may return null, which the callers take
// for memory running out.
PixelBlock AllocatePixels(size_t size)
{
    constexpr size_t kLargePage = size_t(2) << 20;
    void* block = nullptr;
    if (size >= kLargePage)
    {
        if (posix_memalign(&block, kLargePage, size) != 0)
            return nullptr;
    }
    else
        block = std::malloc(size > 0 ? size : 1);
    return PixelBlock(static_cast<uint8_t*>(block));
}

// The size is worked out twice because m_pixels is declared, and so initialised, before m_size.
SDLTextureData::SDLTextureData(int width, int height, TextureFormat format)
    : AbstractTextureData(width, height),
      m_format(format),
      m_pixels(AllocatePixels(PixelBytes(width, height, format))),
      m_size(PixelBytes(width, height, format))
{
    if (!m_pixels)
        throw std::bad_alloc();
    std::memset(m_pixels.get(), 0, m_size);
}

SDLTextureData::SDLTextureData(int width, int height, TextureFormat format, PixelBlock pixels)
    : AbstractTextureData(width, height),
      m_format(format),
      m_pixels(std::move(pixels)),
      m_size(PixelBytes(width, height, format))
{
    // A null block is replaced by zeroed pixels, so GetData never starts out null, even for an
    // empty picture.
    if (!m_pixels)
    {
        m_pixels = AllocatePixels(m_size);
        if (!m_pixels)
            throw std::bad_alloc();
        std::memset(m_pixels.get(), 0, m_size);
    }
}

// Both pictures must share a format, as rows are copied as raw bytes. The bounds sums are made in
// 64 bits so that a large offset plus width cannot wrap past the check.
bool SDLTextureData::CopyRect(const TextureRect& dest, const ITextureData& source, int sx, int sy)
{
    const auto* src = dynamic_cast<const SDLTextureData*>(&source);
    if (!src || src->m_format != m_format)
        return false;
    // Callers keep both rectangles inside their pictures; a rectangle that is not is refused
    // rather than read or written out of bounds.
    if (dest.width < 0 || dest.height < 0 || dest.x < 0 || dest.y < 0 || sx < 0 || sy < 0 ||
        dest.x + int64_t(dest.width) > m_width || dest.y + int64_t(dest.height) > m_height ||
        sx + int64_t(dest.width) > src->m_width || sy + int64_t(dest.height) > src->m_height)
        return false;
    const size_t bpp = size_t(BytesPerPixel());
    const size_t rowBytes = size_t(dest.width) * bpp;
    if (rowBytes == 0)
        return true;
    for (int i = 0; i < dest.height; ++i)
    {
        // With a 10 pixel wide BGRA8 source, the pitch is 40, so column 3 of row 2 starts at byte
        // 2 * 40 + 3 * 4 = 92.
        const uint8_t* from = src->m_pixels.get() + size_t(sy + i) * src->Pitch() + size_t(sx) * bpp;
        uint8_t* to = m_pixels.get() + size_t(dest.y + i) * Pitch() + size_t(dest.x) * bpp;
        std::memmove(to, from, rowBytes);
    }
    return true;
}

std::shared_ptr<ITextureData> SDLTextureData::Clone() const
{
    PixelBlock copy = AllocatePixels(m_size);
    if (!copy)
        throw std::bad_alloc();
    if (m_size > 0)
        std::memcpy(copy.get(), m_pixels.get(), m_size);
    // The filled block is moved in, so the constructor skips its zeroing.
    auto result = std::make_shared<SDLTextureData>(m_width, m_height, m_format, std::move(copy));
    return result;
}

std::shared_ptr<SDLTextureData> SDLTextureData::Convert(TextureFormat format) const
{
    // A format of zero bytes per pixel has nothing to read or write, so it is refused here.
    if (BytesPerPixel() == 0 || Tarnex::BytesPerPixel(format) == 0)
        return nullptr;
    auto result = std::make_shared<SDLTextureData>(m_width, m_height, format);
    const size_t count = size_t(m_width > 0 ? m_width : 0) * size_t(m_height > 0 ? m_height : 0);
    const int inBytes = BytesPerPixel(), outBytes = result->BytesPerPixel();
    const uint8_t* in = m_pixels.get();
    uint8_t* out = result->m_pixels.get();
    // Rows have no padding, so one run over all pixels crosses row ends without adjustment.
    for (size_t i = 0; i < count; ++i, in += inBytes, out += outBytes)
        WritePixel(format, out, ReadPixel(m_format, in));
    return result;
}
} // namespace Tarnex
