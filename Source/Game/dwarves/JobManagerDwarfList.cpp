// The job manager's list of dwarves as dwarves: it makes, counts, names, equips, alarms, saves and
// loads them, and its constructor and destructor own the template dwarf. These members live beside
// the dwarves because they call the dwarf's own methods; the job pass itself reaches a dwarf only
// through ITaskWorker.
#include "Source/Game/ai/AIManager.h"

#include "Source/Game/ai/ColonyDebugLog.h"
#include "Source/Game/dwarves/Skills.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/net/HLK_ImportResourcesManager.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Tarnex/src/IEngine.h"
#include "core/FileUtils.h"
#include "framework/engBaseObject.h"

#include <algorithm>

namespace
{
// The room the job pass's lists of a frame take at once (groups let go in an upkeep, the views of
// the dropped items): a working colony's worth, so that they seldom grow while it works.
constexpr size_t kGroupsLetGoRoom = 256;
constexpr size_t kDropViewsRoom = 256;
} // namespace

AIManager::AIManager()
{
    m_groupsLetGo.reserve(kGroupsLetGoRoom);
    m_dropViews.reserve(kDropViewsRoom);
    // A new colony: what the debug log noted of the last one's dwarves and drops goes.
    ColonyDebugLog::Reset();
    // A new colony also starts a new exchange with a hosted game's shared stock.
    HLK_ImportResourcesManager::Create(this);
    Init();
}

AIManager::~AIManager()
{
    // The template dwarf leaves while the manager is whole: its destructor reports to the manager.
    ReleaseStoragePathState();
    IEngine* engine = engGetEngine();
    for (int32_t image : m_clouds)
        if (engine && image >= 0)
            engine->ReleaseImage(image);
    HLK_ImportResourcesManager::Destroy(this);
}

ITaskWorker* AIManager::AsTaskWorker(Worker* worker) { return worker; }

Worker* AIManager::CreateWorker(bool female)
{
    auto* worker = new Worker(String(female ? kFemaleWorkerDefinition : kWorkerDefinition), CurrentWorld);
    worker->LoadParams();
    worker->SetMonkKind(Worker::kMonkNone);
    AddWorker(worker);
    if (CountLivingWorkers() > m_recordedWorkers)
    {
        ++m_recordedWorkers;
        StartDance();
    }
    return worker;
}

Worker* AIManager::SpawnWorker(const CellPos& cell, bool female)
{
    Worker* worker = CreateWorker(female);
    worker->SetCell(cell.x, cell.y);
    return worker;
}

int32_t AIManager::CountLivingWorkers() const
{
    return static_cast<int32_t>(std::count_if(m_workers.begin(), m_workers.end(),
                                              [](const Worker* w) { return w->IsAlive() && !w->IsHeld(); }));
}

bool AIManager::HasLivingWorker() const
{
    return std::any_of(m_workers.begin(), m_workers.end(),
                       [](const Worker* w) { return w->IsAlive() && !w->IsHeld(); });
}

void AIManager::StartDance()
{
    // Indexed: a reaction may change the list.
    for (size_t i = 0; i < m_workers.size(); ++i)
        if (m_workers[i]->IsAlive())
            m_workers[i]->Dance();
}

void AIManager::ResetForStartMenu(bool keepJobs)
{
    for (Worker* worker : m_workers)
        worker->SetControlled(false);
    if (keepJobs)
        return;
    // From the back: each removal clears its cell's marks once no other job is left there.
    while (!m_tasks.empty())
        RemoveTask(m_tasks.back().Get());
}

bool AIManager::SaveWorkerEntries(IByteStream& stream) const
{
    bool ok = FileUtils::WriteInt(stream, static_cast<int32_t>(m_workers.size()));
    for (Worker* worker : m_workers)
    {
        ok = FileUtils::WriteString(stream, worker->GetDwarfName()) && ok;
        if (s_saveWorkerState)
            ok = s_saveWorkerState(stream, *worker) && ok;
    }
    return ok;
}

