// Small shared values of the audio interfaces: data types and time conversions.
#pragma once

#include <cstdint>

namespace Tarnex
{
enum AudioDataType : uint8_t
{
    kAudioDataSample = 0, // decoded whole into memory when loaded
    kAudioDataStream = 1, // decoded while playing
};

// Times cross the audio interfaces as nanoseconds; the mixer counts whole milliseconds.
constexpr int64_t kNanosecondsPerMillisecond = 1000000;
} // namespace Tarnex
