// The hive records: the lookup, the generator's new hives, the list's reset and its record in the
// creature block.
#include "Source/Game/races/BeetleHiveRegistry.h"
#include "Source/Game/world/WorldTypes.h"

#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/races/Beetle.h"
#include "Source/Game/races/BeetleBiomeWorld.h"
#include "Source/Game/races/BeetleChild.h"
#include "Source/Game/races/BeetleEgg.h"
#include "Source/Game/races/BeetleQueen.h"
#include "Source/Game/races/CreatureRecordVersions.h"
#include "Source/Game/world/LevelConfig.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"

#include <algorithm>
#include <cmath>

namespace
{
// The list follows the waves' record in the creature block; the reader gates it by version.
[[maybe_unused]] const bool s_hiveState =
    (MonstersManager::SetBiomeState(&BeetleHiveRegistry::SaveState, &BeetleHiveRegistry::LoadState), true);

// The object with the network id among the attackables, taken as the class; null when none.
template <class T>
T* FindHiveMember(uint64_t id)
{
    if (id == 0)
        return nullptr;
    const EnemyManager* enemies = EnemyManager::InstanceIfExists();
    return enemies ? dynamic_cast<T*>(enemies->FindById(id)) : nullptr;
}

uint64_t HiveMemberId(const IEnemyBase* object) { return object ? object->GetNetworkId() : 0; }

// Reads a count of ids and the ids, appending those that resolve to a member of this hive. A
// member that names another hive, or one listed already, is left out: it would leave only its own
// hive's list (once) when it goes, and the list would keep a pointer to it.
template <class T>
bool ReadHiveMembers(IByteStream& stream, uint64_t hiveId, std::vector<T*>& out)
{
    int32_t count = 0;
    if (!FileUtils::ReadInt(stream, count))
        return false;
    const int idBytes = FileUtils::GetLoadVersion() >= SaveVersion::kObjectId64 ? 8 : 4;
    if (!FileUtils::CountFits(stream, count, idBytes))
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        uint64_t id = 0;
        if (!FileUtils::ReadId64(stream, id))
            return false;
        T* member = FindHiveMember<T>(id);
        if (member && member->GetHiveId() == hiveId && std::find(out.begin(), out.end(), member) == out.end())
            out.push_back(member);
    }
    return true;
}

template <class T>
bool WriteHiveMembers(IByteStream& stream, const std::vector<T*>& members)
{
    bool ok = FileUtils::WriteInt(stream, static_cast<int32_t>(members.size()));
    for (const T* member : members)
        ok = FileUtils::WriteRaw64(stream, HiveMemberId(member)) && ok;
    return ok;
}
} // namespace

void BeetleHive::RemoveEgg(const BeetleEgg* egg)
{
    const auto at = std::find(eggs.begin(), eggs.end(), egg);
    if (at == eggs.end())
        return;
    const auto index = static_cast<int32_t>(at - eggs.begin());
    eggs.erase(at);
    if (index < selectedEgg)
        --selectedEgg;
}

void BeetleHive::RemoveChild(const BeetleChild* child)
{
    const auto at = std::find(children.begin(), children.end(), child);
    if (at == children.end())
        return;
    *at = children.back();
    children.pop_back();
}

BeetleHive* BeetleHiveRegistry::FindHive(uint64_t id)
{
    for (BeetleHive& hive : s_hives)
        if (hive.id == id)
            return &hive;
    return nullptr;
}

int32_t BeetleHiveRegistry::EggLimitFor(float distance)
{
    // Single precision throughout, as the limit was always computed: 200 cells give 29, not 30.
    const float limit = distance * kEggLimitFactor + kEggLimitBase;
    return static_cast<int32_t>(limit);
}

BeetleHive& BeetleHiveRegistry::AddHive(const vec2f& point, bool main)
{
    BeetleHive hive;
    hive.cell =
        vec2i(static_cast<int32_t>(std::floor(point.x + 0.5f)), static_cast<int32_t>(std::floor(point.y + 0.5f)));
    hive.id = Beetle::MakeNestId();
    hive.main = main;
    vec2i home(0, 0);
    if (const IGameWorld* world = IGameWorld::Of(CurrentWorld))
        home = vec2i(world->GetHomeCell().x, world->GetHomeCell().y);
    const int64_t dx = static_cast<int64_t>(hive.cell.x) - home.x;
    const int64_t dy = static_cast<int64_t>(hive.cell.y) - home.y;
    const float distance = std::sqrt(static_cast<float>(dx * dx + dy * dy));
    hive.eggLimit = EggLimitFor(distance);
    s_hives.push_back(hive);
    return s_hives.back();
}

bool BeetleHiveRegistry::IsPvpLevel()
{
    const LevelConfig* level = LevelConfig::InstanceIfExists();
    return level && level->Has("params/pvp");
}

bool BeetleHiveRegistry::IsPlayerIndex(int32_t index)
{
    const size_t players = std::max<size_t>(2, BeetleBiomeWorld::StartPointCount(CurrentWorld));
    return index >= 0 && static_cast<size_t>(index) < players;
}

void BeetleHiveRegistry::Reset()
{
    s_hives.clear();
    s_wakeTimer = 0.0f;
}

// ---- The record ----

