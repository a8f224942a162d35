// The job manager: its list of dwarves and jobs, the jobs' cell index, the cost of a job for a dwarf,
// holding a job, and the build and shelter tests. The members that call the dwarf's own methods live
// beside the dwarves (dwarves/JobManagerDwarfList.cpp).
#include "Source/Game/ai/AIManager.h"

#include "Source/Game/ai/AI.h"
#include "Source/Game/ai/ITaskPortals.h"
#include "Source/Game/ai/ITaskWorker.h"
#include "Source/Game/ai/PathCellAnswers.h"
#include "Source/Game/ai/PathContainer.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/IRoomRegistry.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/World.h"
#include "Tarnex/portable/Portable.h"
#include "Tarnex/src/IEngine.h"
#include "core/Config.h"
#include "core/DataFileReport.h"
#include "core/PropertyEnum.h"
#include "core/TextFields.h"
#include "core/UpdateTrace.h"
#include "core/XmlParam.h"
#include "framework/engBaseObject.h"
#include "framework/engDateTime.h"
#include "framework/engDraw.h"
#include "framework/engTextFile.h"
#include "framework/engXml.h"

#include <algorithm>
#include <cstdlib>

namespace
{
// The level kind of the throne rule, the squared cell distance around the throne it covers and
// the cell flag of the cells it guards.
constexpr int32_t kThroneLevelKind = 6;
constexpr int64_t kThroneReach = 100;
constexpr uint16_t kThroneGuardFlag = 0x100;
// The empty job lists of dwarves kept for the colony (KeepWorkerLists).
constexpr size_t kKeptJobWorkerLists = 128;

int32_t SquaredDistance(const CellPos& a, const CellPos& b)
{
    const int64_t dx = static_cast<int64_t>(a.x) - b.x;
    const int64_t dy = static_cast<int64_t>(a.y) - b.y;
    return static_cast<int32_t>(std::min<int64_t>(dx * dx + dy * dy, INT32_MAX));
}

// What the cost of a job reads of a path result: whether the search reached its goal (a partial
// path toward it does not count), the length the search measured along its points, and the cells
// where the path begins and ends.
bool PathFound(const PathContainer& path) { return path.found != 0 && !path.GetPoints().empty(); }

int32_t PathLength(const PathContainer& path) { return path.length; }

vec2i PathBegin(const PathContainer& path)
{
    const PathPoint* first = path.GetPointAt(0);
    return first ? first->Cell() : vec2i(0, 0);
}

vec2i PathEnd(const PathContainer& path)
{
    const PathPoint* last = path.GetLastPoint();
    return last ? last->Cell() : vec2i(0, 0);
}

CellPos ToCell(const vec2i& at) { return CellPos{at.x, at.y}; }

// One names file: a name a line, spaces (only) cut from both ends, empty lines kept.
void ReadNames(const char* path, std::vector<std::string>& names)
{
    names.clear();
    engTextFile file{std::string(path), engFile::kRead};
    if (!file.IsOpen())
        return;
    DataFileReport report(path);
    bool named = false;
    std::string line;
    while (!file.IsEOF())
    {
        file.ReadLine(line, -1);
        const size_t first = line.find_first_not_of(' ');
        if (first == std::string::npos)
            line.clear();
        else
            line = line.substr(first, line.find_last_not_of(' ') - first + 1);
        names.push_back(line);
        named = named || !line.empty();
        // An empty line still takes its place in the list: a dwarf may be given no name.
        if (line.empty())
            report.Skip(static_cast<int>(names.size()), "a name");
        else if (!IsBareField(line) || line.find_first_of(";\t") != std::string::npos)
            report.Skip(static_cast<int>(names.size()), "one name a line, without quotes or tabs");
    }
    report.Finish(named ? "" : "name");
}
} // namespace

void AIManager::Init()
{
    IEngine* engine = engGetEngine();
    for (size_t i = 0; i < m_clouds.size(); ++i)
    {
        if (engine && m_clouds[i] >= 0)
            engine->ReleaseImage(m_clouds[i]);
        m_clouds[i] = engine ? engine->CreateImage(Utf8ToWideString(kCloudImages[i]).c_str(), 0) : -1;
    }
    LoadWishes(kWishesFile);
    LoadNames();
}

void AIManager::LoadNames()
{
    ReadNames(kMaleNamesFile, m_maleNames);
    ReadNames(kFemaleNamesFile, m_femaleNames);
}

