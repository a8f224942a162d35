// The beetle biome's hives: the level generator adds them asleep in its beetle rooms; a hive wakes
// once when a dwarf comes within 20 cells (queens appear; a main hive also gets its pocket and the
// first stage of the boss), then raises its eggs one at a time, hatches children from them and,
// once it holds half of its limit, calls raids that its warriors carry out against the colony.
// The list lives for the running game: a load replaces it and a new colony empties it.
#pragma once

#include "Source/Game/races/BeetleHive.h"
#include "core/Vec2.h"

#include <cstdint>
#include <vector>

class IByteStream;
class IGameWorld;

class BeetleHiveRegistry
{
public:
    static constexpr const char* kQueenKind = "beetle_queen";
    static constexpr const char* kBossKind = "beetle_boss_stage1";
    // A dwarf wakes a hive when its squared cell distance is below this.
    static constexpr int64_t kWakeDistanceSq = 400;
    static constexpr float kWakeCheckPeriod = 1.0f;
    // The egg limit: distance to the home cell times the factor (the single-precision number just
    // below 0.1) plus the base.
    static constexpr float kEggLimitFactor = 0.099999994f;
    static constexpr float kEggLimitBase = 10.0f;
    static constexpr int32_t kLastGrowthStage = 4;
    // Raids begin at this percentage of the egg limit in living children.
    static constexpr int32_t kRaidPercent = 50;
    static constexpr float kRaidCountdown = 120.0f;
    // The raid ends once the timer falls below this.
    static constexpr float kRaidEnd = -30.0f;
    // The pocket of a main hive: columns x - 2 to x + 2, six rows from its top; inside a named
    // area the top stays this many rows above the area's row value.
    static constexpr int32_t kPocketHalfWidth = 2;
    static constexpr int32_t kPocketRows = 6;
    static constexpr int32_t kPocketAreaMargin = 9;

    // ---- The records ----
    // The first record with the id in list order; null when none carries it.
    static BeetleHive* FindHive(uint64_t id);
    // A sleeping hive at the point (cell units, rounded to the nearest cell) with its egg limit
    // from the distance to the world's home cell. Returns the record, valid until the next add.
    static BeetleHive& AddHive(const vec2f& point, bool main);
    static std::vector<BeetleHive>& GetHives() { return s_hives; }
    // The egg limit of a hive at that distance in cells from the home cell.
    static int32_t EggLimitFor(float distance);

    // ---- The frame (host and single player) ----
    static void Update(float dt);
    // The egg raising of one awake hive for the frame.
    static void RaiseEggs(BeetleHive& hive, float dt);
    // The raid cycle of one hive for a pass of the wake check.
    static void UpdateRaid(BeetleHive& hive);
    // Wakes the hive when a dwarf stands strictly inside its circle; true when it woke.
    static bool TryWake(BeetleHive& hive);
    // Makes the hive's queens and, for a main hive, its pocket and boss; the hive becomes active.
    static void Wake(BeetleHive& hive);
    // The top row of the main hive's pocket.
    static int32_t PocketTop(const vec2i& hiveCell);
    static float GetWakeTimer() { return s_wakeTimer; }
    // Whether the sky shows through the cell: no third-layer block and no background block.
    static bool IsOpenSky(const IGameWorld& world, const vec2i& cell);
    // Whether the level pits players against each other ("params/pvp" of its description).
    static bool IsPvpLevel();
    // Whether the index names one of the level's players (its start points, two at least).
    static bool IsPlayerIndex(int32_t index);

    // ---- The record in the creature block ----
    // The hive count, then each hive. False when a write failed.
    static bool SaveState(IByteStream& stream);
    // Empties the list and reads it in the layout of the file's version; the queen, eggs and
    // children are found by id among the attackable objects already loaded. Files that carry no
    // list keep the fresh (empty) one; a file that holds the multiplayer waves' record before the
    // list is refused. False on a read failure, with the hives read so far kept.
    static bool LoadState(IByteStream& stream);
    // An empty list and a new wake timer (a new colony, tests).
    static void Reset();

private:
    static inline std::vector<BeetleHive> s_hives;
    static inline float s_wakeTimer = 0.0f;
};
