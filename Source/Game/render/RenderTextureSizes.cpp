// Texture sizes for the immediate drawing.
#include "Source/Game/render/RenderTextureSizes.h"

#include "Tarnex/src/IEngine.h"
#include "framework/engBaseObject.h"

// Answers from the fields when a Scope lives and the handle matches, else asks the engine; a
// failure is kept too, so an unknown texture is not asked about again for each quad.
bool RenderTextureSizes::Get(int32_t texture, float& width, float& height)
{
    // Without a Scope the fields only carry this call's answer.
    if (!s_remember || texture != s_handle)
    {
        int w = 0, h = 0;
        IEngine* engine = engGetEngine();
        s_known = engine && engine->GetImageSize(texture, &w, &h) && w > 0 && h > 0;
        s_width = s_known ? static_cast<float>(w) : 0.0f;
        s_height = s_known ? static_cast<float>(h) : 0.0f;
        s_handle = texture;
    }
    width = s_width;
    height = s_height;
    return s_known;
}

RenderTextureSizes::Scope::Scope()
{
    s_remember = true;
    s_handle = -1;
}

RenderTextureSizes::Scope::~Scope()
{
    s_remember = false;
    s_handle = -1;
}
