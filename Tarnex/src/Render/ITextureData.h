// CPU-side picture: a name, a size and the pixel bytes in one format (BGRA8 as a rule).
#pragma once

#include "Tarnex/src/Render/RenderTypes.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>

namespace Tarnex
{
class ITextureData
{
public:
    virtual ~ITextureData() = default;
    virtual void SetName(std::u16string_view name) = 0;
    virtual const std::u16string& GetName() const = 0;
    virtual TextureSize GetSize() const = 0;
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    virtual TextureFormat GetFormat() const = 0;
    virtual uint8_t* GetData() = 0;
    virtual const uint8_t* GetData() const = 0;
    // Copies the source rectangle at (sx, sy) of the size of dest into dest of this data.
    virtual bool CopyRect(const TextureRect& dest, const ITextureData& source, int sx, int sy) = 0;
    virtual std::shared_ptr<ITextureData> Clone() const = 0;
    // Red, green, blue and alpha masks of one pixel read as a 32-bit word.
    virtual std::array<uint32_t, 4> GetChannelMasks() const = 0;
};
} // namespace Tarnex
