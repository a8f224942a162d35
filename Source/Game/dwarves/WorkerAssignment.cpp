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

// The notes on the jobs the dwarf leaves alone for a while (WorkerJobNotes).
void Worker::AvoidJob(CharTask* job, float seconds) { m_jobNotes.AvoidJob(job, seconds, WorldClock); }

bool Worker::IsJobAvoided(const CharTask* job) { return m_jobNotes.IsJobAvoided(job, WorldClock); }

bool Worker::IsCollectExcluded(const CellPos& cell) { return m_jobNotes.IsCollectExcluded(cell, WorldClock); }

void Worker::ExcludeCollect(const CellPos& cell, float seconds)
{
    m_jobNotes.ExcludeCollect(cell, seconds, WorldClock);
}

int32_t Worker::CountTrailingDigs(int32_t limit) const
{
    return limit > 0 ? WorkerJobNotes::CountTrailing(m_record.activityHistory, kActivityDig, limit) : 0;
}

int32_t Worker::CountTrailingActivity(int32_t activity, int32_t limit) const
{
    return WorkerJobNotes::CountTrailing(m_record.activityHistory, activity, limit);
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
