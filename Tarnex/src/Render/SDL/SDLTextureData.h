// Texture data held in memory: one layer of pixels in one format, rows without padding.
#pragma once

#include "Tarnex/src/Render/AbstractTextureData.h"

#include <cstddef>
#include <memory>

namespace Tarnex
{
class SDLTextureData final : public AbstractTextureData
{
public:
    // Pixel contents start zeroed.
    SDLTextureData(int width, int height, TextureFormat format);
    // Takes pixels decoded elsewhere, so that a large picture is not copied or zeroed first:
    // pixels holds width x height x bytes per pixel bytes (null for an empty picture).
    SDLTextureData(int width, int height, TextureFormat format, std::unique_ptr<uint8_t[]> pixels);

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
    std::unique_ptr<uint8_t[]> m_pixels;
    size_t m_size = 0;
};
} // namespace Tarnex
