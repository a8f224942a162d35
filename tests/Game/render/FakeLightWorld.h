// A world for the light sources' tests: a cell size, a set of hidden cells, the reveals asked for
// and the daylight strengths.
#pragma once

#include "Source/Game/render/LightWorld.h"

#include <array>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

namespace lighttest
{
class FakeLightWorld : public ILightWorld
{
public:
    int32_t GetLightCellSize() const override { return cellSize; }
    bool IsLightCellHidden(int32_t x, int32_t y) const override { return hidden.count({x, y}) != 0; }
    void RevealLightCells(int32_t x, int32_t y, int32_t radius) override
    {
        reveals.push_back({x, y, radius});
        hidden.erase({x, y});
    }
    int32_t GetDaylightStrength(int32_t row) const override { return row > horizon ? minimum : ambient; }

    int32_t cellSize = 40;
    int32_t horizon = 10;
    int32_t minimum = 35;
    int32_t ambient = 255;
    std::set<std::pair<int32_t, int32_t>> hidden;
    // (x, y, radius) of every reveal, in order.
    std::vector<std::array<int32_t, 3>> reveals;
};
} // namespace lighttest