bool BeetleHiveRegistry::SaveState(IByteStream& stream)
{
    bool ok = FileUtils::WriteInt(stream, static_cast<int32_t>(s_hives.size()));
    for (const BeetleHive& hive : s_hives)
    {
        ok = FileUtils::WriteInt(stream, hive.owner) && ok;
        ok = FileUtils::WriteRaw8(stream, hive.active ? 1 : 0) && ok;
        ok = FileUtils::WriteRaw8(stream, hive.main ? 1 : 0) && ok;
        ok = FileUtils::WriteRaw8(stream, hive.warriorLost ? 1 : 0) && ok;
        ok = FileUtils::WriteRaw64(stream, hive.id) && ok;
        ok = FileUtils::WriteInt(stream, hive.cell.x) && ok;
        ok = FileUtils::WriteInt(stream, hive.cell.y) && ok;
        ok = FileUtils::WriteFloat32(stream, hive.reserved) && ok;
        ok = FileUtils::WriteInt(stream, hive.livingChildren) && ok;
        ok = FileUtils::WriteInt(stream, hive.eggLimit) && ok;
        ok = FileUtils::WriteFloat32(stream, hive.hatchTimer) && ok;
        ok = FileUtils::WriteInt(stream, hive.selectedEgg) && ok;
        ok = FileUtils::WriteRaw8(stream, hive.raid ? 1 : 0) && ok;
        ok = FileUtils::WriteFloat32(stream, hive.raidTimer) && ok;
        ok = FileUtils::WriteInt(stream, hive.growthStage) && ok;
        ok = FileUtils::WriteFloat32(stream, hive.growthPeriod) && ok;
        ok = FileUtils::WriteFloat32(stream, hive.growthTimer) && ok;
        ok = FileUtils::WriteRaw64(stream, HiveMemberId(hive.queen)) && ok;
        ok = WriteHiveMembers(stream, hive.eggs) && ok;
        ok = WriteHiveMembers(stream, hive.children) && ok;
    }
    return ok;
}

bool BeetleHiveRegistry::LoadState(IByteStream& stream)
{
    const int version = FileUtils::GetLoadVersion();
    // Files before the list, and this project's own files written before the beetle biome, hold
    // none: the fresh list stays.
    if (version < SaveVersion::kBeetleHiveListBegin ||
        (version >= SaveVersion::kBeetleHivesMissing && version < SaveVersion::kBeetleHives))
        return true;
    // A block that ends here holds neither the multiplayer waves' record nor a list (no hive count
    // can be the end marker): the fresh list stays, and the marker is left for the block's reader.
    const int at = stream.Tell();
    int32_t next = 0;
    const bool ends = FileUtils::ReadInt(stream, next) && next == FileUtils::kEndMarker;
    stream.Seek(at, 0);
    if (ends)
        return true;
    // Such a file holds the multiplayer waves' record first, which nothing reads yet: refused
    // rather than read as a hive list.
    if (version >= SaveVersion::kMultiplayerWavesRecord && version < SaveVersion::kBeetleHivesMissing)
    {
        CoreServices::Log(CoreServices::kError,
                          "BeetleHiveRegistry::LoadState: the multiplayer waves' record before the hives is not read");
        return false;
    }
    s_hives.clear();
    int32_t count = 0;
    if (!FileUtils::ReadInt(stream, count))
        return false;
    const int idBytes = version >= SaveVersion::kObjectId64 ? 8 : 4;
    // The smallest hive: the fixed fields, its id and the queen's, and the two empty lists' counts.
    const int hiveBytes = 4 + 3 + 8 + 4 * 5 + 1 + 4 * 4 + 2 * idBytes + 2 * 4;
    if (!FileUtils::CountFits(stream, count, hiveBytes))
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        BeetleHive hive;
        uint8_t active = 0, main = 0, warrior = 0, raid = 0;
        uint64_t queen = 0;
        if (!FileUtils::ReadInt(stream, hive.owner) || !FileUtils::ReadRaw8(stream, active) ||
            !FileUtils::ReadRaw8(stream, main) || !FileUtils::ReadRaw8(stream, warrior) ||
            !FileUtils::ReadId64(stream, hive.id) || !FileUtils::ReadInt(stream, hive.cell.x) ||
            !FileUtils::ReadInt(stream, hive.cell.y) || !FileUtils::ReadFloat32(stream, hive.reserved) ||
            !FileUtils::ReadInt(stream, hive.livingChildren) || !FileUtils::ReadInt(stream, hive.eggLimit) ||
            !FileUtils::ReadFloat32(stream, hive.hatchTimer) || !FileUtils::ReadInt(stream, hive.selectedEgg) ||
            !FileUtils::ReadRaw8(stream, raid) || !FileUtils::ReadFloat32(stream, hive.raidTimer) ||
            !FileUtils::ReadInt(stream, hive.growthStage) || !FileUtils::ReadFloat32(stream, hive.growthPeriod) ||
            !FileUtils::ReadFloat32(stream, hive.growthTimer) || !FileUtils::ReadId64(stream, queen))
            return false;
        hive.active = active != 0;
        hive.main = main != 0;
        hive.warriorLost = warrior != 0;
        hive.raid = raid != 0;
        hive.queen = FindHiveMember<BeetleQueen>(queen);
        if (hive.queen && hive.queen->GetHiveId() != hive.id)
            hive.queen = nullptr;
        if (!ReadHiveMembers(stream, hive.id, hive.eggs) || !ReadHiveMembers(stream, hive.id, hive.children))
            return false;
        s_hives.push_back(std::move(hive));
    }
    return true;
}
