// The lightning flash curve (a stand-in of the weather that the environment grows).
#include "Source/Game/environment/Weather.h"

#include "core/UpdateTrace.h"

#include <algorithm>
#include <iterator>

namespace
{
// Value in 45ths, time in 27ths of a second.
struct FlashKey
{
    float value;
    float time;
};
constexpr FlashKey kFlashKeys[] = {{0, 0},   {10, 2},  {45, 4},  {25, 6},  {40, 8},  {45, 9}, {32, 11},
                                   {45, 15}, {25, 17}, {35, 19}, {40, 23}, {20, 25}, {0, 27}};
} // namespace

float Weather::GetFlashBrightness()
{
    const float t = std::clamp(WeatherFlashTime, 0.0f, 1.0f);
    for (size_t i = 1; i < std::size(kFlashKeys); ++i)
    {
        const float start = kFlashKeys[i - 1].time / 27.0f, end = kFlashKeys[i].time / 27.0f;
        if (t <= end)
        {
            const float f = (t - start) / (end - start);
            return (kFlashKeys[i - 1].value + (kFlashKeys[i].value - kFlashKeys[i - 1].value) * f) / 45.0f;
        }
    }
    return 0.0f;
}

void Weather::Update(float dt) { UpdateTrace::Record("Weather", dt); }

void Weather::UpdateVisuals(float dt) { UpdateTrace::Record("Weather.Visuals", dt); }
