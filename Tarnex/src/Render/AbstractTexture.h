// Base of textures: the creation parameters and the size.
#pragma once

#include "Tarnex/src/Render/ITexture.h"

namespace Tarnex
{
// Holds what textures share, leaving Update to derived classes. The size is stored apart from the
// creation parameters, so GetSize answers from the constructor's width and height, not from
// GetParams.
class AbstractTexture : public ITexture
{
public:
    TextureSize GetSize() const override { return {m_width, m_height}; }
    int GetFlags() const override { return m_params.flags; }
    TextureParams GetParams() const override { return m_params; }

protected:
    AbstractTexture(const TextureParams& params, int width, int height)
        : m_params(params), m_width(width), m_height(height)
    {
    }

    TextureParams m_params;
    int m_width = 0;
    int m_height = 0;
};
} // namespace Tarnex
