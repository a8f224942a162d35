// The rails of the world: a run of rail blocks (property "rail") along one row, and the trolleys
// that stand on it.
// Stand-in: a run is found from the world's blocks when asked; switches, slopes and the laying of
// rails come with the buildings' working devices, which grow this class.
#pragma once

#include "core/Vec2.h"

#include <cstdint>

class TrolleyEntity;
class World;

class RailManager
{
public:
    // One run of rails: its row and its first and last column.
    struct Rails
    {
        int32_t row = -1;
        int32_t left = 0;
        int32_t right = -1;

        bool IsValid() const { return right >= left && row >= 0; }
        bool Contains(const vec2i& cell) const { return cell.y == row && cell.x >= left && cell.x <= right; }
        bool operator==(const Rails&) const = default;
    };

    // The run of rails through the cell; not valid when the cell holds no rail.
    static Rails FindAt(const World& world, const vec2i& cell);
    // The trolleys standing on the run.
    static int32_t CountTrolleys(const Rails& rails);
    // A trolley of the run for a dwarf at the cell: the nearest one, or null.
    static TrolleyEntity* FindTrolleyFor(const Rails& rails, const vec2i& cell);
};