void AIManager::LoadWishes(const std::string& path)
{
    engXml document;
    if (!document.LoadFile(path))
        return;
    const TiXmlElement* root = document.GetDocument().RootElement();
    for (const TiXmlElement* element = root ? root->FirstChildElement("wish") : nullptr; element;
         element = element->NextSiblingElement("wish"))
    {
        Ref<Wish> wish(new Wish());
        wish->Load(element);
        m_wishes.push_back(wish);
    }
}

Wish* AIManager::FindWish(const std::string& name) const
{
    for (const Ref<Wish>& wish : m_wishes)
        if (wish->name == name)
            return wish.Get();
    return nullptr;
}

void AIManager::AddWorker(Worker* worker)
{
    if (worker && std::find(m_workers.begin(), m_workers.end(), worker) == m_workers.end())
    {
        m_workers.push_back(worker);
        m_taskWorkers.push_back(AsTaskWorker(worker));
        m_workerCells.Invalidate();
        // The colony's dwarves are updated by this manager, after the job upkeep and assignment.
        if (AI* dwarf = m_taskWorkers.back()->TaskCreature())
            dwarf->SetUpdatedByOwner(true);
        // The jobs' lists of dwarves that fail them take kept lists with room for the colony.
        CharTask::KeepWorkerLists(kKeptJobWorkerLists, m_workers.size());
    }
}

void AIManager::RemoveWorker(Worker* worker)
{
    ITaskWorker* const dwarf = AsTaskWorker(worker);
    if (worker && std::find(m_workers.begin(), m_workers.end(), worker) != m_workers.end())
        if (AI* creature = dwarf->TaskCreature())
            creature->SetUpdatedByOwner(false);
    std::erase(m_workers, worker);
    std::erase(m_taskWorkers, dwarf);
    m_workerCells.Invalidate();
    RemoveRemoteWorker(worker);
    CancelWorkerPathRequests(worker);
    if (m_lastDigger == worker)
        m_lastDigger = nullptr;
    for (const Ref<CharTask>& task : m_tasks)
    {
        std::erase(task->refusedBy, worker);
        std::erase(task->waitingWorkers, worker);
        if (task->worker == worker)
            task->worker = nullptr;
    }
    // A dropped item sent for keeps its collector by plain pointer: it must not outlive the dwarf.
    if (World* world = CurrentWorld)
        for (const Ref<DynamicEntity>& item : world->GetDroppedEntities())
            if (item && item->worker == worker)
                item->worker = nullptr;
    std::erase_if(m_candidates, [dwarf](const Ref<Candidate>& entry) { return !entry || entry->worker == dwarf; });
    DropTaskCandidatesOf(dwarf);
}

CharTask* AIManager::FindEntityTask(const ItemEntity* entity) const
{
    if (!entity)
        return nullptr;
    for (const Ref<CharTask>& task : m_tasks)
        if (task->GetEntity() == entity)
            return task.Get();
    return nullptr;
}

CharTask* AIManager::FindTask(const CellPos& cell, uint32_t mask) const
{
    // The first in the list's order.
    CharTask* first = nullptr;
    TaskCells().ForEachAt(cell.x, cell.y, [&](CharTask& task) {
        if (task.Matches(mask) && (!first || task.listIndex < first->listIndex))
            first = &task;
    });
    return first;
}

std::vector<CharTask*> AIManager::TasksAt(const CellPos& cell, uint32_t mask) const
{
    std::vector<CharTask*> found;
    TaskCells().ForEachAt(cell.x, cell.y, [&](CharTask& task) {
        if (task.Matches(mask))
            found.push_back(&task);
    });
    std::sort(found.begin(), found.end(),
              [](const CharTask* a, const CharTask* b) { return a->listIndex < b->listIndex; });
    return found;
}

std::vector<CharTask*> AIManager::BuildTasksAt(const CellPos& cell) const { return TasksAt(cell, CharTask::kBuild); }

bool AIManager::HasBuildTaskAt(const CellPos& cell) const
{
    return FindTask(cell, CharTask::kBuild | CharTask::kReplace) != nullptr;
}

void AIManager::ReleaseJobsAt(const CellPos& cell)
{
    for (const Ref<CharTask>& task : m_tasks)
        if (task->GetCell() == cell)
            task->worker = nullptr;
}

int32_t AIManager::AddTaskUnlessPresent(const Ref<CharTask>& task)
{
    if (!task || IsListed(task.Get()))
        return -1;
    ListJob(task);
    return static_cast<int32_t>(m_tasks.size()) - 1;
}

