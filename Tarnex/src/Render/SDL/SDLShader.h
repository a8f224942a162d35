// A drawing program of the SDL renderer: untextured geometry or texture times vertex colour.
#pragma once

#include "Tarnex/src/Render/AbstractShader.h"
#include "Tarnex/src/Render/RenderTypes.h"

namespace Tarnex
{
class SDLShader final : public AbstractShader
{
public:
    explicit SDLShader(int type) : m_type(type) {}
    int GetHandle() const { return m_type; }
    bool IsTextured() const { return m_type == kShaderTexture; }

private:
    int m_type;
};
} // namespace Tarnex
