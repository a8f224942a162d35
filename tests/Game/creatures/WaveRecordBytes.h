// The waves' record of a controller that never ran, in the layout of a save version: for world
// files and job-list records written by hand.
#pragma once

#include "Source/Game/creatures/WaveRecordVersions.h"

#include <cstdint>
#include <vector>

namespace creaturetest
{
inline std::vector<uint8_t> EmptyWaveRecord(int version)
{
    std::vector<uint8_t> bytes;
    const auto zeros = [&bytes](size_t n) { bytes.insert(bytes.end(), n, 0); };
    const bool old = version < SaveVersion::kWaveGroups;
    // Victims, gone, dwarves at start, spawned; the skipped field; scheduled; phase and timers.
    zeros(16 + (old ? 8 : 0) + 1 + 12 + (old ? 8 : 0));
    // Base size, adjustment, retarget switch, live creatures.
    zeros(8 + 1 + 4);
    if (version >= SaveVersion::kWaveSpawnEntries)
        zeros(4);
    if (version >= SaveVersion::kWaveSpeeds)
        zeros(8);
    if (version >= SaveVersion::kWaveGroups)
        zeros(4);
    // The end marker.
    bytes.insert(bytes.end(), {0xFF, 0xFF, 0xFF, 0x7F});
    return bytes;
}
} // namespace creaturetest