void AIManager::ListJob(const Ref<CharTask>& job)
{
    // Brought up to date before the list grows, so that the job is added once.
    JobCellIndex& cells = TaskCells();
    job->listIndex = static_cast<uint32_t>(m_tasks.size());
    ++m_jobListStamp;
    m_tasks.push_back(job);
    cells.Add(job.Get());
}

void AIManager::UnlistJobAt(size_t index)
{
    if (index >= m_tasks.size())
        return;
    TaskCells().Remove(m_tasks[index].Get());
    ++m_jobListStamp;
    if (index + 1 < m_tasks.size())
    {
        m_tasks[index] = m_tasks.back();
        m_tasks[index]->listIndex = static_cast<uint32_t>(index);
    }
    m_tasks.pop_back();
}

void AIManager::MoveTask(CharTask* job, const CellPos& cell)
{
    if (!job)
        return;
    JobCellIndex& cells = TaskCells();
    const bool listed = IsListed(job);
    if (listed)
        cells.Remove(job);
    job->cell = cell;
    if (listed)
        cells.Add(job);
}

bool AIManager::IsListed(const CharTask* job) const
{
    return job && job->listIndex < m_tasks.size() && m_tasks[job->listIndex].Get() == job;
}

JobCellIndex& AIManager::TaskCells() const
{
    // Every change of the list keeps the index; a count that differs means one went past it.
    if (m_taskCells.Size() != m_tasks.size())
    {
        for (size_t i = 0; i < m_tasks.size(); ++i)
            m_tasks[i]->listIndex = static_cast<uint32_t>(i);
        m_taskCells.Rebuild(m_tasks);
    }
    return m_taskCells;
}

int32_t AIManager::NearestPortalDistance(const ITaskWorker& dwarf, const std::vector<CellPos>& portals)
{
    int32_t nearest = -1;
    for (const CellPos& portal : portals)
    {
        const int32_t d = dwarf.TaskDistance(portal);
        if (nearest == -1 || d < nearest)
            nearest = d;
    }
    return nearest;
}

bool AIManager::EvaluateJobCost(ITaskWorker& dwarf, CharTask& job, const std::vector<CellPos>& collectPoints)
{
    std::vector<CellPos> portals;
    if (job.Matches(CharTask::kDistanceMask))
        if (const ITaskPortals* registry = ITaskPortals::Get())
            registry->CollectPortalCells(portals);
    return EvaluateJobCost(dwarf, job, collectPoints, portals, NearestPortalDistance(dwarf, portals));
}

bool AIManager::EvaluateJobCost(ITaskWorker& dwarf, CharTask& job, const std::vector<CellPos>& collectPoints,
                                const std::vector<CellPos>& portals, int32_t nearestPortal)
{
    if (job.Matches(CharTask::kDistanceMask))
    {
        // The dwarf's way to its nearest portal, then from any portal to the job.
        int64_t cost = dwarf.TaskDistance(job.cell);
        for (const CellPos& portal : portals)
            cost = std::min<int64_t>(cost, nearestPortal + 2 * static_cast<int64_t>(SquaredDistance(portal, job.cell)));
        job.cost = static_cast<int32_t>(cost);
        return true;
    }
    if (!job.Matches(CharTask::kStorageMask))
        return false;
    // The missing shared warehouse of a client of the second network layer: the way to its cell.
    if (PlacesMissingHomeObject(job))
    {
        job.cost = dwarf.TaskDistance(job.cell);
        job.collectCell = CellPos{0, 0};
        return true;
    }
    if (dwarf.HoldsResource(job.placeResource))
        return true;
    if (job.paths.size() < collectPoints.size() || HasPendingPathRequest(job))
        return false;
    const bool anyFound =
        std::any_of(job.paths.begin(), job.paths.end(), [](const Ref<PathContainer>& p) { return p && PathFound(*p); });
    if (!anyFound)
    {
        job.scratch.clear();
        HoldTask(&job, 0);
        return false;
    }
    // The shortest way: the dwarf's path to a storage joined to the storage's path to the job.
    int64_t best = -1;
    CellPos meeting{0, 0};
    for (const Ref<PathContainer>& own : dwarf.GetStoragePaths())
    {
        if (!own || !PathFound(*own))
            continue;
        for (const Ref<PathContainer>& access : job.paths)
        {
            // The dwarf's way ends at the storage where the job's way begins.
            if (!access || !PathFound(*access) || PathEnd(*own) != PathBegin(*access))
                continue;
            const int64_t sum = static_cast<int64_t>(PathLength(*own)) + PathLength(*access);
            if (best < 0 || sum < best)
            {
                best = sum;
                meeting = ToCell(PathBegin(*access));
            }
        }
    }
    if (best >= 0)
    {
        job.cost = static_cast<int32_t>(std::min<int64_t>(best, dwarf.TaskDistance(job.cell)));
        job.collectCell = meeting;
        return true;
    }
    if (dwarf.GetStoragePaths().empty())
    {
        dwarf.RequestStoragePaths();
        return false;
    }
    World* world = CurrentWorld;
    if (!world)
        return true;
    int64_t nearest = -1;
    for (const ItemEntity* warehouse : world->CollectItemEntities(Prop_warehouse))
    {
        const CellPos at = ToCell(warehouse->GetCellPos());
        if (world->IsCellHidden(at))
            continue;
        const int64_t d = static_cast<int64_t>(dwarf.TaskDistance(at)) + SquaredDistance(at, job.cell);
        if (nearest < 0 || d < nearest)
        {
            nearest = d;
            job.cost = static_cast<int32_t>(std::min<int64_t>(d, INT32_MAX));
            job.collectCell = at;
        }
    }
    return true;
}

