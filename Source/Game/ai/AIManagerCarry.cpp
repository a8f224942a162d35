// The crafting queue's records as the crafting dwarves find and remove them by their group id.
#include "Source/Game/ai/AIManager.h"

#include <algorithm>

AIManager::VoduvOrder* AIManager::FindVoduvOrder(uint64_t group)
{
    for (VoduvOrder& order : m_voduvOrders)
        if (order.group == group)
            return &order;
    return nullptr;
}

bool AIManager::RemoveVoduvOrder(uint64_t group)
{
    for (size_t i = 0; i < m_voduvOrders.size(); ++i)
        if (m_voduvOrders[i].group == group)
        {
            m_voduvOrders[i] = m_voduvOrders.back();
            m_voduvOrders.pop_back();
            return true;
        }
    return false;
}
