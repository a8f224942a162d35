// A creature's queued searches.
#include "Source/Game/ai/PathMan.h"

#include <algorithm>

PathMan::~PathMan()
{
    Clear();
    for (PathStruct* spare : m_spare)
        delete spare;
}

void PathMan::Retire(PathStruct* entry)
{
    entry->Retire();
    if (m_spare.size() < kMaxSpares)
        m_spare.push_back(entry);
    else
        delete entry;
}

PathStruct* PathMan::PopFinished(bool& taken)
{
    taken = false;
    if (!m_list.empty())
    {
        PathStruct* first = m_list.front();
        const bool found = first->Update();
        if (first->done)
        {
            m_list.erase(m_list.begin());
            if (found)
            {
                taken = true;
                return first;
            }
            Retire(first);
        }
    }
    if (m_list.empty())
        taken = true;
    return nullptr;
}

PathStruct* PathMan::TakeFinished()
{
    if (m_list.empty())
        return nullptr;
    PathStruct* first = m_list.front();
    first->Update();
    if (!first->done)
        return nullptr;
    m_list.erase(m_list.begin());
    return first;
}

bool PathMan::StepAll()
{
    bool allDone = true;
    for (PathStruct* entry : m_list)
    {
        if (entry->done)
            continue;
        allDone = false;
        entry->Update();
        if (!entry->done && entry->GetIterations() > PathSearchBudget::kIterationCap)
        {
            entry->done = 1;
            if (m_owner && m_owner->GetPath())
                m_owner->GetPath()->gaveUp = 1;
            PathSearchBudget::ShowGaveUpLine();
        }
    }
    return allDone;
}

void PathMan::Clear()
{
    for (PathStruct* entry : m_list)
        Retire(entry);
    m_list.clear();
}

int32_t PathMan::TotalPoints() const
{
    int32_t total = 0;
    for (const PathStruct* entry : m_list)
        total += entry->container ? entry->container->pointCount : 0;
    return total;
}

void PathMan::SortByDistance()
{
    std::sort(m_list.begin(), m_list.end(),
              [](const PathStruct* a, const PathStruct* b) { return a->distSq < b->distSq; });
}
