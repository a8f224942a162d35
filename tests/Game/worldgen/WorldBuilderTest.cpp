// The room world's builder: granite or sea beyond the outline, the land layers by level and
// planet, the banding of the land, ponds that need a chance, snow within its limits and only in
// empty cells, and trees on distinct base cells, also when their trunk has no room.
#include "Source/Game/worldgen/WorldBuilder.h"
#include "Source/Game/environment/Trees.h"
#include "Source/Game/world/LevelPrism.h"
#include "core/Random.h"
#include "tests/Game/worldgen/GeneratorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <utility>

namespace
{
// Runs the steps of the world builder on small worlds and reads the grid and the tree records
// afterwards. SetUp provides the blocks, the services and the templates; Make then writes a level
// with the parameters under test, makes it current and sizes the world. Only after that is a
// builder created. The outline comes first, then the surface and last its finish, while the land
// layers and the vegetation are tested without these steps.
class WorldBuilderTest : public gentest::GeneratorTest
{
protected:
    void SetUp() override
    {
        GeneratorTest::SetUp();
        std::string blocks = gentest::kBlocks;
        blocks += R"(<block name="clay" resource="soil" properties="land"/>
            <block name="snow" resource="soil" properties="snow"/>
            <block name="tree_fir" through="true" resource="soil" properties="tree,props=dirt,max_height=10"/>
            <block name="tree_oak" through="true" resource="soil" properties="tree,props=dirt,max_height=10"/>)";
        Blocks(blocks);
        world.LoadBlocks(String("data/blocks.xml"), String(), 0);
        world.InitServices();
        std::string document = gentest::TemplatesDocument("");
        // The two extra templates go inside the humidity section, just before its closing tag. If
        // the tag were missing, find would give npos and insert would throw. "dry" has no pond
        // area at all; "narrow" has the full area but a width of zero.
        document.insert(document.find("</humidity>"), R"(<dry><waterPondsArea value="0%"/></dry>
            <narrow><waterPondsArea value="100%"/><waterPondsWidth value="0,0"/></narrow>)");
        // "two" asks for 40 + 40 trees, more than the test's 60 columns can hold. "tall" fixes the
        // height at 3 through equal limits.
        UseTemplates(document + R"(<vegetation><two><item name="tree_fir" points="40" height="3,5"/>
            <item name="tree_oak" points="40" height="2,4"/></two><tall><item name="tree_fir" points="5" height="3,3"/></tall>
            </vegetation>)");
    }
    // A world of the size with the level's parameters current and the horizon row set.
    void Make(int32_t width, int32_t height, int32_t horizon, const std::string& params)
    {
        Level("built", "horizont=\"" + std::to_string(horizon) + "\"", params);
        // The level's humidity comes from the template document, read before the level.
        XmlLoader::Instance();
        // The pointer is not kept: creating the object is what makes the level's parameters
        // current, and the builder is handed just the world.
        new LevelConfig(String("levels/built.xml"));
        world.Resize(width, height);
        world.SetHorizonRow(horizon);
        world.RebuildBlockRemap();
    }
    int32_t Count(int32_t block) const
    {
        // Takes an index and not a name; -1 would count the cells with an empty front.
        int32_t n = 0;
        for (int32_t y = 0; y < world.GetHeight(); ++y)
            for (int32_t x = 0; x < world.GetWidth(); ++x)
                n += world.GetFrontBlockIndex(x, y) == block ? 1 : 0;
        return n;
    }
};

TEST_F(WorldBuilderTest, BeyondTheOutlineLiesSeaOrWithNoseaGranite)
{
    for (const bool nosea : {false, true})
    {
        SCOPED_TRACE(nosea);
        Make(60, 40, 10, std::string(R"(<planetType value="meadow"/>)") + (nosea ? "<nosea/>" : ""));
        WorldBuilder(world).BuildPrism();
        const LevelPrism* prism = LevelPrism::InstanceIfExists();
        ASSERT_NE(prism, nullptr);
        // Starts one row below the horizon, because the horizon row has its own check at the end.
        for (int32_t y = 11; y < 40; ++y)
        {
            // Both ends belong to the outline: left and right are the wall columns themselves, so
            // "beyond" means x < left or x > right.
            const auto [left, right] = prism->GetRowRange(y);
            for (int32_t x = 0; x < 60; ++x)
            {
                if (x >= left && x <= right)
                    continue;
                // With the horizon at 10 the sea starts at row 13, and rows 11 and 12 stay empty
                // beyond the outline. Under nosea the granite already starts at row 11.
                const int32_t expected = nosea ? Index("granite") : y > 12 ? Index("sea") : -1;
                EXPECT_EQ(world.GetFrontBlockIndex(x, y), expected) << x << "," << y;
                EXPECT_EQ(world.GetBackBlockIndex(x, y), -1);
            }
            // The walls stand on the outline; lava fills the three bottom rows inside them.
            EXPECT_EQ(world.GetFrontBlockIndex(left, y), Index("granite"));
            EXPECT_EQ(world.GetFrontBlockIndex(right, y), Index("granite"));
            if (y >= 37)
            {
                // The middle column stands for the inside of the row. In a grid of 40 rows the
                // lava rows are 37, 38 and 39.
                EXPECT_EQ(world.GetFrontBlockIndex((left + right) / 2, y), Index("lava"));
            }
        }
        for (int32_t x = 0; x < 60; ++x)
            EXPECT_FALSE(world.HasAnyBlock(x, 10)) << "the horizon row is the surface step's";
    }
}

