// A mover's path: goal, arrival rule, points and the saved record.
#include "Source/Game/ai/PathContainer.h"

#include "Source/Game/ai/IPathMover.h"
#include "core/FileUtils.h"
#include "core/IByteStream.h"
#include "core/SaveVersion.h"

#include <algorithm>

namespace
{
int32_t DistanceSq(const vec2i& a, const vec2i& b)
{
    const int64_t dx = static_cast<int64_t>(a.x) - b.x;
    const int64_t dy = static_cast<int64_t>(a.y) - b.y;
    const int64_t d = dx * dx + dy * dy;
    return d > INT32_MAX ? INT32_MAX : static_cast<int32_t>(d);
}

// The bytes of one point record in the form of a file version.
int PointRecordSize(int version)
{
    int size = 8;
    if (version >= SaveVersion::kPathPointVisits)
        size += 1;
    if (version >= SaveVersion::kPathPointChainCount)
        size += 4;
    else if (version >= SaveVersion::kPathPointChainByte)
        size += 1;
    if (version >= SaveVersion::kPathPointMoveFlags)
        size += 4;
    return size;
}
} // namespace

void PathContainer::SetGoal(const vec2i& cell, uint8_t arrivalFlags)
{
    goalCells.clear();
    arrival = arrivalFlags;
    goal = cell;
}

void PathContainer::AddGoalCell(const vec2i& cell)
{
    if (std::find(goalCells.begin(), goalCells.end(), cell) == goalCells.end())
        goalCells.push_back(cell);
}

void PathContainer::Clear()
{
    points.clear();
    pointCount = 0;
}

PathPoint* PathContainer::FindNear(const vec2i& cell, int32_t from) const
{
    if (from < 0 || static_cast<size_t>(from) >= points.size())
        from = 0;
    for (size_t i = static_cast<size_t>(from); i < points.size(); ++i)
        if (DistanceSq(points[i]->Cell(), cell) < 3)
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
    if ((arrival & kOnGoal) && cell == goal)
        return true;
    if (!(arrival & kBesideGoal))
        return false;
    if (DistanceSq(cell, goal) > 2)
        return false;
    return points.size() < 2 || static_cast<int64_t>(index) >= static_cast<int64_t>(points.size()) - 2;
}

bool PathContainer::Save(IByteStream& stream) const
{
    bool ok = FileUtils::WriteRaw8(stream, found);
    ok = ok && FileUtils::WriteRaw32(stream, static_cast<uint32_t>(index));
    ok = ok && FileUtils::WriteRaw32(stream, static_cast<uint32_t>(pointCount));
    ok = ok && FileUtils::WriteRaw32(stream, static_cast<uint32_t>(goal.x));
    ok = ok && FileUtils::WriteRaw32(stream, static_cast<uint32_t>(goal.y));
    ok = ok && FileUtils::WriteRaw8(stream, arrival);
    ok = ok && FileUtils::WriteRaw32(stream, static_cast<uint32_t>(points.size()));
    for (size_t i = 0; ok && i < points.size(); ++i)
    {
        const PathPoint& p = *points[i];
        ok = FileUtils::WriteRaw32(stream, static_cast<uint32_t>(p.x));
        ok = ok && FileUtils::WriteRaw32(stream, static_cast<uint32_t>(p.y));
        ok = ok && FileUtils::WriteRaw8(stream, p.visits);
        ok = ok && FileUtils::WriteRaw32(stream, static_cast<uint32_t>(p.chainCount));
        ok = ok && FileUtils::WriteRaw32(stream, p.moveFlags);
    }
    return ok && FileUtils::WriteRaw32(stream, static_cast<uint32_t>(FileUtils::kEndMarker));
}

bool PathContainer::Load(IByteStream& stream)
{
    const int version = FileUtils::GetLoadVersion();
    uint8_t readFound = 0;
    uint8_t readArrival = 0;
    uint32_t readIndex = 0;
    uint32_t readPointCount = 0;
    uint32_t goalX = 0;
    uint32_t goalY = 0;
    uint32_t count = 0;
    if (!FileUtils::ReadRaw8(stream, readFound) || !FileUtils::ReadRaw32(stream, readIndex) ||
        !FileUtils::ReadRaw32(stream, readPointCount) || !FileUtils::ReadRaw32(stream, goalX) ||
        !FileUtils::ReadRaw32(stream, goalY) || !FileUtils::ReadRaw8(stream, readArrival) ||
        !FileUtils::ReadRaw32(stream, count))
        return false;
    // Every point record must fit into what remains before any is made.
    if (!FileUtils::CountFits(stream, static_cast<int32_t>(count), PointRecordSize(version)))
        return false;
    std::vector<Ref<PathPoint>> read;
    read.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t x = 0;
        uint32_t y = 0;
        if (!FileUtils::ReadRaw32(stream, x) || !FileUtils::ReadRaw32(stream, y))
            return false;
        Ref<PathPoint> point(new PathPoint(static_cast<int32_t>(x), static_cast<int32_t>(y), nullptr));
        if (version >= SaveVersion::kPathPointVisits && !FileUtils::ReadRaw8(stream, point->visits))
            return false;
        if (version >= SaveVersion::kPathPointChainCount)
        {
            uint32_t chain = 0;
            if (!FileUtils::ReadRaw32(stream, chain))
                return false;
            point->chainCount = static_cast<int32_t>(chain);
        }
        else if (version >= SaveVersion::kPathPointChainByte)
        {
            uint8_t dropped = 0;
            if (!FileUtils::ReadRaw8(stream, dropped))
                return false;
        }
        if (version >= SaveVersion::kPathPointMoveFlags && !FileUtils::ReadRaw32(stream, point->moveFlags))
            return false;
        read.push_back(std::move(point));
    }
    uint32_t endMarker = 0;
    if (!FileUtils::ReadRaw32(stream, endMarker))
        return false;
    found = readFound;
    index = static_cast<int32_t>(readIndex);
    pointCount = static_cast<int32_t>(readPointCount);
    goal = vec2i(static_cast<int32_t>(goalX), static_cast<int32_t>(goalY));
    arrival = readArrival;
    points = std::move(read);
    return true;
}
