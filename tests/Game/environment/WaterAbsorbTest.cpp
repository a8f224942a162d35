// Block water soaking into the ground: the delays on sand, ordinary ground and stone, the films that
// dry even on stone, the rounded mean surface of a group, and sealed water.
#include "Source/Game/environment/Water.h"
#include "tests/Game/environment/WaterGrid.h"
#include "tests/support/AllocationProbe.h"

#include <gtest/gtest.h>

namespace
{
using watertest::WaterGridTest;
using Rows = std::vector<std::string>;

class WaterAbsorbTest : public WaterGridTest
{
protected:
    // Groups all the water of the grid into absorption records.
    void Settle(Water& water)
    {
        for (int32_t y = 0; y < world.GetHeight(); ++y)
            for (int32_t x = 0; x < world.GetWidth(); ++x)
                for (int32_t f = 0; f < 5; ++f)
                    if (Water::HasWaterUnitAt(world, Unit(x, y, f)))
                        water.AddWork(Unit(x, y, f));
        water.GroupAllWork();
    }
    // Seconds of absorption, a second at a time, until the grid's water changes; -1 within limit.
    int32_t SecondsUntilALoss(Water& water, int32_t limit)
    {
        const int32_t before = Total();
        for (int32_t second = 1; second <= limit; ++second)
        {
            water.AbsorbStep(1.0f);
            if (Total() != before)
                return second;
        }
        return -1;
    }
};

TEST_F(WaterAbsorbTest, TheFloorAndTheDepthSetTheDelay)
{
    struct Case
    {
        Rows rows;
        int32_t seconds;
        const char* what;
    };
    const Case cases[] = {
        {{"S.S", "S1S", "SSS"}, 90, "a one-unit puddle on stone dries after 0.3 of 300 s"},
        {{"S...S", "S333S", "SSSSS"}, -1, "a deep pool on stone keeps its water"},
        {{"s.s", "s5s", "sss"}, 75, "a column on sand: 300 / (3 + 1)"},
        {{"#.#", "#5#", "###"}, 150, "a column on ordinary ground: 300 / (1 + 1)"},
        {{"###", "#5#", "###"}, 150, "sealed water: no column waits for the mean"},
    };
    for (const Case& c : cases)
    {
        Water& water = Paint(c.rows);
        Settle(water);
        EXPECT_EQ(SecondsUntilALoss(water, 400), c.seconds) << c.what;
        if (c.seconds > 0)
        {
            EXPECT_EQ(Total(),
                      [&] {
                          int32_t total = 0;
                          for (const std::string& row : c.rows)
                              for (const char ch : row)
                                  total += ch >= '1' && ch <= '5' ? ch - '0' : 0;
                          return total - 1;
                      }())
                << c.what << ": one unit a time";
        }
    }
}

TEST_F(WaterAbsorbTest, OnlyColumnsThatReachTheRoundedMeanLoseWater)
{
    // Two open columns on one floor, 4 and 8 units high: the mean is 6 above their bottom.
    Water& water = Paint({"#..#", "#.3#", "#45#", "####"});
    Settle(water);
    ASSERT_EQ(water.GetAbsorptionRecords().size(), 2u);
    EXPECT_EQ(SecondsUntilALoss(water, 200), 150);
    EXPECT_EQ(Water::GetWaterLevel(world, CellPos{1, 2}), 4) << "the low column waits";
    EXPECT_EQ(Water::GetWaterLevel(world, CellPos{2, 1}), 2) << "the high column lost its top";
}

TEST_F(WaterAbsorbTest, WaterAtTheDeadlineIsNeverAbsorbed)
{
    Water& water = Paint({"#.#", "#5#", "###"});
    water.SetDeadline(9);
    Settle(water);
    EXPECT_EQ(SecondsUntilALoss(water, 400), -1);
}

TEST_F(WaterAbsorbTest, GroupingCollectsTheFloorCellsOnce)
{
    Water& water = Paint({"#...#", "#.22#", "#####"});
    Settle(water);
    Settle(water);
    ASSERT_EQ(water.GetBottomCells().size(), 2u);
    EXPECT_EQ(water.GetBottomCells()[0].y, 1);
}
} // namespace

namespace
{
TEST_F(WaterAbsorbTest, NewColumnsOfWaterTakeTheirRecordsFromTheGridsRoom)
{
    // Water that spreads over the land in play gives new columns absorption records: the room
    // made with the grid holds them, so grouping a new pool allocates nothing.
    Water& water = Paint({"#.#.#.#.#", "#5#5#5#5#", "#########"});
    const auto groupPoolAt = [this, &water](int32_t x) {
        for (int32_t f = 0; f < 5; ++f)
            water.AddWork(Unit(x, 1, f));
        water.GroupAllWork();
    };
    groupPoolAt(1);
    ASSERT_EQ(water.GetAbsorptionRecords().size(), 1u);
    testsupport::allocprobe::Arm();
    for (const int32_t x : {3, 5, 7})
        groupPoolAt(x);
    EXPECT_EQ(testsupport::allocprobe::Disarm(), 0);
    ASSERT_EQ(water.GetAbsorptionRecords().size(), 4u);
    EXPECT_EQ(water.GetAbsorptionRecords()[3].x, 7);
    // Regrouping a known column updates its record instead of adding one.
    groupPoolAt(3);
    EXPECT_EQ(water.GetAbsorptionRecords().size(), 4u);
}
} // namespace
