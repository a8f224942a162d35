// The flow of block water on small grids: falling units, resting films, pools that drain, fill and
// overflow, and the losses on lava, over sea water and at the deadline.
#include "Source/Game/environment/Water.h"
#include "tests/Game/environment/WaterGrid.h"
#include "tests/support/AllocationProbe.h"

#include <gtest/gtest.h>

namespace
{
using watertest::WaterGridTest;
using Rows = std::vector<std::string>;

class WaterFlowTest : public WaterGridTest
{
protected:
    // The water of the grid counting the marks of the bodies' surfaces: a falling mark is a unit
    // the body already gave, a rising mark one it already took in.
    int32_t Held() const
    {
        int32_t held = Total();
        for (int32_t y = 0; y < world.GetHeight(); ++y)
            for (int32_t x = 0; x < world.GetWidth(); ++x)
                held += Water::GetSurfaceMark(world, Unit(x, y, 0));
        return held;
    }
    // Pours one unit onto the top of the water in the column.
    void Pour(Water& water, int32_t x, int32_t floorRow)
    {
        const vec2i top = Water::ColumnTop(world, Unit(x, floorRow - 1, 0));
        water.QueueUnit(Water::HasWaterUnitAt(world, top) ? vec2i(x, top.y + 1) : top);
    }
    void Steps(Water& water, int32_t n)
    {
        for (int32_t i = 0; i < n; ++i)
            water.FlowStep();
    }
};

TEST_F(WaterFlowTest, AUnitInMidAirLandsOneStepLater)
{
    Water& water = Paint({"...", "...", "...", "###"});
    const vec2i start = Unit(1, 0, 2);
    water.SetUnit(start.x, start.y);
    water.Activate(start);
    water.FlowStep();
    EXPECT_EQ(Total(), 0) << "cleared while it falls";
    ASSERT_EQ(water.GetQueuedUnits().size(), 1u);
    EXPECT_EQ(water.GetQueuedUnits()[0], Unit(1, 2, 0));
    water.FlowStep();
    EXPECT_EQ(Picture(), (Rows{"...", "...", ".1.", "###"}));
}

TEST_F(WaterFlowTest, ADropOntoTheBottomOfTheGridIsLost)
{
    Water& water = Paint({"...", "..."});
    const vec2i start = Unit(1, 0, 3);
    water.SetUnit(start.x, start.y);
    water.Activate(start);
    Steps(water, 3);
    EXPECT_EQ(Total(), 0);
    EXPECT_TRUE(water.GetQueuedUnits().empty());
}

TEST_F(WaterFlowTest, RestingWaterStaysAndCostsNothing)
{
    const Rows rows = {"#.....#", "#22222#", "#55555#", "#######"};
    Water& water = Paint(rows);
    WakeAll(water);
    Steps(water, 12);
    EXPECT_EQ(Picture(), rows);
    EXPECT_TRUE(water.GetActiveUnits().empty()) << "settled water is not examined again";
    EXPECT_TRUE(water.GetQueuedUnits().empty());
}

TEST_F(WaterFlowTest, AColumnFallsAndSpreadsOverTheFloor)
{
    Water& water = Paint({"#..5..#", "#.....#", "#.....#", "#######"});
    WakeAll(water);
    Steps(water, 60);
    EXPECT_EQ(Total(), 5) << "nothing is lost on the way down";
    for (int32_t x = 1; x <= 5; ++x)
        EXPECT_EQ(Water::GetWaterLevel(world, CellPos{x, 0}), 0);
}

TEST_F(WaterFlowTest, APoolDrainsThroughAHoleAndNeverGainsWater)
{
    Water& water = Paint({"#.....#", "#55555#", "###.###", "#.....#", "#.....#", "#.....#", "#######"});
    WakeAll(water);
    int32_t previous = Held();
    int32_t below = 0;
    for (int32_t step = 0; step < 200; ++step)
    {
        water.FlowStep();
        const int32_t total = Held();
        EXPECT_LE(total, previous) << "step " << step;
        previous = total;
    }
    for (int32_t y = 3; y <= 5; ++y)
        for (int32_t x = 1; x <= 5; ++x)
            below += Water::GetWaterLevel(world, CellPos{x, y});
    EXPECT_GT(below, 0) << "water ran through the hole";
    int32_t above = 0;
    for (int32_t x = 1; x <= 5; ++x)
        above += Water::GetWaterLevel(world, CellPos{x, 1});
    EXPECT_LT(above, 25);
}

TEST_F(WaterFlowTest, WaterPouredIntoAContainedPoolMarksItsSurfaceAndThenRaisesIt)
{
    Water& water = Paint({"#...#", "#...#", "#333#", "#####"});
    WakeAll(water);
    Steps(water, 3);
    int32_t marked = 0;
    for (int32_t pour = 0; pour < 12 && marked == 0; ++pour)
    {
        Pour(water, 2, 3);
        Steps(water, 2);
        for (int32_t x = 1; x <= 3; ++x)
            marked += Water::GetSurfaceMark(world, Unit(x, 2, 2)) > 0;
    }
    EXPECT_GT(marked, 0) << "a poured unit marks a surface cell rising";
}

TEST_F(WaterFlowTest, APoolOverflowsItsRim)
{
    Water& water = Paint({"......", "#55#..", "#55#..", "######"});
    WakeAll(water);
    for (int32_t pour = 0; pour < 20; ++pour)
    {
        Pour(water, 1, 3);
        Steps(water, 2);
    }
    Steps(water, 20);
    int32_t outside = 0;
    for (int32_t x = 4; x <= 5; ++x)
        for (int32_t y = 0; y <= 2; ++y)
            outside += Water::GetWaterLevel(world, CellPos{x, y});
    EXPECT_GT(outside, 0) << "water ran over the rim onto the floor beside";
}

TEST_F(WaterFlowTest, WaterLosesItsBottomOnLavaOverSeaWaterAndAtTheDeadline)
{
    struct Case
    {
        Rows rows;
        int32_t deadline;
        const char* what;
    };
    const Case cases[] = {
        {{"#.#", "#5#", "#L#", "###"}, 0, "on lava"},
        {{"#.#", "#.#", "#.#", "#5#", "#~#", "#~#"}, 0, "over sea water below the horizon row"},
        {{"#.#", "#5#", "###"}, 5, "at the deadline"},
    };
    for (const Case& c : cases)
    {
        Water& water = Paint(c.rows);
        water.SetDeadline(c.deadline);
        WakeAll(water);
        water.FlowStep();
        EXPECT_EQ(Total(), 4) << c.what << ": one unit a step";
        water.FlowStep();
        EXPECT_EQ(Total(), 3) << c.what;
        Steps(water, 10);
        EXPECT_EQ(Total(), 0) << c.what;
    }
}

TEST_F(WaterFlowTest, AColumnsBottomIsHandledOnceAStep)
{
    // Every unit of the column is active, as after a world is made ready: the column still loses
    // one unit a step on lava, not one for each active unit.
    Water& water = Paint({"#5#", "#5#", "#L#", "###"});
    WakeAll(water);
    ASSERT_EQ(water.GetActiveUnits().size(), 10u);
    water.FlowStep();
    EXPECT_EQ(Total(), 9);
}

TEST_F(WaterFlowTest, TheFirstStepsOfANewGridTakeNoStorage)
{
    // A pool let loose on a new grid falls, slides and settles, waking, searching and grouping more
    // water at each step than the step before: the room made with the grid holds every list.
    Water& water = Paint({"......", "55....", "55....", "######"});
    for (int32_t y = 1; y <= 2; ++y)
        for (int32_t x = 0; x <= 1; ++x)
            water.ActivateCell(CellPos{x, y});
    // The world fills its movement table on its first blocking test, as a world's start does.
    (void)Water::CanFallFrom(world, CellPos{0, 2});
    testsupport::allocprobe::Arm();
    Steps(water, 30);
    EXPECT_EQ(testsupport::allocprobe::Disarm(), 0);
    EXPECT_NE(Picture(), (Rows{"......", "55....", "55....", "######"})) << "the pool spread";
}
} // namespace
