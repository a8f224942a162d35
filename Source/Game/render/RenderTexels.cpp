// Texture sizes for the half-texel inset.
#include "Source/Game/render/RenderTexels.h"

#include "Tarnex/src/IEngine.h"
#include "framework/engBaseObject.h"

// Turns the engine's texture size into half a texel per axis, so 256 by 128 gives about (0.00195,
// 0.0039), and keeps the answer, even (0, 0), only while a Scope lives.
vec2f RenderTexels::Ask(int32_t texture)
{
    int w = 0, h = 0;
    IEngine* engine = engGetEngine();
    const bool known = engine && engine->GetImageSize(texture, &w, &h) && w > 0 && h > 0;
    const vec2f half = known ? vec2f(0.5f / static_cast<float>(w), 0.5f / static_cast<float>(h)) : vec2f();
    if (s_remember)
    {
        s_handle = texture;
        s_half = half;
    }
    return half;
}

RenderTexels::Scope::Scope()
{
    s_remember = true;
    s_handle = -1;
}

RenderTexels::Scope::~Scope()
{
    s_remember = false;
    // Scopes do not nest: an inner one's end also stops the outer one's remembering.
    s_handle = -1;
}
