// What the world's drawing passes keep between frames: the per-row light cache of the grid pass
// and the look-ups made once the pictures are loaded. The buffers keep their storage, so that a
// steady frame allocates nothing.
#pragma once

#include "core/Color3i.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

// A cell that blinks red to draw the player's eye.
struct WorldBlink
{
    int32_t x = 0;
    int32_t y = 0;
    // Seconds of the current blink.
    float time = 0.0f;
    // Blinks left, counted down by the world's update; the cell shows red while it is even.
    int32_t toggles = 0;
    uint8_t kind = 0;
    // Set once the blink is over.
    uint8_t flag = 0;
};

struct WorldDrawState
{
    // The light at the bottom-right corner of each row's cell in the column drawn before and in the
    // column being drawn; a stamp per entry tells whether the value belongs to that column.
    std::vector<Color3i> previousColumn;
    std::vector<Color3i> currentColumn;
    std::vector<int32_t> previousStamp;
    std::vector<int32_t> currentStamp;
    int32_t columnStamp = 0;
    // The first row of the grid pass's visible range in the last frame.
    int32_t firstVisibleRow = 0;
    // The engine images of the edge-shading mask tiles 0 to 13 (masks "edge0" .. "edge13" of the
    // mask file), -1 where a tile is missing.
    static constexpr int32_t kEdgeTiles = 14;
    std::array<int32_t, kEdgeTiles> edgeMasks{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    bool edgeMasksResolved = false;
    // The overlay's views: the cell grid of the world editor (its start cell outlined), the cell
    // outlines of the block-coordinates debug view and the rooms view.
    bool showGrid = false;
    bool showCoordinates = false;
    // The debug view of rooms.
    bool showHouses = false;
    std::vector<WorldBlink> blinks;
    // The sky pass's images by alpha {alpha, image index}, kept for its storage.
    std::vector<std::pair<int32_t, int32_t>> skyPairs;
};
