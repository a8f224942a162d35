// The world save stream (grid, background, block names, areas, entities and lists) and the area
// files that hold one version word followed by that stream. Each section's writer stands beside
// its reader, in the order of the stream (the cells in WorldSaveCells.cpp); World::SaveWorld and
// World::LoadWorld call them in turn.
#include "Source/Game/world/World.h"

#include "Source/Game/items/Item.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/NeighbourMaskPass.h"
#include "Source/Game/world/WorldDefinitions.h"
#include "Source/Game/world/WorldEntityLists.h"
#include "Source/Game/world/WorldSaveFormat.h"
#include "Tarnex/portable/Portable.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "core/HashNoCaseSdbm.h"
#include "core/PropertyEnum.h"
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

using WorldSaveFormat::WsGet16;
using WorldSaveFormat::WsGet32;
using WorldSaveFormat::WsPut16;
using WorldSaveFormat::WsPut32;

namespace
{
// Limits of the save stream: a block-name table holds at most this many entries.
constexpr int32_t kMaxBlockNames = 5000;
constexpr const char* kLoadFailedText = "World::LoadWorld: Can`t load state for item '%s'";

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
    std::string text = kLoadFailedText;
    text.replace(text.find("%s"), 2, name.c_str());
    return text;
}
} // namespace

// ---- The stream ----

void World::SaveWorld(IByteStream& stream)
{
    // The cells are scanned first: the used bounds and the block-name table come before them.
    std::vector<uint8_t>& used = m_grid.savedIndices;
    m_grid.usedBounds = WorldSaveFormat::WsScanCells(m_grid, used);
    WsWriteAreaFront(stream, m_grid.usedBounds, m_level.startCell, m_level.variables);
    SaveBlockNames(stream, used);
    WorldSaveFormat::WsWriteCells(stream, m_grid);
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
    if (!WorldSaveFormat::WsReadGridSize(stream, version, kMaxSize, width, height))
        return false;
    SetGridSize(width, height);
    std::array<int32_t, 4> bounds{};
    NeighbourMaskPass masks(GetBlockTypes(), width);
    if (!WorldSaveFormat::WsReadCells(stream, version, width, height, WorldSaveFormat::WsBlockRemap(names),
                                      m_grid.cells, bounds, masks))
        return false;

    // The file keeps the regions' boxes only: each read region draws with its number, the one
    // it was carved with.
    m_level.parallaxRegionSets.clear();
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
    // The shop's cell is not stored: it is the cell of the shop the file brings, and the corner
    // when it brings none, as when the world was made.
    const ItemEntity* shop = FindItemEntity(Prop_shop);
    m_level.shopCell = shop ? CellPos{shop->GetCellPos().x, shop->GetCellPos().y} : CellPos{0, 0};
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
    // Errors, so that the running game's log keeps them (it drops warnings).
    if (saved == engFileSys::SaveResult::kNotOpened)
        CoreServices::Log(CoreServices::kError, "World::SaveToFile: cannot create '" + path + ".tmp'");
    else if (saved == engFileSys::SaveResult::kNotWritten)
        CoreServices::Log(CoreServices::kError, "World::SaveToFile: cannot write '" + path + "'");
    else if (saved == engFileSys::SaveResult::kNotReplaced)
        CoreServices::Log(CoreServices::kError, "World::SaveToFile: cannot replace '" + path + "'");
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
