// The world save stream (grid, background, block names, areas, entities and lists) and the area
// files that hold one version word followed by that stream. Each section's writer stands beside
// its reader, in the order of the stream; World::SaveWorld and World::LoadWorld call them in turn.
#include "Source/Game/world/World.h"

#include "Source/Game/items/Item.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/NeighbourMaskPass.h"
#include "Source/Game/world/WorldDefinitions.h"
#include "Source/Game/world/WorldEntityLists.h"
#include "Tarnex/portable/Portable.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "core/HashNoCaseSdbm.h"
#include "core/Random.h"
#include "core/SaveVersion.h"
#include "framework/engFile.h"
#include "framework/engFileSys.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <iterator>

namespace
{

// The names that files before named areas stored as sdbm hashes.
constexpr const char* kWsOldAreaNames[] = {
    "iceCave",          "pvpCave",          "beetles_queen", "beetles_queen_main", "Sweet Home", "cave_goblin_barrac",
    "cave_goblin_farm", "cave_goblin_grave"};

// The fewest bytes a saved string takes (its length word).
constexpr int kWsMinStringBytes = 4;
// The bytes of an int32 field.
constexpr int kWsIntBytes = 4;
// A background record of files before the colour: the picture id alone.
constexpr int kWsOldBackgroundBytes = 2;
// The fewest bytes of an area record after its box: two numbers, the name and the flag byte.
constexpr int kWsMinAreaBytes = 2 * kWsIntBytes + kWsMinStringBytes + 1;
// A lower bound on the bytes of a saved box.
constexpr int kWsMinBoxBytes = 4;
// A region mark: seven numbers and the colour word; before the colour word, a number that is
// dropped and three colour numbers.
constexpr int kWsRegionMarkBytes = 7 * kWsIntBytes + 4;
constexpr int kWsOldRegionMarkBytes = 7 * kWsIntBytes + 4 * kWsIntBytes;
// A stamp point: two numbers.
constexpr int kWsStampPointBytes = 2 * kWsIntBytes;
// A pending cell mark: index, start time, duration, strength and initial strength, and the done byte.
constexpr int kWsCellMarkBytes = 5 * kWsIntBytes + 1;

constexpr bool kWsLittleEndian = std::endian::native == std::endian::little;

// Little-endian moves; on a little-endian machine the value's own bytes are the stored form and
// are copied whole, which keeps the per-cell loops free of byte assembly.
void WsPut16(uint8_t* p, uint16_t v)
{
    if constexpr (kWsLittleEndian)
    {
        std::memcpy(p, &v, 2);
    }
    else
    {
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
    }
}
uint16_t WsGet16(const uint8_t* p)
{
    if constexpr (kWsLittleEndian)
    {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    else
    {
        return static_cast<uint16_t>(p[0] | p[1] << 8);
    }
}
void WsPut32(uint8_t* p, uint32_t v) { FileUtils::Detail::Put32(p, v); }
uint32_t WsGet32(const uint8_t* p) { return FileUtils::Detail::Get32(p); }

bool WsReadName(IByteStream& stream, String& out)
{
    std::string text;
    if (!FileUtils::ReadString(stream, text))
        return false;
    out = text;
    return true;
}

void WsLog(const std::string& text) { CoreServices::Log(CoreServices::kWarning, text); }

// A count word that the reader checks against the bytes left (records of at least recordBytes).
bool WsReadCount(IByteStream& stream, int recordBytes, int32_t& count)
{
    return FileUtils::ReadInt(stream, count) && FileUtils::CountFits(stream, count, recordBytes);
}

// ---- The front: used bounds, start cell, variables ----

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

void WsWriteAreaFront(IByteStream& stream, const std::array<int32_t, 4>& bounds, const CellPos& start,
                      const WorldVariables& variables)
{
    for (int32_t v : bounds)
        FileUtils::WriteInt(stream, v);
    FileUtils::WriteInt(stream, start.x);
    FileUtils::WriteInt(stream, start.y);
    variables.Save(stream);
}

// The front of the stream, which area headers read alone: the used bounds, the start cell (the
// middle of the bounds in files that did not store one) and the variables.
bool WsReadAreaFront(IByteStream& stream, int version, std::array<int32_t, 4>& bounds, CellPos& start,
                     WorldVariables& variables)
{
    for (int32_t& v : bounds)
        if (!FileUtils::ReadInt(stream, v))
            return false;
    if (version >= SaveVersion::kAreaStartCell)
    {
        if (!FileUtils::ReadInt(stream, start.x) || !FileUtils::ReadInt(stream, start.y))
            return false;
    }
    else
    {
        // The bounds come from the file: the middle is taken in 64 bits, where no pair of them
        // overflows, and always lies between them.
        const auto middle = [](int32_t low, int32_t high) {
            return static_cast<int32_t>(low + (static_cast<int64_t>(high) - low) / 2);
        };
        start = CellPos{middle(bounds[0], bounds[2]), middle(bounds[1], bounds[3])};
    }
    return variables.Load(stream);
}

} // namespace

// ---- Block-name table ----

void World::SaveBlockNames(IByteStream& stream, const std::vector<uint8_t>& used) const
{
    const auto count = std::count(used.begin(), used.end(), uint8_t{1});
    FileUtils::WriteInt(stream, static_cast<int32_t>(count));
    // Negative indices (other than -1) sort before the others, as the indices themselves do. The
    // table is passed over eight entries at a time where none is in use.
    for (int32_t i = -32768; i < 32768; ++i)
    {
        if (i % 8 == 0)
        {
            uint64_t eight;
            std::memcpy(&eight, used.data() + static_cast<uint16_t>(i), 8);
            if (eight == 0)
            {
                i += 7;
                continue;
            }
        }
        if (!used[static_cast<uint16_t>(i)])
            continue;
        const BlockType* type = GetBlockType(i);
        if (!type)
        {
            FileUtils::WriteInt(stream, -1);
            FileUtils::WriteString(stream, std::string());
            FileUtils::WriteInt(stream, 0);
            continue;
        }
        FileUtils::WriteInt(stream, i);
        FileUtils::WriteString(stream, type->name.Text().c_str());
        FileUtils::WriteInt(stream, static_cast<int32_t>(type->name.Hash()));
    }
}

bool World::LoadBlockNames(IByteStream& stream, const World* reference, std::map<int32_t, int32_t>& out) const
{
    out.clear();
    const int version = FileUtils::GetLoadVersion();
    int32_t count = 0;
    if (!FileUtils::ReadInt(stream, count))
        return false;
    const int entryBytes = version >= SaveVersion::kBlockSavedIndex  ? 8 + kWsMinStringBytes
                           : version >= SaveVersion::kBlockNameHash  ? 4 + kWsMinStringBytes
                           : version >= SaveVersion::kNamesNotHashes ? kWsMinStringBytes
                                                                     : 4;
    if (count > kMaxBlockNames || !FileUtils::CountFits(stream, count, entryBytes))
    {
        WsLog("World::LoadWorld: block-name table of " + std::to_string(count) + " entries refused");
        return false;
    }
    const auto& table = (reference ? reference : this)->m_data->blockTypes;
    const auto byHash = [&](uint32_t hash) -> int32_t {
        for (size_t i = 0; i < table.size(); ++i)
            if (table[i] && table[i]->name.Hash() == hash)
                return static_cast<int32_t>(i);
        return -1;
    };
    for (int32_t position = 0; position < count; ++position)
    {
        int32_t key = position;
        int32_t current = -1;
        if (version >= SaveVersion::kBlockNameHash)
        {
            String name;
            int32_t hash = 0;
            if ((version >= SaveVersion::kBlockSavedIndex && !FileUtils::ReadInt(stream, key)) ||
                !WsReadName(stream, name) || !FileUtils::ReadInt(stream, hash))
                return false;
            current = byHash(static_cast<uint32_t>(hash));
        }
        else if (version >= SaveVersion::kNamesNotHashes)
        {
            String name;
            if (!WsReadName(stream, name))
                return false;
            current = byHash(HashString(name).Hash());
        }
        else
        {
            int32_t hash = 0;
            if (!FileUtils::ReadInt(stream, hash))
                return false;
            for (size_t i = 0; i < table.size() && current < 0; ++i)
                if (table[i] && HashNoCaseSdbm(table[i]->name.Text().c_str()) == static_cast<uint32_t>(hash))
                    current = static_cast<int32_t>(i);
        }
        out[key] = current;
    }
    return true;
}

namespace
{

// ---- Cells ----
// The grid's size, then its cells row by row, each a record of the current form:
//   0 front, 2 back, 4 third (int16 block indices as the block-name table keys them), 6 flags,
//   8 water, 9 extra flags, 10 variants, 11 visit time (float), 15 owner,
//   16 instance value A, 18 instance value B.
// The block-name table before the size lists the indices the cells use, so the writer scans the
// cells (WsScanCells) before the table is written, and the cells follow it (WsWriteCells).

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
        WsLog("World::LoadWorld: grid of " + std::to_string(width) + " x " + std::to_string(height) + " refused");
        return false;
    }
    return true;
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

// ---- Background records ----
// Exactly the grid's record count: records memory keeps beyond it for odd sizes are not saved.
// A record: int16 picture id, the open byte, the colour word; before the colour, the id alone.

int WsBackgroundRecordSize(int version)
{
    return version >= SaveVersion::kBackgroundColour ? BackgroundCell::kSavedSize : kWsOldBackgroundBytes;
}

// Records go through the stream this many at a time, encoded in a buffer on the stack.
constexpr size_t kWsBackgroundChunk = 1024;

void WsWriteBackground(IByteStream& stream, const std::vector<BackgroundCell>& records, size_t count)
{
    count = std::min(count, records.size());
    uint8_t bytes[kWsBackgroundChunk * BackgroundCell::kSavedSize];
    for (size_t start = 0; start < count; start += kWsBackgroundChunk)
    {
        const size_t n = std::min(kWsBackgroundChunk, count - start);
        uint8_t* p = bytes;
        for (size_t i = start; i < start + n; ++i)
        {
            const BackgroundCell& b = records[i];
            WsPut16(p, static_cast<uint16_t>(b.backgroundId));
            p[2] = b.open;
            WsPut32(p + 3, b.colour);
            p += BackgroundCell::kSavedSize;
        }
        stream.WriteBytes(bytes, static_cast<int>(n) * BackgroundCell::kSavedSize);
    }
}

bool WsReadBackground(IByteStream& stream, int version, size_t count, std::vector<BackgroundCell>& records)
{
    const int recordBytes = WsBackgroundRecordSize(version);
    count = std::min(count, records.size());
    uint8_t bytes[kWsBackgroundChunk * BackgroundCell::kSavedSize];
    for (size_t start = 0; start < count; start += kWsBackgroundChunk)
    {
        const size_t n = std::min(kWsBackgroundChunk, count - start);
        if (!stream.ReadBytes(bytes, static_cast<int>(n) * recordBytes))
            return false;
        const uint8_t* p = bytes;
        for (size_t i = start; i < start + n; ++i)
        {
            BackgroundCell& b = records[i];
            b.backgroundId = static_cast<int16_t>(WsGet16(p));
            if (recordBytes == BackgroundCell::kSavedSize)
            {
                b.open = p[2];
                b.colour = WsGet32(p + 3);
            }
            p += recordBytes;
        }
    }
    return true;
}

// ---- Named areas ----
// A count, then per area its box, two numbers (second, then first), the name and the flag byte;
// files before names stored the sdbm hash of one of the old names.

void WsWriteAreas(IByteStream& stream, const std::vector<WorldArea>& areas)
{
    FileUtils::WriteInt(stream, static_cast<int32_t>(areas.size()));
    for (const WorldArea& area : areas)
    {
        area.box.Save(stream);
        FileUtils::WriteInt(stream, area.second);
        FileUtils::WriteInt(stream, area.first);
        FileUtils::WriteString(stream, area.name.c_str());
        FileUtils::WriteRaw8(stream, area.flag);
    }
}

bool WsReadAreas(IByteStream& stream, int version, std::vector<WorldArea>& areas)
{
    int32_t count = 0;
    if (!WsReadCount(stream, kWsMinAreaBytes, count))
        return false;
    areas.clear();
    for (int32_t i = 0; i < count; ++i)
    {
        WorldArea area;
        if (!area.box.Load(stream, version) || !FileUtils::ReadInt(stream, area.second) ||
            !FileUtils::ReadInt(stream, area.first))
            return false;
        if (version >= SaveVersion::kNamesNotHashes)
        {
            if (!WsReadName(stream, area.name))
                return false;
        }
        else
        {
            int32_t hash = 0;
            if (!FileUtils::ReadInt(stream, hash))
                return false;
            for (const char* name : kWsOldAreaNames)
                if (HashNoCaseSdbm(name) == static_cast<uint32_t>(hash))
                {
                    area.name = String(name);
                    break;
                }
        }
        if (!FileUtils::ReadRaw8(stream, area.flag))
            return false;
        areas.push_back(std::move(area));
    }
    return true;
}

// ---- Parallax regions ----
// A count and that many boxes.

void WsWriteBoxes(IByteStream& stream, const std::vector<BBox>& boxes)
{
    FileUtils::WriteInt(stream, static_cast<int32_t>(boxes.size()));
    for (const BBox& box : boxes)
        box.Save(stream);
}

bool WsReadBoxes(IByteStream& stream, int version, std::vector<BBox>& boxes)
{
    int32_t count = 0;
    if (!WsReadCount(stream, kWsMinBoxBytes, count))
        return false;
    boxes.assign(static_cast<size_t>(count), BBox());
    for (BBox& box : boxes)
        if (!box.Load(stream, version))
            return false;
    return true;
}

// ---- Region marks ----
// A count, then per mark seven numbers and the colour word.

void WsWriteRegionMarks(IByteStream& stream, const std::vector<RegionMark>& marks)
{
    FileUtils::WriteInt(stream, static_cast<int32_t>(marks.size()));
    for (const RegionMark& m : marks)
    {
        for (int32_t v : {m.x, m.y, m.width, m.height, m.group, m.repeatMin, m.repeatMax})
            FileUtils::WriteInt(stream, v);
        FileUtils::WriteColor(stream, m.colour.r, m.colour.g, m.colour.b);
    }
}

bool WsReadRegionMarks(IByteStream& stream, int version, std::vector<RegionMark>& marks)
{
    int32_t count = 0;
    if (!WsReadCount(stream, version < SaveVersion::kColorWord ? kWsOldRegionMarkBytes : kWsRegionMarkBytes, count))
        return false;
    marks.assign(static_cast<size_t>(count), RegionMark());
    for (RegionMark& m : marks)
    {
        for (int32_t* v : {&m.x, &m.y, &m.width, &m.height, &m.group, &m.repeatMin, &m.repeatMax})
            if (!FileUtils::ReadInt(stream, *v))
                return false;
        if (version < SaveVersion::kColorWord)
        {
            int32_t dropped = 0;
            if (!FileUtils::ReadInt(stream, dropped) || !FileUtils::ReadInt(stream, m.colour.r) ||
                !FileUtils::ReadInt(stream, m.colour.g) || !FileUtils::ReadInt(stream, m.colour.b))
                return false;
        }
        else if (!FileUtils::ReadColor(stream, m.colour))
            return false;
    }
    return true;
}

// ---- Stamp points ----
// A count, then per point x and y.

void WsWriteStampPoints(IByteStream& stream, const std::vector<CellPos>& points)
{
    FileUtils::WriteInt(stream, static_cast<int32_t>(points.size()));
    for (const CellPos& c : points)
    {
        FileUtils::WriteInt(stream, c.x);
        FileUtils::WriteInt(stream, c.y);
    }
}

bool WsReadStampPoints(IByteStream& stream, std::vector<CellPos>& points)
{
    int32_t count = 0;
    if (!WsReadCount(stream, kWsStampPointBytes, count))
        return false;
    points.assign(static_cast<size_t>(count), CellPos());
    for (CellPos& c : points)
        if (!FileUtils::ReadInt(stream, c.x) || !FileUtils::ReadInt(stream, c.y))
            return false;
    return true;
}

// ---- Pending cell marks ----
// A count, then per mark its grid index, start time, duration, strength, initial strength and
// done byte, in the marks' creation order.

void WsWritePendingCellMarks(IByteStream& stream, const CellMarks& marks)
{
    FileUtils::WriteInt(stream, static_cast<int32_t>(marks.size()));
    const std::vector<int32_t>& indices = marks.GetGridIndices();
    for (size_t i = 0; i < indices.size(); ++i)
    {
        const CellMark& mark = marks.GetMarks()[i];
        FileUtils::WriteInt(stream, indices[i]);
        FileUtils::WriteRaw32(stream, std::bit_cast<uint32_t>(mark.startTime));
        FileUtils::WriteInt(stream, mark.duration);
        FileUtils::WriteRaw32(stream, std::bit_cast<uint32_t>(mark.strength));
        FileUtils::WriteRaw32(stream, std::bit_cast<uint32_t>(mark.initialStrength));
        FileUtils::WriteRaw8(stream, mark.done);
    }
}

// Marks of pending jobs are not kept: the jobs are made anew, so each mark only clears the
// marked flag of its cell.
bool WsDropPendingCellMarks(IByteStream& stream, World& world)
{
    int32_t count = 0;
    if (!WsReadCount(stream, kWsCellMarkBytes, count))
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        uint8_t record[kWsCellMarkBytes];
        if (!stream.ReadBytes(record, kWsCellMarkBytes))
            return false;
        const CellPos cell = world.IndexToCell(static_cast<int32_t>(WsGet32(record)));
        world.ClearCellFlags(cell.x, cell.y, CellFlags::kMarked);
    }
    world.GetCellMarks().clear();
    return true;
}

