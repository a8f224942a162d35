// The cell section of the world save stream: the grid's size, then its cells row by row.
#include "Source/Game/world/WorldSaveFormat.h"

#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/NeighbourMaskPass.h"
#include "Source/Game/world/WorldCellGrid.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>

namespace WorldSaveFormat
{
// ---- Cells ----
// The grid's size, then its cells row by row, each a record of the current form:
//   0 front, 2 back, 4 third (int16 block indices as the block-name table keys them), 6 flags,
//   8 water, 9 extra flags, 10 variants, 11 visit time (float), 15 owner,
//   16 instance value A, 18 instance value B.
// The block-name table before the size lists the indices the cells use, so the writer scans the
// cells (WsScanCells) before the table is written, and the cells follow it (WsWriteCells).

namespace
{
// The used bounds found by a scan: the rectangle of the cells that hold a front or back block, or
// the whole grid (0, 0, width, height) when none does.
std::array<int32_t, 4> WsUsedBounds(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t width,
                                    int32_t height)
{
    if (right < 0)
        return {0, 0, width, height};
    return {left, top, right, bottom};
}

// The used bounds as a grid's rows are scanned: the rectangle of the cells that hold a front or
// back block.
class WsBoundsScan
{
public:
    WsBoundsScan(int32_t width, int32_t height) : m_width(width), m_height(height), m_left(width), m_top(height) {}
    // A cell of the row, its front and back as the 16 bits a cell holds: both are -1 (all bits
    // set) exactly when their AND is.
    void Cell(int32_t x, uint16_t front, uint16_t back)
    {
        if ((front & back) != 0xFFFF)
        {
            m_first = m_first < 0 ? x : m_first;
            m_last = x;
        }
    }
    void EndRow(int32_t y)
    {
        if (m_last >= 0)
        {
            m_left = std::min(m_left, m_first);
            m_right = std::max(m_right, m_last);
            m_top = std::min(m_top, y);
            m_bottom = y;
        }
        m_first = m_last = -1;
    }
    std::array<int32_t, 4> Bounds() const { return WsUsedBounds(m_left, m_top, m_right, m_bottom, m_width, m_height); }

private:
    int32_t m_width, m_height;
    int32_t m_left, m_top, m_right = -1, m_bottom = -1;
    // The row's first and last such cell.
    int32_t m_first = -1, m_last = -1;
};

// The bytes of one cell record in a file of the version.
int WsCellRecordSize(int version)
{
    int size = 2 + 2 + 2 + 1 + 1 + 1;
    if (version >= SaveVersion::kCellThirdLayer)
        size += 2;
    if (version >= SaveVersion::kCellVisitTime)
        size += 4;
    if (version >= SaveVersion::kCellOwner)
        size += 1;
    if (version >= SaveVersion::kCellInstanceState)
        size += 4;
    return size;
}

// A cell in memory as three words and a float on a little-endian machine: bytes 0-7 (the three
// block indices and the flags, in the record's order), 8-15 (water, extra flags, neighbour mask,
// variants, owner and padding), 16-23 (visit time and the two instance values) and the burn left.
// The whole-row loops move these words instead of single fields.
static_assert(sizeof(WorldCell) == 28 && offsetof(WorldCell, front) == 0 && offsetof(WorldCell, back) == 2 &&
              offsetof(WorldCell, third) == 4 && offsetof(WorldCell, flags) == 6 && offsetof(WorldCell, water) == 8 &&
              offsetof(WorldCell, extraFlags) == 9 && offsetof(WorldCell, neighbourMask) == 10 &&
              offsetof(WorldCell, variants) == 11 && offsetof(WorldCell, owner) == 12 &&
              offsetof(WorldCell, visitTime) == 16 && offsetof(WorldCell, instanceStateA) == 20 &&
              offsetof(WorldCell, instanceStateB) == 22 && offsetof(WorldCell, burnLeft) == 24);

// Writes a cell in the current form, field by field (the form any machine writes).
uint8_t* WsEncodeCell(uint8_t* p, const WorldCell& c)
{
    WsPut16(p, static_cast<uint16_t>(c.front));
    WsPut16(p + 2, static_cast<uint16_t>(c.back));
    WsPut16(p + 4, static_cast<uint16_t>(c.third));
    WsPut16(p + 6, c.flags);
    p[8] = c.water;
    p[9] = c.extraFlags;
    p[10] = c.variants;
    WsPut32(p + 11, std::bit_cast<uint32_t>(c.visitTime));
    p[15] = c.owner;
    WsPut16(p + 16, static_cast<uint16_t>(c.instanceStateA));
    WsPut16(p + 18, static_cast<uint16_t>(c.instanceStateB));
    return p + WorldCell::kSavedSize;
}

// Encodes a row of cells at out.
void WsEncodeCellRow(const WorldCell* cells, int32_t width, uint8_t* out)
{
    for (int32_t x = 0; x < width; ++x)
    {
        if constexpr (kWsLittleEndian)
        {
            // The cell's words; the padding bytes among them are masked off.
            uint64_t blocks, bytes, values;
            const auto* c = reinterpret_cast<const uint8_t*>(cells + x);
            std::memcpy(&blocks, c, 8);
            std::memcpy(&bytes, c + 8, 8);
            std::memcpy(&values, c + 16, 8);
            // Record bytes 8-15: water and extra flags, variants, the visit time, the owner.
            const uint64_t middle = (bytes & 0xFFFF) | ((bytes >> 24) & 0xFF) << 16 | (values & 0xFFFFFFFF) << 24 |
                                    ((bytes >> 32) & 0xFF) << 56;
            const auto high = static_cast<uint32_t>(values >> 32);
            std::memcpy(out, &blocks, 8);
            std::memcpy(out + 8, &middle, 8);
            std::memcpy(out + 16, &high, 4);
            out += WorldCell::kSavedSize;
        }
        else
            out = WsEncodeCell(out, cells[x]);
    }
}

// Reads a cell of the version's form; block indices pass through remap (saved -> current).
const uint8_t* WsDecodeCell(const uint8_t* p, WorldCell& c, int version, const int16_t* remap)
{
    const auto translate = [&](const uint8_t* q) { return remap[WsGet16(q)]; };
    c.front = translate(p);
    c.back = translate(p + 2);
    p += 4;
    if (version >= SaveVersion::kCellThirdLayer)
    {
        c.third = translate(p);
        p += 2;
    }
    c.flags = WsGet16(p);
    c.water = p[2];
    c.extraFlags = p[3];
    c.variants = p[4];
    p += 5;
    if (version >= SaveVersion::kCellVisitTime)
    {
        c.visitTime = std::bit_cast<float>(WsGet32(p));
        p += 4;
    }
    if (version >= SaveVersion::kCellOwner)
        c.owner = *p++;
    if (version >= SaveVersion::kCellInstanceState)
    {
        c.instanceStateA = static_cast<int16_t>(WsGet16(p));
        c.instanceStateB = static_cast<int16_t>(WsGet16(p + 2));
        p += 4;
    }
    return p;
}

// Reads a record of the current form on a little-endian machine as whole words (the neighbour
// mask 255 until the mask pass sets it, the burn left new).
WorldCell WsDecodeCurrentCell(const uint8_t* p, const int16_t* remap)
{
    uint64_t blocks, middle;
    uint32_t high;
    std::memcpy(&blocks, p, 8);
    std::memcpy(&middle, p + 8, 8);
    std::memcpy(&high, p + 16, 4);
    const auto translate = [&](int shift) { return uint64_t(uint16_t(remap[static_cast<uint16_t>(blocks >> shift)])); };
    const uint64_t cellBlocks =
        translate(0) | translate(16) << 16 | translate(32) << 32 | (blocks & 0xFFFF000000000000ull);
    // Water, extra flags, the mask, variants, owner; the padding zero.
    const uint64_t cellBytes =
        (middle & 0xFFFF) | uint64_t(0xFF) << 16 | ((middle >> 16) & 0xFF) << 24 | (middle >> 56) << 32;
    const uint64_t cellValues = ((middle >> 24) & 0xFFFFFFFF) | uint64_t(high) << 32;
    const float burnLeft = WorldCell{}.burnLeft;
    WorldCell cell;
    auto* c = reinterpret_cast<uint8_t*>(&cell);
    std::memcpy(c, &cellBlocks, 8);
    std::memcpy(c + 8, &cellBytes, 8);
    std::memcpy(c + 16, &cellValues, 8);
    std::memcpy(c + 24, &burnLeft, 4);
    return cell;
}

// Walks a row of records and yields each as a whole cell, so that the grid's cells are made once,
// from their records, where they stay (the grid grows by a row at a time over the range).
class WsCellRecords
{
public:
    // Random access only for the distance a range insert takes first.
    using iterator_category = std::random_access_iterator_tag;
    using value_type = WorldCell;
    using difference_type = std::ptrdiff_t;
    using pointer = const WorldCell*;
    using reference = WorldCell;

