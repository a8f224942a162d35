// The terrain of generated worlds: the planned features by planet, terrain kind and horizon, the
// ground between the side walls with sea or granite outside and lava at the bottom, ponds of water
// or ice, the land layers' bands, the flank cover, rocks and snow.
#include "Source/Game/world/WorldCell.h"
#include "tests/Game/worldgen/GeneratorTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using gentest::GeneratorTest;

namespace
{
// A kind that doesn't occur gets no entry, so an empty map means no features at all, and an
// unexpected kind makes a comparison of whole maps fail.
std::map<int32_t, int32_t> KindCounts(const std::vector<SurfaceFeature>& features)
{
    std::map<int32_t, int32_t> counts;
    for (const SurfaceFeature& f : features)
        ++counts[f.kind];
    return counts;
}

// The same mountain values go into levels with and without peaks, which shows that the values
// alone don't raise any.
const char* const kRelief = R"(<mountainBase value="10,14"/><mountainMaxHeight value="6,10"/>
    <mountainElevation value="1,2"/><mountainsSpace value="10,20"/><mountainDirtHeight value="2,3"/>
    <mountainRockBase value="20,30"/>)";

TEST_F(GeneratorTest, TheFeaturesFollowThePlanetTheTerrainKindAndTheHorizon)
{
    // Graveyards are switched off wherever the horizon would allow them, so that the expected maps
    // need to name only what the case is about. The horizon 0 case leaves them on and asks for
    // hills and wet ground too, because there the horizon alone has to suppress everything.
    const struct
    {
        const char* what;
        std::string attributes, params;
        std::map<int32_t, int32_t> expected;
        bool someHills;
    } cases[] = {
        {"a narrow level of planet 1: one pyramid",
         R"(horizont="30")",
         R"(<sizeTemplate value="wide"/><planetType value="sandy"/><graveyards value="0"/>)",
         {{LevelGenerator::kPyramid, 1}},
         false},
        {"terrain kind none: no peaks whatever the mountain values",
         R"(horizont="30")",
         std::string(R"(<sizeTemplate value="wide"/><graveyards value="0"/>)") + kRelief,
         {},
         false},
        {"horizon 0: no peaks, graveyards or ponds",
         R"(horizont="0")",
         std::string(
             R"(<sizeTemplate value="wide"/><lanscapeTemplate value="hills"/><humidityTemplate value="wet"/>)") +
             kRelief,
         {},
         false},
        {"a mountain base of 0 leaves the peaks out",
         R"(horizont="30")",
         R"(<sizeTemplate value="wide"/><lanscapeTemplate value="mountains"/><graveyards value="0"/>
            <mountainBase value="0,0"/>)",
         {},
         false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Level("features", c.attributes, c.params);
        ASSERT_TRUE(Run("features"));
        EXPECT_EQ(KindCounts(generator.GetFeatures()), c.expected);
    }

    // With "hills" the first group's peaks are mountains and every later group's hills.
    Level("hills", R"(horizont="30")",
          std::string(R"(<sizeTemplate value="wide"/><lanscapeTemplate value="hills"/><graveyards value="0"/>)") +
              kRelief);
    // A single level may have room for only one group and so no hill. The order is therefore
    // checked for each seed, but a hill has to turn up only once in the ten runs.
    bool sawHill = false;
    for (uint32_t seed = 1; seed <= 10; ++seed)
    {
        ASSERT_TRUE(Run("hills", seed));
        const std::vector<SurfaceFeature>& features = generator.GetFeatures();
        // The next check reads the first feature, which an empty list doesn't have.
        ASSERT_FALSE(features.empty());
        EXPECT_EQ(features.front().kind, LevelGenerator::kMountain);
        // Once a hill is met this stays true for the rest of the list: mountain, mountain, hill,
        // hill passes, while mountain, hill, mountain fails at the third feature.
        bool hillsBegan = false;
        for (const SurfaceFeature& f : features)
        {
            hillsBegan = hillsBegan || f.kind == LevelGenerator::kHill;
            if (hillsBegan)
            {
                EXPECT_EQ(f.kind, LevelGenerator::kHill) << "no mountain after the first group";
            }
        }
        sawHill = sawHill || hillsBegan;
    }
    EXPECT_TRUE(sawHill);
}

