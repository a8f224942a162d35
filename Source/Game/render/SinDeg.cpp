// The table sine in degrees.
#include "Source/Game/render/SinDeg.h"

#include <cmath>

namespace
{
// sin(10k degrees) and cos(k degrees) for k = 0 to 9.
constexpr float kSinTens[10] = {0.0f,        0.17364818f, 0.34202015f, 0.5f,        0.64278764f,
                                0.76604444f, 0.86602539f, 0.93969262f, 0.98480773f, 1.0f};
constexpr float kCosOnes[10] = {1.0f,        0.99984771f, 0.99939084f, 0.99862951f, 0.99756408f,
                                0.99619472f, 0.99452192f, 0.99254614f, 0.99026805f, 0.98768836f};
constexpr float kRadiansPerDegree = 0.017453292f;

int TableIndex(float v)
{
    const int i = static_cast<int>(v);
    return i < 0 ? 0 : i > 9 ? 9 : i;
}
} // namespace

float SinDeg(float degrees)
{
    // Whole turns are taken off with the whole degrees divided toward zero; computed in double so
    // that angles beyond the range of an int still reduce (and never convert out of range).
    if (!std::isfinite(degrees))
        return 0.0f;
    const float turns = static_cast<float>(std::trunc(std::trunc(static_cast<double>(degrees)) / 360.0) * 360.0);
    float e = degrees >= 0.0f ? degrees - turns : degrees + (360.0f - turns);

    float sign = 1.0f;
    if (e > 90.0f && e < 180.0f)
        e = 180.0f - e;
    else if (e >= 180.0f && e < 270.0f)
    {
        e -= 180.0f;
        sign = -1.0f;
    }
    else if (e >= 270.0f)
    {
        e = 360.0f - e;
        sign = -1.0f;
    }

    const int tens = TableIndex(e * 0.1f);
    const float rest = e - 10.0f * static_cast<float>(tens);
    return sign * (kSinTens[tens] * kCosOnes[TableIndex(rest)] + rest * kRadiansPerDegree * kSinTens[9 - tens]);
}
