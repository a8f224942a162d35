// The easing functions of layout animations, in single precision throughout.
#include "framework/layout/engLayoutEasing.h"

#include <cmath>

namespace
{
constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
// The elastic curves: the period and the shift of their sine.
constexpr float kElasticPeriod = 0.3f;
// A quarter of the period, which puts the sine at -1 where a curve starts or ends: ElasticOut(0)
// is 1 * -1 + 1 = 0.
constexpr float kElasticShift = 0.075f;
} // namespace

namespace engLayoutEasing
{
float Linear(float x) { return x; }

float SineIn(float x) { return 1.0f - std::cos(x * kHalfPi); }

float SineOut(float x) { return std::sin(x * kHalfPi); }

float SineInOut(float x) { return -(std::cos(kPi * x) - 1.0f) / 2.0f; }

// Four parabolas of the same steepness, each shifted to its own lowest point. They meet at 1:
// 7.5625 * (4/11)^2 = 1 ends the first, and the next ones dip to 0.75, 0.9375 and 0.984375.
float BounceOut(float x)
{
    constexpr float n = 7.5625f;
    if (x < 0.36363637f)
        return n * x * x;
    if (x < 0.72727275f)
    {
        x -= 0.54545456f;
        return n * x * x + 0.75f;
    }
    if (x < 0.90909094f)
    {
        x -= 0.8181818f;
        return n * x * x + 0.9375f;
    }
    x -= 0.95454544f;
    return n * x * x + 0.984375f;
}

// BounceOut run backwards and turned upside down.
float BounceIn(float x) { return 1.0f - BounceOut(1.0f - x); }

float BounceInOut(float x)
{
    if (x < 0.5f)
        return (1.0f - BounceOut(1.0f - 2.0f * x)) * 0.5f;
    return BounceOut(2.0f * x - 1.0f) * 0.5f + 0.5f;
}

float CubicIn(float x) { return x * x * x; }

// The cubic moved so that it ends flat at 1: x = 0.5 gives -0.125 + 1 = 0.875.
float CubicOut(float x)
{
    const float y = x - 1.0f;
    return y * y * y + 1.0f;
}

float CubicInOut(float x)
{
    float y = 2.0f * x;
    if (y < 1.0f)
        return 0.5f * y * y * y;
    // Second half, mirrored about the middle: x = 0.75 gives y = -0.5 and a result of 0.9375.
    y -= 2.0f;
    return 0.5f * y * y * y + 1.0f;
}

float ElasticIn(float x)
{
    return -std::pow(2.0f, 10.0f * (x - 1.0f)) * std::sin((x - 1.0f - kElasticShift) * kTwoPi / kElasticPeriod);
}

// The decay leaves a small rest at the end: x = 1 gives about 1.0005, not exactly 1.
float ElasticOut(float x)
{
    return std::pow(2.0f, -10.0f * x) * std::sin((x - kElasticShift) * kTwoPi / kElasticPeriod) + 1.0f;
}

float ElasticInOut(float x)
{
    // Moves the middle to y = 0, where both branches give 0.5.
    const float y = 2.0f * x - 1.0f;
    if (y < 0.0f)
        return -0.5f * std::pow(2.0f, 10.0f * y) * std::sin((y - kElasticShift) * kTwoPi / kElasticPeriod);
    return 0.5f * std::pow(2.0f, -10.0f * y) * std::sin((y - kElasticShift) * kTwoPi / kElasticPeriod) + 1.0f;
}
} // namespace engLayoutEasing
