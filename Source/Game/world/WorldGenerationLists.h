// What the level generator leaves in a world for the running game: the players' start points, the
// lairs, the boost niches and the settlement marks. Not saved: the world stream keeps no record of
// them; emptied with the world's contents.
#pragma once

#include "Source/Game/world/WorldTypes.h"

#include <cstdint>
#include <vector>

// A boost niche the generator carved: its cell, the boost's kind and two values the boost keeps.
struct WorldBoost
{
    CellPos cell;
    int32_t kind = 0;
    int32_t value = -1;
    int16_t count = 1;
};

// A mark the generator leaves at a settlement's centre.
struct WorldSettlementMark
{
    CellPos cell;
    int16_t value = 0;
};

struct WorldGenerationLists
{
    void Clear()
    {
        startPoints.clear();
        lairs.clear();
        boosts.clear();
        settlementMarks.clear();
    }

    // One start point per player; the start cell is the first.
    std::vector<CellPos> startPoints;
    // The dragon caves, the populated areas and the portal level.
    std::vector<CellPos> lairs;
    std::vector<WorldBoost> boosts;
    std::vector<WorldSettlementMark> settlementMarks;
};
