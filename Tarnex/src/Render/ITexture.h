// A texture the renderer draws from.
#pragma once

#include "Tarnex/src/Render/RenderTypes.h"

#include <memory>

namespace Tarnex
{
class ITextureData;

class ITexture
{
public:
    virtual ~ITexture() = default;
    virtual TextureSize GetSize() const = 0;
    virtual int GetFlags() const = 0;
    virtual TextureParams GetParams() const = 0;
    // Replaces all pixels; false for data of another size or format, or for a static texture.
    virtual bool Update(const std::shared_ptr<ITextureData>& data) = 0;
};
} // namespace Tarnex
