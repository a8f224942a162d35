// What the minimap reads of the game it shows: the world's grid, view and home cells, the
// creatures and temples it marks, the portals it flags, and the camera moves a click asks for. The
// running game implements it, so that the minimap stays beneath the world's and the game's
// folders; tests give a small world of their own.
#pragma once

#include "core/Color3i.h"
#include "core/Vec2.h"

#include <cstdint>
#include <vector>

class IMiniMapWorld
{
public:
    // What the map needs to know of one cell.
    struct Cell
    {
        // Cell flag 0x2: not explored yet.
        bool hidden = false;
        // A front block that is not a "through" one.
        bool solidFront = false;
        // A back block that is not a "through" one.
        bool solidBack = false;
        // The front block's type has "ice" or "biome_ice", itself or through its base.
        bool iceFront = false;
    };

    // A creature shown as a dot: its world position, its activity number and skip flag (a
    // creature in activity 22 or with the skip flag is not shown), and the two map colours, the
    // first for the side with network authority, the second for the other side.
    struct Creature
    {
        vec2f position;
        int32_t activity = 0;
        bool skip = false;
        Color3i authorityColour;
        Color3i peerColour;
    };

    virtual ~IMiniMapWorld() = default;

    // The grid: cells across and down (0 when there is no grid), world units per cell, the
    // horizon row.
    virtual int32_t GetMapWidth() const = 0;
    virtual int32_t GetMapHeight() const = 0;
    virtual int32_t GetMapCellSize() const = 0;
    virtual int32_t GetMapHorizonRow() const = 0;
    // The cell inside the grid (callers never ask outside it).
    virtual Cell GetMapCell(int32_t x, int32_t y) const = 0;
    // The colour of hidden cells: the level's default background colour.
    virtual Color3i GetMapHiddenColour() const = 0;

    // The view: the camera offset and the view size, both in world units.
    virtual vec2f GetMapCameraOffset() const = 0;
    virtual vec2f GetMapViewSize() const = 0;

    // The colony's home cell; false while there is none.
    virtual bool GetMapHomeCell(vec2i& cell) const = 0;
    // Entry index of the world's list of base cells; false when the list is shorter.
    virtual bool GetMapBaseCell(int32_t index, vec2i& cell) const = 0;
    // Whether the running game is networked, and whether this side has network authority.
    virtual bool IsMapNetworkGame() const = 0;
    virtual bool HasMapAuthority() const = 0;

    // Appended to the lists (the callers clear them): the creatures of the job manager's second
    // list (networked games), the colony's dwarves, the positions of the temples whose map flag
    // is set, and the cells of the placed entities whose template has "hell_portal".
    virtual void CollectMapCreatures(std::vector<Creature>& creatures) const = 0;
    virtual void CollectMapDwarves(std::vector<Creature>& dwarves) const = 0;
    virtual void CollectMapTemples(std::vector<vec2f>& temples) const = 0;
    virtual void CollectMapPortals(std::vector<vec2i>& portals) const = 0;

    // The running game's eased camera move to a world point (with the force flag), and the
    // world's immediate centring on a point.
    virtual void ScrollMapCameraTo(const vec2f& point, bool force) = 0;
    virtual void CenterMapCameraAt(const vec2f& point) = 0;
};
