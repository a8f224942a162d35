// One hive of the beetle biome: the record its queens, eggs, children and boss share through the
// hive registry, found by its 64-bit id. The links to the queen, the eggs and the children are
// non-owning: each of those objects takes itself out of its hive when it goes.
#pragma once

#include "core/Vec2.h"

#include <cstdint>
#include <vector>

class BeetleChild;
class BeetleEgg;
class BeetleQueen;

struct BeetleHive
{
    static constexpr float kReservedValue = 10.0f;
    static constexpr float kFirstHatchWait = 20.0f;
    // The first growth period and timer: a quarter of the first hatch wait.
    static constexpr float kFirstGrowthPeriod = kFirstHatchWait / 4.0f;

    // The player that owns the hive in player-against-player levels; -1 none.
    int32_t owner = -1;
    // The hive has woken: its queens and, for a main hive, the boss were made.
    bool active = false;
    // The level's main hive, which also makes a second queen, the pocket and the boss.
    bool main = false;
    // A warrior child of the hive died: its eggs then hatch warriors. Cleared with a new owner.
    bool warriorLost = false;
    uint64_t id = 0;
    vec2i cell{0, 0};
    // Kept in the record; nothing reads it.
    float reserved = kReservedValue;
    // Children hatched and still alive.
    int32_t livingChildren = 0;
    // The most eggs the hive holds at once, and the number of children it raises.
    int32_t eggLimit = 0;
    // Seconds until the selected egg hatches.
    float hatchTimer = kFirstHatchWait;
    // The index into the egg list of the egg being raised; -1 none.
    int32_t selectedEgg = -1;
    // The first queen made for the hive; cleared when a queen of the hive or its boss goes.
    BeetleQueen* queen = nullptr;
    // In laying order.
    std::vector<BeetleEgg*> eggs;
    std::vector<BeetleChild*> children;
    // A raid is counting down (timer above 0) or running (timer at or below 0).
    bool raid = false;
    float raidTimer = 0.0f;
    // The growth stage (1 to 4) of the selected egg, the time between stages and the time to the
    // next one.
    int32_t growthStage = 1;
    float growthPeriod = kFirstGrowthPeriod;
    float growthTimer = kFirstGrowthPeriod;

    // Takes the egg out of the list, keeping the others' order; an egg that stood before the
    // selected one moves the selection down with it. Nothing for an egg not listed.
    void RemoveEgg(const BeetleEgg* egg);
    // Takes the child out of the list (the last entry takes its place). Nothing for one not listed.
    void RemoveChild(const BeetleChild* child);
};