std::string ItemLoadFailedText(const String& name)
{
    std::string text = World::kLoadFailedText;
    text.replace(text.find("%s"), 2, name.c_str());
    return text;
}
} // namespace

// ---- The stream ----

void World::SaveWorld(IByteStream& stream)
{
    // The cells are scanned first: the used bounds and the block-name table come before them.
    std::vector<uint8_t> used;
    m_grid.usedBounds = WsScanCells(m_grid, used);
    WsWriteAreaFront(stream, m_grid.usedBounds, m_level.startCell, m_level.variables);
    SaveBlockNames(stream, used);
    WsWriteCells(stream, m_grid);
    WsWriteBackground(stream, m_background.records, GetBackgroundRecordCount());
    WsWriteAreas(stream, m_level.areas);
    WsWriteBoxes(stream, m_level.parallaxRegions);
    FileUtils::WriteInt(stream, m_level.horizonRow);
    SaveItemEntities(stream);
    WsWriteRegionMarks(stream, m_level.regionMarks);
    WsWriteStampPoints(stream, m_level.stampPoints);
    WsWritePendingCellMarks(stream, m_level.cellMarks);
}

bool World::LoadWorld(IByteStream& stream, const World* reference)
{
    const int version = FileUtils::GetLoadVersion();
    m_edits.streamVersion = version;
    if (!WsReadAreaFront(stream, version, m_grid.usedBounds, m_level.startCell, m_level.variables))
        return false;
    std::map<int32_t, int32_t> names;
    if (!LoadBlockNames(stream, reference, names))
        return false;

    int32_t width = 0, height = 0;
    if (!WsReadGridSize(stream, version, kMaxSize, width, height))
        return false;
    SetGridSize(width, height);
    std::array<int32_t, 4> bounds{};
    NeighbourMaskPass masks(GetBlockTypes(), width);
    if (!WsReadCells(stream, version, width, height, WsBlockRemap(names), m_grid.cells, bounds, masks))
        return false;

    if (version >= SaveVersion::kBackgroundCells &&
        !(WsReadBackground(stream, version, GetBackgroundRecordCount(), m_background.records) &&
          WsReadAreas(stream, version, m_level.areas) && WsReadBoxes(stream, version, m_level.parallaxRegions)))
        return false;
    // Files without background records fill the rock below the world's horizon (as it stood
    // before this read) from the level's first background set.
    if (version < SaveVersion::kBackgroundCells && !m_level.backgroundSets.empty() &&
        !m_level.backgroundSets.front().ids.empty())
    {
        const std::vector<int16_t>& rock = m_level.backgroundSets.front().ids;
        const int64_t first = std::max<int64_t>(0, static_cast<int64_t>(m_level.horizonRow) * (width / 2) / 2);
        const size_t count = std::min(GetBackgroundRecordCount(), m_background.records.size());
        for (size_t i = static_cast<size_t>(first); i < count; ++i)
        {
            BackgroundCell& record = m_background.records[i];
            record.backgroundId = rock[static_cast<size_t>(Random::Int(static_cast<int>(rock.size())))];
            record.open = 0;
            record.colour = BackgroundCell{}.colour | 0xFF000000u;
        }
    }
    if (!FileUtils::ReadInt(stream, m_level.horizonRow) || !LoadItemEntities(stream) ||
        !WsReadRegionMarks(stream, version, m_level.regionMarks))
        return false;
    if (version >= SaveVersion::kStampPoints && !WsReadStampPoints(stream, m_level.stampPoints))
        return false;
    if (version >= SaveVersion::kPendingCellMarks && !WsDropPendingCellMarks(stream, *this))
        return false;
    RebuildBlockRemap();
    // Nothing after the cells changes a block, so the bounds found while reading them are the
    // used bounds.
    m_grid.usedBounds = bounds;
    return true;
}

