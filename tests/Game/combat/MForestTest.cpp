// The forest spell: the places it finds in the columns on screen, its refusal and its forced
// form, the trees' heights and their growth until done or blocked.
#include "Source/Game/combat/MForest.h"
#include "Source/Game/environment/Trees.h"
#include "Source/Game/hud/Helper.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/world/World.h"
#include "Source/Game/world/WorldCell.h"
#include "core/Random.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using worldtest::WorldDataTest;

// Each test gets a flat strip: open air over a dirt surface in row 8 with rock beneath, so a
// tree's foot normally belongs in row 7. Tests register tree kinds with Kinds(), cast an item
// found by Spell(), then check the cells, the spell's entity and the world's tree records.
class MForestTest : public WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        Resources(R"(<resource name="stone"/>)");
        // Dirt is the one block with soil. Oak and bush ask for soil and cactus for sand, so no
        // cell of this world suits a cactus.
        Blocks(R"(<block name="rock" resource="stone"/><block name="dirt" resource="stone" properties="soil"/>
                  <block name="oak" through="true" properties="props=soil"/>
                  <block name="bush" through="true" properties="props=soil"/>
                  <block name="cactus" through="true" properties="props=sand"/>)");
        LoadResourcesAndBlocks();
        dir.Write("data/items.xml", R"(<items><item name="forest" properties="magic_forest,count=3"/>)"
                                    R"(<item name="grove" properties="magic_forest,count=20"/></items>)");
        world.LoadItems(String("data/items.xml"));
        world.Create(20, 12);
        world.InitServices();
        for (int32_t x = 0; x < 20; ++x)
            for (int32_t y = 0; y < 12; ++y)
            {
                WorldCell* cell = world.GetCell(CellPos{x, y});
                cell->flags = 0;
                // -1 means no block in that layer; the surface is then painted into the front
                // layer alone.
                cell->front = cell->back = cell->third = -1;
                if (y == 8)
                    cell->front = static_cast<int16_t>(Block("dirt").id);
                else if (y > 8)
                    cell->front = static_cast<int16_t>(Block("rock").id);
            }
        world.SetHomeCell(CellPos{2, 7});
        // Replaces the question of which columns are on screen, so the searches don't depend on a
        // camera. Column 3 passes on purpose: it touches the home in column 2, so its absence from
        // the results is due to the home.
        MForest::SetColumnTest([](const CellPos& cell) { return cell.x >= 3 && cell.x <= 14; });
        // Tree heights are drawn at random; a fixed seed makes a run repeatable.
        Random::Seed(7);
    }
    void TearDown() override
    {
        // The column test is static and would otherwise carry over into later tests.
        MForest::SetColumnTest(nullptr);
        world.ClearContents();
        Helper::ReleaseInstance();
        WorldDataTest::TearDown();
    }
    // Each pair is a block id and the greatest height of that kind. The kinds go into the world's
    // own Trees, so InitServices() must have run.
    void Kinds(std::initializer_list<Trees::Kind> kinds)
    {
        for (const Trees::Kind& kind : kinds)
            world.GetTrees()->AddKind(kind);
    }
    Item* Spell(const char* name) { return world.FindItem(HashString(name)); }
    int32_t Id(const char* block) { return Block(block).id; }
};

TEST_F(MForestTest, PlacesLieOnSuitableOpenGroundInTheColumnsOnScreen)
{
    Kinds({{Id("oak"), 5}, {Id("bush"), 1}, {Id("cactus"), 4}});
    // A rock lying on the ground in column 10 leaves it no place.
    world.GetCell(CellPos{10, 7})->front = static_cast<int16_t>(Id("rock"));
    // Column 12 is open down to the last row, far below the band.
    for (int32_t y = 8; y < 11; ++y)
        world.GetCell(CellPos{12, y})->front = -1;
    world.GetCell(CellPos{12, 11})->front = static_cast<int16_t>(Id("dirt"));
    // The start in row 1 shows that only its column matters: places are found down on the ground.
    // The search fans out by distance, left before right: 8, 7, 9, 6, then 10 (blocked), 5, 11 and
    // so on.
    const std::vector<MForest::Place> places = MForest::FindPlaces(world, CellPos{8, 1});
    std::vector<CellPos> cells;
    for (const MForest::Place& place : places)
    {
        cells.push_back(place.cell);
        EXPECT_EQ(place.kinds, (std::vector<std::pair<int32_t, int32_t>>{{Id("oak"), 5}, {Id("bush"), 1}}))
            << "the cactus wants sand";
    }
    // Column 3 stands beside the home; column 15 is off screen and ends the search.
    EXPECT_EQ(cells, (std::vector<CellPos>{
                         {8, 7}, {7, 7}, {9, 7}, {6, 7}, {5, 7}, {11, 7}, {4, 7}, {12, 10}, {13, 7}, {14, 7}}));
}