TEST_F(GeneratorTest, TheGroundHasWallsSeaOrGraniteOutsideAndLavaAtTheBottom)
{
    for (const bool nosea : {false, true})
    {
        SCOPED_TRACE(nosea ? "nosea" : "sea");
        Level("ground", R"(horizont="20")",
              std::string(R"(<sizeTemplate value="small"/><caveArea value="1%"/>)") + (nosea ? "<nosea/>" : ""));
        ASSERT_TRUE(Run("ground"));
        const int32_t height = world.GetHeight(), width = world.GetWidth();
        const LevelPrism* prism = LevelPrism::InstanceIfExists();
        // The row ranges below all come from this object, so it's fetched after the run and must
        // exist before the loop starts.
        ASSERT_NE(prism, nullptr);
        const int32_t lava = Index("lava"), granite = Index("granite"), sea = Index("sea");
        for (int32_t y = world.GetHorizonRow(); y < height; ++y)
        {
            const auto [left, right] = prism->GetRowRange(y);
            EXPECT_EQ(world.GetFrontBlockIndex(left, y), granite) << "left wall, row " << y;
            EXPECT_EQ(world.GetFrontBlockIndex(right, y), granite) << "right wall, row " << y;
            // Where the left wall stands in column 0 there is no outside cell to look at, and
            // column 0 is then the wall already checked.
            if (left > 0)
            {
                // The sea starts three rows below the horizon row: with the horizon at 20, rows 20
                // to 22 are open outside the wall and row 23 is the first with sea. Without a sea,
                // granite fills the outside from the horizon row on.
                const int32_t outside = nosea ? granite : y > world.GetHorizonRow() + 2 ? sea : -1;
                EXPECT_EQ(world.GetFrontBlockIndex(0, y), outside) << "outside, row " << y;
            }
        }
        const auto [left, right] = prism->GetRowRange(height - 1);
        // The range includes the wall cells, so three columns are left out at each end to keep the
        // granite out of the lava check. In a level 80 rows high the lava rows are 77 to 79.
        for (int32_t x = left + 3; x <= right - 3; ++x)
        {
            for (int32_t y = height - 3; y < height; ++y)
                EXPECT_EQ(world.GetFrontBlockIndex(x, y), lava) << x << "," << y;
        }
        // Rows height - 7 to height - 4 hold walls and no front blocks inside the granite rims.
        for (int32_t y = height - 7; y <= height - 4; ++y)
        {
            // The walls needn't stand in the same columns on each row, so the range is read again
            // for every row. The margin of five is wider than at the lava because the granite rims
            // reach further in here.
            const auto [rowLeft, rowRight] = prism->GetRowRange(y);
            for (int32_t x = rowLeft + 5; x <= rowRight - 5; ++x)
            {
                EXPECT_LT(world.GetFrontBlockIndex(x, y), 0) << "no front block at " << x << "," << y;
                EXPECT_GE(world.GetBackBlockIndex(x, y), 0) << "a wall at " << x << "," << y;
            }
        }
        (void)width;
    }
}

TEST_F(GeneratorTest, PondsHoldWaterOnWarmLevelsAndIceOnColdOnes)
{
    // Wet ground brings the ponds. Peaks and graveyards are turned off, so the two runs differ
    // only in the planet.
    const std::string params = R"(<sizeTemplate value="wide"/><humidityTemplate value="wet"/><graveyards value="0"/>)";
    for (const char* planet : {"meadow", "frost"})
    {
        SCOPED_TRACE(planet);
        const bool cold = std::string(planet) == "frost";
        Level("ponds", R"(horizont="30")",
              params + "<planetType value=\"" + planet + "\"/><lanscapeTemplate value=\"none\"/>");
        ASSERT_TRUE(Run("ponds"));
        int32_t ponds = 0, water = 0, ice = 0;
        for (const SurfaceFeature& f : generator.GetFeatures())
        {
            if (f.kind != LevelGenerator::kPond)
                continue;
            ++ponds;
            EXPECT_GE(f.height, 2);
            EXPECT_LE(f.height, 3);
            // Both ends are included, so a pond of height 2 is scanned over three rows, from its
            // base row to two rows below.
            for (int32_t x = f.left; x <= f.right; ++x)
                for (int32_t y = f.baseRow; y <= f.baseRow + f.height; ++y)
                {
                    // Water is an amount kept in the cell, while ice is a front block, so the two
                    // are counted from different places.
                    water += world.GetCell(x, y)->water != 0;
                    ice += world.GetFrontBlockIndex(x, y) == Index("ice");
                }
        }
        EXPECT_GT(ponds, 0);
        // Comparing truth values checks both directions: a cold level must have ice and also no
        // water, and a warm one the reverse.
        EXPECT_EQ(water > 0, !cold);
        EXPECT_EQ(ice > 0, cold);
    }
}

