// Conversions of the float colour.
#include "core/Color4f.h"

#include "core/Color4i.h"

#include <algorithm>

namespace
{
float ClampUnit(float v) { return std::clamp(v, 0.0f, 1.0f); }
} // namespace

Color4f Color4f::FromColor4i(const Color4i& c)
{
    // The double 255.0 prevents integer division. Out-of-range channels saturate: 300 gives 1, -5
    // gives 0.
    return {ClampUnit(static_cast<float>(c.r / 255.0)), ClampUnit(static_cast<float>(c.g / 255.0)),
            ClampUnit(static_cast<float>(c.b / 255.0)), ClampUnit(static_cast<float>(c.a / 255.0))};
}

Color4f Color4f::Scale(const Color4f& c, float factor)
{
    // Alpha is scaled too: factor 2 turns 0.25 into 0.5 and 0.75 into 1.
    return {ClampUnit(c.r * factor), ClampUnit(c.g * factor), ClampUnit(c.b * factor), ClampUnit(c.a * factor)};
}
