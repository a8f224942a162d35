// A mover's path: goal, arrival rule, points and the saved record.
#include "Source/Game/ai/PathContainer.h"

#include "Source/Game/ai/IPathMover.h"
#include "Source/Game/ai/PathScratch.h"
#include "core/FileUtils.h"
#include "core/IByteStream.h"
#include "core/RecordIo.h"
#include "core/SaveVersion.h"

#include <algorithm>

namespace
{
// The bytes of one point record in the form of a file version.
int PointRecordSize(int version)
{
    // Two four-byte coordinates are in every version; a version past all the thresholds below
    // gives 8 + 1 + 4 + 4 = 17 bytes. The sizes must follow PointRecord::Move, since Load checks
    // the point count against them.
    int size = 8;
    if (version >= SaveVersion::kPathPointVisits)
        size += 1;
    // The four-byte count took the place of the single byte, so a record holds one or the other,
    // never both.
    if (version >= SaveVersion::kPathPointChainCount)
        size += 4;
    else if (version >= SaveVersion::kPathPointChainByte)
        size += 1;
    if (version >= SaveVersion::kPathPointMoveFlags)
        size += 4;
    return size;
}
} // namespace

PathContainer::~PathContainer() { PathScratch::GiveList<PathScratch::ListUse::kPathPoints>(points); }

void PathContainer::SetGoal(const vec2i& cell, uint8_t arrivalFlags)
{
    goalCells.clear();
    arrival = arrivalFlags;
    goal = cell;
}

void PathContainer::AddGoalCell(const vec2i& cell)
{
    // Cells keep the order of their first adding; a repeated cell would only give the search a
    // second goal node at the same place.
    if (std::find(goalCells.begin(), goalCells.end(), cell) == goalCells.end())
        goalCells.push_back(cell);
}

void PathContainer::Clear()
{
    // The vector keeps its capacity, which ReconstructPath can fill again. The index and the found
    // flag stay, but GetPoint gives null while the list is empty.
    points.clear();
    pointCount = 0;
}

PathPoint* PathContainer::FindNear(const vec2i& cell, int32_t from) const
{
    // An index of -1, as before any search, also lands here and scans the whole list.
    if (from < 0 || static_cast<size_t>(from) >= points.size())
        from = 0;
    for (size_t i = static_cast<size_t>(from); i < points.size(); ++i)
        if (CellDistanceSq(points[i]->Cell(), cell) < 3)
            return points[i].Get();
    return nullptr;
}

PathPoint* PathContainer::FindExact(const vec2i& cell, int32_t from) const
{
    if (from < 0 || static_cast<size_t>(from) >= points.size())
        from = 0;
    for (size_t i = static_cast<size_t>(from); i < points.size(); ++i)
        if (points[i]->Cell() == cell)
            return points[i].Get();
    return nullptr;
}

PathPoint* PathContainer::NextEnterable(const IPathMover& creature, int32_t offset) const
{
    // Added in 64 bits so that a large offset cannot overflow. Unlike the two searches above, a
    // start outside the list gives null and does not fall back to 0.
    const int64_t first = static_cast<int64_t>(index) + offset;
    if (first < 0 || first >= static_cast<int64_t>(points.size()))
        return nullptr;
    for (size_t i = static_cast<size_t>(first); i < points.size(); ++i)
        if (creature.CanEnterCell(points[i]->x, points[i]->y, false, true))
            return points[i].Get();
    return nullptr;
}

bool PathContainer::IsArrivedAt(const vec2i& cell) const
{
    // Standing on the goal counts wherever the index is; only the beside rule below looks at the
    // progress along the path.
    if ((arrival & kOnGoal) && cell == goal)
        return true;
    if (!(arrival & kBesideGoal))
        return false;
    if (CellDistanceSq(cell, goal) > 2)
        return false;
    // With five points, index 3 is the first to count, so a mover whose winding path brushes past
    // the goal early keeps walking. The size is made signed before 2 is taken from it.
    return points.size() < 2 || static_cast<int64_t>(index) >= static_cast<int64_t>(points.size()) - 2;
}

