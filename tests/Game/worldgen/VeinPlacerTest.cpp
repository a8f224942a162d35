// The vein placer: reading the "block" entries, growing veins over ground, water and blocks that
// must stay, the start points' columns and "onblock"; the level generator's vein step.
#include "Source/Game/worldgen/VeinPlacer.h"
#include "Source/Game/environment/Water.h"
#include "core/Random.h"
#include "tests/Game/worldgen/GeneratorTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using gentest::GeneratorTest;

// Ground that carries a resource word's variants, a plain ore, and blocks a vein must not touch.
const char* const kVeinBlocks = R"(
    <block name="dirt" resource="soil" properties="dirt,land"><childs><block name="copper"/></childs></block>
    <block name="stone" resource="rubble" properties="dirt,stone,land"><childs><block name="copper"/></childs></block>
    <block name="granite" properties="no_break"/>
    <block name="marker" properties="gen_priority"/>
    <block name="clay" resource="soil" properties="land"/>
    <block name="ore" resource="rubble"/>)";

// Grows veins on small grids built by hand and checks where the cells end up. Most tests fill the
// ground below a horizon row, pass attribute lists to a placer and scan the front layer for the
// vein's block. Placement follows a fixed order: the placer gets the world, then the start points,
// then the definitions, and places the veins last. Two tests stop after reading, to compare the
// parsed definitions with worked values. The last one writes a level and goes through the
// generator instead.
class VeinPlacerTest : public GeneratorTest
{
protected:
    void SetUp() override
    {
        GeneratorTest::SetUp();
        // The definitions have to be in place before LoadBlocks reads data/blocks.xml. The Index
        // lookups in the tests depend on the loaded table.
        Blocks(kVeinBlocks);
        world.LoadBlocks(String("data/blocks.xml"), String(), 0);
    }
    // A width x height grid, empty above the horizon and filled with the block below it.
    void Ground(int32_t width, int32_t height, int32_t horizon, const char* block)
    {
        // Row numbers grow downwards and the horizon row itself is ground: with a height of 60 and
        // a horizon of 10, rows 10 to 59 carry the block.
        world.Resize(width, height);
        world.SetHorizonRow(horizon);
        for (int32_t y = horizon; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                world.SetFrontBlock(x, y, Index(block), false);
    }
    int32_t CountFront(const char* block) const
    {
        // Counts cells, not veins, so cells where two veins overlap count once.
        int32_t n = 0;
        for (int32_t y = 0; y < world.GetHeight(); ++y)
            for (int32_t x = 0; x < world.GetWidth(); ++x)
                n += world.GetFrontBlockIndex(x, y) == Index(block) ? 1 : 0;
        return n;
    }
    // Places the entries' veins on the world with the start points.
    void Place(const std::vector<VeinPlacer::Attributes>& entries, std::vector<CellPos> starts = {})
    {
        // A new placer for each call, so definitions and start points of one case do not reach the
        // next.
        VeinPlacer placer;
        placer.Init(world);
        placer.SetStartPoints(std::move(starts));
        // The world must be known by now, because shares, rows and the bound on the count are
        // worked out from its width, height and horizon.
        placer.ReadDefinitions(entries);
        placer.PlaceVeins();
    }
};

TEST_F(VeinPlacerTest, EntriesReadTheirFormsAndBadOnesAreLeftOut)
{
    // The size makes the shares easy to follow: 10% of 200 columns is 20 points, 100 rows lie
    // below the horizon and 20 above it. A positive range value goes up from row 20 and a negative
    // one down, so "5,-200" gives row 15 and row 220, which is cut to 120.
    Ground(200, 120, 20, "stone");
    VeinPlacer placer;
    placer.Init(world);
    const struct
    {
        const char* what;
        VeinPlacer::Attributes entry;
        bool kept;
        // For "-10%,-60%" the rows are 20 + 10 and 20 + 60; for "50%,100%" they are 20 - 10 and 20
        // - 20. The huge count stops at 200 * 120 = 24000 cells. In rows with kept set to false
        // these numbers are fillers and are not compared.
        int32_t points, countMin, countMax, rowTop, rowBottom;
        bool surface;
    } cases[] = {
        {"points as a share of the width",
         {{"name", "ore"}, {"points", "10%"}, {"range", "0,-10"}},
         true,
         20,
         0,
         10,
         20,
         30,
         false},
        {"points as a number, count as one number",
         {{"name", "ore"}, {"points", "3"}, {"count", "4"}, {"range", "0,-10"}},
         true,
         3,
         4,
         4,
         20,
         30,
         false},
        {"defaults: two veins of 0 to 10", {{"name", "ore"}, {"range", "5,-200"}}, true, 2, 0, 10, 15, 120, false},
        {"a count of a-b", {{"name", "ore"}, {"count", "3-5"}, {"range", "0,-10"}}, true, 2, 3, 5, 20, 30, false},
        {"a count of three parts takes the default",
         {{"name", "ore"}, {"count", "1-2-3"}, {"range", "0,-10"}},
         true,
         2,
         0,
         10,
         20,
         30,
         false},
        {"the range in capitals", {{"name", "ore"}, {"range", "SURFACE"}}, true, 2, 0, 10, 0, 0, true},
        {"shares of the depth below the horizon",
         {{"name", "ore"}, {"range", "-10%,-60%"}},
         true,
         2,
         0,
         10,
         30,
         80,
         false},
        {"shares of the rows above the horizon",
         {{"name", "ore"}, {"range", "50%,100%"}},
         true,
         2,
         0,
         10,
         10,
         0,
         false},
        {"a huge count is bounded by the grid",
         {{"name", "ore"}, {"count", "5-99999999999"}, {"range", "0,-10"}},
         true,
         2,
         5,
         24000,
         20,
         30,
         false},
        {"a range of one value", {{"name", "ore"}, {"range", "5"}}, false, 0, 0, 0, 0, 0, false},
        {"no range", {{"name", "ore"}}, false, 0, 0, 0, 0, 0, false},
        {"a name of no block and no variant", {{"name", "gold"}, {"range", "surface"}}, false, 0, 0, 0, 0, 0, false},
        {"no name", {{"range", "surface"}}, false, 0, 0, 0, 0, 0, false},
    };
    for (const auto& c : cases)
    {
        // Declared inside the loop so that values read for one case cannot satisfy the checks of
        // the next.
        VeinDefinition v;
        std::string why;
        ASSERT_EQ(placer.ReadDefinition(c.entry, v, why), c.kept) << c.what;
        if (!c.kept)
        {
            // A refused entry has to come with a reason, since the caller has nothing else to
            // report.
            EXPECT_FALSE(why.empty()) << c.what;
            continue;
        }
        EXPECT_EQ(v.points, c.points) << c.what;
        EXPECT_EQ(v.countMin, c.countMin) << c.what;
        EXPECT_EQ(v.countMax, c.countMax) << c.what;
        EXPECT_EQ(v.surface, c.surface) << c.what;
        // A surface vein takes its rows from the ground and not from numbers, so the zeros in its
        // case say nothing.
        if (!c.surface)
        {
            EXPECT_EQ(v.rowTop, c.rowTop) << c.what;
            EXPECT_EQ(v.rowBottom, c.rowBottom) << c.what;
        }
    }
    // The cases are picked by position: 9 is the range of one value. A row added above it in the
    // table shifts these indices.
    placer.ReadDefinitions({cases[0].entry, cases[9].entry, cases[1].entry});
    EXPECT_EQ(placer.GetDefinitions().size(), 2u) << "the bad entry between two good ones is skipped";
}

TEST_F(VeinPlacerTest, AResourceWordTakesTheVariantOfEachGroundAndOnblockAnyCase)
{
    Ground(60, 40, 10, "stone");
    VeinPlacer placer;
    placer.Init(world);
    VeinDefinition v;
    std::string why;
    // "copper" is no block of its own here, just a child of dirt and of stone, so the name has to
    // be resolved through the variants. The capitals in "CLAY" must still find clay.
    ASSERT_TRUE(placer.ReadDefinition({{"name", "copper"}, {"range", "surface"}, {"onblock", "CLAY"}}, v, why));
    // Dirt stands before stone in kVeinBlocks, which makes dirt_copper the first match.
    EXPECT_EQ(v.block, Index("dirt_copper")) << "the first block named with the word";
    ASSERT_EQ(v.variants.size(), 2u);
    // The lookup takes two steps: the id of the ground's type gives a slot, and the slot gives the
    // block in variants. A ground without a slot makes at() throw, which fails the test.
    EXPECT_EQ(v.variants[v.variantSlot.at(world.GetBlockType(Index("dirt"))->id)], Index("dirt_copper"));
    EXPECT_EQ(v.variants[v.variantSlot.at(world.GetBlockType(Index("stone"))->id)], Index("stone_copper"));
    EXPECT_EQ(v.onblock, Index("clay"));
}

TEST_F(VeinPlacerTest, VeinsGrowTheirCountOverTheirGroundOnly)
{
    // A vein ends early when its frontier runs empty, and veins may overlap: several veins give
    // at most points x count cells.
    const struct
    {
        const char* what;
        const char* ground;
        VeinPlacer::Attributes entry;
        const char* vein;
        // The bounds leave room for overlap. Three points of six cells give 18 when the veins lie
        // apart and 6 when they cover each other. The upper end of a count range is left out, so
        // 3-5 gives 3 or 4, while 4-4 still gives 4.
        int32_t least, most;
    } cases[] = {
        {"a count of 4 gives four cells",
         "stone",
         {{"name", "ore"}, {"points", "1"}, {"count", "4"}, {"range", "-5,-20"}},
         "ore",
         4,
         4},
        {"a count of 4-4 as well",
         "stone",
         {{"name", "ore"}, {"points", "1"}, {"count", "4-4"}, {"range", "-5,-20"}},
         "ore",
         4,
         4},
        {"a count of 3-5 gives 3 or 4",
         "stone",
         {{"name", "ore"}, {"points", "1"}, {"count", "3-5"}, {"range", "-5,-20"}},
         "ore",
         3,
         4},
        {"stone turns into its variant",
         "stone",
         {{"name", "copper"}, {"points", "3"}, {"count", "6"}, {"range", "-5,-20"}},
         "stone_copper",
         6,
         18},
        {"dirt turns into its variant",
         "dirt",
         {{"name", "copper"}, {"points", "3"}, {"count", "6"}, {"range", "-5,-20"}},
         "dirt_copper",
         6,
         18},
        {"ground without a variant takes no vein",
         "clay",
         {{"name", "copper"}, {"points", "3"}, {"count", "6"}, {"range", "-5,-20"}},
         "stone_copper",
         0,
         0},
        {"no cell over granite",
         "granite",
         {{"name", "ore"}, {"points", "3"}, {"count", "6"}, {"range", "-5,-20"}},
         "ore",
         0,
         0},
        {"a gen_priority start is drawn again until the bound",
         "marker",
         {{"name", "ore"}, {"points", "3"}, {"count", "6"}, {"range", "-5,-20"}},
         "ore",
         0,
         0},
    };
    for (const auto& c : cases)
    {
        // Seeding again for each case keeps its draws independent of the cases before it, so rows
        // can be added or moved.
        Random::Seed(11);
        Ground(80, 60, 10, c.ground);
        // With the horizon at 10 the range means rows 15 to 30. On the marker ground each start is
        // refused, so the call returning at all shows that the number of draws is limited.
        Place({c.entry});
        EXPECT_GE(CountFront(c.vein), c.least) << c.what;
        EXPECT_LE(CountFront(c.vein), c.most) << c.what;
    }
}

TEST_F(VeinPlacerTest, WaterAndTheStartColumnsStayFree)
{
    Random::Seed(3);
    Ground(80, 60, 10, "stone");
    // The upper half of the ground under water.
    for (int32_t y = 10; y < 30; ++y)
        for (int32_t x = 0; x < 80; ++x)
            Water::SetCellWater(world, CellPos{x, y}, 5);
    // Deliberately not sorted by column, because the clearance must not depend on the order.
    const std::vector<CellPos> starts{{40, 10}, {20, 10}};
    // The range covers rows 11 to 58, so many starts are drawn in the flooded rows 10 to 29 as
    // well as below them.
    Place({{{"name", "ore"}, {"points", "60"}, {"count", "2-9"}, {"range", "-1,-48"}}}, starts);
    int32_t placed = 0;
    for (int32_t y = 0; y < 60; ++y)
        for (int32_t x = 0; x < 80; ++x)
        {
            if (world.GetFrontBlockIndex(x, y) != Index("ore"))
                continue;
            ++placed;
            EXPECT_GE(y, 30) << "no vein cell in water: " << x << "," << y;
        }
    // More cells than the 60 points asked for, so the veins did grow past their starting cells.
    // Without this check an empty grid would pass the loop above.
    EXPECT_GT(placed, 60) << "the veins grow below the water";
    // A vein's start leaves the two columns on each side of every start point free, whatever the
    // order of the points; growth may reach past that, so the starts are checked through
    // single-cell veins.
    Ground(80, 60, 10, "stone");
    // The count 1-2 gives one cell, so each ore cell is a start. The two clearances take 10 of the
    // 80 columns; even draws that ignored them would put about 25 of 200 starts there.
    Place({{{"name", "ore"}, {"points", "200"}, {"count", "1-2"}, {"range", "-1,-48"}}}, starts);
    for (int32_t y = 0; y < 60; ++y)
        for (const CellPos& s : starts)
            for (int32_t x = s.x - 2; x <= s.x + 2; ++x)
                EXPECT_NE(world.GetFrontBlockIndex(x, y), Index("ore")) << "start column " << s.x << ": " << x;
}

TEST_F(VeinPlacerTest, OnblockStartsInTheAirAndAPlainBlockFillsEmptyCells)
{
    Random::Seed(5);
    world.Resize(60, 40);
    world.SetHorizonRow(20);
    // The range 10,5 lies above the horizon, in rows 10 to 15 of a grid without a single block. A
    // start that fell would leave these rows.
    Place({{{"name", "ore"}, {"points", "3"}, {"count", "7"}, {"range", "10,5"}, {"onblock", "stone"}}});
    // Each vein may end early when its frontier runs empty, but it starts where it was drawn.
    EXPECT_GE(CountFront("ore"), 3) << "the veins grow in the empty sky";
    // Three veins of seven cells each, none of them overlapping, is the most there can be.
    EXPECT_LE(CountFront("ore"), 21);
    // Without "onblock" the start falls to the ground first.
    world.Resize(60, 40);
    world.SetHorizonRow(20);
    for (int32_t x = 0; x < 60; ++x)
        world.SetFrontBlock(x, 39, Index("stone"), false);
    // The row of stone at 39 is the one place to land. The check of the rows above it also relies
    // on Resize having emptied the grid of the first half's ore.
    Place({{{"name", "ore"}, {"points", "4"}, {"count", "1"}, {"range", "10,5"}}});
    for (int32_t y = 0; y < 39; ++y)
        for (int32_t x = 0; x < 60; ++x)
            EXPECT_NE(world.GetFrontBlockIndex(x, y), Index("ore")) << x << "," << y;
    // Four cells mean four different columns, as two starts in one column would land on the same
    // cell. The draws continue from the seed at the top, so a change to the first half can change
    // the columns here.
    EXPECT_EQ(CountFront("ore"), 4) << "each single-cell vein lands on the bottom row";
}

TEST_F(VeinPlacerTest, TheGeneratorGrowsTheLevelsVeinsOutsideTheStartClearance)
{
    // The generator needs its own set of blocks, so this table takes the place of the one from
    // SetUp and is loaded again.
    Blocks(std::string(gentest::kBlocks) + R"(<block name="copper_ore" resource="rubble"/>)");
    world.LoadBlocks(String("data/blocks.xml"), String(), 0);
    // Two of the three entries are bad on purpose, one with an unknown name and one with a single
    // range value. The level must still generate with the good one.
    Level("veins", R"(horizont="20" startpoint="10")", R"(<sizeTemplate value="small"/>)",
          R"(<blocks><block name="copper_ore" points="10%" count="5-9" range="-10%,-80%"/>
              <block name="nothing" range="surface"/><block name="copper_ore" range="3"/></blocks>)");
    ASSERT_TRUE(Run("veins"));
    int32_t copper = 0;
    const CellPos start = generator.GetStartPoints().at(0);
    for (int32_t y = 0; y < world.GetHeight(); ++y)
        for (int32_t x = 0; x < world.GetWidth(); ++x)
            if (world.GetFrontBlockIndex(x, y) == Index("copper_ore"))
            {
                ++copper;
                // The check covers the start point's own row, from two columns left of it to two
                // columns right.
                EXPECT_FALSE(y == start.y && std::abs(x - start.x) < 3) << "beside the start point: " << x;
            }
    // Half of the smallest total: 12 * 5 / 2 = 30 cells.
    EXPECT_GE(copper, 12 * 5 / 2) << "twelve veins of five to eight cells, some cut short by the ground's edges";
}
} // namespace
