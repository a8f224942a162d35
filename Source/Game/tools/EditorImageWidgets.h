// The editors' picture widgets: an image button and a plain image that fit an engine picture into
// a box, keeping its proportions.
#pragma once

#include "core/Vec2.h"

#include <cstdint>

struct ImVec2;
struct ImVec4;
class engImage;

namespace EditorImageFit
{
// The size a picture of imageSize is drawn at in a box of boxSize: in a square box its longer
// side is as long as the box side. A picture of no size fits to nothing.
vec2f Fit(const vec2f& imageSize, const vec2f& boxSize);
} // namespace EditorImageFit

// A button showing the picture fitted into size; without a picture a plain button of that size
// with an empty label. A negative framePadding takes the style's. True on the frame of the click.
bool EditorImageButton(engImage* image, const ImVec2& size, int32_t framePadding, const ImVec4& background,
                       const ImVec4& tint);
// The GUI's image button with the texture fitted into the box and centred in it; its id is
// "#image" with the texture handle pushed on the id stack.
bool EditorTextureButton(int32_t texture, const ImVec2& size, const ImVec2& imageSize, int32_t framePadding,
                         const ImVec4& background, const ImVec4& tint);
// A plain image item at the picture's fitted size; without a picture an untextured item of the
// full size.
void EditorImage(engImage* image, const ImVec2& size);
