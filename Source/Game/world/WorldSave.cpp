// The world save stream (grid, background, block names, areas, entities and lists) and the area
// files that hold one version word followed by that stream.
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
#include <cstring>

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

// Little-endian moves; on a little-endian machine the value's own bytes are the stored form and
// are copied whole, which keeps the per-cell loops free of byte assembly.
void WsPut16(uint8_t* p, uint16_t v)
{
    if constexpr (std::endian::native == std::endian::little)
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
    if constexpr (std::endian::native == std::endian::little)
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

int WsBackgroundRecordSize(int version)
{
    return version >= SaveVersion::kBackgroundColour ? BackgroundCell::kSavedSize : kWsOldBackgroundBytes;
}

// Writes a cell in the current form. On a little-endian machine the record is put together in
// three words (bytes 0-7, 8-15 and 16-19) and stored with three moves.
uint8_t* WsEncodeCell(uint8_t* p, const WorldCell& c)
{
    if constexpr (std::endian::native == std::endian::little)
    {
        const uint64_t low = uint64_t(uint16_t(c.front)) | uint64_t(uint16_t(c.back)) << 16 |
                             uint64_t(uint16_t(c.third)) << 32 | uint64_t(c.flags) << 48;
        const uint64_t middle = uint64_t(c.water) | uint64_t(c.extraFlags) << 8 | uint64_t(c.variants) << 16 |
                                uint64_t(std::bit_cast<uint32_t>(c.visitTime)) << 24 | uint64_t(c.owner) << 56;
        const uint32_t high = uint32_t(uint16_t(c.instanceStateA)) | uint32_t(uint16_t(c.instanceStateB)) << 16;
        std::memcpy(p, &low, 8);
        std::memcpy(p + 8, &middle, 8);
        std::memcpy(p + 16, &high, 4);
        return p + WorldCell::kSavedSize;
    }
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

// Reads a cell of the version's form; block indices pass through remap (saved -> current).
const uint8_t* WsDecodeCell(const uint8_t* p, WorldCell& c, int version, const std::vector<int16_t>& remap)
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

bool WsReadName(IByteStream& stream, String& out)
{
    std::string text;
    if (!FileUtils::ReadString(stream, text))
        return false;
    out = text;
    return true;
}

void WsLog(const std::string& text) { CoreServices::Log(CoreServices::kWarning, text); }

// The used bounds found by a scan: the rectangle of the cells that hold a front or back block, or
// the whole grid (0, 0, width, height) when none does.
std::array<int32_t, 4> WsUsedBounds(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t width,
                                    int32_t height)
{
    if (right < 0)
        return {0, 0, width, height};
    return {left, top, right, bottom};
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

// Saved block index (as the 16 bits a cell holds) -> current index, from the block-name table.
std::vector<int16_t> WsBlockRemap(const std::map<int32_t, int32_t>& names)
{
    std::vector<int16_t> remap(65536, -1);
    for (const auto& [key, current] : names)
        if (key >= -32768 && key <= 32767 && key != -1)
            remap[static_cast<uint16_t>(key)] = static_cast<int16_t>(current);
    return remap;
}

// The cells, row by row, each made where it stays as it is read; bounds receives the used
// bounds found on the way, and masks each row while it is at hand. On a short stream the grid
// keeps its size and the cells not read stay new ones.
bool WsReadCells(IByteStream& stream, int version, int32_t width, int32_t height, const std::vector<int16_t>& remap,
                 std::vector<WorldCell>& cells, std::array<int32_t, 4>& bounds, NeighbourMaskPass& masks)
{
    const int cellBytes = WsCellRecordSize(version);
    cells.clear();
    cells.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
    int32_t left = width, top = height, right = -1, bottom = -1;
    std::vector<uint8_t> row(static_cast<size_t>(std::max(width, 1)) * static_cast<size_t>(cellBytes));
    for (int32_t y = 0; y < height; ++y)
    {
        if (width > 0 && !stream.ReadBytes(row.data(), width * cellBytes))
        {
            cells.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
            return false;
        }
        const uint8_t* p = row.data();
        int32_t first = -1, last = -1;
        for (int32_t x = 0; x < width; ++x)
        {
            // Decoded where it stays: a cell put together field by field and then copied whole
            // would be read back wider than it was written, which the processor does slowly.
            WorldCell& cell = cells.emplace_back();
            p = WsDecodeCell(p, cell, version, remap);
            if ((cell.front & cell.back) != -1)
            {
                first = first < 0 ? x : first;
                last = x;
            }
        }
        if (last >= 0)
        {
            left = std::min(left, first);
            right = std::max(right, last);
            top = std::min(top, y);
            bottom = y;
        }
        // The cells were reserved whole: a row stays where it is until the pass is done with it.
        masks.AddRow(cells.data() + static_cast<size_t>(y) * static_cast<size_t>(width));
    }
    masks.Finish();
    bounds = WsUsedBounds(left, top, right, bottom, width, height);
    return true;
}

// The first count background records (the grid's saved count; records memory keeps beyond it
// for odd sizes are not in the stream).
bool WsReadBackground(IByteStream& stream, int version, size_t count, std::vector<BackgroundCell>& records)
{
    const int recordBytes = WsBackgroundRecordSize(version);
    count = std::min(count, records.size());
    std::vector<uint8_t> bytes(count * static_cast<size_t>(recordBytes));
    if (!bytes.empty() && !stream.ReadBytes(bytes.data(), static_cast<int>(bytes.size())))
        return false;
    const uint8_t* p = bytes.data();
    for (size_t i = 0; i < count; ++i)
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
    return true;
}

// The named areas; files before names stored the sdbm hash of one of the old names.
bool WsReadAreas(IByteStream& stream, int version, std::vector<WorldArea>& areas)
{
    int32_t count = 0;
    if (!FileUtils::ReadInt(stream, count) || !FileUtils::CountFits(stream, count, kWsMinAreaBytes))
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

// A count and that many boxes (the parallax regions).
bool WsReadBoxes(IByteStream& stream, int version, std::vector<BBox>& boxes)
{
    int32_t count = 0;
    if (!FileUtils::ReadInt(stream, count) || !FileUtils::CountFits(stream, count, kWsMinBoxBytes))
        return false;
    boxes.assign(static_cast<size_t>(count), BBox());
    for (BBox& box : boxes)
        if (!box.Load(stream, version))
            return false;
    return true;
}

bool WsReadRegionMarks(IByteStream& stream, int version, std::vector<RegionMark>& marks)
{
    int32_t count = 0;
    const int markBytes = version < SaveVersion::kColorWord ? kWsOldRegionMarkBytes : kWsRegionMarkBytes;
    if (!FileUtils::ReadInt(stream, count) || !FileUtils::CountFits(stream, count, markBytes))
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

bool WsReadStampPoints(IByteStream& stream, std::vector<CellPos>& points)
{
    int32_t count = 0;
    if (!FileUtils::ReadInt(stream, count) || !FileUtils::CountFits(stream, count, kWsStampPointBytes))
        return false;
    points.assign(static_cast<size_t>(count), CellPos());
    for (CellPos& c : points)
        if (!FileUtils::ReadInt(stream, c.x) || !FileUtils::ReadInt(stream, c.y))
            return false;
    return true;
}

// Marks of pending jobs are not kept: the jobs are made anew, so each mark only clears the
// marked flag of its cell.
bool WsDropPendingCellMarks(IByteStream& stream, World& world)
{
    int32_t count = 0;
    if (!FileUtils::ReadInt(stream, count) || !FileUtils::CountFits(stream, count, kWsCellMarkBytes))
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

// ---- Block-name table ----

void World::SaveBlockNames(IByteStream& stream, const std::vector<uint8_t>& used) const
{
    const auto count = std::count(used.begin(), used.end(), uint8_t{1});
    FileUtils::WriteInt(stream, static_cast<int32_t>(count));
    // Negative indices (other than -1) sort before the others, as the indices themselves do.
    for (int32_t i = -32768; i < 32768; ++i)
    {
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

// ---- The stream ----

void World::SaveWorld(IByteStream& stream)
{
    // One pass over the grid encodes the cells into the save buffer and finds the used bounds and
    // the block indices in use (each marked 1, as the saved 16 bits), which come before the cells.
    std::vector<uint8_t> used(65536, 0);
    m_grid.saveBuffer.resize(m_grid.cells.size() * WorldCell::kSavedSize);
    int32_t left = m_grid.width, top = m_grid.height, right = -1, bottom = -1;
    // Byte stores may touch anything as far as the compiler knows: each cell is copied first, so
    // that the marks and the encoding do not make it read the cell again.
    uint8_t* p = m_grid.saveBuffer.data();
    uint8_t* const marks = used.data();
    const WorldCell* cells = m_grid.cells.data();
    for (int32_t y = 0; y < m_grid.height; ++y)
    {
        int32_t first = -1, last = -1;
        for (int32_t x = 0; x < m_grid.width; ++x)
        {
            const WorldCell cell =
                cells[static_cast<size_t>(y) * static_cast<size_t>(m_grid.width) + static_cast<size_t>(x)];
            marks[static_cast<uint16_t>(cell.front)] = 1;
            marks[static_cast<uint16_t>(cell.back)] = 1;
            marks[static_cast<uint16_t>(cell.third)] = 1;
            // Both indices are -1 (all bits set) exactly when their AND is.
            if ((cell.front & cell.back) != -1)
            {
                first = first < 0 ? x : first;
                last = x;
            }
            p = WsEncodeCell(p, cell);
        }
        if (last >= 0)
        {
            left = std::min(left, first);
            right = std::max(right, last);
            top = std::min(top, y);
            bottom = y;
        }
    }
    used[static_cast<uint16_t>(-1)] = 0;
    m_grid.usedBounds = WsUsedBounds(left, top, right, bottom, m_grid.width, m_grid.height);

    for (int32_t v : m_grid.usedBounds)
        FileUtils::WriteInt(stream, v);
    FileUtils::WriteInt(stream, m_level.startCell.x);
    FileUtils::WriteInt(stream, m_level.startCell.y);
    m_level.variables.Save(stream);
    SaveBlockNames(stream, used);
    FileUtils::WriteInt(stream, m_grid.width);
    FileUtils::WriteInt(stream, m_grid.height);
    if (!m_grid.saveBuffer.empty())
        stream.WriteBytes(m_grid.saveBuffer.data(), static_cast<int>(m_grid.saveBuffer.size()));

    // Exactly the grid's record count; records memory keeps beyond it for odd sizes are not saved.
    const size_t backgroundCount = std::min(GetBackgroundRecordCount(), m_background.records.size());
    std::vector<uint8_t> records(backgroundCount * BackgroundCell::kSavedSize);
    p = records.data();
    for (size_t i = 0; i < backgroundCount; ++i)
    {
        const BackgroundCell& b = m_background.records[i];
        WsPut16(p, static_cast<uint16_t>(b.backgroundId));
        p[2] = b.open;
        WsPut32(p + 3, b.colour);
        p += BackgroundCell::kSavedSize;
    }
    if (!records.empty())
        stream.WriteBytes(records.data(), static_cast<int>(records.size()));

    FileUtils::WriteInt(stream, static_cast<int32_t>(m_level.areas.size()));
    for (const WorldArea& area : m_level.areas)
    {
        area.box.Save(stream);
        FileUtils::WriteInt(stream, area.second);
        FileUtils::WriteInt(stream, area.first);
        FileUtils::WriteString(stream, area.name.c_str());
        FileUtils::WriteRaw8(stream, area.flag);
    }
    FileUtils::WriteInt(stream, static_cast<int32_t>(m_level.parallaxRegions.size()));
    for (const BBox& box : m_level.parallaxRegions)
        box.Save(stream);
    FileUtils::WriteInt(stream, m_level.horizonRow);

    SaveItemEntities(stream);

    FileUtils::WriteInt(stream, static_cast<int32_t>(m_level.regionMarks.size()));
    for (const RegionMark& m : m_level.regionMarks)
    {
        for (int32_t v : {m.x, m.y, m.width, m.height, m.group, m.repeatMin, m.repeatMax})
            FileUtils::WriteInt(stream, v);
        FileUtils::WriteColor(stream, m.colour.r, m.colour.g, m.colour.b);
    }
    FileUtils::WriteInt(stream, static_cast<int32_t>(m_level.stampPoints.size()));
    for (const CellPos& c : m_level.stampPoints)
    {
        FileUtils::WriteInt(stream, c.x);
        FileUtils::WriteInt(stream, c.y);
    }
    FileUtils::WriteInt(stream, static_cast<int32_t>(m_level.cellMarks.size()));
    const std::vector<int32_t>& markIndices = m_level.cellMarks.GetGridIndices();
    for (size_t i = 0; i < markIndices.size(); ++i)
    {
        const CellMark& mark = m_level.cellMarks.GetMarks()[i];
        FileUtils::WriteInt(stream, markIndices[i]);
        FileUtils::WriteRaw32(stream, std::bit_cast<uint32_t>(mark.startTime));
        FileUtils::WriteInt(stream, mark.duration);
        FileUtils::WriteRaw32(stream, std::bit_cast<uint32_t>(mark.strength));
        FileUtils::WriteRaw32(stream, std::bit_cast<uint32_t>(mark.initialStrength));
        FileUtils::WriteRaw8(stream, mark.done);
    }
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
    if (!FileUtils::ReadInt(stream, width) || !FileUtils::ReadInt(stream, height))
        return false;
    if (width < 0 || height < 0 || width > kMaxSize || height > kMaxSize ||
        !FileUtils::CountFits(stream, width * height, WsCellRecordSize(version)))
    {
        WsLog("World::LoadWorld: grid of " + std::to_string(width) + " x " + std::to_string(height) + " refused");
        return false;
    }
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