TEST_F(WorldBuilderTest, LandLayersByLevelAndPlanet)
{
    const struct
    {
        const char* params;
        // Listed from the top layer down; the comparison below checks the order as well as the
        // names. On the sandy planet a limit of 2 leaves stone alone, yet a limit of 1 keeps dirt,
        // so the land is not left without a layer.
        std::vector<const char*> layers;
    } cases[] = {
        {R"(<planetType value="meadow"/>)", {"dirt", "stone", "deep", "clay"}},
        {R"(<planetType value="meadow"/><maxLandLayers value="2"/>)", {"dirt", "stone"}},
        {R"(<planetType value="sandy"/><maxLandLayers value="2"/>)", {"stone"}},
        {R"(<planetType value="sandy"/><maxLandLayers value="1"/>)", {"dirt"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.params);
        Make(40, 40, 10, c.params);
        std::vector<int32_t> expected;
        for (const char* name : c.layers)
            expected.push_back(Index(name));
        EXPECT_EQ(WorldBuilder(world).GetLandLayers(), expected);
    }
}

TEST_F(WorldBuilderTest, LandBandsRunFromTheFirstLayerDownToTheLast)
{
    // With every wave value at zero the borders between bands are flat, and the result depends on
    // the row alone.
    Make(40, 40, 10,
         R"(<dirtWaveFreq value="0"/><dirtWaveAmp value="0"/><dirtWaveSlope value="0"/><dirtWaveNoise value="0"/>)");
    const WorldBuilder builder(world);
    const std::vector<int32_t> three{Index("dirt"), Index("stone"), Index("deep")};
    // 29 ground rows below the horizon row: bands of 9.
    EXPECT_EQ(builder.LandBlockAt(5, 0, three), Index("dirt")) << "above the bands";
    // Counted from row 11, the second band begins at 11 + 9 = 20 and the third at 11 + 18 = 29, so
    // the next checks sit right on the borders.
    EXPECT_EQ(builder.LandBlockAt(5, 11, three), Index("dirt"));
    EXPECT_EQ(builder.LandBlockAt(5, 20, three), Index("stone"));
    EXPECT_EQ(builder.LandBlockAt(5, 29, three), Index("deep"));
    // Three bands of 9 cover 27 of the 29 rows. The two left over at the bottom must take the last
    // layer and not an index past the list.
    EXPECT_EQ(builder.LandBlockAt(5, 39, three), Index("deep"));
    // Without layers there is no block to give, and -1 is the value of an empty cell.
    EXPECT_EQ(builder.LandBlockAt(5, 20, {}), -1);
    // More layers than ground rows: bands of no rows give the last layer.
    std::vector<int32_t> many(40, Index("stone"));
    // 29 rows over 40 layers gives a band height of 0, which must not be used as a divisor. The
    // last entry differs from the others so that the result shows which one was taken.
    many.back() = Index("clay");
    EXPECT_EQ(builder.LandBlockAt(5, 20, many), Index("clay"));
    // The angles include a negative one and one past a full turn: -45 has to match 315 and 725 has
    // to match 5. The tolerance allows for the steps of a table.
    for (const float degrees : {0.0f, 30.0f, 90.0f, 135.0f, 200.0f, 300.0f, -45.0f, 725.0f})
        EXPECT_NEAR(WorldBuilder::TableSine(degrees), std::sin(degrees * 3.14159265f / 180.0f), 0.01f) << degrees;
}

TEST_F(WorldBuilderTest, PondsNeedAChanceAndAWidth)
{
    const struct
    {
        const char* humidity;
        bool water;
    } cases[] = {{"wet", true}, {"dry", false}, {"narrow", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.humidity);
        bool any = false;
        // Ponds depend on chance, so a single world may have none even when wet. One pond in five
        // worlds is enough there, while the other two templates must give none in all five.
        for (uint32_t seed = 1; seed <= 5; ++seed)
        {
            // Seeded before the world is made, so that the whole run of a round follows from its
            // seed.
            Random::Seed(seed);
            Make(120, 40, 15,
                 std::string(R"(<planetType value="meadow"/><humidityTemplate value=")") + c.humidity + "\"/>");
            WorldBuilder(world).BuildPrism().ShapeSurface(2, 5);
            for (int32_t y = 0; y < 40; ++y)
                for (int32_t x = 0; x < 120; ++x)
                    any = any || world.GetCell(x, y)->water != 0;
        }
        EXPECT_EQ(any, c.water);
    }
}

TEST_F(WorldBuilderTest, SnowLiesInEmptyCellsAboveTheFrozenLineOnly)
{
    const struct
    {
        int32_t frozenLine;
        bool snow;
    } cases[] = {{-5, true}, {30, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.frozenLine);
        Make(50, 40, 20, "<frozenLine value=\"" + std::to_string(c.frozenLine) + "\"/>");
        // Kept in a variable, unlike in the other tests, because the grid is read between two of
        // its steps.
        WorldBuilder builder(world);
        builder.BuildPrism().ShapeSurface(2, 5);
        // The filled cells have to be noted before FinishSurface, the step that lays the snow;
        // afterwards snow cells would be in the list too.
        std::vector<std::pair<int32_t, int32_t>> filled;
        for (int32_t y = 0; y < 40; ++y)
            for (int32_t x = 0; x < 50; ++x)
                if (world.HasAnyBlock(x, y))
                    filled.emplace_back(x, y);
        builder.FinishSurface();
        // Both directions matter: without the case that expects snow, the check of the filled
        // cells would also pass for a builder that lays none.
        EXPECT_EQ(Count(Index("snow")) > 0, c.snow);
        for (const auto& [x, y] : filled)
            EXPECT_NE(world.GetFrontBlockIndex(x, y), Index("snow")) << "snow only in empty cells";
    }
}

TEST_F(WorldBuilderTest, TreesTakeDistinctBaseCellsAndATrunkWithoutRoomIsRegisteredAtZero)
{
    Make(60, 30, 10, R"(<vegetationTemplate value="two"/>)");
    for (int32_t x = 0; x < 60; ++x)
        world.SetFrontBlock(x, 10, Index("dirt"), false);
    WorldBuilder(world).PlantVegetation();
    std::set<std::pair<int32_t, int32_t>> bases;
    for (const TreeRec& tree : world.GetTrees()->GetRecords())
    {
        // insert reports false for a pair already in the set, so a second tree on the same cell
        // fails here.
        EXPECT_TRUE(bases.insert({tree.x, tree.y}).second);
        // Row 9 is the empty cell on top of the dirt in row 10: a tree's record holds its lowest
        // trunk cell, not the ground.
        EXPECT_EQ(tree.y, 9);
        EXPECT_GT(tree.height, 0);
    }
    EXPECT_EQ(bases.size(), 60u) << "80 trees asked, 60 cells to stand on";
    EXPECT_EQ(world.GetTrees()->GetKinds().size(), 2u);

    // A stone two rows above the ground of every column: a trunk of three has no room.
    Make(20, 30, 10, R"(<vegetationTemplate value="tall"/>)");
    for (int32_t x = 0; x < 20; ++x)
    {
        world.SetFrontBlock(x, 10, Index("dirt"), false);
        // Leaves rows 8 and 9 free, two cells for a trunk that needs three.
        world.SetFrontBlock(x, 7, Index("stone"), false);
    }
    WorldBuilder(world).PlantVegetation();
    // Exactly the five trees asked for, which also shows that the 60 records of the first world
    // are gone.
    ASSERT_EQ(world.GetTrees()->GetRecords().size(), 5u);
    for (const TreeRec& tree : world.GetTrees()->GetRecords())
    {
        // The tree stays in the records without a trunk, so its base cell and the whole front
        // layer must hold no tree block.
        EXPECT_EQ(tree.height, 0);
        EXPECT_EQ(world.GetFrontBlockIndex(tree.x, tree.y), -1);
    }
    EXPECT_EQ(Count(Index("tree_fir")), 0);
}
} // namespace
