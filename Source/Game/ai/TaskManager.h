// The timed world tasks: small delayed pieces of world logic kept alive between frames, updated
// once per game frame, dropped when they report that they are finished, and saved with the game.
#pragma once

#include "Source/Game/ai/ITask.h"
#include "core/ReferenceCount.h"
#include "core/Singleton.h"

#include <cstddef>
#include <map>
#include <string>
#include <vector>

class IByteStream;

class TaskManager : public IInstance<TaskManager>
{
public:
    // More unnamed tasks than this at the start of an update drop the whole list.
    static constexpr size_t kMaxTasks = 1000;

    ~TaskManager() override;

    // Takes the task over. With a name it joins that name's list and is returned. Without a name
    // it is destroyed (and null returned) when a listed unnamed task answers IsSameAs; otherwise it
    // is appended and returned. Null gives null. The caller must not use a task that gave null.
    ITask* AddTask(ITask* task, const std::string& name = std::string());
    // Updates every task once, unnamed ones first, then each name's list in name order; a task
    // finished after its update leaves at once, keeping the order of the others. A task added
    // during the walk is updated in the same frame.
    void Update(float dt);

    // The unnamed tasks: int32 count, then per task its type name and its own record. Named tasks
    // are never saved. False when a write failed.
    bool Save(IByteStream& stream) const;
    // Drops the unnamed tasks, then reads the record. False at the first failed read, at a count
    // that the remaining bytes cannot hold, at a task whose own record does not read, and at a type
    // name no task class has (its record has no length to skip by, so what follows cannot be
    // read); the tasks read before stay. A task that reads but names a cell outside the world is
    // logged and dropped, and the list goes on.
    bool Load(IByteStream& stream);

    // A new task of the class with that type name, all fields zero; null for an unknown name.
    static ITask* CreateTask(const std::string& typeName);

    const std::vector<Ref<ITask>>& GetTasks() const { return m_tasks; }
    const std::map<std::string, std::vector<Ref<ITask>>>& GetNamedTasks() const { return m_namedTasks; }

private:
    static void UpdateList(std::vector<Ref<ITask>>& list, float dt);

    std::vector<Ref<ITask>> m_tasks;
    std::map<std::string, std::vector<Ref<ITask>>> m_namedTasks;
};
