// One cave goblin village: its key, its main building, its home cell and box, its population and
// the population scan that sets the limit, its skin, its store and its goblins.
#pragma once

#include "core/BBox.h"
#include "core/Vec2.h"

#include <cstdint>
#include <vector>

class IByteStream;

struct CaveGoblinVillage
{
    // The kinds of village, chosen by the builder.
    static constexpr int32_t kBarracks = 0;
    static constexpr int32_t kFarm = 1;
    static constexpr int32_t kGrave = 2;
    static constexpr float kFirstSpawnSeconds = 60.0f;
    static constexpr float kScanPeriod = 10.0f;
    // Cells taken from the scan's queue per frame.
    static constexpr int32_t kScanCellsPerStep = 10;
    // Scanned open cells per goblin of the population limit.
    static constexpr int32_t kCellsPerGoblin = 25;
    // The population cap on a biome level; elsewhere twice the colony's level.
    static constexpr int32_t kBiomeCap = 7;

    // The warrior chance of a kind: 0.8 barracks, 0.2 farm, 0.5 grave, 1 any other.
    static float WarriorChanceOf(int32_t kind);

    uint64_t id = 0;
    uint64_t mainBuildingId = 0;
    vec2i centre{0, 0};
    int32_t count = 0;
    // -1 until the first scan has finished.
    int32_t limit = -1;
    float spawnTimer = kFirstSpawnSeconds;
    bool firstFill = true;
    int32_t kind = kBarracks;
    float warriorChance = 1.0f;
    BBox box;
    // -1 until the main building picks one (and in files before the skin).
    int32_t skin = -1;
    std::vector<int32_t> store;

    // ---- The population scan (not saved) ----
    // One byte per grid cell and the queue of cell indices with its read position: both keep
    // their room from scan to scan, so that a running scan allocates nothing.
    std::vector<uint8_t> scanVisited;
    std::vector<int32_t> scanQueue;
    size_t scanHead = 0;
    int32_t scanWidth = 1;
    bool scanRunning = false;
    int32_t scanCounter = 0;
    float scanTimer = 0.0f;

    std::vector<uint64_t> goblins;

    // One step of the population scan around the centre: every 10 s a flood fill over the open
    // cells at or below the horizon within the radius, ten cells a frame; when it ends the limit
    // rises to a goblin per 25 cells, up to the cap, and never falls. Nothing without a world.
    void Scan(float dt, int32_t radius, int32_t cap);
    // Drops a goblin's id from the list and lowers the count; at 0 the list is emptied.
    void RemoveGoblin(uint64_t goblinId);

    // The record as the village state stores it, in the layout of the version (ids in 4 bytes
    // before 64-bit ids; the skin, the goblins and the store from the versions that added them).
    bool Save(IByteStream& stream) const;
    bool Load(IByteStream& stream, int32_t version);
    // The fewest bytes one record takes in the layout of the version.
    static int32_t MinimumBytes(int32_t version);
};