TEST_F(GeneratorTest, TheLandLayersLieInBandsBelowTheHorizon)
{
    // With wave height, noise and slope all at 0 the borders between the layers are straight, so
    // exact rows can be expected in any column.
    Level(
        "bands", R"(horizont="20")",
        R"(<sizeTemplate value="small"/><dirtWaveAmp value="0"/><dirtWaveNoise value="0"/><dirtWaveSlope value="0"/>)");
    ASSERT_TRUE(Run("bands"));
    const std::vector<int32_t>& layers = generator.GetLandLayers();
    ASSERT_EQ(layers, (std::vector<int32_t>{Index("dirt"), Index("stone"), Index("deep")}));
    // (80 - 20 - 1) / 3 = 19 rows a band, counted from the row below the horizon.
    const struct
    {
        // Dirt fills rows 21 to 39, stone 40 to 58 and deep 59 to 77. The two rows left over by
        // the division, 78 and 79, stay with the deepest layer. Row 10 lies above the horizon and
        // still answers with the top layer.
        int32_t row;
        const char* layer;
    } rows[] = {{10, "dirt"}, {21, "dirt"}, {39, "dirt"}, {40, "stone"}, {58, "stone"}, {59, "deep"}, {79, "deep"}};
    for (const auto& r : rows)
        EXPECT_EQ(generator.LandBlockAt(50, r.row), Index(r.layer)) << r.row;

    // Planet 1 drops the first land layer; "maxLandLayers" keeps the first ones.
    Level("sandy", R"(horizont="20")", R"(<sizeTemplate value="small"/><planetType value="sandy"/>)");
    ASSERT_TRUE(Run("sandy"));
    EXPECT_EQ(generator.GetLandLayers(), (std::vector<int32_t>{Index("stone"), Index("deep")}));
    Level("two", R"(horizont="20")", R"(<sizeTemplate value="small"/><maxLandLayers value="2"/>)");
    ASSERT_TRUE(Run("two"));
    EXPECT_EQ(generator.GetLandLayers(), (std::vector<int32_t>{Index("dirt"), Index("stone")}));

    // Fewer ground rows than layers: the deepest layer.
    Level("shallow", R"(horizont="79")", R"(<sizeTemplate value="small"/>)");
    // Here (80 - 79 - 1) / 3 gives bands of 0 rows, so the band can't be found by dividing by its
    // height and the lookup needs an answer of its own.
    ASSERT_TRUE(Run("shallow"));
    EXPECT_EQ(generator.LandBlockAt(50, 79), Index("deep"));
}