void World::SaveItemEntities(IByteStream& stream)
{
    FileUtils::WriteInt(stream, static_cast<int32_t>(m_entities->itemEntities.size()));
    for (const Ref<ItemEntity>& entity : m_entities->itemEntities)
    {
        FileUtils::WriteString(stream, entity->GetItemName().c_str());
        const int end = FileUtils::BeginRecord(stream);
        entity->SaveState(stream);
        FileUtils::PatchInt(stream, end);
    }
}

bool World::LoadItemEntities(IByteStream& stream)
{
    const int version = FileUtils::GetLoadVersion();
    int32_t count = 0;
    if (!FileUtils::ReadInt(stream, count) || !FileUtils::CountFits(stream, count, kWsMinStringBytes))
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        String name;
        if (!WsReadName(stream, name))
            return false;
        Item* item = FindItem(HashString(name));
        int end = -1;
        if (version >= SaveVersion::kItemRecordEnd)
        {
            if (!FileUtils::ReadRecordEnd(stream, end))
            {
                WsLog("World::LoadWorld: item record '" + std::string(name.c_str()) + "' ends outside the stream");
                return false;
            }
            if (!item)
            {
                if (!FileUtils::SkipToRecordEnd(stream, end))
                    return false;
                continue;
            }
        }
        if (!LoadItemEntity(stream, name, item, end))
            return false;
    }
    return true;
}

