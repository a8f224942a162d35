// Images over whole textures and over rectangles of them.
#include "Tarnex/src/Graphics/Image.h"

namespace Tarnex
{
Image::Image(std::shared_ptr<ITexture> texture) : m_texture(std::move(texture))
{
    if (m_texture)
    {
        const TextureSize size = m_texture->GetSize();
        m_width = size.width;
        m_height = size.height;
    }
}

Image::Image(std::shared_ptr<ITexture> texture, int32_t x, int32_t y, int32_t w, int32_t h)
    : m_texture(std::move(texture)), m_x(x), m_y(y), m_width(w), m_height(h)
{
    const TextureSize size = m_texture ? m_texture->GetSize() : TextureSize{};
    // A texture without pixels has no coordinates to map onto; keep the identity then.
    if (size.width > 0 && size.height > 0)
    {
        m_offsetU = float(x) / float(size.width);
        m_offsetV = float(y) / float(size.height);
        m_scaleU = float(w) / float(size.width);
        m_scaleV = float(h) / float(size.height);
    }
}
} // namespace Tarnex
