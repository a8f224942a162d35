// What the light sources need of the world they shine in: its cell size, the hidden (unexplored)
// cells they may reveal, and the strength of daylight-strength lights. The world implements it,
// so that the lights and their tree stay beneath the world's folder.
#pragma once

#include <cstdint>

class ILightWorld
{
public:
    // World units per cell.
    virtual int32_t GetLightCellSize() const = 0;
    // Whether the cell still carries the hidden flag; false outside the grid.
    virtual bool IsLightCellHidden(int32_t x, int32_t y) const = 0;
    // Reveals the hidden cells within the radius around the cell.
    virtual void RevealLightCells(int32_t x, int32_t y, int32_t radius) = 0;
    // The strength of a light that shines like daylight (a window) in the row: the world's minimum
    // light below the horizon row, its ambient light level elsewhere.
    virtual int32_t GetDaylightStrength(int32_t row) const = 0;

protected:
    ~ILightWorld() = default;
};
