// The generator's caves: the named caves by level kind, the plain caves of the cave share, the
// start points' caves of a level without sky, flooded and dry caves, and the pieces laid along a
// cave's floor.
#include "Source/Game/environment/Water.h"
#include "Source/Game/world/WorldCell.h"
#include "Source/Game/world/WorldLevelValues.h"
#include "core/Random.h"
#include "tests/Game/worldgen/GeneratorTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace
{
// Generates worlds of 150 x 150 cells from level descriptions with set cave parameters and checks
// the areas that the run leaves behind. The tests that need a world first write a description with
// Level, then run it under a fixed seed with Run, and only after that read world. Area names tell
// the named caves from the plain ones, and area boxes are compared with the blocks and flags of
// the cells. The last test needs no world: it calls DistributeAlong directly over many seeds.
class CavesTest : public gentest::GeneratorTest
{
protected:
    // The names of the world's areas with how often each occurs ("" for plain caves).
    std::map<std::string, int32_t> AreaNames()
    {
        std::map<std::string, int32_t> names;
        for (const WorldArea& area : world.GetAreas())
            ++names[area.name.c_str()];
        return names;
    }
};

TEST_F(CavesTest, EachLevelKindGetsItsNamedCavesWhateverTheCaveShare)
{
    const struct
    {
        const char* what;
        const char* params;
        std::map<std::string, int32_t> expected;
    } cases[] = {
        {"a plain level without a cave share has no caves", "<caveArea value=\"0%\"/>", {}},
        {"an underground level: the goblins' caves and one plain cave",
         "<caveArea value=\"0%\"/><underground/><caveHeight value=\"8,12\"/><caveWidth value=\"16,20\"/>",
         {{"cave_goblin_barrac", 1}, {"cave_goblin_farm", 1}, {"cave_goblin_grave", 1}, {"", 1}}},
        {"an underground biome level: the goblins' caves only",
         "<caveArea value=\"0%\"/><underground/><isBiome/><caveHeight value=\"8,12\"/><caveWidth value=\"16,20\"/>",
         {{"cave_goblin_barrac", 1}, {"cave_goblin_farm", 1}, {"cave_goblin_grave", 1}}},
    };
    for (const auto& c : cases)
    {
        Level("caves", R"(horizont="20")",
              std::string(R"(<sizeTemplate value="square"/><planetType value="meadow"/><caveBorder value="1"/>)") +
                  c.params);
        ASSERT_TRUE(Run("caves", 3)) << c.what;
        // The maps must match exactly, so an extra cave or a second copy of a named one fails as
        // well as a missing one. The empty map of the first case demands that there are no areas
        // at all.
        EXPECT_EQ(AreaNames(), c.expected) << c.what;
    }
}

TEST_F(CavesTest, ThePlainCavesFillTheShareAndStayInTheGround)
{
    Level("caves", R"(horizont="20")",
          R"(<sizeTemplate value="square"/><planetType value="meadow"/><caveArea value="10%"/>
             <caveHeight value="4,6"/><caveWidth value="8,12"/><caveBorder value="1"/><caveUpBorder value="6"/>
             <caveWithStoneRatio value="0.5"/>)");
    ASSERT_TRUE(Run("caves", 11));
    const std::vector<WorldArea>& areas = world.GetAreas();
    // 10 % of 150 x 150 cells over caves of 10 x 5 cells on average: 45 planned; some find no place.
    ASSERT_GT(areas.size(), 5u);
    EXPECT_LE(areas.size(), 45u);
    int32_t flooded = 0;
    for (const WorldArea& area : areas)
    {
        // Rows count downwards, so a cave deeper in the ground has a larger y: with the horizon at
        // 20 and an upper border of 6, no box may start above row 26.
        EXPECT_GE(area.box.GetMin().y, 20.0f + 6.0f) << "below the cave border under the horizon";
        EXPECT_GT(area.second, 0) << "cells were carved";
        flooded += area.flag;
        // The cave's middle cell is open, and holds water in a flooded cave.
        const int32_t x = static_cast<int32_t>(area.box.GetPosition().x);
        const int32_t y = static_cast<int32_t>(area.box.GetPosition().y);
        // A negative block index means that the cell has no front block.
        EXPECT_LT(world.GetFrontBlockIndex(x, y), 0);
        EXPECT_TRUE(world.TestCellFlags(x, y, area.flag ? CellFlags::kGenerator1000 : CellFlags::kCaveWall));
    }
    // Both kinds must occur, or the flag check in the loop would have tried only one of its two
    // branches.
    EXPECT_GT(flooded, 0);
    EXPECT_LT(flooded, static_cast<int32_t>(areas.size()));
}

TEST_F(CavesTest, WithoutSkyTheStartPointsLiveInTheirOwnCaves)
{
    // A horizon of 0 leaves no rows of sky, which is what sends the start point into a cave.
    Level("caves", R"(horizont="0")",
          R"(<sizeTemplate value="square"/><planetType value="meadow"/><caveArea value="0%"/><underground/>
             <caveHeight value="8,12"/><caveWidth value="16,20"/>)");
    ASSERT_TRUE(Run("caves", 4));
    ASSERT_EQ(world.GetAreas().size(), 1u) << "only the start point's cave: the goblins' and the dragons' are dropped";
    EXPECT_EQ(std::string(world.GetAreas()[0].name.c_str()), "Sweet Home");
    const CellPos start = world.GetStartCell();
    EXPECT_GE(start.y, 10);
    // The area's first is compared as the floor row: the start cell lies in it, open, with stone
    // in the row below.
    EXPECT_EQ(start.y, world.GetAreas()[0].first) << "the home stands on the cave's floor";
    EXPECT_EQ(world.GetFrontBlockIndex(start.x, start.y + 1), Index("stone"));
    EXPECT_LT(world.GetFrontBlockIndex(start.x, start.y), 0);
}

TEST_F(CavesTest, PiecesAlongAFloorFollowEachOtherInsideTheLength)
{
    // The lengths cover room to spare (5 + 3 in 20), an exact fit (5 + 3 in 8, where only the
    // offsets 0 and 5 pass), pieces that are too long (8 in 6) and no length at all.
    const struct
    {
        int32_t length;
        std::vector<int32_t> pieces;
    } cases[] = {{20, {5, 3}}, {8, {5, 3}}, {6, {5, 3}}, {30, {2, 2, 2, 2}}, {0, {5}}};
    for (const auto& c : cases)
        for (uint32_t seed = 1; seed <= 20; ++seed)
        {
            // Seeding before each call makes a failing layout repeatable.
            Random::Seed(seed);
            const std::vector<int32_t> offsets = LevelGenerator::DistributeAlong(c.length, c.pieces);
            ASSERT_EQ(offsets.size(), c.pieces.size());
            int32_t end = 0;
            int32_t total = 0;
            for (int32_t p : c.pieces)
                total += p;
            for (size_t i = 0; i < offsets.size(); ++i)
            {
                EXPECT_GE(offsets[i], end) << "no overlap, length " << c.length;
                // Pieces longer in total than the length cannot all end inside it: 5 and 3 without
                // overlap end at 8 or later, beyond 6. For those cases only the order and the lack
                // of overlap are checked.
                if (total <= c.length)
                {
                    EXPECT_LE(offsets[i] + c.pieces[i], c.length) << "inside the length " << c.length;
                }
                end = offsets[i] + c.pieces[i];
            }
        }
}
} // namespace
