// The level generator's shared small routines.
#include "Source/Game/worldgen/GeneratorUtils.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

namespace GeneratorUtils
{
std::optional<int32_t> PickRandomMt(const std::vector<int32_t>& list)
{
    if (list.empty())
        return std::nullopt;
    return list[static_cast<size_t>(Random::Int(static_cast<int>(list.size())))];
}

int32_t LerpClamped(int32_t a, int32_t ta, int32_t b, int32_t tb, float t)
{
    const float fa = static_cast<float>(ta), fb = static_cast<float>(tb);
    // Both tests compare against both points, so ta may be larger than tb. With 10 at 0 and 20 at
    // 4, t = 1 gives 12.5, returned as 12.
    if (fa > t && fb > t)
        return a;
    if (t > fa && t > fb)
        return b;
    // Here ta and tb differ unless t equals both, when the formula would divide by zero: the
    // value at that point is a.
    if (fa == fb)
        return a;
    const float v = static_cast<float>(b - a) * (t - fa) / (fb - fa) + static_cast<float>(a);
    // A NaN t fails both comparisons above and makes v NaN, which clamp would let through to the
    // cast.
    if (std::isnan(v))
        return a;
    return static_cast<int32_t>(std::clamp(v, static_cast<float>(INT_MIN), static_cast<float>(INT_MAX)));
}

bool IsNearAnyBox(const std::vector<BBox>& boxes, float x, float y)
{
    return std::any_of(boxes.begin(), boxes.end(), [x, y](const BBox& box) {
        const float dx = box.GetPosition().x - x, dy = box.GetPosition().y - y;
        // Compares squares and so needs no root; offsets of 6 and 8 give exactly 100 and do not
        // count as near.
        return dx * dx + dy * dy < 100.0f;
    });
}

bool OverlapsAnyBox(const BBox& box, const std::vector<BBox>& boxes)
{
    return std::any_of(boxes.begin(), boxes.end(), [&box](const BBox& other) {
        vec2f depth(0.0f, 0.0f);
        return box.Overlap(other, depth);
    });
}

float ClampFloat(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }

int32_t ParseIntOr(std::string_view text, int32_t base, int32_t def)
{
    // A string_view need not end in a zero byte, which the C-style parse relies on, hence the
    // copy.
    const std::string copy(text);
    const long v = EngStrToInt(copy.c_str(), base);
    if (v == 0)
        return def;
    return static_cast<int32_t>(std::clamp<long>(v, INT_MIN, INT_MAX));
}
} // namespace GeneratorUtils
