// The giant worms' spawner: after every dig of the colony the world calls OnDig, which raises a
// worm within a few columns of the digger when the recent digs hold a dense patch deep enough
// underground, one worm at a time and not during the cool-down. One program-wide state, driven by
// the creature registry's spawn hooks (parameters, save, load and the per-frame update); it spawns
// only on the machine that owns the world, and never in a game of the second network layer.
#pragma once

#include "core/Vec2.h"

#include <cstdint>

class IByteStream;
class TiXmlElement;
class World;

namespace WormSpawner
{
// Patches: the squared cell distance within which a dig joins, and the largest patch grown.
constexpr int64_t kPatchReachSquared = 16;
constexpr int32_t kPatchLimit = 20;
// Columns to either side of the digger where a worm may come up.
constexpr int32_t kSpawnSpread = 8;
constexpr int32_t kMarker = 0x7FFFFFFF;

struct State
{
    float spawnDelay = 1200.0f;
    float killedDelay = 0.0f;
    int32_t crashCount = 0;
    float recentWindow = 0.0f;
    int32_t depthPercent = 0;
    float cooldown = 0.0f;
    uint8_t reserved = 0;
};
State& GetState();
// The program-wide state back to its start (tests, a new game).
void Reset();

// Reads "params/spawn_time", "params/killed_spawn_time", "params/crash_count",
// "params/estimated_time" and "params/spawn_deep"; zeroes the cooldown and the reserved byte. A
// null element is ignored.
void LoadParams(const TiXmlElement* element);
// The reserved byte, the cooldown, the marker.
bool Save(IByteStream& stream);
// The same; the marker is read without a test. The project's own files written before the worms
// hold no state: the fresh one stays.
bool Load(IByteStream& stream);
// cooldown -= dt.
void Update(float dt);

// Seconds of dig history the spawner reads back (its recent window).
float HistorySeconds();
// The answer to one dig (see the file comment); true when a worm was made.
bool OnDig(World& world, uint64_t diggerId);
// The size of the first dense patch among the recent digs (the history entries younger than the
// recent window at the clock), or 0 when there is none of at least crashCount digs.
int32_t FindPatch(World& world, float clock);
} // namespace WormSpawner
