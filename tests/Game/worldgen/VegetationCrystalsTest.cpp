// The classic generator's crop fields, trees and crystals: crops by planet on flat dirt, trees on
// distinct base cells registered with the world's trees, entries that make nothing, more trees
// asked than places, and crystals kept apart, none at a ratio of 0.
#include "Source/Game/environment/Trees.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/WorldCell.h"
#include "tests/Game/worldgen/GeneratorTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

namespace
{
// The fixture adds plants and crystals to the base one's blocks and gives its tests two tools:
// RunWith builds a level around one vegetation template, and Count tells how many cells of a block
// came out. The world and generator are kept between calls, so a test can run several levels in
// turn.
class VegetationCrystalsTest : public gentest::GeneratorTest
{
protected:
    void SetUp() override
    {
        GeneratorTest::SetUp();
        std::string blocks = gentest::kBlocks;
        blocks += R"(<block name="tree_fir" through="true" resource="soil" properties="tree,props=dirt,max_height=10"/>
            <block name="tree_oak" through="true" resource="soil" properties="tree,props=dirt,max_height=10"/>
            <block name="wheat" through="true" resource="soil" properties="plant"/>
            <block name="rice" through="true" resource="soil" properties="plant"/>
            <block name="dirt_roots" resource="soil" properties="dirt,land,roots"/>)";
        // The crystal names come from the generator's own list, so a crystal added there gets its
        // block here without a change to the test.
        for (const char* name : LevelGenerator::kCrystalBlocks)
            blocks += std::string("<block name=\"") + name + "\" through=\"true\" resource=\"rubble\"/>";
        Blocks(blocks);
        // The blocks are loaded again because the document has just been replaced, and the
        // services are set up after that. The tests read the trees through the world, so this must
        // come before a run.
        world.LoadBlocks(String("data/blocks.xml"), String(), 0);
        world.InitServices();
    }
    // A flat meadow (or the planet given) whose vegetation template holds the items.
    bool RunWith(const std::string& items, const std::string& params = "", const char* planet = "meadow",
                 uint32_t seed = 9)
    {
        // No surface layer: the ground's top is dirt.
        std::string document = gentest::TemplatesDocument("");
        // Planet 9 is added just before the closing tag. If the document had no such tag, the
        // insertion would throw instead of quietly leaving the planet out.
        document.insert(document.find("</planets>"), R"(<planet id="9" name="paddy" temp="normal" landscape="none"/>)");
        UseTemplates(document + "<vegetation><plain>" + items + "</plain></vegetation>");
        // Caves are turned off unless the caller's parameters set their area, so the element
        // appears only once and a plain run keeps its ground whole.
        Level("green", R"(horizont="40")",
              std::string(R"(<sizeTemplate value="square"/><planetType value=")") + planet +
                  R"("/><vegetationTemplate value="plain"/><lanscapeTemplate value="none"/>)" +
                  (params.find("caveArea") == std::string::npos ? R"(<caveArea value="0%"/>)" : "") + params);
        return Run("green", seed);
    }
    int32_t Count(const char* name) const
    {
        int32_t n = 0;
        for (int32_t y = 0; y < world.GetHeight(); ++y)
            for (int32_t x = 0; x < world.GetWidth(); ++x)
                n += world.GetFrontBlockIndex(x, y) == Index(name) ? 1 : 0;
        return n;
    }
};

TEST_F(VegetationCrystalsTest, CropFieldsAreRiceOnPlanetNineAndWheatElsewhere)
{
    const struct
    {
        const char* planet;
        const char* crop;
        const char* other;
    } cases[] = {{"meadow", "wheat", "rice"}, {"paddy", "rice", "wheat"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.planet);
        // A width of "4,4" leaves no choice of length, so the crop count must divide by four. A
        // field cut short would leave a remainder.
        ASSERT_TRUE(RunWith(R"(<item name="wheat" points="3" width="4,4"/>)", "", c.planet));
        const int32_t crops = Count(c.crop);
        EXPECT_GT(crops, 0);
        EXPECT_EQ(crops % 4, 0) << "whole stretches of four";
        EXPECT_EQ(Count(c.other), 0);
        for (int32_t y = 0; y < world.GetHeight(); ++y)
            for (int32_t x = 0; x < world.GetWidth(); ++x)
                if (world.GetFrontBlockIndex(x, y) == Index(c.crop))
                {
                    EXPECT_EQ(world.GetCell(x, y)->extraFlags & 0x20, 0x20);
                    EXPECT_TRUE(world.FrontBlockHasProperty(x, y + 1, Prop_dirt)) << x << "," << y;
                }
        EXPECT_TRUE(world.GetTrees()->GetKinds().empty()) << "a crop entry makes no tree kind";
    }
}

TEST_F(VegetationCrystalsTest, EntriesWithoutRangesOrBlocksPlantNothing)
{
    // Each entry lacks one thing: the first has no height range, the second names a block that
    // doesn't exist, and the third asks for 0 trees.
    const char* const entries[] = {
        R"(<item name="tree_fir" points="20"/>)",
        R"(<item name="no_such_tree" points="20" height="3,5"/>)",
        R"(<item name="tree_fir" points="0" height="3,5"/>)",
    };
    for (const char* entry : entries)
    {
        SCOPED_TRACE(entry);
        // An unusable entry is passed over and the level is still built, so the run itself must
        // succeed.
        ASSERT_TRUE(RunWith(entry));
        EXPECT_EQ(Count("tree_fir"), 0);
        EXPECT_EQ(Count("wheat"), 0);
        EXPECT_TRUE(world.GetTrees()->GetRecords().empty());
        EXPECT_EQ(generator.GetPlantedTrees(), 0);
    }
}

