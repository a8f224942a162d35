// The dwarf's notes on the jobs it leaves alone, on their own: a note ends at its time, a second
// note of the same job or cell moves the end instead of adding a note, and the trailing count of
// the activity history stops at its limit.
#include "Source/Game/dwarves/WorkerJobNotes.h"
#include "Source/Game/ai/CharTask.h"

#include <gtest/gtest.h>

#include <vector>

TEST(WorkerJobNotes, AnAvoidedJobIsLeftAloneUntilItsEndAndANewNoteMovesTheEnd)
{
    WorkerJobNotes notes;
    Ref<CharTask> job(new CharTask(3, 4, CharTask::kDig));
    Ref<CharTask> other(new CharTask(5, 4, CharTask::kDig));
    notes.AvoidJob(job.Get(), 5.0f, 10.0f);
    notes.AvoidJob(nullptr, 5.0f, 10.0f);
    EXPECT_TRUE(notes.IsJobAvoided(job.Get(), 14.9f));
    EXPECT_FALSE(notes.IsJobAvoided(other.Get(), 14.9f));
    notes.AvoidJob(job.Get(), 5.0f, 12.0f);
    EXPECT_EQ(notes.CountAvoidedJobs(), 1u) << "one note a job";
    EXPECT_TRUE(notes.IsJobAvoided(job.Get(), 16.9f)) << "the second note moved the end to 17";
    EXPECT_FALSE(notes.IsJobAvoided(job.Get(), 17.0f)) << "a note ends at its time";
    EXPECT_EQ(notes.CountAvoidedJobs(), 0u) << "the ended note is forgotten";
}

TEST(WorkerJobNotes, AnExcludedCollectCellIsPassedOverUntilItsEnd)
{
    WorkerJobNotes notes;
    notes.ExcludeCollect(CellPos{2, 7}, 3.0f, 1.0f);
    notes.ExcludeCollect(CellPos{2, 7}, 3.0f, 2.0f);
    EXPECT_TRUE(notes.IsCollectExcluded(CellPos{2, 7}, 4.5f));
    EXPECT_FALSE(notes.IsCollectExcluded(CellPos{7, 2}, 4.5f));
    EXPECT_FALSE(notes.IsCollectExcluded(CellPos{2, 7}, 5.0f));
}

TEST(WorkerJobNotes, TheTrailingCountStopsAtTheFirstOtherActivityAndAtItsLimit)
{
    struct Case
    {
        const char* what;
        std::vector<int32_t> history;
        int32_t limit;
        int32_t expected;
    };
    const Case cases[] = {
        {"empty", {}, 3, 0},
        {"another activity last", {7, 7, 2}, 3, 0},
        {"the run after another activity", {7, 2, 7, 7}, 5, 2},
        {"at the limit", {7, 7, 7, 7}, 3, 3},
        {"no limit", {7, 7, 7, 7}, 0, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(WorkerJobNotes::CountTrailing(c.history, 7, c.limit), c.expected);
    }
}