TEST_F(MForestTest, ThePlayerNeedsThreePlacesWhileTheForcedCastPlantsOnAny)
{
    Kinds({{Id("oak"), 5}});
    // Columns 4 to 14 have good ground, yet a cast aimed at column 3 is still refused.
    EXPECT_FALSE(MForest::Cast(world, CellPos{3, 7}, Spell("forest"), false)) << "beside the home nothing counts";
    ASSERT_EQ(Helper::Instance()->GetHints().size(), 1u);
    EXPECT_EQ(Helper::Instance()->GetHints()[0].text, "NoTreePlace");

    MForest::SetColumnTest([](const CellPos& cell) { return cell.x == 8 || cell.x == 9; });
    EXPECT_FALSE(MForest::Cast(world, CellPos{8, 7}, Spell("forest"), false)) << "two places are not enough";
    EXPECT_EQ(world.GetCell(CellPos{8, 7})->front, -1);
    MForest::SetColumnTest([](const CellPos& cell) { return cell.x == 8; });
    // One place is below the three a player needs, but force skips that minimum. The item asks for
    // 3 trees and gets 1, as there is one place.
    ASSERT_TRUE(MForest::Cast(world, CellPos{8, 7}, Spell("forest"), true));
    EXPECT_EQ(world.GetCell(CellPos{8, 7})->front, Id("oak"));
    ASSERT_NE(world.GetTrees(), nullptr);
    EXPECT_EQ(world.GetTrees()->GetRecords().size(), 1u);
}

TEST_F(MForestTest, TreesGrowABlockEveryStepUpToTheirHeightOrUntilBlocked)
{
    Kinds({{Id("oak"), 5}});
    ASSERT_TRUE(MForest::Cast(world, CellPos{8, 7}, Spell("forest"), false));
    // The entity stands on the cell of the cast, whichever cells its trees took.
    auto* forest = dynamic_cast<MForest*>(world.FindItemEntityAt(CellPos{8, 7}, Prop_magic_forest));
    ASSERT_NE(forest, nullptr);
    ASSERT_EQ(forest->GetTrees().size(), 3u);
    for (const MForest::Tree& tree : forest->GetTrees())
    {
        EXPECT_GE(tree.height, 2);
        EXPECT_LE(tree.height, 5);
        // The cast itself plants the foot block, so growth starts at 1, not 0.
        EXPECT_EQ(tree.grown, 1);
        EXPECT_EQ(world.GetCell(CellPos{tree.x, tree.y})->front, Id("oak"));
    }
    // Something lies two cells above the first tree's foot.
    const MForest::Tree first = forest->GetTrees()[0];
    // Rows count downwards, so y - 2 is two cells up. That leaves the first tree room for exactly
    // one more block.
    world.GetCell(CellPos{first.x, first.y - 2})->front = static_cast<int16_t>(Id("rock"));
    // One update of 2.6 seconds is enough for one growth step, and gives no more than one.
    forest->Update(2.6f);
    for (const MForest::Tree& tree : forest->GetTrees())
        EXPECT_EQ(tree.grown, 2);
    EXPECT_EQ(world.GetCell(CellPos{first.x, first.y - 1})->front, Id("oak"));
    // The tallest possible tree needs 4 steps from 1 to 5, and one is done. Six more updates leave
    // room to spare, while the bound keeps a spell that never ends from hanging the test.
    for (int i = 0; i < 6 && !forest->IsRemoveMarked(); ++i)
        forest->Update(2.6f);
    EXPECT_TRUE(forest->IsRemoveMarked()) << "done once nothing grows";
    EXPECT_EQ(forest->GetTrees()[0].grown, 2);
    // A blocked tree has its height cut down to what it has grown, which is why the loop below can
    // expect grown to equal height for it too.
    EXPECT_EQ(forest->GetTrees()[0].height, 2) << "it stops for good";
    for (const MForest::Tree& tree : forest->GetTrees())
        EXPECT_EQ(tree.grown, tree.height);
}

TEST_F(MForestTest, AKindOfHeightOneNeverGrows)
{
    Kinds({{Id("bush"), 1}});
    ASSERT_TRUE(MForest::Cast(world, CellPos{8, 7}, Spell("grove"), false));
    auto* forest = dynamic_cast<MForest*>(world.FindItemEntityAt(CellPos{8, 7}, Prop_magic_forest));
    ASSERT_NE(forest, nullptr);
    // Columns 3 to 14 are 12 columns; without column 3 beside the home, 11 places remain for the
    // 20 trees asked for.
    EXPECT_EQ(forest->GetTrees().size(), 11u) << "at most one tree a place";
    for (const MForest::Tree& tree : forest->GetTrees())
        EXPECT_EQ(tree.height, 1);
    // With every tree already at its full height of 1, the first step finds nothing to grow and
    // ends the spell.
    forest->Update(2.6f);
    EXPECT_TRUE(forest->IsRemoveMarked());
    EXPECT_EQ(world.GetCell(CellPos{8, 6})->front, -1);
}
} // namespace
