// The area scan: its parameters, a room scanned at once, the own cell first, flooded cells left
// out, the cell budget of later steps and the restart period.
#include "Source/Game/environment/Water.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/world/AreaScanAsyncBehaviour.h"
#include "Source/Game/world/GridGeometry.h"
#include "core/Config.h"
#include "tests/Game/world/GridTable.h"
#include "tests/support/AllocationProbe.h"
#include "tests/support/AllocationProbeNew.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace
{
class AreaScanTest : public worldtest::GridTableTest
{
protected:
    void SetUp() override
    {
        Config::Instance()->blocksize = 60;
        GridTableTest::SetUp();
    }
    void TearDown() override
    {
        object.reset();
        Config::ReleaseInstance();
        GridTableTest::TearDown();
    }
    // A scanning object at the table cell with the parameters (XML elements), awake.
    AreaScanAsyncBehaviour* Scanner(int32_t x, int32_t y, const std::string& params)
    {
        object = std::make_unique<GameObject>(true, false);
        object->SetWorld(&world);
        const CellPos cell = At(x, y);
        object->GetTransform()->SetCell(cell.x, cell.y);
        auto* scan =
            static_cast<AreaScanAsyncBehaviour*>(GameBehaviourFactory::Instance()->Create("AreaScanAsyncBehaviour"));
        scan->SetConfigText("<c>" + params + "</c>");
        object->AddComponent(scan);
        scan->LoadConfig();
        scan->Awake();
        return scan;
    }
    // The room of the cases: 4 x 3 open cells inside rock.
    void Room() { Paint({"######", "#....#", "#....#", "#....#", "######"}, {}, 1); }
    std::vector<CellPos> RoomCells() const
    {
        std::vector<CellPos> cells;
        for (int32_t y = 1; y <= 3; ++y)
            for (int32_t x = 1; x <= 4; ++x)
                cells.push_back(At(x, y));
        return cells;
    }

    std::unique_ptr<GameObject> object;
};

bool SameCells(std::vector<CellPos> a, std::vector<CellPos> b)
{
    auto order = [](const CellPos& p, const CellPos& q) { return p.y != q.y ? p.y < q.y : p.x < q.x; };
    std::sort(a.begin(), a.end(), order);
    std::sort(b.begin(), b.end(), order);
    return a == b;
}

TEST_F(AreaScanTest, ParametersKeepTheirDefaultsForZeroOrNoNumber)
{
    Room();
    struct Case
    {
        const char* params;
        bool skipWater;
        int32_t first, iterations, radius;
        float period;
    } cases[] = {
        {"", false, 10000, 10, 10, 10.0f},
        {"<skip_water value=\"true\"/><period value=\"0.5\"/><radius value=\"3\"/>", true, 10000, 10, 3, 0.5f},
        {"<skip_water value=\"True\"/><period value=\"abc\"/><iterations value=\"0\"/>", false, 10000, 10, 10, 10.0f},
        {"<first_time_iterations value=\"x\"/><iterations value=\"4\"/>", false, 10000, 4, 10, 10.0f},
        {"<first_time_iterations value=\"7\"/>", false, 7, 10, 10, 10.0f},
    };
    for (const Case& c : cases)
    {
        const AreaScanAsyncBehaviour* scan = Scanner(1, 1, c.params);
        EXPECT_EQ(scan->GetSkipWater(), c.skipWater) << c.params;
        EXPECT_EQ(scan->GetFirstTimeIterations(), c.first) << c.params;
        EXPECT_EQ(scan->GetIterations(), c.iterations) << c.params;
        EXPECT_EQ(scan->GetRadius(), c.radius) << c.params;
        EXPECT_EQ(scan->GetPeriod(), c.period) << c.params;
    }
}

TEST_F(AreaScanTest, AnEnclosedRoomIsScannedAtOnce)
{
    Room();
    AreaScanAsyncBehaviour* scan = Scanner(2, 2, "");
    scan->Start();
    EXPECT_FALSE(scan->IsScanInProgress());
    ASSERT_FALSE(scan->GetScannedCells().empty());
    EXPECT_EQ(scan->GetScannedCells()[0], At(2, 2)) << "the own cell first";
    EXPECT_TRUE(SameCells(scan->GetScannedCells(), RoomCells()));
    std::vector<CellPos> standable;
    for (const CellPos& c : RoomCells())
        if (IsStandableCell(&world, c))
            standable.push_back(c);
    EXPECT_FALSE(standable.empty());
    EXPECT_TRUE(SameCells(scan->GetStandableCells(), standable));
    // The size rectangle spans the cells' centres plus half a cell on each side.
    EXPECT_FALSE(object->IsSizeFollowingTransform());
    const CellPos first = At(1, 1);
    const CellPos last = At(4, 3);
    EXPECT_EQ(object->GetSizeRect().GetMin(), vec2f(first.x * 60.0f, first.y * 60.0f));
    EXPECT_EQ(object->GetSizeRect().GetMax(), vec2f(last.x * 60.0f + 60.0f, last.y * 60.0f + 60.0f));
}

TEST_F(AreaScanTest, TheRadiusAndABlockedOwnCell)
{
    Paint({"..........", "..........", "##########"}, {}, 1);
    AreaScanAsyncBehaviour* scan = Scanner(0, 1, "<radius value=\"2\"/>");
    scan->Start();
    for (const CellPos& c : scan->GetScannedCells())
    {
        const int32_t dx = c.x - At(0, 1).x;
        const int32_t dy = c.y - At(0, 1).y;
        EXPECT_LE(dx * dx + dy * dy, 4) << c.x << "," << c.y;
    }
    // An object standing in rock still scans its own cell, and nothing blocked beyond it.
    scan = Scanner(5, 2, "<radius value=\"1\"/>");
    scan->Start();
    ASSERT_FALSE(scan->GetScannedCells().empty());
    EXPECT_EQ(scan->GetScannedCells()[0], At(5, 2));
    EXPECT_EQ(world.GetFrontBlockIndex(At(5, 2).x, At(5, 2).y), Index("rock"));
    for (size_t i = 1; i < scan->GetScannedCells().size(); ++i)
    {
        const CellPos& c = scan->GetScannedCells()[i];
        EXPECT_NE(world.GetFrontBlockIndex(c.x, c.y), Index("rock")) << c.x << "," << c.y;
    }
    EXPECT_GT(scan->GetScannedCells().size(), 1u) << "the open row above is reached";
}

TEST_F(AreaScanTest, AFloodedOwnCellGivesAnEmptyScanWhenWaterIsSkipped)
{
    Room();
    Water::SetCellWater(world, At(2, 2), 3);
    AreaScanAsyncBehaviour* scan = Scanner(2, 2, "<skip_water value=\"true\"/>");
    scan->Start();
    EXPECT_FALSE(scan->IsScanInProgress());
    EXPECT_TRUE(scan->GetScannedCells().empty());
    EXPECT_TRUE(scan->GetStandableCells().empty());
    // Without skipping, water is scanned like air.
    scan = Scanner(2, 2, "");
    scan->Start();
    EXPECT_EQ(scan->GetScannedCells().size(), RoomCells().size());
}

TEST_F(AreaScanTest, LaterStepsKeepToTheirBudget)
{
    Room();
    AreaScanAsyncBehaviour* scan =
        Scanner(1, 1, "<first_time_iterations value=\"5\"/><iterations value=\"3\"/><period value=\"0.5\"/>");
    scan->Start();
    EXPECT_TRUE(scan->IsScanInProgress()) << "5 of 12 cells";
    EXPECT_TRUE(scan->GetScannedCells().empty()) << "nothing is published before the scan completes";
    scan->Update(0.1f); // 8 cells
    scan->Update(0.1f); // 11 cells
    EXPECT_TRUE(scan->IsScanInProgress());
    scan->Update(0.1f); // 12: done
    EXPECT_FALSE(scan->IsScanInProgress());
    EXPECT_EQ(scan->GetScannedCells().size(), 12u);
    // The restart task runs every 500 ms: a new scan begins and the last result stays published.
    scan->Update(0.1f);
    EXPECT_FALSE(scan->IsScanInProgress());
    scan->Update(0.1f); // 0.5 s after Start
    EXPECT_TRUE(scan->IsScanInProgress());
    EXPECT_EQ(scan->GetScannedCells().size(), 12u);
    // A scan still in progress when the period comes round is not restarted: one cell a frame,
    // 5 at the start, the twelfth at 0.7 s.
    scan = Scanner(1, 1, "<first_time_iterations value=\"5\"/><iterations value=\"1\"/><period value=\"0.5\"/>");
    scan->Start();
    for (int i = 0; i < 6; ++i)
        scan->Update(0.1f);
    EXPECT_TRUE(scan->IsScanInProgress());
    scan->Update(0.1f);
    EXPECT_FALSE(scan->IsScanInProgress());
    EXPECT_EQ(scan->GetScannedCells().size(), 12u);
}

// The scan repeats over the same area every period: once its lists have grown to the area, a
// scan spread over many frames allocates nothing, however far its queue of cells moves along.
TEST_F(AreaScanTest, ARepeatedScanOfTheSameAreaAllocatesNothing)
{
    std::vector<std::string> rows(14, "#" + std::string(30, '.') + "#");
    rows.front() = rows.back() = std::string(32, '#');
    Paint(rows, {}, 1);
    AreaScanAsyncBehaviour* scan =
        Scanner(15, 7, "<first_time_iterations value=\"5\"/><iterations value=\"7\"/><radius value=\"40\"/>");
    scan->Start();
    while (scan->IsScanInProgress())
        scan->ScanStep();
    const size_t cells = scan->GetScannedCells().size();
    ASSERT_EQ(cells, 30u * 12u);
    for (int round = 0; round < 3; ++round)
    {
        scan->RestartScan();
        testsupport::allocprobe::Arm();
        int steps = 0;
        while (scan->IsScanInProgress() && steps++ < 1000)
            scan->ScanStep();
        EXPECT_EQ(testsupport::allocprobe::Disarm(), 0) << "round " << round;
        EXPECT_FALSE(scan->IsScanInProgress());
        EXPECT_EQ(scan->GetScannedCells().size(), cells);
        EXPECT_EQ(scan->GetScannedCells()[0], At(15, 7));
    }
}
} // namespace
