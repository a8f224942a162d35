// What the dwarves' digging asks of the job system: a dig job next door, the last dug cell, and
// the build over a broken block.
#include "Source/Game/ai/AIManager.h"

bool AIManager::HasTaskNear(const CellPos& cell, uint32_t type) const
{
    for (const Ref<CharTask>& task : m_tasks)
    {
        if (!task || !task->valid || task->GetType() != type)
            continue;
        const int64_t dx = static_cast<int64_t>(task->GetCell().x) - cell.x;
        const int64_t dy = static_cast<int64_t>(task->GetCell().y) - cell.y;
        if (dx * dx + dy * dy < 2)
            return true;
    }
    return false;
}

void AIManager::NoteDugCell(int32_t x, int32_t y, Worker* worker)
{
    m_lastDugCell = CellPos{x, y};
    m_lastDigger = worker;
}

void AIManager::PrepareBuildOverBlock(Worker* worker, int32_t x, int32_t y)
{
    (void)worker;
    (void)x;
    (void)y;
}
