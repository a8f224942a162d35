// Linear interpolation over evenly spaced curve samples.
#include "core/CurveSample.h"

#include <cstddef>

float CurveSample(const std::vector<float>& curve, float t)
{
    if (curve.empty())
        return 0.0f;
    if (t >= 1.0f)
        return curve.back();
    // Not-a-number falls here too, so the index below is always defined.
    if (!(t > 0.0f) || curve.size() == 1)
        return curve.front();
    const float p = static_cast<float>(curve.size() - 1) * t;
    size_t i = static_cast<size_t>(p);
    if (i + 1 >= curve.size())
        i = curve.size() - 2;
    const float f = p - static_cast<float>(i);
    return (1.0f - f) * curve[i] + f * curve[i + 1];
}