namespace
{
// The saved fields of one point, moved in one place for both directions.
struct PointRecord
{
    int32_t x = 0;
    int32_t y = 0;
    uint8_t visits = 0;
    int32_t chainCount = 0;
    int32_t moveFlags = 0;

    bool Move(RecordIo& io)
    {
        io.Int(x).Int(y).Byte(visits, SaveVersion::kPathPointVisits);
        // Only reading needs this: the old byte has to be consumed or the move flags after it
        // would be read from the wrong place. Its value is not kept, so the chain count stays 0.
        if (io.IsReading() && FileUtils::GetLoadVersion() < SaveVersion::kPathPointChainCount)
        {
            // Files 74 to 112 keep one byte in the chain count's place.
            uint8_t dropped = 0;
            io.Byte(dropped, SaveVersion::kPathPointChainByte);
        }
        io.Int(chainCount, SaveVersion::kPathPointChainCount).Int(moveFlags, SaveVersion::kPathPointMoveFlags);
        return io.Ok();
    }
};

// The fields before the points.
struct HeadRecord
{
    uint8_t found = 0;
    int32_t index = 0;
    int32_t pointCount = 0;
    vec2i goal;
    uint8_t arrival = 0;
    int32_t count = 0;

    bool Move(RecordIo& io)
    {
        // This order is the file's layout, shared by Save and Load. The count comes last, right
        // before the points it describes.
        io.Byte(found).Int(index).Int(pointCount).Int(goal.x).Int(goal.y).Byte(arrival).Int(count);
        return io.Ok();
    }
};
} // namespace

bool PathContainer::Save(IByteStream& stream) const
{
    RecordIo io = RecordIo::Writer(stream);
    // The record holds two counts: pointCount as the last reconstruction left it, and the real
    // list size. They can differ, because TrimTail shortens the list without touching pointCount.
    HeadRecord head{found, index, pointCount, goal, arrival, static_cast<int32_t>(points.size())};
    if (!head.Move(io))
        return false;
    for (const Ref<PathPoint>& p : points)
    {
        PointRecord point{p->x, p->y, p->visits, p->chainCount, static_cast<int32_t>(p->moveFlags)};
        if (!point.Move(io))
            return false;
    }
    int32_t endMarker = FileUtils::kEndMarker;
    return io.Int(endMarker).Ok();
}

bool PathContainer::Load(IByteStream& stream)
{
    RecordIo io = RecordIo::Reader(stream);
    HeadRecord head;
    if (!head.Move(io))
        return false;
    // Every point record must fit into what remains before any is made.
    if (!FileUtils::CountFits(stream, head.count, PointRecordSize(FileUtils::GetLoadVersion())))
        return false;
    // The points gather in a local list, so a failure at any later read leaves the container's own
    // path untouched.
    std::vector<Ref<PathPoint>> read;
    read.reserve(static_cast<size_t>(head.count));
    for (int32_t i = 0; i < head.count; ++i)
    {
        PointRecord point;
        if (!point.Move(io))
            return false;
        // Parents and search costs are not in the record, so a loaded point has no parent and
        // serves for walking the path, not for resuming a search.
        Ref<PathPoint> made(new PathPoint(point.x, point.y, nullptr));
        made->visits = point.visits;
        made->chainCount = point.chainCount;
        made->moveFlags = static_cast<uint32_t>(point.moveFlags);
        read.push_back(std::move(made));
    }
    int32_t endMarker = 0;
    if (!io.Int(endMarker).Ok())
        return false;
    // Nothing below can fail, so the fields change together. The goal cells, start, length and the
    // other two flags keep whatever they held before the load.
    found = head.found;
    index = head.index;
    pointCount = head.pointCount;
    goal = head.goal;
    arrival = head.arrival;
    points = std::move(read);
    return true;
}
