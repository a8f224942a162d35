// Drawing random delays for task behaviours.
#include "Source/Game/objects/RandomDelay.h"

#include "core/Random.h"

#include <chrono>
#include <cstdint>

namespace RandomDelay
{
tsc::Duration Draw(const vec2f& interval)
{
    const float r = Random::Float();
    const float ms = (r * (interval.y - interval.x) + interval.x) * 1000.0f;
    // A year at most: far beyond any game's interval, and safe to convert.
    constexpr float kLongest = 365.0f * 24.0f * 3600.0f * 1000.0f;
    const int64_t whole = ms >= 1.0f ? (ms < kLongest ? static_cast<int64_t>(ms) : static_cast<int64_t>(kLongest)) : 1;
    return std::chrono::milliseconds(whole);
}
} // namespace RandomDelay