TEST_F(GeneratorTest, TheFlankCoverTurnsOnlyStoneIntoLand)
{
    // Mountains only: the first group's peaks, the later groups' hills left out.
    Config::Instance()->hillbase = vec2i(0, 0);
    // Both runs use the same shape and the same seeds, so a difference in land can come only from
    // the block the mountain is made of.
    for (const char* block : {"stone", "granite"})
    {
        SCOPED_TRACE(block);
        // Ranges with equal ends, such as "14,14", take the chance out of a mountain's size, so
        // that the flanks are alike from seed to seed.
        Level("flanks", R"(horizont="40")",
              std::string(R"(<sizeTemplate value="wide"/><lanscapeTemplate value="hills"/><graveyards value="0"/>
                  <mountainBase value="14,14"/><mountainMaxHeight value="12,12"/><mountainElevation value="2,2"/>
                  <mountainsSpace value="10,20"/><mountainDirtHeight value="3,3"/><mountainRockBase value="0,0"/>
                  <mountainCover value=")") +
                  block + R"("/><mountainBlock value=")" + block + R"("/>)");
        int32_t land = 0, mountainBlocks = 0;
        for (uint32_t seed = 1; seed <= 5; ++seed)
        {
            ASSERT_TRUE(Run("flanks", seed));
            // Only rows above the mountain's base are counted. The ground from the base row down
            // holds dirt of its own, which would hide whether the flanks got any.
            for (const SurfaceFeature& f : generator.GetFeatures())
                if (f.kind == LevelGenerator::kMountain)
                    for (int32_t x = f.left; x <= f.right; ++x)
                        for (int32_t y = 0; y < f.baseRow; ++y)
                        {
                            const int32_t front = world.GetFrontBlockIndex(x, y);
                            land += front == Index("dirt");
                            mountainBlocks += front == Index(block);
                        }
        }
        // Without this the granite run would also pass if no mountain had been built, since there
        // would be no land to count.
        EXPECT_GT(mountainBlocks, 0);
        if (std::string(block) == "stone")
        {
            EXPECT_GT(land, 0) << "the flanks of a stone mountain get land";
        }
        else
        {
            EXPECT_EQ(land, 0) << "a granite mountain keeps its flanks";
        }
    }
}

TEST_F(GeneratorTest, RocksKeepOffTheStartAndSnowLiesOnlyOnColdLevels)
{
    // Grey rocks lie on dirt or stone.
    UseTemplates(gentest::TemplatesDocument(R"(<surface block="dirt" range="3"/>)"));
    for (const char* planet : {"meadow", "frost"})
    {
        SCOPED_TRACE(planet);
        Level("top", R"(horizont="30")",
              std::string(R"(<sizeTemplate value="wide"/><lanscapeTemplate value="none"/><planetType value=")") +
                  planet + R"("/>)");
        ASSERT_TRUE(Run("top"));
        const CellPos start = world.GetStartCell();
        int32_t rocks = 0, snow = 0;
        for (int32_t x = 0; x < world.GetWidth(); ++x)
            for (int32_t y = 0; y < world.GetHeight(); ++y)
            {
                // The whole grid is searched, not just the surface, so a rock in an unexpected
                // place is held to the same distance from the start.
                if (world.GetFrontBlockIndex(x, y) == Index("rock_gray"))
                {
                    ++rocks;
                    // A rock may stand exactly at the clearance: the start test below covers the
                    // columns up to one less than it on either side.
                    EXPECT_GE(std::abs(x - start.x), generator.GetStartClearance());
                }
                // Snow is recognised by a flag in the cell, not by a front block index.
                snow += (world.GetCell(x, y)->flags & CellFlags::kGenerated) != 0;
            }
        // At least one rock must exist, or the distance check above would never have run.
        EXPECT_GT(rocks, 0);
        EXPECT_EQ(snow > 0, std::string(planet) == "frost");
    }
}

TEST_F(GeneratorTest, TheStartPointStandsOnAFlatStretchOfGround)
{
    Level("start", R"(horizont="30" startpoint="10%")",
          std::string(R"(<sizeTemplate value="wide"/><lanscapeTemplate value="hills"/>)") + kRelief);
    // Relief changes with the seed, so twenty levels are tried to meet starts beside peaks as well
    // as on open ground.
    for (uint32_t seed = 1; seed <= 20; ++seed)
    {
        SCOPED_TRACE(seed);
        ASSERT_TRUE(Run("start", seed));
        const CellPos start = world.GetStartCell();
        ASSERT_GT(start.y, 0);
        // A clearance of 3 checks the columns from -2 to 2. In each the start row must be free and
        // the row below it filled, so a step up fails the first check and a hole or a step down
        // the second.
        for (int32_t dx = -(generator.GetStartClearance() - 1); dx < generator.GetStartClearance(); ++dx)
        {
            EXPECT_LT(world.GetFrontBlockIndex(start.x + dx, start.y), 0) << dx;
            EXPECT_GE(world.GetFrontBlockIndex(start.x + dx, start.y + 1), 0) << dx;
        }
    }
}
} // namespace
