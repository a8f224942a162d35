// Angle helpers shared by posing and animation.
#pragma once

#include <cmath>

namespace Skel
{
constexpr float kPi = 3.14159265358979323846f;
constexpr float kDegreesToRadians = kPi / 180;
constexpr float kRadiansToDegrees = 180 / kPi;

inline void SinCosDegrees(float degrees, float& s, float& c)
{
    const float radians = degrees * kDegreesToRadians;
    s = std::sin(radians);
    c = std::cos(radians);
}

// The same angle in [-180, 180): the short way round from one rotation to another.
inline float WrapDegrees(float degrees)
{
    if (degrees >= -180 && degrees < 180)
        return degrees;
    return degrees - 360 * std::floor((degrees + 180) / 360);
}
} // namespace Skel
