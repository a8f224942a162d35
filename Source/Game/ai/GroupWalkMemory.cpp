// The job groups the job manager walked, kept while nothing but its own holds changed.
#include "Source/Game/ai/GroupWalkMemory.h"

#include <algorithm>

void GroupWalkMemory::Open()
{
    if (m_opens++ == 0)
        Forget();
}

void GroupWalkMemory::Close()
{
    if (m_opens > 0 && --m_opens == 0)
        Forget();
}

void GroupWalkMemory::Forget()
{
    // The lists keep their capacity: a steady pass allocates nothing here.
    m_walks.clear();
    m_members.clear();
}

void GroupWalkMemory::Keep(uint32_t walk, const std::vector<CharTask*>& members, const Basis& basis)
{
    if (m_opens <= 0)
        return;
    if (!(basis == m_basis))
    {
        Forget();
        m_basis = basis;
    }
    // Marks only grow, so the walks stay in the order of their marks; a mark that does not grow
    // (its counter started again) starts the memory afresh.
    if (!m_walks.empty() && m_walks.back().mark >= walk)
        Forget();
    m_walks.push_back({walk, static_cast<uint32_t>(m_members.size()), static_cast<uint32_t>(members.size())});
    for (CharTask* member : members)
        m_members.push_back({member, member->cell});
}

const GroupWalkMemory::Walk* GroupWalkMemory::Find(uint32_t mark) const
{
    const auto it = std::lower_bound(m_walks.begin(), m_walks.end(), mark,
                                     [](const Walk& walk, uint32_t value) { return walk.mark < value; });
    return it != m_walks.end() && it->mark == mark ? &*it : nullptr;
}
