// The resource markers of the map view: clusters of resource blocks found below the horizon in
// squares of 10 x 10 cells, thinned so that two markers of one resource are never close.
#include "Source/Game/world/World.h"

#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/WorldFrameState.h"
#include "core/PropertyEnum.h"

#include <algorithm>
#include <climits>
#include <cstddef>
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

// A block type's resource index that stands for no resource.
constexpr int32_t kNotResource = INT32_MIN;

// Whether the scan counts the block type's cells: it has "resource" and yields a resource.
bool CountsAsResource(const BlockType* type)
{
    return type && type->HasProperty(Prop_resource) && type->firstDropResourceIndex != kNotResource;
}

// The slot of the resource the block yields; the table's last entry (the slot count) for no
// block, an index outside the table or a block that yields none. Without a branch: the scan asks
// this of every cell, and a grid's ore lies where no predictor guesses it.
int32_t SlotOf(const std::vector<int32_t>& table, int32_t blockIndex)
{
    const uint32_t last = static_cast<uint32_t>(table.size() - 1);
    return table[std::min(static_cast<uint32_t>(blockIndex), last)];
}

// A counted cell joins its square's cluster: the cluster takes the cell's block, and its place
// moves halfway to the cell (to the cell itself while the place is still the origin).
void AddToCluster(WorldResourceMarker& cluster, int32_t x, int32_t y, int32_t blockIndex)
{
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
                    if (static_cast<size_t>(j) > i && m.resourceIndex == first.resourceIndex &&
                        dx * dx + dy * dy < kNearSquared)
                        frame.nearMarkers.push_back(j);
                }
        if (frame.nearMarkers.size() > 1)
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
    // The resources the block types yield, in order, each a slot of a square's clusters; and the
    // slot of each block type, looked up once for the whole scan.
    const std::vector<std::shared_ptr<BlockType>>& types = GetBlockTypes();
    std::vector<int32_t>& resources = frame.slotResources;
    resources.clear();
    for (size_t i = 0; i < types.size(); ++i)
        if (const BlockType* type = GetBlockType(static_cast<int32_t>(i)); CountsAsResource(type))
            resources.push_back(type->firstDropResourceIndex);
    std::sort(resources.begin(), resources.end());
    resources.erase(std::unique(resources.begin(), resources.end()), resources.end());
    const auto none = static_cast<int32_t>(resources.size());
    std::vector<int32_t>& table = frame.blockResources;
    table.assign(types.size() + 1, none);
    for (size_t i = 0; i < types.size(); ++i)
        if (const BlockType* type = GetBlockType(static_cast<int32_t>(i)); CountsAsResource(type))
            table[i] = static_cast<int32_t>(
                std::lower_bound(resources.begin(), resources.end(), type->firstDropResourceIndex) - resources.begin());
    if (none == 0)
        return;
    // One cell of a square: the front block, else the back block, when it has "resource".
    auto count = [&](const WorldCell& cell, int32_t x, int32_t y, WorldResourceMarker* clusters) {
        if (cell.flags & CellFlags::kHidden)
            return;
        int32_t blockIndex = cell.front;
        int32_t slot = SlotOf(table, blockIndex);
        if (slot == none)
        {
            blockIndex = cell.back;
            slot = SlotOf(table, blockIndex);
            if (slot == none)
                return;
        }
        AddToCluster(clusters[slot], x, y, blockIndex);
    };
    // The squares of a band of 10 rows are walked together, a grid row at a time, so that the
    // cells are read in memory order; each square still sees its cells row by row, 10 a row.
    const int32_t squares = (width + kSquare - 1) / kSquare;
    const int32_t lastLeft = (squares - 1) * kSquare;
    std::vector<WorldResourceMarker>& band = frame.bandClusters;
    const size_t bandSize = static_cast<size_t>(squares) * static_cast<size_t>(none);
    // Every slot is left empty by the band that used it.
    if (band.size() != bandSize)
        band.assign(bandSize, WorldResourceMarker());
    auto clustersOf = [&](int32_t square) { return band.data() + static_cast<size_t>(square) * size_t(none); };
    // Room for a whole row of counted cells; grows only with the grid's width.
    std::vector<WorldResourceCell>& rowCells = frame.rowResources;
    if (rowCells.size() < static_cast<size_t>(width))
        rowCells.resize(static_cast<size_t>(width));
    const WorldCell* cells = m_grid.cells.data();
    for (int32_t top = std::max(m_level.horizonRow, 0); top < height; top += kSquare)
    {
        for (int32_t r = 0; r < kSquare && top + r < height; ++r)
        {
            const int32_t y = top + r;
            const int64_t rowStart = static_cast<int64_t>(y) * width;
            // The row's counted cells first, without a branch on the cells, then each added to the
            // cluster of its square: a square still sees its cells of the row in order.
            const WorldCell* row = cells + rowStart;
            size_t found = 0;
            for (int32_t x = 0; x < width; ++x)
            {
                // Both layers are looked up and chosen between by masks.
                const WorldCell& cell = row[x];
                const int32_t frontSlot = SlotOf(table, cell.front);
                const int32_t backSlot = SlotOf(table, cell.back);
                const int32_t front = -static_cast<int32_t>(frontSlot != none);
                const int32_t shown = -static_cast<int32_t>((cell.flags & CellFlags::kHidden) == 0);
                const int32_t slot = (((frontSlot & front) | (backSlot & ~front)) & shown) | (none & ~shown);
                rowCells[found] = WorldResourceCell{x, slot, (cell.front & front) | (cell.back & ~front)};
                found += slot != none ? 1 : 0;
            }
            for (size_t i = 0; i < found; ++i)
            {
                const WorldResourceCell& c = rowCells[i];
                AddToCluster(clustersOf(c.x / kSquare)[c.slot], c.x, y, c.blockIndex);
            }
            // The last square sticks out past the right edge: it goes on in the next grid row,
            // up to the end of the grid.
            int32_t x = 0;
            int32_t spillY = y + 1;
            const int64_t end = std::min(rowStart + lastLeft + kSquare, total);
            for (int64_t index = rowStart + width; index < end; ++index, ++x)
            {
                if (x == width)
                {
                    x = 0;
                    ++spillY;
                }
                count(cells[index], x, spillY, clustersOf(squares - 1));
            }
        }
        // Each square's clusters in resource order, and the slots emptied for the next band.
        for (int32_t s = 0; s < squares; ++s)
        {
            WorldResourceMarker* clusters = clustersOf(s);
            for (int32_t slot = 0; slot < none; ++slot)
            {
                WorldResourceMarker& cluster = clusters[slot];
                if (cluster.cells == 0)
                    continue;
                if (cluster.cells > kMinClusterCells)
                {
                    cluster.resourceIndex = resources[static_cast<size_t>(slot)];
                    frame.resourceMarkers.push_back(cluster);
                }
                cluster = WorldResourceMarker();
            }
        }
    }
    ThinMarkers(frame, width, height);
}
