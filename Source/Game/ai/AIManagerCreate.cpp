// The making of new dwarves: colony dwarves of this player and the replicas of other players'.
#include "Source/Game/ai/AI.h"
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/world/World.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"
#include "core/XmlLoader.h"
#include "core/XmlParam.h"

#include <algorithm>
#include <cstring>

namespace
{
// The value of "params/ai" that makes a creature definition a colony dwarf.
constexpr const char* kWorkerAi = "worker";
// The skill value a new dwarf's random profession starts at.
constexpr float kProfessionValue = 10.0f;
// The radius (cells) the world reveals around a new dwarf.
constexpr int32_t kRevealRadius = 5;

const TiXmlElement* FindDefinition(const String& kind)
{
    TiXmlElement* const* found = XmlLoader::Instance()->creatureIndex.Find(HashString(kind));
    return found ? *found : nullptr;
}
} // namespace

int32_t AIManager::PickStartingItem(int32_t property, int32_t itemClass, bool female)
{
    std::vector<int32_t> candidates;
    for (const VoduvResource* resource : VoduvResource::ListWithProperty(property))
    {
        if (!resource->enabled || (itemClass >= 0 && resource->itemClass != itemClass))
            continue;
        if (!female && resource->HasProperty(Prop_female))
            continue;
        candidates.push_back(resource->index);
    }
    if (candidates.empty())
        return -1;
    return candidates[static_cast<size_t>(Random::Int(static_cast<int>(candidates.size())))];
}

void AIManager::PickStartingHelmet(Worker* worker)
{
    // Every enabled helmet plus one entry (-1) for none.
    std::vector<int32_t> candidates;
    for (const VoduvResource* resource : VoduvResource::ListWithProperty(Prop_base_helmet))
        if (resource->enabled)
            candidates.push_back(resource->index);
    candidates.push_back(-1);
    int32_t pick = candidates[static_cast<size_t>(Random::Int(static_cast<int>(candidates.size())))];
    while (candidates.size() > 1 && pick == m_lastStartingHelmet)
        pick = candidates[static_cast<size_t>(Random::Int(static_cast<int>(candidates.size())))];
    m_lastStartingHelmet = pick;
    if (pick >= 0)
        EquipStarting(worker, pick);
}

Worker* AIManager::BuildWorker(const String& kind)
{
    if (!FindDefinition(kind))
        return nullptr;
    Worker* worker = NewWorker(kind);
    AsCreature(worker)->LoadParams();
    return worker;
}

Worker* AIManager::CreateWorker(const String& kind, const CellPos& cell, bool start)
{
    const TiXmlElement* definition = FindDefinition(kind);
    if (!definition || XmlParam::ReadString(definition, "params/ai", String()) != String(kWorkerAi))
        return nullptr;
    Worker* worker = BuildWorker(kind);
    if (!worker)
        return nullptr;
    AI* creature = AsCreature(worker);
    const bool biome = GameSession::IsBiome();

    // A profession: a queued lobby dwarf in a biome game of the older lobby, else one random skill.
    bool named = false;
    if (const std::vector<std::string> skills = SkillDefinitionNames(); !skills.empty())
    {
        if (biome && GameSession::HasOlderLobby() && !m_lobbyQueue.empty())
        {
            const size_t at = static_cast<size_t>(Random::Int(static_cast<int>(m_lobbyQueue.size())));
            CopyQueuedDwarf(worker, m_lobbyQueue[at]);
            named = !m_lobbyQueue[at].name.empty();
            m_lobbyQueue.erase(m_lobbyQueue.begin() + static_cast<std::ptrdiff_t>(at));
        }
        else
        {
            GiveSkill(worker, skills[static_cast<size_t>(Random::Int(static_cast<int>(skills.size())))],
                      kProfessionValue);
        }
    }

    creature->SetCell(cell.x, cell.y);
    ++m_record.dwarfNumberCounter;
    AddWorker(worker);

    const bool female = GenderOf(worker) == 1;
    if (!biome)
    {
        PickStartingHelmet(worker);
        if (const int32_t cloth = PickStartingItem(Prop_base_cloth, 1, female); cloth >= 0)
            EquipStarting(worker, cloth);
    }
    if (const int32_t weapon = PickStartingItem(Prop_base_weapon, -1, true); weapon >= 0)
        EquipStarting(worker, weapon);
    if (const int32_t cloth = PickStartingItem(Prop_base_cloth, 2, female); cloth >= 0)
        EquipStarting(worker, cloth);

    // A new dwarf that makes the colony larger than recorded startles everyone who can react.
    int32_t living = 0;
    for (Worker* each : m_workers)
    {
        const AI* other = AsCreature(each);
        if (other->IsCreatureActive() && other->GetState() != AI::kStateDead && !other->IsDead())
            ++living;
    }
    if (m_recordedWorkers < living)
    {
        ++m_recordedWorkers;
        // Indexed: a reaction may change the list.
        for (size_t i = 0; i < m_workers.size(); ++i)
            if (!AsCreature(m_workers[i])->IsUnavailable())
                AlarmWorker(m_workers[i]);
    }

    if (!biome && !named)
    {
        const std::vector<std::string>& names = female ? m_femaleNames : m_maleNames;
        // An empty list (either one) leaves nothing to draw from: the dwarf asks who it is.
        if (m_maleNames.empty() || names.empty())
            NameWorker(worker, -1, kNamelessWorker);
        else
            NameWorker(worker, Random::Int(static_cast<int>(names.size())), std::string());
    }

    // The dwarf keeps no start flag of its own yet (the dwarves' network part brings it).
    (void)start;
    RequestOwnPaths(worker);

    if (World* world = CurrentWorld)
        world->RevealCells(cell, kRevealRadius);
    return worker;
}

Worker* AIManager::SpawnWorker(bool female, const CellPos& cell, uint64_t id, const Color3i& colour, int32_t owner,
                               bool start, int32_t nameIndex)
{
    Worker* worker = BuildWorker(String(female ? kFemaleWorkerDefinition : kWorkerDefinition));
    if (!worker)
        return nullptr;
    AI* creature = AsCreature(worker);
    if (BaseIdentifierItem* identity = creature->GetIdentity())
        identity->SetIdentifier(id);
    else
        creature->SetIdentity(new BaseIdentifierItem(id));
    if (nameIndex != -1)
        NameWorker(worker, nameIndex, std::string());
    m_remoteWorkers.push_back(worker);
    m_remoteInfo.push_back(RemoteWorkerInfo{worker, owner, colour, start});
    // The copy follows its owner through this manager's copy step; the object manager's full
    // dwarf update would run jobs and needs on it.
    creature->SetUpdatedByOwner(true);
    creature->SetCell(cell.x, cell.y);
    return worker;
}

void AIManager::RemoveRemoteWorker(Worker* worker)
{
    std::erase(m_remoteWorkers, worker);
    std::erase_if(m_remoteInfo, [worker](const RemoteWorkerInfo& info) { return info.worker == worker; });
}

const AIManager::RemoteWorkerInfo* AIManager::FindRemoteInfo(const Worker* worker) const
{
    for (const RemoteWorkerInfo& info : m_remoteInfo)
        if (info.worker == worker)
            return &info;
    return nullptr;
}

void AIManager::EquipStarting(Worker* worker, int32_t resource)
{
    // The piece comes into the stock first: equipping takes it from there.
    if (World* world = CurrentWorld)
        world->ChangeResourceStock(resource, 1, true);
    EquipWorker(worker, resource);
}
