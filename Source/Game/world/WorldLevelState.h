// The state of the level a world holds: its start, horizon and light values, the named areas and
// marks the editor and the generator leave in it, the pending cell marks, and the running state of
// its state block.
#pragma once

#include "Source/Game/world/CellMarks.h"
#include "Source/Game/world/TimedRemovals.h"
#include "Source/Game/world/WorldDayNight.h"
#include "Source/Game/world/WorldGenerationLists.h"
#include "Source/Game/world/WorldTypes.h"
#include "Source/Game/world/WorldVariables.h"
#include "core/BBox.h"
#include "core/BaseString.h"
#include "core/Color3i.h"

#include <cstdint>
#include <map>
#include <vector>

// A named area of the world.
struct WorldArea
{
    BBox box;
    uint8_t flag = 0;
    int32_t first = 0;
    int32_t second = 0;
    String name;
};

// A repeatable region of a room template, drawn by the world editor.
struct RegionMark
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t group = -1;
    int32_t repeatMin = 0;
    int32_t repeatMax = 0;
    Color3i colour;
    // Not saved.
    uint8_t selected = 0;
    int32_t repeatCount = 0;
};

// The world's own running state of the state block, in one place for the writer and the reader.
struct WorldDigRecord
{
    int32_t index = 0;
    float time = 0.0f;
};
struct WorldZombiePoint
{
    CellPos cell;
    int32_t value = 0;
    int32_t extra = -1;
    uint8_t active = 0;
    uint8_t second = 0;
};
// An ambush point of elves: a dwarf coming near wakes it once.
struct WorldElfPoint
{
    CellPos cell;
    uint8_t active = 0;
    // The record's second byte, kept as a peer sends it.
    uint8_t second = 0;
};
// The day and night cycle's clock comes first (WorldDayNight.h).
struct WorldRunningState : WorldSkyClock
{
    std::vector<WorldDigRecord> digHistory;
    uint8_t digHistorySwitch = 0;
    int32_t deepDigCount = 0;
    int32_t coinCounter = 0;
    int32_t coinThreshold = 0;
    TimedRemovals timedRemovals;
    std::vector<WorldZombiePoint> zombiePoints;
    // Not saved with the state block: a joined game takes them from the host's spot lists; no
    // world of this machine's own places any.
    std::vector<WorldElfPoint> elfPoints;
};

// A set of background pictures for the background grid: the ids to draw from, for a background
// cell whose neighbours with a background tile include every required bit and no excluded one
// (bits 1 upper left, 2 up, 4 upper right, 8 left, 16 right, 32 lower left, 64 down, 128 lower
// right).
struct BackgroundSet
{
    std::vector<int16_t> ids;
    uint8_t required = 0;
    uint8_t excluded = 0;
};

// The daylight of the day and night cycle is part of it (WorldDayNight.h).
struct WorldLevelState : WorldDaylight
{
    CellPos startCell;
    // The cell of the colony's shop; (0, 0) while there is none.
    CellPos shopCell;
    // The colony's home cell; creatures placed in the world face its column.
    CellPos homeCell;
    int32_t horizonRow = 0;
    // The land top row a host of a networked game named (-1: none; the row above the outline's
    // top point then). Not saved.
    int32_t landTopRow = -1;
    int32_t skyLight = 255;
    uint8_t editorFlag = 0;
    // The world editor's preview: a copy of its edited world laid out as the game places it (not
    // saved).
    uint8_t previewFlag = 0;
    uint8_t resetFlag = 0;
    // Fog of war: hidden cells stay dark and the camera stays over the grid. Set for every world
    // the game makes; the world editor clears it on the worlds it edits.
    uint8_t fogOfWar = 1;
    uint64_t startObjectId = 0;
    uint64_t worldObjectId = 0;
    String planetTypeName;
    // The hash of the planet type whose backgrounds are set up (0: none yet).
    uint32_t planetTypeHash = 0;
    // The level's background sets; the first supplies the rock fill (not saved).
    std::vector<BackgroundSet> backgroundSets;
    // The id of the block that the water simulation uses for water.
    int32_t waterBlockId = -1;
    WorldVariables variables;
    std::vector<WorldArea> areas;
    std::vector<BBox> parallaxRegions;
    // The parallax set number each region draws with, beside the region of the same place. A
    // region carved here draws with its own number; one received from a host keeps the host's.
    // A region without an entry (one read from a world file) draws with its number.
    std::vector<int32_t> parallaxRegionSets;
    // Set while the world's backgrounds and parallax regions are a host's (a joined game): the
    // next cave carving keeps them instead of filling and carving its own. Not saved.
    uint8_t backgroundsReceived = 0;
    std::vector<RegionMark> regionMarks;
    // The working copy of the region marks while a template is stretched.
    std::vector<RegionMark> stretchMarks;
    std::vector<CellPos> stampPoints;
    // What the level generator leaves for the running game (not saved).
    WorldGenerationLists generated;
    CellMarks cellMarks;
    WorldRunningState running;
    // The world's portal: its state, the network ids of the two portals it refers to (0: none)
    // and the portal counter. Not saved yet: the world file keeps no portal record.
    int32_t portalState = 0;
    uint64_t portalRefs[2] = {0, 0};
    int32_t portalCounter = 0;
};
