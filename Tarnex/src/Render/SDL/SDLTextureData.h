// Texture data held in memory: one layer of pixels in one format, rows without padding.
#pragma once

#include "Tarnex/src/Render/AbstractTextureData.h"

#include <vector>

namespace Tarnex
{
class SDLTextureData final : public AbstractTextureData
{
public:
    // Pixel contents start zeroed.
    SDLTextureData(int width, int height, TextureFormat format);
    // Takes decoded pixels; pixels must hold width x height x bytes per pixel bytes.
    SDLTextureData(int width, int height, TextureFormat format, std::vector<uint8_t>&& pixels);

    TextureFormat GetFormat() const override { return m_format; }
    uint8_t* GetData() override { return m_pixels.data(); }
    const uint8_t* GetData() const override { return m_pixels.data(); }
    bool CopyRect(const TextureRect& dest, const ITextureData& source, int sx, int sy) override;
    std::shared_ptr<ITextureData> Clone() const override;

    // The whole picture in another format; null when no conversion exists.
    std::shared_ptr<SDLTextureData> Convert(TextureFormat format) const;

    int BytesPerPixel() const { return Tarnex::BytesPerPixel(m_format); }
    size_t Pitch() const { return size_t(m_width) * size_t(BytesPerPixel()); }
    size_t ByteSize() const { return m_pixels.size(); }

private:
    TextureFormat m_format;
    std::vector<uint8_t> m_pixels;
};
} // namespace Tarnex
