// The cave goblin village record: its population scan, its goblin list and its stored form.
#include "Source/Game/races/CaveGoblinVillage.h"

#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"

#include <algorithm>

// Keeps one village's record: it measures the open ground around the centre to set the goblin
// limit, drops goblins, and writes and reads the stored form. The scan is a flood fill spread over
// many calls, with its progress held in the scan fields, so the limit changes only if the caller
// keeps stepping it. Saving and loading share one field order, and older layouts lack the later
// fields. Scan progress is not stored, so loading resets it.
float CaveGoblinVillage::WarriorChanceOf(int32_t kind)
{
    switch (kind)
    {
    case kBarracks: return 0.8f;
    case kFarm: return 0.2f;
    case kGrave: return 0.5f;
    default: return 1.0f;
    }
}

void CaveGoblinVillage::Scan(float dt, int32_t radius, int32_t cap)
{
    const IGameWorld* world = IGameWorld::Of(CurrentWorld);
    if (!world)
        return;
    if (!scanRunning)
    {
        // The timer stands still while a scan runs, so the 10 s pass between the end of one scan
        // and the start of the next. It begins at 0, which lets the first scan start at once.
        scanTimer -= dt;
        if (scanTimer > 0.0f)
            return;
        scanTimer = kScanPeriod;
        scanRunning = true;
        scanCounter = 0;
        // The width stays fixed for the whole scan, because each queued index is x + y * scanWidth
        // and is split again with the same number.
        scanWidth = std::max(1, world->GetWidth());
        scanVisited.assign(static_cast<size_t>(scanWidth) * static_cast<size_t>(std::max(1, world->GetHeight())), 0);
        scanQueue.clear();
        scanHead = 0;
        // A centre off the grid has no start cell: the limit stays as it is and the next try waits
        // a full period.
        if (centre.x < 0 || centre.y < 0 || centre.x >= scanWidth || centre.y >= world->GetHeight())
        {
            scanRunning = false;
            return;
        }
        const int32_t start = centre.x + centre.y * scanWidth;
        // The centre is queued without the horizon and block tests, so a finished scan has counted
        // at least one cell.
        scanVisited[static_cast<size_t>(start)] = 1;
        scanQueue.push_back(start);
    }
    const int64_t radiusSq = static_cast<int64_t>(radius) * radius;
    const int32_t horizon = world->GetHorizonRow();
    for (int32_t taken = 0; taken < kScanCellsPerStep && scanHead < scanQueue.size(); ++taken)
    {
        // The read position moves on and nothing is erased, which makes the vector a first-in,
        // first-out queue.
        const int32_t index = scanQueue[scanHead++];
        ++scanCounter;
        const int32_t x = index % scanWidth;
        const int32_t y = index / scanWidth;
        for (int32_t dy = -1; dy <= 1; ++dy)
            for (int32_t dx = -1; dx <= 1; ++dx)
            {
                const int32_t nx = x + dx;
                const int32_t ny = y + dy;
                // Cells outside the grid would alias other cells' indices.
                if (nx < 0 || ny < 0 || nx >= scanWidth || ny >= world->GetHeight())
                    continue;
                const int32_t next = nx + ny * scanWidth;
                // The height is read from the world each time while the marks keep their size from
                // the scan's start, hence the size test before the lookup.
                if (static_cast<size_t>(next) >= scanVisited.size() || scanVisited[static_cast<size_t>(next)] != 0)
                    continue;
                const int64_t ex = static_cast<int64_t>(nx) - centre.x;
                const int64_t ey = static_cast<int64_t>(ny) - centre.y;
                if (ny < horizon || ex * ex + ey * ey > radiusSq ||
                    world->IsCellBlocked(nx, ny, false, false, InvalidCellPosition))
                    continue;
                // Marking on queueing, not on taking, keeps a cell with several open neighbours
                // from being queued and counted twice.
                scanVisited[static_cast<size_t>(next)] = 1;
                scanQueue.push_back(next);
            }
    }
    if (scanHead < scanQueue.size())
        return;
    // 130 cells give 130 / 25 = 5 goblins, and an earlier limit of 6 would stay 6. The cap is
    // applied last, so a lower cap than before does pull the limit down.
    limit = std::min(std::max({limit, scanCounter / kCellsPerGoblin, 0}), cap);
    scanRunning = false;
}

void CaveGoblinVillage::RemoveGoblin(uint64_t goblinId)
{
    std::erase(goblins, goblinId);
    // The count drops even if the id was not listed: a record loaded from before the goblin list
    // has a count but no ids.
    --count;
    if (count <= 0)
    {
        count = 0;
        goblins.clear();
    }
}

