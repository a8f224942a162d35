// The creatures' block of the world file: the living creatures as self-delimiting records, the
// species' spawning states in their fixed order, the waves' record and the end marker.
// The hosted game's wave record and the beetle biome's state follow the waves; their registered
// readers know the versions that carry them.
#include "Source/Game/creatures/Creature.h"
#include "Source/Game/creatures/HostedWavesRecord.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/creatures/MonstersWaves.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
bool BlockIsNaN(const vec2f& v) { return std::isnan(v.x) || std::isnan(v.y); }

// Clears the record list when a block's load ends, however it ends.
class BlockLoadingScope
{
public:
    BlockLoadingScope(std::vector<Creature*>& records, bool& loading) : m_records(records), m_loading(loading)
    {
        m_records.clear();
        m_loading = true;
    }
    ~BlockLoadingScope()
    {
        m_records.clear();
        m_loading = false;
    }
    BlockLoadingScope(const BlockLoadingScope&) = delete;
    BlockLoadingScope& operator=(const BlockLoadingScope&) = delete;

private:
    std::vector<Creature*>& m_records;
    bool& m_loading;
};
} // namespace

std::vector<MonstersManager::SpawnStateEntry>& MonstersManager::SpawnStates()
{
    static std::vector<SpawnStateEntry> s_states;
    return s_states;
}

void MonstersManager::RegisterSpawnState(SpawnStateOrder order, int32_t readAbove, SaveSpawnStateFn save,
                                         LoadSpawnStateFn load)
{
    std::vector<SpawnStateEntry>& states = SpawnStates();
    std::erase_if(states, [order](const SpawnStateEntry& entry) { return entry.order == order; });
    states.push_back({order, readAbove, save, load});
    std::sort(states.begin(), states.end(),
              [](const SpawnStateEntry& a, const SpawnStateEntry& b) { return a.order < b.order; });
}

void MonstersManager::ClearSpawnStates() { SpawnStates().clear(); }

int32_t MonstersManager::SavedIndexOf(const Creature* creature) const
{
    if (!creature)
        return -1;
    int32_t index = 0;
    for (const Creature* saved : m_creatures)
    {
        if (saved->IsRemovalArmed())
            continue;
        if (saved == creature)
            return index;
        ++index;
    }
    return -1;
}

Creature* MonstersManager::CreatureForSavedIndex(int32_t index) const
{
    const std::vector<Creature*>& list = m_loadingBlock ? m_loadedRecords : m_creatures;
    if (index < 0 || static_cast<size_t>(index) >= list.size())
        return nullptr;
    return list[static_cast<size_t>(index)];
}

bool MonstersManager::SaveState(IByteStream& stream) const
{
    std::vector<Creature*> saved;
    for (Creature* creature : m_creatures)
        if (!creature->IsRemovalArmed())
            saved.push_back(creature);
    bool ok = FileUtils::WriteInt(stream, static_cast<int32_t>(saved.size()));
    for (Creature* creature : saved)
    {
        const int start = FileUtils::BeginRecord(stream);
        ok = start >= 0 && ok;
        ok = FileUtils::WriteString(stream, std::string(creature->GetCreatureName().Text().c_str())) && ok;
        creature->SaveState(stream);
        FileUtils::PatchInt(stream, start);
    }
    for (const SpawnStateEntry& entry : SpawnStates())
        ok = entry.save(stream) && ok;
    ok = MonstersWaves::Instance()->SaveState(stream) && ok;
    if (HostedWavesRecord::save)
        ok = HostedWavesRecord::save(stream) && ok;
    if (s_biomeSave)
        ok = s_biomeSave(stream) && ok;
    return FileUtils::WriteInt(stream, FileUtils::kEndMarker) && ok;
}

