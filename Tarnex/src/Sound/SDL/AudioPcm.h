// Decoded sample data, shared by a loaded sound and every voice playing it.
#pragma once

#include <cstdint>
#include <vector>

namespace Tarnex
{
struct AudioPcm
{
    int channels = 1; // 1 or 2, interleaved
    int sampleRate = 0;
    int64_t frames = 0;
    std::vector<float> samples;
};
} // namespace Tarnex
