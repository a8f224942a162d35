// The records of blocks on the move: a block falling or sliding out of its cell, and a block
// shown moving between two cells before it is put into the second.
#pragma once

#include "Source/Game/world/WorldTypes.h"

#include <cstdint>

// A block leaving its source cell for the target cell (the cell below, or the side cell below for
// a slide). Its type stays in the source cell's front layer until it lands.
struct WorldFallingBlock
{
    // What the timer holds besides a wait in seconds.
    static constexpr float kFalling = -1.0f;

    // Drawn position in world units: the source column, and the top of the block, which starts at
    // the source row and goes down to the target row.
    float x = 0.0f;
    float y = 0.0f;
    CellPos source;
    CellPos target;
    // The row handed on to the fall checks this fall causes; 0 or less means none.
    int32_t chainRow = 0;
    // Above 0: waiting; kFalling: falling; anything else: about to start.
    float timer = 0.0f;
    // The warning effect's index in the effect registry; -1 for none.
    int32_t effect = -1;
    int32_t blockIndex = -1;
    // Set when a block destruction took the record away while the falling step runs; the step
    // then drops it.
    uint8_t dropped = 0;
};

// A block shown moving from one cell to another; it is put into the second cell's front layer
// once its time has run.
struct WorldMovingBlock
{
    CellPos from;
    CellPos to;
    float elapsed = 0.0f;
    float duration = 0.0f;
    int32_t blockIndex = -1;
    uint8_t clip = 0;
    float value = 0.0f;
    // The drawn top of the block in world units.
    float shownY = 0.0f;
};