bool World::LoadItemEntity(IByteStream& stream, const String& name, Item* item, int end)
{
    // A record without an end offset (older files) cannot be passed over: any failure ends the
    // load. With one, the reader goes on from the record's end, so that a state that reads more or
    // less than its record holds never puts the records behind it out of step.
    const bool framed = end >= 0;
    const int start = stream.Tell();
    ItemEntity* entity = CreateItemEntity(item, InvalidCellPosition, nullptr, -1);
    if (entity && entity->LoadState(stream))
    {
        if (framed && stream.Tell() != end)
            WsLog("World::LoadWorld: item record '" + std::string(name.c_str()) + "' read " +
                  std::to_string(stream.Tell() - start) + " bytes of " + std::to_string(end - start));
        return !framed || FileUtils::SkipToRecordEnd(stream, end);
    }
    if (entity && framed && stream.Seek(start, 0) == start)
    {
        // The entity stays in the world. The state is read again as a plain placed entity's, and
        // when that works the entity stands at the cell it gives.
        Ref<ItemEntity> plain(new ItemEntity());
        plain->SetWorld(this);
        plain->SetItem(item);
        if (plain->LoadState(stream))
            entity->SetCellXY(plain->GetCellPos().x, plain->GetCellPos().y);
    }
    WsLog(ItemLoadFailedText(name));
    return framed && FileUtils::SkipToRecordEnd(stream, end);
}