CharTask* AIManager::ListTask(const Ref<CharTask>& task)
{
    World* world = CurrentWorld;
    if (!task || !world || !world->IsInside(task->GetCell()))
        return nullptr;
    task->UpdateCategory();
    // A listed order puts no mark into its cell: only a hold marks it.
    AddTaskUnlessPresent(task);
    return task.Get();
}

bool AIManager::CanBuildAt(const CellPos& cell, int32_t resource) const
{
    const World* world = CurrentWorld;
    const VoduvResource* definition = world ? world->GetResource(resource) : nullptr;
    const LevelConfig* level = LevelConfig::InstanceIfExists();
    if (!definition || !level || !level->specialRules || level->specialRulesException ||
        level->levelKind != kThroneLevelKind)
        return true;
    const ItemEntity* throne = world->FindEntityByTemplate(HashString("knight_throne"));
    if (!throne)
        return true;
    const vec2i at = throne->GetCellPos();
    const int64_t dx = static_cast<int64_t>(at.x) - cell.x;
    const int64_t dy = static_cast<int64_t>(at.y) - cell.y;
    if (dx * dx + dy * dy >= kThroneReach || !world->TestCellFlags(cell.x, cell.y, kThroneGuardFlag))
        return true;
    ShowHint("MsgBuildUnableHere", cell, definition->name.Text().c_str());
    return false;
}

void AIManager::PostponeTask(CharTask* task, int32_t reason)
{
    if (!task)
        return;
    // Held by reference: aborting dwarves drop theirs.
    Ref<CharTask> keep(task);
    const ForgetCellAnswers forget;
    task->refusedBy.clear();
    const CellJobs held(TaskCells(), m_tasks, task);
    for (const Ref<CharTask>& job : held.Jobs())
    {
        HoldTask(job.Get(), reason);
        // Indexed: an abort may change the list.
        for (size_t i = 0; i < m_taskWorkers.size(); ++i)
            if (ITaskWorker* dwarf = m_taskWorkers[i]; dwarf->GetCurrentTask() == job.Get())
                dwarf->AbortJob();
    }
}

bool AIManager::IsShelterCell(const CellPos& cell) const
{
    const World* world = CurrentWorld;
    if (!world)
        return false;
    if (const IRoomRegistry* rooms = world->GetRoomRegistry())
    {
        if (rooms->IsRoomCell(cell))
            return true;
        std::vector<IRoomRegistry::Circle> built;
        rooms->CollectRoomCircles(built);
        if (!built.empty())
            return false;
    }
    const CellPos& start = world->GetStartCell();
    const int64_t dx = static_cast<int64_t>(cell.x) - start.x;
    const int64_t dy = static_cast<int64_t>(cell.y) - start.y;
    return dx * dx + dy * dy < 16;
}

bool AIManager::CanStillBuild(const CharTask& task) const
{
    const World* world = CurrentWorld;
    return task.valid && world && world->IsInside(task.GetCell()) && world->GetBlockTypeOfResource(task.placeResource);
}

void AIManager::PointAndClickAt(const CellPos& cell)
{
    const World* world = CurrentWorld;
    if (!world || !world->IsInside(cell))
        return;
    const float size = static_cast<float>(world->GetCellSize());
    DispatchPointAndClick(
        vec2f((static_cast<float>(cell.x) + 0.5f) * size, (static_cast<float>(cell.y) + 0.5f) * size));
}
