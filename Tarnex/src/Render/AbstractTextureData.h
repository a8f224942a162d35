// Base of texture data: the name, the size and the channel masks of the BGRA8 layout.
#pragma once

#include "Tarnex/src/Render/ITextureData.h"

namespace Tarnex
{
class AbstractTextureData : public ITextureData
{
public:
    void SetName(std::u16string_view name) override { m_name = name; }
    const std::u16string& GetName() const override { return m_name; }
    TextureSize GetSize() const override { return {m_width, m_height}; }
    int GetWidth() const override { return m_width; }
    int GetHeight() const override { return m_height; }
    std::array<uint32_t, 4> GetChannelMasks() const override
    {
        return {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u};
    }

protected:
    AbstractTextureData(int width, int height) : m_width(width), m_height(height) {}

    std::u16string m_name;
    int m_width = 0;
    int m_height = 0;
};
} // namespace Tarnex