    WsCellRecords(const uint8_t* p, int version, const int16_t* remap)
        : m_p(p),
          m_version(version),
          m_size(WsCellRecordSize(version)),
          m_remap(remap),
          m_current(kWsLittleEndian && m_size == WorldCell::kSavedSize)
    {
    }
    WorldCell operator*() const
    {
        if (m_current)
            return WsDecodeCurrentCell(m_p, m_remap);
        WorldCell cell;
        WsDecodeCell(m_p, cell, m_version, m_remap);
        return cell;
    }
    WsCellRecords& operator++()
    {
        m_p += m_size;
        return *this;
    }
    WsCellRecords operator++(int)
    {
        WsCellRecords before = *this;
        m_p += m_size;
        return before;
    }
    bool operator==(const WsCellRecords& other) const { return m_p == other.m_p; }
    bool operator!=(const WsCellRecords& other) const { return m_p != other.m_p; }
    WsCellRecords& operator--()
    {
        m_p -= m_size;
        return *this;
    }
    WsCellRecords& operator+=(difference_type count)
    {
        m_p += count * m_size;
        return *this;
    }
    WsCellRecords operator+(difference_type count) const
    {
        WsCellRecords later = *this;
        return later += count;
    }
    difference_type operator-(const WsCellRecords& other) const { return (m_p - other.m_p) / m_size; }

private:
    const uint8_t* m_p;
    int m_version;
    int m_size;
    const int16_t* m_remap;
    bool m_current;
};

} // namespace

// Finds the block indices in use (used gets 1 at each index's 16 bits, never at -1's) and
// returns the used bounds.
std::array<int32_t, 4> WsScanCells(const WorldCellGrid& grid, std::vector<uint8_t>& used)
{
    used.assign(65536, 0);
    uint8_t* const marks = used.data();
    WsBoundsScan bounds(grid.width, grid.height);
    for (int32_t y = 0; y < grid.height; ++y)
    {
        const WorldCell* row = grid.cells.data() + static_cast<size_t>(y) * static_cast<size_t>(grid.width);
        for (int32_t x = 0; x < grid.width; ++x)
        {
            // The three indices in one move on a little-endian machine (the marks are byte stores,
            // which could otherwise make the compiler read the cell again).
            uint16_t front, back, third;
            if constexpr (kWsLittleEndian)
            {
                uint64_t blocks;
                std::memcpy(&blocks, row + x, 8);
                front = static_cast<uint16_t>(blocks);
                back = static_cast<uint16_t>(blocks >> 16);
                third = static_cast<uint16_t>(blocks >> 32);
            }
            else
            {
                front = static_cast<uint16_t>(row[x].front);
                back = static_cast<uint16_t>(row[x].back);
                third = static_cast<uint16_t>(row[x].third);
            }
            marks[front] = 1;
            marks[back] = 1;
            marks[third] = 1;
            bounds.Cell(x, front, back);
        }
        bounds.EndRow(y);
    }
    used[static_cast<uint16_t>(-1)] = 0;
    return bounds.Bounds();
}

// The grid's size and its cells, encoded a row at a time straight into the stream's write window
// where it has room for the row, else into the grid's save buffer and written from there, so that
// the encoded bytes go to the stream while they are at hand. (Encoding the whole grid in the scan's
// pass and writing it at once measured slower: copying that buffer costs more than the scan.)
void WsWriteCells(IByteStream& stream, WorldCellGrid& grid)
{
    FileUtils::WriteInt(stream, grid.width);
    FileUtils::WriteInt(stream, grid.height);
    const int rowBytes = grid.width * WorldCell::kSavedSize;
    for (int32_t y = 0; y < grid.height && rowBytes > 0; ++y)
    {
        const WorldCell* row = grid.cells.data() + static_cast<size_t>(y) * static_cast<size_t>(grid.width);
        if (uint8_t* room = stream.TakeWriteWindow(rowBytes))
        {
            WsEncodeCellRow(row, grid.width, room);
            continue;
        }
        grid.saveBuffer.resize(static_cast<size_t>(rowBytes));
        WsEncodeCellRow(row, grid.width, grid.saveBuffer.data());
        stream.WriteBytes(grid.saveBuffer.data(), rowBytes);
    }
}

// The grid's size; a size beyond the largest grid or more cells than the bytes left is refused.
bool WsReadGridSize(IByteStream& stream, int version, int32_t maxSize, int32_t& width, int32_t& height)
{
    if (!FileUtils::ReadInt(stream, width) || !FileUtils::ReadInt(stream, height))
        return false;
    if (width < 0 || height < 0 || width > maxSize || height > maxSize ||
        !FileUtils::CountFits(stream, width * height, WsCellRecordSize(version)))
    {
        CoreServices::Log(CoreServices::kWarning, "World::LoadWorld: grid of " + std::to_string(width) + " x " +
                                                      std::to_string(height) + " refused");
        return false;
    }
    return true;
}

// Saved block index (as the 16 bits a cell holds) -> current index, from the block-name table.
std::vector<int16_t> WsBlockRemap(const std::map<int32_t, int32_t>& names)
{
    std::vector<int16_t> remap(65536, -1);
    for (const auto& [key, current] : names)
        if (key >= -32768 && key <= 32767 && key != -1)
            remap[static_cast<uint16_t>(key)] = static_cast<int16_t>(current);
    return remap;
}

// The cells, row by row, each made where it stays in the grid from its record; a row's masks are
// set once the row below it is read. bounds receives the used bounds found on the way. On a short
// stream the grid keeps its size and the cells not read stay new ones.
bool WsReadCells(IByteStream& stream, int version, int32_t width, int32_t height, const std::vector<int16_t>& remap,
                 std::vector<WorldCell>& cells, std::array<int32_t, 4>& bounds, NeighbourMaskPass& masks)
{
    const int rowBytes = width * WsCellRecordSize(version);
    const size_t total = static_cast<size_t>(width) * static_cast<size_t>(height);
    cells.clear();
    cells.reserve(total);
    WsBoundsScan scan(width, height);
    // A row is decoded where the stream holds it in memory; a stream without such a window copies
    // it here first.
    std::vector<uint8_t> bytes;
    const uint8_t* solidTable = masks.SolidTable();
    for (int32_t y = 0; y < height; ++y)
    {
        const uint8_t* p = width > 0 ? stream.TakeReadWindow(rowBytes) : nullptr;
        if (!p && width > 0)
        {
            bytes.resize(static_cast<size_t>(rowBytes));
            if (!stream.ReadBytes(bytes.data(), rowBytes))
            {
                cells.resize(total);
                return false;
            }
            p = bytes.data();
        }
        const WsCellRecords records(p, version, remap.data());
        cells.insert(cells.end(), records, records + width);
        const WorldCell* row = cells.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
        uint8_t* solid = masks.NextSolidRow();
        for (int32_t x = 0; x < width; ++x)
        {
            const auto front = static_cast<uint16_t>(row[x].front);
            solid[x] = solidTable[front];
            scan.Cell(x, front, static_cast<uint16_t>(row[x].back));
        }
        scan.EndRow(y);
        // The cells were reserved whole: a row stays where it is until the pass is done with it.
        masks.AddSolidRow(cells.data() + static_cast<size_t>(y) * static_cast<size_t>(width));
    }
    masks.Finish();
    bounds = scan.Bounds();
    return true;
}

} // namespace WorldSaveFormat
