// The second network layer's server: its player slots and ban list.
#include "Source/Game/net/HLK_Server.h"

#include <algorithm>

std::u16string HLK_Server::GetSlotName(uint64_t storeId) const
{
    const auto slot = m_slots.find(storeId);
    return slot != m_slots.end() ? slot->second.name : std::u16string();
}

int64_t HLK_Server::GetLastVisit(uint64_t storeId) const
{
    const auto slot = m_slots.find(storeId);
    return slot != m_slots.end() ? slot->second.lastVisit : 0;
}

void HLK_Server::Unban(uint64_t storeId)
{
    m_bans.erase(std::remove_if(m_bans.begin(), m_bans.end(),
                                [storeId](const HLK_BanEntry& entry) { return entry.storeId == storeId; }),
                 m_bans.end());
}

void HLK_Server::RemovePlayer(uint64_t storeId)
{
    m_slots.erase(storeId);
    m_removed.push_back(storeId);
}
