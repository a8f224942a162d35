// What the dwarves' digging asks of the job system: the last dug cell.
#include "Source/Game/ai/AIManager.h"

void AIManager::NoteDugCell(int32_t x, int32_t y, Worker* worker)
{
    m_lastDugCell = CellPos{x, y};
    m_lastDigger = worker;
}
