// The portals' registry: portals join when made and leave when destroyed, and the job system
// weighs the way through them.
#include "Source/Game/combat/MPortal.h"
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/ITaskPortals.h"
#include "Source/Game/dwarves/Worker.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
TEST(MPortal, PortalsStandInTheRegistryWhileTheyLive)
{
    EXPECT_TRUE(MPortal::GetAll().empty());
    std::vector<CellPos> cells;
    {
        MPortal near(CellPos{1, 0});
        auto far = std::make_unique<MPortal>(CellPos{9, 0});
        EXPECT_EQ(MPortal::GetAll(), (std::vector<MPortal*>{&near, far.get()}));
        ASSERT_NE(ITaskPortals::Get(), nullptr);
        ITaskPortals::Get()->CollectPortalCells(cells);
        EXPECT_EQ(cells, (std::vector<CellPos>{{1, 0}, {9, 0}}));

        Worker dwarf;
        dwarf.SetCell(0, 0);
        CharTask job(10, 0, CharTask::kDig);
        EXPECT_TRUE(AIManager::Instance()->EvaluateJobCost(dwarf, job, {}));
        EXPECT_EQ(job.cost, 1 + 2 * 1) << "to the near portal, out of the far one";
        far.reset();
        EXPECT_TRUE(AIManager::Instance()->EvaluateJobCost(dwarf, job, {}));
        EXPECT_EQ(job.cost, 100) << "the near portal leads nowhere nearer";
    }
    EXPECT_TRUE(MPortal::GetAll().empty());
    cells.clear();
    ITaskPortals::Get()->CollectPortalCells(cells);
    EXPECT_TRUE(cells.empty());
    AIManager::ReleaseInstance();
}
} // namespace
