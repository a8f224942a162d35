// The resource markers of the map view: clusters of resource blocks found below the horizon in
// squares of 10 x 10 cells, thinned so that two markers of one resource are never close.
#include "Source/Game/world/World.h"

#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/WorldFrameState.h"
#include "core/PropertyEnum.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{
constexpr int32_t kSquare = 10;
// A square's cluster needs more cells than this to become a marker.
constexpr int32_t kMinClusterCells = 2;
// Two markers of one resource closer than this (squared, in cells) are thinned.
constexpr int32_t kNearSquared = 25;
// The buckets of the thinning are as wide as the nearness, so near markers lie in neighbouring
// buckets.
constexpr int32_t kBucket = 5;

// The cluster of the resource in the square's list (kept in resource order), made on first use.
WorldResourceMarker& ClusterOf(std::vector<WorldResourceMarker>& clusters, int32_t resource)
{
    auto it = std::lower_bound(clusters.begin(), clusters.end(), resource,
                               [](const WorldResourceMarker& c, int32_t r) { return c.resourceIndex < r; });
    if (it == clusters.end() || it->resourceIndex != resource)
    {
        WorldResourceMarker made;
        made.resourceIndex = resource;
        it = clusters.insert(it, made);
    }
    return *it;
}

// Every pair of markers, earlier first, that are both kept, of one resource and near each other:
// the one with fewer cells is removed, the earlier one on a tie. Near markers are found through
// buckets and visited in list order, which gives the same result as trying every pair.
void ThinMarkers(WorldFrameState& frame, int32_t width, int32_t height)
{
    std::vector<WorldResourceMarker>& markers = frame.resourceMarkers;
    if (markers.size() < 2)
        return;
    const int32_t columns = width / kBucket + 1;
    const int32_t rows = height / kBucket + 1;
    frame.bucketHeads.assign(static_cast<size_t>(columns) * static_cast<size_t>(rows), -1);
    frame.bucketNext.assign(markers.size(), -1);
    auto bucketOf = [&](const WorldResourceMarker& m) {
        const int32_t bx = std::clamp(m.x / kBucket, 0, columns - 1);
        const int32_t by = std::clamp(m.y / kBucket, 0, rows - 1);
        return static_cast<size_t>(by) * static_cast<size_t>(columns) + static_cast<size_t>(bx);
    };
    for (size_t i = markers.size(); i-- > 0;)
    {
        const size_t bucket = bucketOf(markers[i]);
        frame.bucketNext[i] = frame.bucketHeads[bucket];
        frame.bucketHeads[bucket] = static_cast<int32_t>(i);
    }
    for (size_t i = 0; i < markers.size(); ++i)
    {
        WorldResourceMarker& first = markers[i];
        if (first.removed)
            continue;
        frame.nearMarkers.clear();
        const int32_t bx = std::clamp(first.x / kBucket, 0, columns - 1);
        const int32_t by = std::clamp(first.y / kBucket, 0, rows - 1);
        for (int32_t y = std::max(by - 1, 0); y <= std::min(by + 1, rows - 1); ++y)
            for (int32_t x = std::max(bx - 1, 0); x <= std::min(bx + 1, columns - 1); ++x)
                for (int32_t j = frame.bucketHeads[static_cast<size_t>(y * columns + x)]; j >= 0;
                     j = frame.bucketNext[static_cast<size_t>(j)])
                {
                    const WorldResourceMarker& m = markers[static_cast<size_t>(j)];
                    const int32_t dx = m.x - first.x;
                    const int32_t dy = m.y - first.y;
                    if (static_cast<size_t>(j) > i && m.resourceIndex == first.resourceIndex && dx * dx + dy * dy < kNearSquared)
                        frame.nearMarkers.push_back(j);
                }
        std::sort(frame.nearMarkers.begin(), frame.nearMarkers.end());
        for (int32_t j : frame.nearMarkers)
        {
            WorldResourceMarker& second = markers[static_cast<size_t>(j)];
            if (second.removed)
                continue;
            if (second.cells < first.cells)
                second.removed = 1;
            else
            {
                first.removed = 1;
                break;
            }
        }
    }
}
} // namespace

void World::RebuildResourceMarkers()
{
    WorldFrameState& frame = *m_frame;
    frame.resourceMarkers.clear();
    const int32_t width = m_grid.width;
    const int32_t height = m_grid.height;
    if (width <= 0 || height <= 0 || m_grid.cells.empty())
        return;
    const int64_t total = static_cast<int64_t>(m_grid.cells.size());
    std::vector<WorldResourceMarker>& clusters = frame.squareClusters;
    for (int32_t top = std::max(m_level.horizonRow, 0); top < height; top += kSquare)
        for (int32_t left = 0; left < width; left += kSquare)
        {
            clusters.clear();
            // Row by row, 10 cells a row; a square that sticks out past the right edge goes on
            // in the next grid row.
            for (int32_t r = 0; r < kSquare; ++r)
            {
                const int64_t rowStart = static_cast<int64_t>(top + r) * width + left;
                if (rowStart >= total)
                    break;
                const int64_t rowEnd = std::min(rowStart + kSquare, total);
                for (int64_t index = rowStart; index < rowEnd; ++index)
                {
                    const WorldCell& cell = m_grid.cells[static_cast<size_t>(index)];
                    if (cell.flags & CellFlags::kHidden)
                        continue;
                    int32_t blockIndex = cell.front;
                    const BlockType* type = blockIndex >= 0 ? GetBlockType(blockIndex) : nullptr;
                    if (!type || !type->HasProperty(Prop_resource))
                    {
                        blockIndex = cell.back;
                        type = blockIndex >= 0 ? GetBlockType(blockIndex) : nullptr;
                        if (!type || !type->HasProperty(Prop_resource))
                            continue;
                    }
                    const int32_t x = static_cast<int32_t>(index % width);
                    const int32_t y = static_cast<int32_t>(index / width);
                    WorldResourceMarker& cluster = ClusterOf(clusters, type->firstDropResourceIndex);
                    cluster.blockIndex = blockIndex;
                    ++cluster.cells;
                    if (cluster.x == 0 && cluster.y == 0)
                    {
                        cluster.x = x;
                        cluster.y = y;
                    }
                    else
                    {
                        cluster.x = (cluster.x + x) / 2;
                        cluster.y = (cluster.y + y) / 2;
                    }
                }
                if (rowEnd == total)
                    break;
            }
            for (const WorldResourceMarker& cluster : clusters)
                if (cluster.cells > kMinClusterCells)
                    frame.resourceMarkers.push_back(cluster);
        }
    ThinMarkers(frame, width, height);
}