// ---- Area files ----

bool World::SaveToFile(const std::string& path)
{
    if (path.empty())
        return false;
    const engFileSys::SaveResult saved = engFileSys::Instance()->SaveReplacing(path, [this](engFile& file) {
        const bool written = FileUtils::WriteInt(file, SaveVersion::kCurrent);
        SaveWorld(file);
        return written;
    });
    if (saved == engFileSys::SaveResult::kNotWritten)
        WsLog("World::SaveToFile: cannot write '" + path + "'");
    else if (saved == engFileSys::SaveResult::kNotReplaced)
        WsLog("World::SaveToFile: cannot replace '" + path + "'");
    return saved == engFileSys::SaveResult::kSaved;
}

bool World::LoadFromFile(const std::string& path, const World* reference)
{
    // An area file that a crash left damaged is read from its backup.
    return engFileSys::Instance()->LoadWithBackup(
        Utf8ToWideString(path),
        [&](const std::u16string& name) {
            engFile file(name, engFile::kReadAll);
            if (!file.IsOpen())
                return false;
            ClearContents();
            if (reference)
                m_data->items = reference->m_data->items;
            int32_t version = 0;
            if (!FileUtils::ReadInt(file, version))
                return false;
            bool loaded = false;
            {
                FileUtils::LoadVersionScope scope(version);
                loaded = LoadWorld(file, reference);
            }
            if (!loaded)
            {
                WsLog("World::LoadFromFile: cannot read '" + WideToUtf8String(name) + "'");
                ClearContents();
                return false;
            }
            return true;
        },
        "World::LoadFromFile");
}

bool World::ReadAreaHeader(const std::string& path)
{
    engFile file(path, engFile::kReadAll);
    if (!file.IsOpen())
        return false;
    ClearContents();
    int32_t version = 0;
    if (!FileUtils::ReadInt(file, version))
        return false;
    FileUtils::LoadVersionScope scope(version);
    return WsReadAreaFront(file, version, m_grid.usedBounds, m_level.startCell, m_level.variables);
}
