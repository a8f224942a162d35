// The dwarf's movement tests that ask only the cells around it: whether a column is clear, the
// line of sight to a target, the column reach of a path strategy, the escape filter from a worm,
// and the bytes of the move-mode and portal-arrival messages. The dwarf holds one as m_move (with
// the movement's state, WorkerMovementState.h) and forwards to it; the walk, climbs, rides and
// flights stay the dwarf's.
#pragma once

#include "Source/Game/dwarves/WorkerMovementState.h"
#include "Source/Game/dwarves/WorkerTypes.h"

#include <array>
#include <cstdint>

class PathPoint;

class WorkerMovement : public WorkerMovementState
{
public:
    // What the movement tests reach of the dwarf's world; without a host every cell is blocked.
    class IHost
    {
    public:
        // Whether the dwarf has a world to test cells in.
        virtual bool HasMoveWorld() const = 0;
        // The world's block test of the walk: whether the cell is blocked coming from the other.
        virtual bool IsWorldCellBlocked(const vec2i& cell, const vec2i& from) const = 0;
        // The world's straight line of sight between two cells.
        virtual bool HasCellLineOfSight(const vec2i& from, const vec2i& to) const = 0;
        // Water of level 2 or more, or lava, at the cell.
        virtual bool IsDeepLiquidAt(const vec2i& cell) const = 0;

    protected:
        ~IHost() = default;
    };

    void SetHost(IHost* host) { m_host = host; }

    // True when to lies in from's row, or fewer than steps rows away in from's column with every
    // step between them open.
    bool IsColumnClear(const vec2i& from, const vec2i& to, int32_t steps) const;
    // A target whose cell is closed on the side towards from and above or below it is not seen;
    // otherwise the straight line, or for a diagonal the line from the open cell one step along
    // the row towards the target.
    bool HasLineOfSightTo(const vec2i& from, const vec2i& target) const;
    // The same column, and clear within the radius (cells).
    bool IsInColumnReach(const vec2i& entityCell, const vec2i& dwarfCell, float radius) const
    {
        return entityCell.x == dwarfCell.x && IsColumnClear(entityCell, dwarfCell, static_cast<int32_t>(radius));
    }
    // The point filter of the escape from a worm: null for a point in deep water or lava, and for
    // one in the worm's row or the row above on the side it faces; the point itself otherwise.
    PathPoint* FilterWormEscapePoint(PathPoint* point, const vec2i& wormCell, float wormDirection) const;

    // Message 82: the position as floats and the mode, little-endian.
    static std::array<uint8_t, WorkerTypes::kMoveModeMessageSize> MoveModeMessage(float x, float y, int32_t mode);
    // Message 28: the network id (bytes 5 to 12) and the exit cell, little-endian.
    static std::array<uint8_t, WorkerTypes::kPortalArrivalMessageSize> PortalArrivalMessage(uint64_t networkId,
                                                                                            const vec2i& cell);

private:
    IHost* m_host = nullptr;
};