bool CaveGoblinVillage::Save(IByteStream& stream) const
{
    // Load reads in this same order. Each write stands before "&& ok", so a failure does not skip
    // the later writes but still makes the result false.
    bool ok = FileUtils::WriteRaw64(stream, id);
    ok = FileUtils::WriteRaw64(stream, mainBuildingId) && ok;
    ok = FileUtils::WriteInt(stream, centre.x) && ok;
    ok = FileUtils::WriteInt(stream, centre.y) && ok;
    ok = FileUtils::WriteInt(stream, count) && ok;
    ok = FileUtils::WriteInt(stream, limit) && ok;
    ok = FileUtils::WriteFloat32(stream, spawnTimer) && ok;
    ok = FileUtils::WriteRaw8(stream, firstFill ? 1 : 0) && ok;
    ok = FileUtils::WriteInt(stream, kind) && ok;
    ok = FileUtils::WriteFloat32(stream, warriorChance) && ok;
    ok = FileUtils::WriteInt(stream, skin) && ok;
    ok = box.Save(stream) && ok;
    ok = FileUtils::WriteInt(stream, static_cast<int32_t>(goblins.size())) && ok;
    for (uint64_t goblin : goblins)
        ok = FileUtils::WriteRaw64(stream, goblin) && ok;
    ok = FileUtils::WriteInt(stream, static_cast<int32_t>(store.size())) && ok;
    for (int32_t resource : store)
        ok = FileUtils::WriteInt(stream, resource) && ok;
    return ok;
}

int32_t CaveGoblinVillage::MinimumBytes(int32_t version)
{
    const int32_t idBytes = version >= SaveVersion::kObjectId64 ? 8 : 4;
    // Two ids, then centre, count and limit, spawn timer, fill flag, kind, warrior chance and box.
    // The oldest layout takes 8 + 45 = 53 bytes, the newest 16 + 45 + 12 = 73 with both lists
    // empty.
    int32_t bytes = 2 * idBytes + 4 * 4 + 4 + 1 + 4 + 4 + 16;
    if (version >= SaveVersion::kCaveGoblinVillageSkin)
        bytes += 4;
    if (version >= SaveVersion::kCaveGoblinVillageGoblins)
        bytes += 4;
    if (version >= SaveVersion::kCaveGoblinVillageStore)
        bytes += 4;
    return bytes;
}

bool CaveGoblinVillage::Load(IByteStream& stream, int32_t version)
{
    uint8_t fill = 0;
    if (!FileUtils::ReadId64(stream, id, version) || !FileUtils::ReadId64(stream, mainBuildingId, version) ||
        !FileUtils::ReadInt(stream, centre.x) || !FileUtils::ReadInt(stream, centre.y) ||
        !FileUtils::ReadInt(stream, count) || !FileUtils::ReadInt(stream, limit) ||
        !FileUtils::ReadFloat32(stream, spawnTimer) || !FileUtils::ReadRaw8(stream, fill) ||
        !FileUtils::ReadInt(stream, kind) || !FileUtils::ReadFloat32(stream, warriorChance))
        return false;
    firstFill = fill != 0;
    skin = -1;
    if (version >= SaveVersion::kCaveGoblinVillageSkin && !FileUtils::ReadInt(stream, skin))
        return false;
    if (!box.Load(stream, version))
        return false;
    goblins.clear();
    if (version >= SaveVersion::kCaveGoblinVillageGoblins)
    {
        int32_t n = 0;
        // The count comes from the stream, so it is checked before the resize; a negative one cast
        // to size_t would ask for a gigantic list.
        if (!FileUtils::ReadInt(stream, n) ||
            !FileUtils::CountFits(stream, n, version >= SaveVersion::kObjectId64 ? 8 : 4))
            return false;
        goblins.resize(static_cast<size_t>(n));
        for (uint64_t& goblin : goblins)
            if (!FileUtils::ReadId64(stream, goblin, version))
                return false;
    }
    store.clear();
    if (version >= SaveVersion::kCaveGoblinVillageStore)
    {
        int32_t n = 0;
        if (!FileUtils::ReadInt(stream, n) || !FileUtils::CountFits(stream, n, 4))
            return false;
        store.resize(static_cast<size_t>(n));
        for (int32_t& resource : store)
            if (!FileUtils::ReadInt(stream, resource))
                return false;
    }
    // An old queue would hold indices of another grid. With the timer at 0 a new scan starts on
    // the next step, and the loaded limit is its lower bound, under the cap.
    scanVisited.clear();
    scanQueue.clear();
    scanHead = 0;
    scanWidth = 1;
    scanRunning = false;
    scanCounter = 0;
    scanTimer = 0.0f;
    return true;
}