bool MonstersManager::LoadState(IByteStream& stream)
{
    // The creatures of the world read over leave the scene: each loaded record brings its own
    // object under the same id, and a switched-off copy would stay beside it.
    while (!m_creatures.empty())
    {
        Creature* creature = m_creatures.back();
        RemoveAt(m_creatures.size() - 1);
        GameObject::Destroy(creature);
    }
    // The monsters the start menu dropped go too.
    for (const std::unique_ptr<SafeRef<Creature>>& dropped : m_menuDropped)
        if (Creature* creature = dropped->Get())
        {
            creature->OnRemoved();
            creature->SetActive(false);
            GameObject::Destroy(creature);
        }
    m_menuDropped.clear();
    const int version = FileUtils::GetLoadVersion();
    BlockLoadingScope loading(m_loadedRecords, m_loadingBlock);

    int32_t count = 0;
    // A record holds at least its end offset and a kind name of one byte.
    if (!FileUtils::ReadInt(stream, count) || !FileUtils::CountFits(stream, count, 9))
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        int end = 0;
        std::string kind;
        if (!FileUtils::ReadRecordEnd(stream, end) || !FileUtils::ReadString(stream, kind))
            return false;
        Creature* creature = CreateCreature(String(kind.c_str()), vec2i(0, 0), false, nullptr);
        if (!creature)
        {
            CoreServices::Log(CoreServices::kError, "MonstersManager::LoadState: object is unavailable '" + kind + "'");
            m_loadedRecords.push_back(nullptr);
            if (!FileUtils::SkipToRecordEnd(stream, end))
                return false;
            continue;
        }
        if (!creature->LoadState(stream))
        {
            CoreServices::Log(CoreServices::kError,
                              "MonstersManager::LoadState: Can`t load state for item '" + kind + "'");
            m_loadedRecords.push_back(creature);
            if (!FileUtils::SkipToRecordEnd(stream, end))
                return false;
            continue;
        }
        creature->ApplySkin();
        if (creature->GetState() == AI::kStateDead || creature->IsRemovable() || BlockIsNaN(creature->GetVelocity()) ||
            BlockIsNaN(creature->GetPosition()))
        {
            CoreServices::Log(CoreServices::kError,
                              "remove NaN creature: " + std::to_string(creature->GetCreatureName().Hash()) + ".");
            m_loadedRecords.push_back(nullptr);
            // It was made last.
            if (!m_creatures.empty() && m_creatures.back() == creature)
                RemoveAt(m_creatures.size() - 1);
        }
        else
            m_loadedRecords.push_back(creature);
        // A record read short or long still ends where its offset says, so the next one is found.
        if (stream.Tell() != end && !FileUtils::SkipToRecordEnd(stream, end))
            return false;
    }

    // The records come in the registry's order, which its removals shuffle (the last creature
    // takes a removed one's place); the scene runs its objects in the order they were made, which
    // their saved ids keep.
    if (GameObjectManager* objects = GameObjectManager::InstanceIfExists())
        objects->OrderByIds(std::vector<GameObject*>(m_loadedRecords.begin(), m_loadedRecords.end()));

    // The builds before the species and waves kept an empty block: no record, then the end
    // marker at once. No species' state begins with those bytes (a state opens with a flag byte),
    // so such a block reads as empty and the world keeps its fresh states.
    if (count == 0)
    {
        const int at = stream.Tell();
        int32_t marker = 0;
        if (FileUtils::ReadInt(stream, marker) && marker == FileUtils::kEndMarker)
            return true;
        stream.Seek(at, 0);
    }
    for (const SpawnStateEntry& entry : SpawnStates())
        if (version > entry.readAbove && !entry.load(stream))
            return false;
    if (!MonstersWaves::Instance()->LoadState(stream))
        return false;
    if (HostedWavesRecord::load && !HostedWavesRecord::load(stream))
        return false;
    if (s_biomeLoad && !s_biomeLoad(stream))
        return false;
    int32_t marker = 0;
    return FileUtils::ReadInt(stream, marker);
}
