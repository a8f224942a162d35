// A mover's path: its goal (one cell or a list of goal cells), the arrival rule, the points of the
// last search with the mover's progress along them, and the search's result flags; saved with the
// mover.
#pragma once

#include "Source/Game/ai/PathPoint.h"
#include "core/BlockPool.h"
#include "core/ReferenceCount.h"
#include "core/Vec2.h"

#include <cstdint>
#include <vector>

class IByteStream;
class IPathMover;

class PathContainer : public ReferenceCount
{
public:
    // A search that hands its path on takes a new container: their storage is kept for the next ones.
    static void* operator new(size_t size) { return BlockPool<PathContainer>::Take(size); }
    static void operator delete(void* block, size_t size) { BlockPool<PathContainer>::Give(block, size); }
    // Arrival flags: the mover must be able to stand at the goal; it may stop on the cell before.
    static constexpr uint8_t kOnGoal = 1;
    static constexpr uint8_t kBesideGoal = 2;

    // Empty lists, zero cells, arrival kOnGoal, index -1. A copy shares the points.
    PathContainer() = default;
    PathContainer(const PathContainer&) = default;
    PathContainer& operator=(const PathContainer&) = default;
    // The points' storage is kept for the paths of later searches (PathScratch).
    ~PathContainer() override;

    // Both empty the goal cells and set the goal and the arrival flags; the points, the index and
    // the result flags stay.
    void SetGoal(const vec2i& cell, uint8_t arrivalFlags);
    void SetTarget(int32_t x, int32_t y, uint8_t arrivalFlags) { SetGoal(vec2i(x, y), arrivalFlags); }
    // Appends a goal cell unless it is listed already (used when the goal is the zero cell).
    void AddGoalCell(const vec2i& cell);
    // Releases every point; the point count becomes 0.
    void Clear();

    // The point at index + offset, the point at i, the last point; null outside the list.
    PathPoint* GetPoint(int32_t offset) const { return GetPointAt(index + offset); }
    PathPoint* GetPointAt(int32_t i) const
    {
        return i >= 0 && static_cast<size_t>(i) < points.size() ? points[static_cast<size_t>(i)].Get() : nullptr;
    }
    PathPoint* GetLastPoint() const { return points.empty() ? nullptr : points.back().Get(); }
    const vec2i& GetTargetCell() const { return goal; }
    const std::vector<Ref<PathPoint>>& GetPoints() const { return points; }
    // The first point from index `from` on (from 0 when it lies outside the list) that is the cell
    // or one of its eight neighbours; null when none.
    PathPoint* FindNear(const vec2i& cell, int32_t from) const;
    // The same with an exact cell match.
    PathPoint* FindExact(const vec2i& cell, int32_t from) const;
    // From index + offset on, the first point the creature can enter (through doors off); null when
    // that index lies outside the list or no point qualifies.
    PathPoint* NextEnterable(const IPathMover& creature, int32_t offset) const;
    // Whether a mover at the cell has arrived by the arrival flags: on the goal with kOnGoal; with
    // kBesideGoal within one cell of it (diagonals included) once at most two points remain.
    bool IsArrivedAt(const vec2i& cell) const;

    // The saved record: the result flag, index, point count, goal, arrival flags, the points and an
    // end marker. The goal cells, the start, the length and the two other flags are not saved.
    bool Save(IByteStream& stream) const;
    // Reads the record in the form of the file's version, every count checked against what
    // remains. A failed read leaves the container as it was and returns false.
    bool Load(IByteStream& stream);

    // Extra goal cells, used only while the goal is the zero cell.
    std::vector<vec2i> goalCells;
    // The goal; the zero cell means no explicit goal.
    vec2i goal;
    // Where the search starts; the zero cell stands for the mover's current cell.
    vec2i start;
    uint8_t arrival = kOnGoal;
    // The result of the last search.
    uint8_t found = 0;
    // The mover's current point; 1 after a successful search with more than one point.
    int32_t index = -1;
    // The number of points the last reconstruction appended, and the sum of |dx| + |dy| along them.
    int32_t pointCount = 0;
    int32_t length = 0;
    // The requester gave the search up at the iteration cap.
    uint8_t gaveUp = 0;
    // The points, the first at the start.
    std::vector<Ref<PathPoint>> points;
    // An exhausted search met a node at the goal cell that is never a goal.
    uint8_t goalMarked = 0;
};