TEST_F(VegetationCrystalsTest, TreesStandOnDistinctDirtCellsAwayFromTheStartAndAreRegistered)
{
    ASSERT_TRUE(
        RunWith(R"(<item name="tree_fir" points="15" height="3,5"/><item name="tree_oak" points="15" height="2,2"/>)"));
    const Trees& trees = *world.GetTrees();
    // Two entries of 15 make 30, so every tree asked for found a place on this level.
    ASSERT_EQ(trees.GetRecords().size(), 30u);
    std::set<std::pair<int32_t, int32_t>> bases;
    for (const TreeRec& tree : trees.GetRecords())
    {
        EXPECT_TRUE(bases.insert({tree.x, tree.y}).second) << "one tree per base cell";
        EXPECT_FALSE(generator.IsNearStartColumn(tree.x, 2));
        EXPECT_TRUE(world.GetBlockType(world.GetFrontBlockIndex(tree.x, tree.y + 1))->HasPropertyOrBase(Prop_dirt));
        EXPECT_LE(tree.height, tree.maxHeight);
        // The record holds the lowest cell, and rows count downwards, so a tree of height 3 at row
        // y fills y, y - 1 and y - 2. The dirt checked above lies at y + 1.
        for (int32_t k = 0; k < tree.height; ++k)
            EXPECT_EQ(world.GetFrontBlockIndex(tree.x, tree.y - k), tree.blockIndex);
        if (tree.blockIndex == Index("tree_oak"))
        {
            EXPECT_EQ(tree.maxHeight, 2);
        }
    }
    ASSERT_EQ(trees.GetKinds().size(), 2u);
    // A kind keeps the upper end of its entry's height range: 5 from "3,5" and 2 from "2,2".
    for (const TreeKind& kind : trees.GetKinds())
        EXPECT_EQ(kind.maxHeight, kind.blockIndex == Index("tree_fir") ? 5 : 2);
}

TEST_F(VegetationCrystalsTest, MoreTreesThanPlacesTakeEveryPlaceOnce)
{
    // Every column of the flat ground offers its one cell; far more trees are asked.
    ASSERT_TRUE(RunWith(R"(<item name="tree_fir" points="2000" height="1,1"/>)"));
    // The level is 150 columns wide, so with one cell per column at most 150 of the 2000 trees can
    // stand.
    const auto& records = world.GetTrees()->GetRecords();
    std::set<int32_t> columns;
    for (const TreeRec& tree : records)
        EXPECT_TRUE(columns.insert(tree.x).second);
    EXPECT_LT(records.size(), 2000u);
    EXPECT_GT(records.size(), 50u);
    // A used cell is taken out of the entry's list, which is what keeps a place from being drawn
    // twice. Planting ends when the list is empty.
    EXPECT_TRUE(generator.GetVegetation().front().cells.empty()) << "every candidate was used";
    // At height 1 each tree is one block, so equal numbers show that no record lacks its tree.
    EXPECT_EQ(static_cast<size_t>(Count("tree_fir")), records.size());
}

TEST_F(VegetationCrystalsTest, CrystalsLieOnDirtBelowTheHorizonApartOrNotAtAll)
{
    // A smaller ratio asks for more crystals, so 1 asks for far more than 50. At 0 or below none
    // are placed.
    const struct
    {
        const char* params;
        bool some;
        int32_t distance;
    } cases[] = {
        {R"(<crystalAndMushroomsRatio value="0"/>)", false, 0},
        {R"(<crystalAndMushroomsRatio value="-5"/>)", false, 0},
        {R"(<crystalAndMushroomsRatio value="50"/><crystalAndMushroomsDistance value="6"/><caveArea value="20%"/>)",
         true, 6},
        // More crystals asked than there are cells: the distance rule decides.
        {R"(<crystalAndMushroomsRatio value="1"/><crystalAndMushroomsDistance value="3"/><caveArea value="20%"/>)",
         true, 3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.params);
        ASSERT_TRUE(RunWith("", c.params));
        std::vector<CellPos> found;
        for (int32_t y = 0; y < world.GetHeight(); ++y)
            for (int32_t x = 0; x < world.GetWidth(); ++x)
                for (const char* name : LevelGenerator::kCrystalBlocks)
                    if (world.GetFrontBlockIndex(x, y) == Index(name))
                        found.push_back(CellPos{x, y});
        // Crystals found in the grid must match the generator's own count, so none was overwritten
        // after it was counted.
        EXPECT_EQ(static_cast<int32_t>(found.size()), generator.GetPlacedCrystals());
        EXPECT_EQ(!found.empty(), c.some);
        for (size_t i = 0; i < found.size(); ++i)
        {
            EXPECT_GE(found[i].y, generator.GetHorizon() + 5);
            EXPECT_TRUE(
                world.GetBlockType(world.GetFrontBlockIndex(found[i].x, found[i].y + 1))->HasPropertyOrBase(Prop_dirt));
            // Starting at i + 1 compares each pair once and never a crystal with itself.
            for (size_t j = i + 1; j < found.size(); ++j)
            {
                const int32_t dx = found[i].x - found[j].x, dy = found[i].y - found[j].y;
                // Squares are compared, so no root is needed, and the limit itself is too close:
                // at distance 6, offsets of 6 and 0 give 36 and fail, while 6 and 1 give 37 and
                // pass.
                EXPECT_GT(dx * dx + dy * dy, c.distance * c.distance);
            }
        }
    }
}
} // namespace
