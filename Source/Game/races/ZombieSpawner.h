// The zombies' night spawner: once a night, a countdown after dusk raises a group of zombies on free
// surface cells away from the colony, sized by the number of dwarves, the first of each group (and
// every bossRatio-th after it) a boss. One program-wide state, driven by the creature registry's
// spawn hooks (parameters, save, load and the per-frame update); it spawns only on the machine that
// owns the world.
#pragma once

#include "core/Vec2.h"

#include <cstdint>
#include <vector>

class IByteStream;
class TiXmlElement;

namespace ZombieSpawner
{
// The on-screen line of the countdown (replaced in place) and the categories of the lines.
constexpr int32_t kCountdownLine = 4;
constexpr int32_t kCountdownCategory = 1;
constexpr int32_t kCantSpawnCategory = 8;
constexpr int32_t kSpawnedCategory = 4;
constexpr const char* kCantSpawnKey = "ZombiesCantSpawn";
constexpr const char* kSpawnedKey = "ZombiesSpawned";
// The shortest countdown period: a "spawn_time" of 0 or less would try every frame.
constexpr float kMinimumPeriod = 1.0f;

struct State
{
    float period = 0.0f;
    float countdown = 0.0f;
    int32_t spawnRadius = 0;
    vec2f betweenDistance{0.0f, 0.0f};
    int32_t bossRatio = 5;
    bool armed = false;
};
State& GetState();
// The program-wide state back to its start (tests).
void Reset();

// Reads "params/spawn_time", "params/spawn_radius", "params/between_distance" and
// "params/boss_ratio"; sets the countdown to the period and clears armed. A null element is
// ignored.
void LoadParams(const TiXmlElement* element);
// armed as one byte, the countdown as a float, the marker 0x7FFFFFFF.
bool Save(IByteStream& stream);
// The same; the marker is read without a test. The project's own files written before the species
// hold no state: the fresh one stays.
bool Load(IByteStream& stream);
// The per-frame step.
void Update(float dt);

// The group size for n dwarves: a uniform whole number between n / 3 and n / 2, each rounded.
int32_t GroupSize(int32_t dwarves);
// Whether the i-th zombie of a group is a boss (bosses enabled): every bossRatio-th from the first;
// a ratio below 1 gives none.
bool IsBossPosition(int32_t i, int32_t bossRatio);
// The world's surface spawn cells not on screen, at least spawnRadius from the home cell and from
// every built room beyond its radius.
void CollectSpawnCells(int32_t spawnRadius, std::vector<vec2i>& out);
// One spawn attempt: the candidates, the group and its message; the number of zombies tried.
int32_t SpawnGroup();

// What the spawner asks of the running game above it; without a hook it is taken as 0.
struct Services
{
    // Seconds spent in the world's current day phase.
    float (*timeInDayPhase)() = nullptr;
};
Services& GetServices();
} // namespace ZombieSpawner
