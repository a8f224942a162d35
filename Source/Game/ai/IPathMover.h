// What the grid path search asks of the creature it searches for: the nodes that may follow a
// node, its stand and enter tests, the cell it stands on and its liquid parameters. Every classic
// creature answers through its base (AI); tests answer with movers of their own.
#pragma once

#include "core/Vec2.h"

#include <cstdint>
#include <vector>

class PathMaker;
class PathPoint;
class World;
template <class T>
class Ref;

class IPathMover
{
public:
    virtual ~IPathMover() = default;

    // The grid the creature lives on (null when it is on none).
    virtual World* GetPathWorld() const = 0;
    // The cell the creature stands on.
    virtual vec2i GetPathCell() const = 0;
    // Fills out with the nodes that may follow cur (made or found through maker.ExpandNode), in
    // the order the search is to look at them; goal is the search's goal node.
    virtual void CollectPathNeighbours(std::vector<PathPoint*>& out, PathPoint* cur, PathPoint* goal,
                                       PathMaker& maker) = 0;
    // Receives the points of a path just built, start first (nothing in the base).
    virtual void OnPathBuilt(std::vector<Ref<PathPoint>>& points) { (void)points; }
    // The creature cannot be in the cell when it comes from the from cell ((0, 0): from nowhere).
    virtual bool IsCellBlocked(int32_t x, int32_t y, bool flag, const vec2i& from) const = 0;
    // The creature can enter the cell and something holds it up there.
    virtual bool CanEnterCell(int32_t x, int32_t y, bool throughDoors, bool flag) const = 0;
    // A path may not end at the cell (the search trims such cells from a path's tail).
    virtual bool IsUnfitPathEnd(const vec2i& cell) const = 0;
    // Steps over air and water cost more for this creature.
    virtual bool UsesAirCost() const { return true; }
    // The creature's "water_immune" and "can_swim" parameters.
    virtual bool IsWaterImmune() const { return false; }
    virtual bool CanSwim() const { return false; }
    // A creature that keeps to its farm fence accepts only cells whose front block has
    // "farm_fence".
    virtual bool KeepsToFence() const { return false; }
};
