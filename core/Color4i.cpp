// Conversions and channel arithmetic of the integer colour.
#include "core/Color4i.h"

#include "core/Color4f.h"
#include "core/CoreServices.h"

#include <algorithm>

namespace
{
// Clamping before the cut gives the same result as cut-then-clamp and keeps the conversion defined
// for huge values and NaN (which gives 0).
int32_t ToByte(float v)
{
    float scaled = v * 255.0f;
    if (!(scaled > 0.0f))
        return 0;
    return static_cast<int32_t>(std::min(scaled, 255.0f));
}
} // namespace

Color4i Color4i::FromColor4f(const Color4f& c) { return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}; }

Color4i Color4i::Multiply(const Color4i& a, const Color4i& b)
{
    // Written channel by channel; the compiler turns the four into vector operations.
    return {a.r * b.r / 255, a.g * b.g / 255, a.b * b.b / 255, a.a * b.a / 255};
}

Color4i Color4i::MultiplyByDrawColor(const Color4i& c)
{
    int rgba[4];
    CoreServices::DrawColor(rgba);
    return Multiply(c, {rgba[0], rgba[1], rgba[2], rgba[3]});
}

Color4i ColorFromARGB(uint32_t word)
{
    return {static_cast<int32_t>((word >> 16) & 255), static_cast<int32_t>((word >> 8) & 255),
            static_cast<int32_t>(word & 255), static_cast<int32_t>(word >> 24)};
}
