// A job's lists of dwarves on kept storage: each dwarf is listed once, a list that a job that went
// left serves the next job empty, and a list with room for the colony never grows at work.
#include "Source/Game/ai/CharTask.h"
#include "core/Container.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
// The dwarves of these tests are bare addresses: the lists only hold and compare them.
Worker* FakeDwarf(uintptr_t n) { return reinterpret_cast<Worker*>(0x1000 + n * 0x100); }

TEST(JobWorkerLists, EachDwarfIsListedOnce)
{
    Ref<CharTask> job(new CharTask(1, 2, CharTask::kDig));
    CharTask::ListWorkerOnce(job->refusedBy, FakeDwarf(1));
    CharTask::ListWorkerOnce(job->refusedBy, FakeDwarf(2));
    CharTask::ListWorkerOnce(job->refusedBy, FakeDwarf(1));
    CharTask::ListWorkerOnce(job->waitingWorkers, FakeDwarf(2));
    EXPECT_EQ(job->refusedBy, (std::vector<Worker*>{FakeDwarf(1), FakeDwarf(2)}));
    EXPECT_EQ(job->waitingWorkers, (std::vector<Worker*>{FakeDwarf(2)}));
}

TEST(JobWorkerLists, ListOfAJobThatWentServesTheNextJobEmpty)
{
    Ref<CharTask> gone(new CharTask(1, 2, CharTask::kDig));
    CharTask::ListWorkerOnce(gone->refusedBy, FakeDwarf(1));
    CharTask::ListWorkerOnce(gone->refusedBy, FakeDwarf(2));
    const Worker* const* storage = gone->refusedBy.data();
    const size_t kept = CharTask::KeptWorkerListCount();
    gone = nullptr;
    EXPECT_EQ(CharTask::KeptWorkerListCount(), kept + 1);

    Ref<CharTask> next(new CharTask(3, 4, CharTask::kDig));
    CharTask::ListWorkerOnce(next->refusedBy, FakeDwarf(3));
    // The same storage, holding none of the dwarves of the job that went.
    EXPECT_EQ(next->refusedBy.data(), storage);
    EXPECT_EQ(next->refusedBy, (std::vector<Worker*>{FakeDwarf(3)}));
    EXPECT_EQ(CharTask::KeptWorkerListCount(), kept);
}

TEST(JobWorkerLists, CopiesKeepTheirEntriesAndTheirSmallListsAreNotKept)
{
    Ref<CharTask> job(new CharTask(1, 2, CharTask::kDig));
    CharTask::ListWorkerOnce(job->refusedBy, FakeDwarf(1));
    const size_t kept = CharTask::KeptWorkerListCount();
    {
        CharTask copy(*job);
        EXPECT_EQ(copy.refusedBy, job->refusedBy);
        EXPECT_NE(copy.refusedBy.data(), job->refusedBy.data());
    }
    // The copy's list has room for its one entry only: it would have to grow at a later job's
    // first entry, so it goes back to the heap.
    EXPECT_EQ(CharTask::KeptWorkerListCount(), kept);
    EXPECT_EQ(job->refusedBy, (std::vector<Worker*>{FakeDwarf(1)}));
}

TEST(JobWorkerLists, KeptListHoldsTheColonyWithoutGrowing)
{
    CharTask::KeepWorkerLists(2, 1);
    EXPECT_GE(CharTask::KeptWorkerListCount(), 2u);
    Ref<CharTask> job(new CharTask(1, 2, CharTask::kDig));
    CharTask::ListWorkerOnce(job->refusedBy, FakeDwarf(0));
    const Worker* const* storage = job->refusedBy.data();
    // A colony's worth of dwarves (the least room kept) fit in the list's first storage.
    for (uintptr_t n = 1; n < 64; ++n)
        CharTask::ListWorkerOnce(job->refusedBy, FakeDwarf(n));
    EXPECT_EQ(job->refusedBy.size(), 64u);
    EXPECT_EQ(job->refusedBy.data(), storage);
}
} // namespace
