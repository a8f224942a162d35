// One record of the half-resolution background grid, one per 2 x 2 cells.
#pragma once

#include <cstdint>

struct BackgroundCell
{
    // The number of bytes of a record in the world save stream of the current version.
    static constexpr int kSavedSize = 7;

    // Background picture id, -1 none.
    int16_t backgroundId = -1;
    // 0xFFRRGGBB: the light colour of open cells below the horizon.
    uint32_t colour = 0;
    // 1: no background wall, light and sky reach the cells; 0: a wall is drawn.
    uint8_t open = 1;
};
