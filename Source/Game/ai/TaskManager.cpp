// The timed world tasks: adding, the per-frame walk and the saved list.
#include "Source/Game/ai/TaskManager.h"

#include "Source/Game/ai/AddSlugTask.h"
#include "Source/Game/ai/BurnLightTask.h"
#include "Source/Game/ai/TimerCreatureAddTask.h"
#include "Source/Game/ai/TimerWorkerAddTask.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/world/WorldTaskHooks.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "core/UpdateTrace.h"

#include <string>

namespace
{
// The smallest record of the saved list: a type name's length and one byte of data.
constexpr int kMinRecordBytes = 5;

// The world reports a light that went out; its burning task joins the unnamed list.
void AddBurnLight(const vec2i& cell) { TaskManager::Instance()->AddTask(new BurnLightTask(cell)); }

// Installed before the program's entry runs, like the other services of lower folders.
const bool s_hooked = (WorldTaskHooks::SetBurnLight(&AddBurnLight), true);
// Water rising over a switched light hands it to the same task.
const bool s_waterHooked = (Water::SetFloodedLightHook(&AddBurnLight), true);
} // namespace

TaskManager::~TaskManager()
{
    m_tasks.clear();
    m_namedTasks.clear();
}

ITask* TaskManager::AddTask(ITask* task, const std::string& name)
{
    if (!task)
        return nullptr;
    Ref<ITask> held(task);
    if (!name.empty())
    {
        m_namedTasks[name].push_back(held);
        return task;
    }
    for (const Ref<ITask>& listed : m_tasks)
        if (task->IsSameAs(*listed))
            return nullptr; // `held` releases the duplicate
    m_tasks.push_back(held);
    return task;
}

void TaskManager::UpdateList(std::vector<Ref<ITask>>& list, float dt)
{
    size_t i = 0;
    while (i < list.size())
    {
        // Held across the update: the task may add tasks to this very list.
        Ref<ITask> task = list[i];
        task->Update(dt);
        if (task->IsFinished())
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

void TaskManager::Update(float dt)
{
    (void)s_hooked;
    UpdateTrace::Record("TaskManager", dt);
    if (m_tasks.size() > kMaxTasks)
        m_tasks.clear();
    UpdateList(m_tasks, dt);
    for (auto it = m_namedTasks.begin(); it != m_namedTasks.end();)
    {
        UpdateList(it->second, dt);
        it = it->second.empty() ? m_namedTasks.erase(it) : std::next(it);
    }
}

bool TaskManager::Save(IByteStream& stream) const
{
    bool ok = FileUtils::WriteInt(stream, static_cast<int32_t>(m_tasks.size()));
    for (const Ref<ITask>& task : m_tasks)
    {
        ok = FileUtils::WriteString(stream, task->GetTypeName()) && ok;
        ok = task->Save(stream) && ok;
    }
    return ok;
}

bool TaskManager::Load(IByteStream& stream)
{
    m_tasks.clear();
    int32_t count = 0;
    if (!FileUtils::ReadInt(stream, count))
        return false;
    // Every record holds at least its type name's length and one byte.
    if (count > 0 && !FileUtils::CountFits(stream, count, kMinRecordBytes))
    {
        CoreServices::Log(CoreServices::kError, "TaskManager::Load: the task count " + std::to_string(count) +
                                                    " does not fit the bytes that remain.");
        return false;
    }
    for (int32_t i = 0; i < count; ++i)
    {
        std::string typeName;
        if (!FileUtils::ReadString(stream, typeName))
            return false;
        Ref<ITask> task(CreateTask(typeName));
        if (!task)
        {
            CoreServices::Log(CoreServices::kError, "TaskManager::Load: unknown task type \"" + typeName +
                                                        "\"; the rest of the task list is not read.");
            return false;
        }
        if (!task->Load(stream))
            return false;
        if (!task->IsUsable())
        {
            CoreServices::Log(CoreServices::kError, "TaskManager::Load: a \"" + typeName +
                                                        "\" record names a cell outside the world; skipped.");
            continue;
        }
        m_tasks.push_back(task);
    }
    return true;
}

ITask* TaskManager::CreateTask(const std::string& typeName)
{
    if (typeName == TimerCreatureAddTask::kTypeName)
        return new TimerCreatureAddTask();
    if (typeName == BurnLightTask::kTypeName)
        return new BurnLightTask();
    if (typeName == TimerWorkerAddTask::kTypeName)
        return new TimerWorkerAddTask();
    if (typeName == AddSlugTask::kTypeName)
        return new AddSlugTask();
    return nullptr;
}
