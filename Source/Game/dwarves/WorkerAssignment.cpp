// What the dwarf tells the job manager's assignment pass and job upkeep: its needs errand, its
// skills, the categories it never works in, the collect jobs it leaves alone for a while, its dig
// streak, and how it takes an offer of the pass.
#include "Source/Game/dwarves/Worker.h"

#include "Source/Game/ai/TaskCandidate.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/objects/WorldClock.h"

#include <algorithm>

bool Worker::IsOnNeedErrand() const
{
    // Stand-in until the needs keep their errand flag: no dwarf is on a needs errand yet.
    return false;
}

bool Worker::HasTaskSkill(int32_t skill) const { return skill != 0 && m_skills.FindByFlag(skill) != nullptr; }

bool Worker::IsBringingResource(int32_t resource) const
{
    return std::find(m_record.gathered.begin(), m_record.gathered.end(), resource) != m_record.gathered.end();
}

bool Worker::IsCategoryDisabled(int32_t category) const
{
    return category >= 0 && std::find(m_record.excludedCategories.begin(), m_record.excludedCategories.end(),
                                      static_cast<uint32_t>(category)) != m_record.excludedCategories.end();
}

bool Worker::IsCollectExcluded(const CellPos& cell)
{
    // Expired notes go first; the list stays small (one note per refused cell for a few seconds).
    std::erase_if(m_excludedCollects, [](const ExcludedCollect& note) { return note.until <= WorldClock; });
    return std::any_of(m_excludedCollects.begin(), m_excludedCollects.end(),
                       [&](const ExcludedCollect& note) { return note.cell == cell; });
}

void Worker::ExcludeCollect(const CellPos& cell, float seconds)
{
    for (ExcludedCollect& note : m_excludedCollects)
        if (note.cell == cell)
        {
            note.until = WorldClock + seconds;
            return;
        }
    m_excludedCollects.push_back({cell, WorldClock + seconds});
}

int32_t Worker::CountTrailingDigs(int32_t limit) const
{
    int32_t count = 0;
    for (auto it = m_record.activityHistory.rbegin(); it != m_record.activityHistory.rend() && count < limit; ++it)
    {
        if (*it != kActivityDig)
            break;
        ++count;
    }
    return count;
}

bool Worker::TakeCandidate(const TaskCandidate& candidate)
{
    if (!candidate.task)
    {
        // A dropped item: the dwarf is recorded as its collector and walks to it to take it.
        if (!candidate.item)
            return false;
        candidate.item->worker = this;
        return TakeCollectTask(candidate.item.Get(), candidate.key);
    }
    AIManager::Candidate offer;
    offer.worker = this;
    offer.task = candidate.task;
    offer.goal = candidate.cell;
    offer.cost = candidate.key;
    offer.secondGoal = candidate.storage;
    offer.hasResources = candidate.carried != 0;
    // The job becomes the dwarf's once its path search reached it (the job start).
    return TakeTask(offer);
}
