// What the job system asks of a dwarf: its distance to a cell, what it holds, and its storage-path
// requests, asked at most once in 3 s of world clock.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/ITaskWorker.h"
#include "Source/Game/ai/PathContainer.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/objects/WorldClock.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
TEST(WorkerTaskView, AnswersTheJobSystemsQuestions)
{
    WorldClock = 100.0f;
    {
        Worker dwarf;
        dwarf.SetCell(4, 2);
        ITaskWorker& view = dwarf;
        EXPECT_EQ(view.TaskDistance(CellPos{4, 2}), 0);
        EXPECT_EQ(view.TaskDistance(CellPos{1, 6}), 25);
        EXPECT_FALSE(view.HoldsResource(3));
        dwarf.GetCarried() = {7, 3};
        EXPECT_TRUE(view.HoldsResource(3));
        EXPECT_FALSE(view.HoldsResource(-1));

        EXPECT_TRUE(view.GetStoragePaths().empty());
        Ref<PathContainer> path(new PathContainer());
        dwarf.SetStoragePaths({path});
        EXPECT_EQ(view.GetStoragePaths().front(), path);

        const std::pair<float, int32_t> steps[] = {{100.0f, 1}, {101.0f, 1}, {102.9f, 1},
                                                   {103.0f, 2}, {105.0f, 2}, {106.5f, 3}};
        for (const auto& [clock, requests] : steps)
        {
            WorldClock = clock;
            view.RequestStoragePaths();
            EXPECT_EQ(dwarf.GetStoragePathRequests(), requests) << "at " << clock;
        }
    }
    AIManager::ReleaseInstance();
    WorldClock = 0.0f;
}
} // namespace
