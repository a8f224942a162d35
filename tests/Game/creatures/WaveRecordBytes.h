// The waves' record of a controller that never ran, in the layout of a save version, and the
// creature block's tail of species states and waves: for world files and job-list records written
// by hand.
#pragma once

#include "Source/Game/creatures/WaveRecordVersions.h"
#include "Source/Game/net/HlkRecordVersions.h"
#include "Source/Game/races/CreatureRecordVersions.h"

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

// The block's tail after its creature records: the black fluffies' spawner state, the animals'
// spawning state of a population that never started (flag, countdown, first-pass flag, end
// marker), the slugs' state, the skeletons' state, the goblin raids of a fresh commander, the
// giant worms' spawner, the beholders' placeholder, the spiders' state, the beetles' state without nests, the larvae's flag
// where the version has it (pending flag, spawn timer, nest count), the vampire guards' placement
// flag, the cave goblin villages' state, the octopuses' spawn timer, then the waves' record and,
// in this project's files that write it, the empty beetle hive list.
inline std::vector<uint8_t> EmptySpawnStatesAndWaves(int version)
{
    // The black fluffies' spawner (no position, not pending, no time, the placeholder) and, after
    // the animals' state, the beholders' placeholder, except in the project's own files written
    // before those species.
    const bool night = version < SaveVersion::kNightSpawnStatesMissing || version >= SaveVersion::kNightSpawnStates;
    std::vector<uint8_t> bytes;
    // The zombies' night spawner: not armed, no countdown, the marker; not in the project's own
    // files written before the species.
    if (version < SaveVersion::kZombieRecordsMissing || version >= SaveVersion::kZombieRecords)
    {
        bytes.insert(bytes.end(), 1 + 4, 0);
        bytes.insert(bytes.end(), {0xFF, 0xFF, 0xFF, 0x7F});
    }
    if (night)
    {
        bytes.insert(bytes.end(), 4 + 4 + 1 + 4, 0);
        bytes.insert(bytes.end(), {0xFF, 0xFF, 0xFF, 0x7F});
    }
    bytes.insert(bytes.end(), 1 + 4 + 1, 0);
    bytes.insert(bytes.end(), {0xFF, 0xFF, 0xFF, 0x7F});
    // The ghost spawner: inactive, no time, the end marker; not in the project's own files written
    // before the ghosts.
    if (version < SaveVersion::kGhostSpawnStateMissing || version >= SaveVersion::kGhostSpawnState)
    {
        bytes.insert(bytes.end(), 1 + 4, 0);
        bytes.insert(bytes.end(), {0xFF, 0xFF, 0xFF, 0x7F});
    }
    // The slugs and the spiders: nothing due, not armed; not in the project's own files written
    // before the species.
    const bool crawlers =
        version < SaveVersion::kCaveCrawlerSpawnStatesMissing || version >= SaveVersion::kCaveCrawlerSpawnStates;
    if (crawlers)
    {
        bytes.insert(bytes.end(), 1 + 4 + 8, 0);
        bytes.insert(bytes.end(), {0xFF, 0xFF, 0xFF, 0x7F});
    }
    // The skeletons: not armed, no time, no rebirths (from version 28), the end marker; not in the
    // project's own files written before the species.
    if (version < SaveVersion::kSkeletonRecordsMissing || version >= SaveVersion::kSkeletonRecords)
    {
        bytes.insert(bytes.end(), 1 + 4 + (version > SaveVersion::kSkeletonRebornCountAbove ? 4 : 0), 0);
        bytes.insert(bytes.end(), {0xFF, 0xFF, 0xFF, 0x7F});
    }
    // The goblin raids of a fresh commander: flag, marker, timer, state Wait, no camp, no loot,
    // check timer and two end marks, except in the project's own files written before the raids.
    if (version < SaveVersion::kGoblinSpawnStateMissing || version >= SaveVersion::kGoblinSpawnState)
    {
        bytes.insert(bytes.end(), 1 + 4 + 4, 0);
        bytes.insert(bytes.end(), {2, 0, 0, 0});
        bytes.insert(bytes.end(), 4 + 4 + 4 + 4, 0);
        bytes.insert(bytes.end(), {0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F});
    }
    // The giant worms' spawner: the reserved byte, no cooldown, the end marker; not in the
    // project's own files written before the worms.
    if (version < SaveVersion::kWormSpawnStateMissing || version >= SaveVersion::kWormSpawnState)
    {
        bytes.insert(bytes.end(), 1 + 4, 0);
        bytes.insert(bytes.end(), {0xFF, 0xFF, 0xFF, 0x7F});
    }
    if (night)
        bytes.insert(bytes.end(), {0xFF, 0xFF, 0xFF, 0x7F});
    if (crawlers)
    {
        bytes.insert(bytes.end(), 1 + 4, 0);
        bytes.insert(bytes.end(), {0xFF, 0xFF, 0xFF, 0x7F});
    }
    if (version >= SaveVersion::kBeetleSpawnStateBegin &&
        (version < SaveVersion::kBeetleSpawnStateMissing || version >= SaveVersion::kBeetleSpawnState))
        bytes.insert(bytes.end(), 1 + 4 + 4, 0);
    // The little dragon population: both timers and the placed flag, clear.
    if (version >= SaveVersion::kDragonPopulationFrom && !SaveVersion::IsGuardianRecordMissing(version))
        bytes.insert(bytes.end(), 4 + 4 + 1, 0);
    // The frost folk: no camp, peaceful, an empty camp stock.
    if (version > SaveVersion::kFrostlingSpawnStateBegin - 1 &&
        (version < SaveVersion::kFrostlingSpawnStateMissing || version >= SaveVersion::kFrostlingSpawnState))
        bytes.insert(bytes.end(),
                     1 + 4 + 8 + 1 + (version >= SaveVersion::kFrostlingHostilityTimer ? 4 : 0) +
                         (version >= SaveVersion::kFrostlingDwarfKilled ? 1 : 0) + 4,
                     0);
    // The larvae's first-spawn flag, clear.
    if (version > SaveVersion::kLarvaSpawnStateAbove &&
        (version < SaveVersion::kLarvaSpawnStateMissing || version >= SaveVersion::kLarvaSpawnState))
        bytes.push_back(0);
    // The vampire guards' placement flag, clear; not in the project's own files written before the
    // guards.
    if (version > SaveVersion::kVampireGuardSpawnStateAbove &&
        (version < SaveVersion::kVampireGuardRecordsMissing || version >= SaveVersion::kVampireGuardRecords))
        bytes.push_back(0);
    // The cave goblin villages: the init flag, no candidates, no villages.
    if (version > SaveVersion::kBackgroundCells &&
        (version < SaveVersion::kCaveGoblinStateMissing || version >= SaveVersion::kCaveGoblinSpawnState))
        bytes.insert(bytes.end(), 1 + 4 + 4, 0);
    // The octopuses' spawn timer at its fresh 180 s; not in the project's own files written before
    // the octopuses.
    if (version >= SaveVersion::kOctopusSpawnStateFrom &&
        (version < SaveVersion::kOctopusSpawnStateMissing || version >= SaveVersion::kOctopusSpawnState))
        bytes.insert(bytes.end(), {0x00, 0x00, 0x34, 0x43});
    const std::vector<uint8_t> waves = EmptyWaveRecord(version);
    bytes.insert(bytes.end(), waves.begin(), waves.end());
    // The hosted game's wave record of a fresh controller (all zero, empty lists, the marker), in
    // the older game's files that carry it and in this project's from its version on.
    if ((version >= SaveVersion::kHlkWavesRecordOlder && version < SaveVersion::kHlkWavesRecordMissing) ||
        version >= SaveVersion::kHlkWavesRecord)
    {
        bytes.insert(bytes.end(), 4 * 4 + 1 + 4 + 4 * 4 + 1 + 4 + 4 + 4 + 4 + 4, 0);
        bytes.insert(bytes.end(), {0xFF, 0xFF, 0xFF, 0x7F});
    }
    // The beetle hive list without hives, from the version that writes it again.
    if (version >= SaveVersion::kBeetleHives)
        bytes.insert(bytes.end(), 4, 0);
    return bytes;
}
} // namespace creaturetest
