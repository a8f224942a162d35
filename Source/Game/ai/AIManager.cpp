// The colony's dwarves.
#include "Source/Game/ai/AIManager.h"

#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/dwarves/Worker.h"
#include "core/FileUtils.h"
#include "core/UpdateTrace.h"
#include "framework/engDateTime.h"

#include <algorithm>

void AIManager::AddWorker(Worker* worker)
{
    if (worker && std::find(m_workers.begin(), m_workers.end(), worker) == m_workers.end())
        m_workers.push_back(worker);
}

void AIManager::RemoveWorker(Worker* worker) { std::erase(m_workers, worker); }

int32_t AIManager::CountLivingWorkers() const
{
    return static_cast<int32_t>(std::count_if(m_workers.begin(), m_workers.end(), [](const Worker* w) { return w->IsAlive(); }));
}

void AIManager::Update(float dt) { UpdateTrace::Record("AIManager", dt); }

bool AIManager::SaveState(IByteStream& stream) const
{
    bool ok = true;
    // Saved int, job count, dwarf counter, dwarf count.
    for (int i = 0; i < 4; ++i)
        ok = FileUtils::WriteInt(stream, 0) && ok;
    // The last dug cell: pending flag, cell, dwarf (always written as none).
    ok = FileUtils::WriteRaw8(stream, 0) && ok;
    ok = FileUtils::WriteInt(stream, 0) && ok;
    ok = FileUtils::WriteInt(stream, 0) && ok;
    ok = FileUtils::WriteInt(stream, -1) && ok;
    // Second saved int, revive count, crafting-queue count.
    for (int i = 0; i < 3; ++i)
        ok = FileUtils::WriteInt(stream, 0) && ok;
    // Respawn countdown (float 0), dwarf number counter, death counter.
    for (int i = 0; i < 3; ++i)
        ok = FileUtils::WriteInt(stream, 0) && ok;
    ok = MonstersManager::Instance()->SaveState(stream) && ok;
    engDateTime now;
    now.Now();
    return FileUtils::WriteInt(stream, now.ToTimestamp()) && ok;
}
