// Texture data held in memory: one layer of pixels in one format, rows without padding.
#pragma once

#include "Tarnex/src/Render/AbstractTextureData.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Tarnex
{
struct PixelBlockFree
{
    void operator()(uint8_t* pixels) const noexcept;
};
// A block of pixels, left uninitialised when made. A block of megabytes (an atlas page) is aligned
// to a large page, so that a system whose policy gives large pages unasked can back it with them.
// It is not advised to take large pages: where memory freed in large pages goes back to the host
// of a virtual machine, every large page faulted in is fetched and zeroed anew, and filling an
// 8 MiB block then took about 110 ms of processor time against 6 ms in small pages.
using PixelBlock = std::unique_ptr<uint8_t[], PixelBlockFree>;
// Null when memory runs out.
PixelBlock AllocatePixels(size_t size);

class SDLTextureData final : public AbstractTextureData
{
public:
    // Pixel contents start zeroed.
    SDLTextureData(int width, int height, TextureFormat format);
    // Takes pixels decoded elsewhere, so that a large picture is not copied or zeroed first:
    // pixels holds width x height x bytes per pixel bytes (null for an empty picture).
    SDLTextureData(int width, int height, TextureFormat format, PixelBlock pixels);

    TextureFormat GetFormat() const override { return m_format; }
    uint8_t* GetData() override { return m_pixels.get(); }
    const uint8_t* GetData() const override { return m_pixels.get(); }
    bool CopyRect(const TextureRect& dest, const ITextureData& source, int sx, int sy) override;
    std::shared_ptr<ITextureData> Clone() const override;

    // The whole picture in another format; null when no conversion exists.
    std::shared_ptr<SDLTextureData> Convert(TextureFormat format) const;

    int BytesPerPixel() const { return Tarnex::BytesPerPixel(m_format); }
    size_t Pitch() const { return size_t(m_width) * size_t(BytesPerPixel()); }
    size_t ByteSize() const { return m_size; }

private:
    TextureFormat m_format;
    PixelBlock m_pixels;
    size_t m_size = 0;
};
} // namespace Tarnex
