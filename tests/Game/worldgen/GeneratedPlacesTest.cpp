// The generator's special places: the terraces of the ice camp (split by an entity, none in a
// cave without room), the elf settlement's fence and mark, and the portal level pasted into the
// middle of the ground.
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/world/WorldLevelValues.h"
#include "tests/Game/worldgen/GeneratorTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
// Runs the generator once on a plain level without a cave share, then calls single placing steps
// on the finished world. SetUp extends the block and item lists, loads them and generates the
// level, so each test starts with solid ground below the horizon at row 20. Most tests cut their
// own cave with Hollow, let one step fill it and read the cells back, using Runs to turn a row
// into stretches of platform. The portal test instead saves a small second world and has it pasted
// into the first.
class GeneratedPlacesTest : public gentest::GeneratorTest
{
protected:
    void SetUp() override
    {
        GeneratorTest::SetUp();
        std::string blocks = gentest::kBlocks;
        for (const char* name : {"ice_platform", "ice_platform_left", "ice_platform_right", "ice_staging",
                                 "ice_staging_cont", "ice_biome3", "elf_fence", "torch_ice"})
            blocks += std::string("<block name=\"") + name + "\" resource=\"rubble\"/>";
        Blocks(blocks);
        // The longer block list has to be in the world before Run, because both the generated
        // cells and the later Index lookups work with the indices of the loaded list.
        world.LoadBlocks(String("data/blocks.xml"), String(), 0);
        dir.Write("data/items.xml", R"(<items><item name="home" size="3,2"/><item name="post" size="1,1"/></items>)");
        world.LoadItems(String("data/items.xml"));
        Level("places", R"(horizont="20")",
              R"(<sizeTemplate value="square"/><planetType value="meadow"/><caveArea value="0%"/>)");
        EXPECT_TRUE(Run("places", 3));
    }
    // Empties the rectangle of cells (both corners included).
    void Hollow(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
    {
        for (int32_t y = y0; y <= y1; ++y)
            for (int32_t x = x0; x <= x1; ++x)
            {
                // An index of -1 stands for no block. Both layers are cleared, so nothing of the
                // generated ground is left in the cave.
                world.SetFrontBlock(x, y, -1, false);
                world.SetBackBlock(x, y, -1);
            }
    }
    bool IsPlatform(int32_t x, int32_t y) const
    {
        const int32_t b = world.GetFrontBlockIndex(x, y);
        // The test for b >= 0 keeps an empty cell from matching, whatever Index returns for a
        // name.
        return b >= 0 && (b == Index("ice_platform") || b == Index("ice_platform_left") ||
                          b == Index("ice_platform_right") || b == Index("ice"));
    }
    // The runs of platform blocks in the row, as (first, last) columns.
    std::vector<std::pair<int32_t, int32_t>> Runs(int32_t row, int32_t x0, int32_t x1) const
    {
        std::vector<std::pair<int32_t, int32_t>> runs;
        for (int32_t x = x0; x <= x1; ++x)
            if (IsPlatform(x, row))
            {
                // A platform right after the last run's end extends that run; after a gap a new
                // one starts. Platforms in columns 56 to 58 and 71 to 72 give (56, 58) and (71,
                // 72).
                if (!runs.empty() && runs.back().second == x - 1)
                    runs.back().second = x;
                else
                    runs.emplace_back(x, x);
            }
        return runs;
    }
};

TEST_F(GeneratedPlacesTest, TerracesFillTheCaveAndAnEntitySplitsARow)
{
    // A cave of 40 x 34 cells around the middle; a post stands where the rows may come.
    Hollow(55, 50, 95, 84);
    // Seven posts in column 70 cover rows 54 to 60. With terraces 3 to 5 rows apart, the step from
    // one to the next cannot jump over all of them.
    for (int32_t row = 54; row <= 60; ++row)
        world.CreateItemEntity(world.FindItem(HashString("post")), CellPos{70, row}, nullptr, -1);
    generator.PlaceIcePlatforms(CellPos{55, 50}, CellPos{95, 84});
    int32_t rows = 0;
    bool split = false;
    // The scan stops before row 80, where the camp's floor is checked separately, and the columns
    // 56 to 94 leave out the cave's edge columns 55 and 95.
    for (int32_t row = 51; row < 80; ++row)
    {
        const auto runs = Runs(row, 56, 94);
        if (runs.empty())
            continue;
        ++rows;
        if (row >= 54 && row <= 60)
        {
            EXPECT_FALSE(IsPlatform(70, row)) << "the post's cell stays free";
            split = split || runs.size() >= 2;
        }
    }
    EXPECT_GE(rows, 3) << "terraces every 3 to 5 rows";
    EXPECT_TRUE(split) << "the post splits its row into two terraces";
    // The camp's floor at the bottom centre.
    EXPECT_EQ(world.GetFrontBlockIndex(75, 80), Index("ice_biome3"));
    // Written as offsets from the cave's centre column and bottom row: column 69, row 77.
    EXPECT_EQ(world.GetFrontBlockIndex(75 - 6, 84 - 7), Index("torch_ice"));
}

TEST_F(GeneratedPlacesTest, ACaveWithoutRoomGetsTheCampButNoTerraces)
{
    Hollow(60, 60, 90, 67);
    generator.PlaceIcePlatforms(CellPos{60, 60}, CellPos{90, 67});
    for (int32_t row = 60; row <= 67; ++row)
        EXPECT_TRUE(Runs(row, 61, 89).empty()) << row;
    // The camp's floor is again 4 rows above the cave's bottom: 67 - 4 = 63 here, 84 - 4 = 80 in
    // the large cave. It is laid even though no terrace fits into the 8 rows.
    EXPECT_EQ(world.GetFrontBlockIndex(75, 63), Index("ice_biome3"));
}

TEST_F(GeneratedPlacesTest, ASettlementFencesItsFloorAndLeavesItsMark)
{
    // The expected counts fit the whole part of the width less 3: 9 gives 6 fence blocks, while 3
    // and 3.9 both give none.
    const struct
    {
        float width;
        int32_t fence;
    } cases[] = {{9.0f, 6}, {3.0f, 0}, {3.9f, 0}};
    for (const auto& c : cases)
    {
        // All cases share one world, so the marks of the case before must go, or the check for
        // exactly one mark would fail from the second case on.
        world.GetSettlementMarks().clear();
        // Hollowing again removes the fence of the previous case. It also empties row 66, so the
        // stone found under the fence was laid by PlaceSettlement.
        Hollow(60, 60, 80, 66);
        generator.PlaceSettlement(vec2f(70.0f, 63.0f), vec2f(c.width, 6.0f), 65);
        int32_t fence = 0;
        for (int32_t x = 60; x <= 80; ++x)
            if (world.GetFrontBlockIndex(x, 65) == Index("elf_fence"))
            {
                ++fence;
                EXPECT_EQ(world.GetFrontBlockIndex(x, 66), Index("stone")) << "the fence stands on stone";
            }
        EXPECT_EQ(fence, c.fence) << c.width;
        ASSERT_EQ(world.GetSettlementMarks().size(), 1u);
        EXPECT_EQ(world.GetSettlementMarks()[0].cell, (CellPos{70, 63}));
        EXPECT_EQ(world.GetSettlementMarks()[0].value, 1);
    }
}

TEST_F(GeneratedPlacesTest, ThePortalLevelGoesIntoTheMiddleOfTheGround)
{
    // This must come before the portal level is saved below, as it checks the answer while there
    // is no file to load.
    EXPECT_FALSE(LevelGenerator::LoadPortalLevel(world)) << "no portal level yet";
    {
        World portal;
        portal.LoadVoduvResources(String("data/voduv_resources.xml"));
        portal.LoadBlocks(String("data/blocks.xml"), String(), 0);
        portal.Create(5, 3);
        // Only the bottom row of the 5 x 3 level is filled, with five pyramids that can be counted
        // after pasting.
        for (int32_t x = 0; x < 5; ++x)
            portal.SetFrontBlock(x, 2, portal.FindBlockTypeIndex(HashString("pyramid")), false);
        portal.ComputeUsedBounds();
        std::filesystem::create_directories("levels");
        ASSERT_TRUE(portal.SaveToFile(LevelGenerator::kPortalLevelPath));
    }
    // Remembered because the generated level may already have lairs; only the one added by the
    // portal is checked.
    const size_t lairs = world.GetLairs().size();
    ASSERT_TRUE(LevelGenerator::LoadPortalLevel(world));
    // The middle column of 150 and the row halfway between the horizon and the bottom: 20 + 130 /
    // 2 = 85.
    const CellPos at{75, 20 + (150 - 20) / 2};
    ASSERT_EQ(world.GetLairs().size(), lairs + 1);
    EXPECT_EQ(world.GetLairs().back(), at);
    int32_t pasted = 0;
    // The window of 9 x 7 cells is larger than the 5 x 3 level, so the paste may lie a little off
    // the centre cell and still be counted whole.
    for (int32_t y = at.y - 3; y <= at.y + 3; ++y)
        for (int32_t x = at.x - 4; x <= at.x + 4; ++x)
            pasted += world.GetFrontBlockIndex(x, y) == Index("pyramid") ? 1 : 0;
    EXPECT_EQ(pasted, 5);
}
} // namespace
