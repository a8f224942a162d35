// A drawable picture by handle: a texture, or a rectangle of one, with the transform that maps
// coordinates over the image (0 to 1) onto that rectangle of the texture.
#pragma once

#include "Tarnex/src/Render/ITexture.h"
#include "Tarnex/src/Resource/IEngineResource.h"

#include <cstdint>
#include <memory>

namespace Tarnex
{
class Image final : public AbstractEngineResourceT<kResourceImage>
{
public:
    // The whole texture.
    explicit Image(std::shared_ptr<ITexture> texture);
    // The rectangle (x, y, w, h) of the texture, in its pixels.
    Image(std::shared_ptr<ITexture> texture, int32_t x, int32_t y, int32_t w, int32_t h);

    const std::shared_ptr<ITexture>& Texture() const { return m_texture; }
    int32_t X() const { return m_x; }
    int32_t Y() const { return m_y; }
    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }

    float MapU(float u) const { return m_offsetU + m_scaleU * u; }
    float MapV(float v) const { return m_offsetV + m_scaleV * v; }

private:
    std::shared_ptr<ITexture> m_texture;
    int32_t m_x = 0, m_y = 0, m_width = 0, m_height = 0;
    float m_offsetU = 0, m_offsetV = 0, m_scaleU = 1, m_scaleV = 1;
};
} // namespace Tarnex