bool AIManager::LoadWorkerEntries(IByteStream& stream, std::vector<Worker*>& read)
{
    int32_t count = 0;
    // A name takes at least its length word.
    if (!FileUtils::ReadInt(stream, count) || !FileUtils::CountFits(stream, count, 4))
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        std::string name;
        if (!FileUtils::ReadString(stream, name))
            return false;
        const bool female = std::find(m_femaleNames.begin(), m_femaleNames.end(), name) != m_femaleNames.end();
        Worker* worker = CreateWorker(female);
        worker->SetDwarfName(name);
        read.push_back(worker);
        if (s_loadWorkerState && !s_loadWorkerState(stream, *worker))
            return false;
        // A dwarf that died for good does not come back with the game.
        if (!worker->IsAlive() && !worker->IsWaitingToRespawn())
        {
            RemoveWorker(worker);
            read.back() = nullptr;
            // The object manager deletes what it holds; without one the dwarf is nobody's.
            if (GameObjectManager::InstanceIfExists())
                GameObject::Destroy(worker);
            else
                delete worker;
        }
    }
    return true;
}

void AIManager::DeleteWorkers()
{
    GameObjectManager* scene = GameObjectManager::InstanceIfExists();
    while (!m_workers.empty())
    {
        Worker* worker = m_workers.back();
        RemoveWorker(worker);
        // Out of the scene now, its children marked destroyed and let go: left for the next
        // cleanup pass it would stand beside the loaded dwarf of its id and report its end to the
        // loaded world's managers.
        if (scene)
            scene->RemoveObject(worker);
        if (!worker->IsExternallyOwned())
            delete worker;
    }
}

bool AIManager::AnyWorkerWaitingToRespawn() const
{
    return std::any_of(m_workers.begin(), m_workers.end(), [](const Worker* w) { return w->IsWaitingToRespawn(); });
}

void AIManager::WithdrawFromOthers(CharTask* task, Worker* taker)
{
    if (!task)
        return;
    const ExPair* own = taker ? taker->GetAssignment() : nullptr;
    const int32_t negated = own ? -own->word : 0;
    for (size_t i = 0; i < m_workers.size(); ++i)
        if (m_workers[i] != taker)
            m_workers[i]->GiveUpTakenJob(task, negated);
}

Worker* AIManager::FindIdleDwarfAt(const CellPos& cell, const Worker* asking) const
{
    for (Worker* other : m_workers)
        if (other != asking && other->IsAlive() && !other->IsUnavailable() &&
            other->GetOccupiedCell() == vec2i(cell.x, cell.y) && other->GetActivity() != Worker::kActivityStepAside &&
            !AI::IsActiveMovementState(other->GetState()))
            return other;
    return nullptr;
}

Worker* AIManager::NewWorker(const String& kind) { return new Worker(kind, CurrentWorld); }

AI* AIManager::AsCreature(Worker* worker) { return worker; }

int32_t AIManager::GenderOf(const Worker* worker) { return worker ? worker->GetGender() : 0; }

void AIManager::GiveSkill(Worker* worker, const std::string& skill, float value)
{
    worker->GetSkills().Improve(skill, nullptr, value);
}

void AIManager::CopyQueuedDwarf(Worker* worker, const QueuedDwarf& record)
{
    worker->SetNameText(record.name);
    for (const auto& [skill, value] : record.skills)
        worker->GetSkills().Improve(skill, nullptr, value);
}

void AIManager::EquipWorker(Worker* worker, int32_t resource) { worker->Equip(resource, -1); }

void AIManager::NameWorker(Worker* worker, int32_t index, const std::string& text)
{
    worker->SetNameIndex(index);
    worker->SetNameText(text);
}

void AIManager::RequestOwnPaths(Worker* worker) { worker->RequestStoragePaths(); }

void AIManager::AlarmWorker(Worker* worker) { worker->Dance(); }

std::vector<std::string> AIManager::SkillDefinitionNames()
{
    Skills::EnsureDefinitions();
    std::vector<std::string> names;
    for (const auto& definition : Skills::GetDefinitions())
        names.push_back(definition->name);
    return names;
}
