// Making and resizing the grid, stamping a room template, and stretching a template by its region
// marks.
#include "Source/Game/items/Item.h"
#include "Source/Game/items/ItemEntity.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

using worldtest::WorldDataTest;

namespace
{
const char* const kResizeBlocks = R"(
    <block name="rock"/>
    <block name="bedrock" properties="no_break"/>
    <block name="moss" properties="dirt"/>
    <block name="soil" properties="land"><childs><block name="soil_a"/><block name="soil_b"/></childs></block>
    <block name="clay" properties="land"><childs><block name="clay_a"/><block name="clay_b"/></childs></block>)";

class WorldResizeTest : public WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        Resources("");
        Blocks(kResizeBlocks);
        dir.Write("data/items.xml", R"(<items><item name="crate"/><item name="home"/><item name="home_add"/></items>)");
        LoadResourcesAndBlocks();
        world.ClearContents();
        world.Create(12, 10);
    }
    int32_t Id(const char* name) { return Block(name).id; }
    int32_t At(World& w, int32_t x, int32_t y) { return w.GetFrontBlockIndex(x, y); }
    // The names of the placed entities' templates at the cell.
    std::vector<std::string> EntitiesAt(World& w, int32_t x, int32_t y)
    {
        std::vector<std::string> names;
        for (ItemEntity* e : w.FindEntitiesAtCell(CellPos{x, y}))
            names.emplace_back(e->GetItem()->name.Text());
        return names;
    }
};

TEST_F(WorldResizeTest, ResizeMakesAHiddenGridWithItsHorizonAndStart)
{
    world.GetRegionMarks().push_back(RegionMark{});
    world.Resize(100, 60);
    EXPECT_EQ(world.GetHorizonRow(), 30);
    EXPECT_EQ(world.GetStartCell(), (CellPos{50, 30}));
    ASSERT_EQ(world.GetCells().size(), 6000u);
    EXPECT_TRUE(std::all_of(world.GetCells().begin(), world.GetCells().end(), [](const WorldCell& c) {
        return c.flags == CellFlags::kHidden && c.front == -1 && c.back == -1;
    }));
    // The tile variants are drawn at random: not all the same.
    EXPECT_FALSE(std::all_of(world.GetCells().begin(), world.GetCells().end(),
                             [&](const WorldCell& c) { return c.variants == world.GetCells()[0].variants; }));
    ASSERT_EQ(world.GetBackgroundCells().size(), 1500u);
    EXPECT_TRUE(std::all_of(world.GetBackgroundCells().begin(), world.GetBackgroundCells().end(),
                            [](const BackgroundCell& b) { return b.backgroundId == -1 && b.open == 1; }));
    // The world's contents went with the old grid.
    EXPECT_TRUE(world.GetRegionMarks().empty());
}

TEST_F(WorldResizeTest, ResizeKeepKeepsTheCellsThatStillExist)
{
    world.SetFrontBlock(1, 1, Id("rock"), false);
    world.SetFrontBlock(10, 1, Id("rock"), false);
    world.GetCell(1, 1)->water = 3;
    world.GetCell(1, 1)->variants = 0x57;
    world.ResizeKeep(6, 10);
    EXPECT_EQ(world.GetWidth(), 6);
    EXPECT_EQ(At(world, 1, 1), Id("rock"));
    EXPECT_EQ(world.GetCell(1, 1)->water, 3);
    EXPECT_EQ(world.GetCell(1, 1)->variants, 0x57);
    EXPECT_EQ(world.GetBackgroundCells().size(), 15u);
    world.ResizeKeep(8, 12);
    EXPECT_EQ(world.GetHorizonRow(), 6);
    EXPECT_EQ(At(world, 7, 11), -1);
    EXPECT_EQ(world.GetCell(7, 11)->variants, 0);
    EXPECT_EQ(At(world, 1, 1), Id("rock"));
    // The same size changes nothing.
    world.GetBackgroundCell(0, 0)->backgroundId = 4;
    world.ResizeKeep(8, 12);
    EXPECT_EQ(world.GetBackgroundCell(0, 0)->backgroundId, 4);
}

TEST_F(WorldResizeTest, StampingCopiesBlocksFlagsAndEntitiesOnce)
{
    World stamp;
    stamp.CopyFrom(world);
    stamp.Resize(5, 5);
    const BlockType& soil = Block("soil");
    // Row 1 of the template: rock, a child of a land type, rock over a wall; rows 0-2 used.
    stamp.SetFrontBlock(1, 1, Id("rock"), false);
    stamp.SetFrontBlock(2, 1, soil.children[1]->id, false);
    stamp.SetFrontBlock(3, 1, Id("rock"), false);
    stamp.GetCell(3, 1)->flags = CellFlags::kGrass | CellFlags::kFrontLocked;
    stamp.GetCell(3, 1)->water = 0x83;
    stamp.SetFrontBlock(2, 0, Id("rock"), false);
    stamp.SetFrontBlock(2, 2, Id("rock"), false);
    stamp.ComputeUsedBounds();
    ASSERT_EQ(stamp.GetUsedBounds(), (std::array<int32_t, 4>{1, 0, 3, 2}));
    stamp.CreateItemEntity(stamp.FindItem(HashString("home")), CellPos{1, 1}, nullptr, -1);
    stamp.CreateItemEntity(stamp.FindItem(HashString("crate")), CellPos{3, 1}, nullptr, -1);

    // This world: a no_break block where the template's right rock lands.
    world.SetFrontBlock(7, 4, Id("bedrock"), false);
    // The anchor (the middle of the bounds, (2, 1)) lands on (6, 4).
    world.StampTemplate(6, 4, stamp, false, -1);
    EXPECT_EQ(At(world, 5, 4), Id("rock"));
    EXPECT_EQ(At(world, 6, 3), Id("rock"));
    EXPECT_EQ(At(world, 6, 5), Id("rock"));
    // The land child becomes the same child of the land type this world uses at the cell.
    const BlockType* chosen = world.GetBlockType(world.PickDepthLayer(CellPos{6, 4}, {Id("soil"), Id("clay")}));
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(At(world, 6, 4), chosen->children[1]->id);
    // The no_break block stays, but the cell takes the template's flags and water.
    EXPECT_EQ(At(world, 7, 4), Id("bedrock"));
    EXPECT_EQ(world.GetCellFlags(7, 4), CellFlags::kGrass | CellFlags::kHidden | CellFlags::kAreaCell);
    EXPECT_EQ(world.GetCell(7, 4)->water, 3);
    // A "home" is made as "home_add"; stamping again adds no second entity.
    EXPECT_EQ(EntitiesAt(world, 5, 4), (std::vector<std::string>{"home_add"}));
    EXPECT_EQ(EntitiesAt(world, 7, 4), (std::vector<std::string>{"crate"}));
    world.StampTemplate(6, 4, stamp, false, -1);
    EXPECT_EQ(world.GetItemEntities().size(), 2u);
    // With the start cell as the anchor.
    stamp.SetStartCell(CellPos{1, 1});
    world.StampTemplate(2, 8, stamp, true, Id("moss"));
    EXPECT_EQ(At(world, 2, 8), Id("rock"));
    EXPECT_EQ(world.GetThirdBlockIndex(2, 8), Id("moss"));
}

TEST_F(WorldResizeTest, StretchRepeatsTheChosenMarkOfAGroup)
{
    // Columns 2-3 (mark A, repeat 1-1) and 6-7 (mark B, repeat 2-2) of one group; A's cells hold
    // rock, B's bedrock, column 9 moss. The group's choice is the standard generator's.
    const auto build = [&]() {
        world.ClearContents();
        world.Create(12, 4);
        for (int32_t y = 0; y < 4; ++y)
        {
            for (int32_t x : {2, 3})
                world.SetFrontBlock(x, y, Id("rock"), false);
            for (int32_t x : {6, 7})
                world.SetFrontBlock(x, y, Id("bedrock"), false);
            world.SetFrontBlock(9, y, Id("moss"), false);
        }
        RegionMark a;
        a.x = 2, a.y = 0, a.width = 2, a.height = 4, a.group = 0, a.repeatMin = 1, a.repeatMax = 1;
        RegionMark b = a;
        b.x = 6, b.repeatMin = 2, b.repeatMax = 2;
        world.GetRegionMarks() = {a, b};
    };
    const auto row = [&]() {
        std::string out;
        for (int32_t x = 0; x < world.GetWidth(); ++x)
        {
            const int32_t i = At(world, x, 1);
            out += i < 0 ? '.' : i == Id("rock") ? 'r' : i == Id("bedrock") ? 'b' : i == Id("moss") ? 'm' : '?';
        }
        return out;
    };
    bool seenFirst = false;
    bool seenSecond = false;
    for (unsigned seed = 1; seed < 20 && !(seenFirst && seenSecond); ++seed)
    {
        std::srand(seed);
        const bool firstChosen = std::rand() % 2 == 0;
        std::srand(seed);
        build();
        world.StretchByRegionMarks();
        // Widened by the chosen mark's count x width.
        EXPECT_EQ(world.GetWidth(), firstChosen ? 14 : 16);
        if (firstChosen)
        {
            // A stays, B's columns are taken out.
            EXPECT_EQ(row(), "..rr...m......");
            seenFirst = true;
        }
        else
        {
            // A's columns are taken out, two copies of B from A's old column on, B's own cells
            // emptied.
            EXPECT_EQ(row(), "..bbbb.....m....");
            seenSecond = true;
        }
    }
    EXPECT_TRUE(seenFirst && seenSecond);
}

TEST_F(WorldResizeTest, AMarkWithoutAGroupOnlyWidens)
{
    world.ClearContents();
    world.Create(10, 2);
    world.SetFrontBlock(3, 0, Id("rock"), false);
    RegionMark lone;
    lone.x = 3, lone.y = 0, lone.width = 1, lone.height = 1, lone.group = -1, lone.repeatMin = 2, lone.repeatMax = 2;
    world.GetRegionMarks() = {lone};
    world.StretchByRegionMarks();
    EXPECT_EQ(world.GetWidth(), 12);
    EXPECT_EQ(At(world, 3, 0), Id("rock"));
    EXPECT_EQ(At(world, 4, 0), -1);
    EXPECT_EQ(world.GetUsedBounds(), (std::array<int32_t, 4>{3, 0, 3, 0}));
}
TEST_F(WorldResizeTest, HostileMarkSizesAreBoundedByTheGrid)
{
    // Marks as an area file may give them: sizes and ranges far beyond any grid, in groups and
    // alone. The stretch stays within the largest grid and ends at once; a mark that sticks out
    // of the grid is cut at its edge.
    constexpr int32_t kLow = INT32_MIN, kHigh = INT32_MAX;
    const struct
    {
        const char* what;
        RegionMark first, second;
    } cases[] = {
        {"huge sizes and ranges in one group", RegionMark{0, 0, kHigh, kHigh, 0, kHigh, kHigh, {}, 0, 0},
         RegionMark{kHigh, kHigh, kHigh, kHigh, 0, kHigh, kHigh, {}, 0, 0}},
        {"far to the left and negative", RegionMark{kLow, kLow, kLow, kLow, 3, kLow, kHigh, {}, 0, 0},
         RegionMark{kLow, 1, kHigh, 1, 3, kLow, kLow, {}, 0, 0}},
        {"alone, huge range", RegionMark{2, 0, kHigh, 2, -1, kHigh, kHigh, {}, 0, 0},
         RegionMark{5, 1, 1, kHigh, -1, kLow, kLow, {}, 0, 0}},
    };
    for (const auto& c : cases)
    {
        world.ClearContents();
        world.Create(10, 4);
        for (int32_t x = 0; x < 10; ++x)
            world.SetFrontBlock(x, 1, Id("rock"), false);
        world.GetRegionMarks() = {c.first, c.second};
        std::srand(1);
        world.StretchByRegionMarks();
        EXPECT_GE(world.GetWidth(), 0) << c.what;
        EXPECT_LE(world.GetWidth(), World::kMaxSize) << c.what;
        EXPECT_EQ(world.GetHeight(), 4) << c.what;
        EXPECT_EQ(world.GetCells().size(), static_cast<size_t>(world.GetWidth()) * 4u) << c.what;
    }

    // A mark reaching past the right edge repeats the columns it covers inside the grid.
    world.ClearContents();
    world.Create(6, 1);
    world.SetFrontBlock(4, 0, Id("rock"), false);
    world.SetFrontBlock(5, 0, Id("moss"), false);
    RegionMark a{4, 0, 1000, 1, 0, 2, 2, {}, 0, 0};
    RegionMark b{0, 0, 0, 1, 0, 0, 0, {}, 0, 0};
    bool checked = false;
    for (unsigned seed = 1; seed < 20 && !checked; ++seed)
    {
        std::srand(seed);
        if (std::rand() % 2 != 0)
            continue;
        std::srand(seed);
        world.GetRegionMarks() = {a, b};
        world.StretchByRegionMarks();
        // Cut to columns 4-5, repeated twice: the grid grows by 4 and the copy follows at 6-7.
        EXPECT_EQ(world.GetWidth(), 10);
        EXPECT_EQ(At(world, 6, 0), Id("rock"));
        EXPECT_EQ(At(world, 7, 0), Id("moss"));
        checked = true;
    }
    EXPECT_TRUE(checked);
}
} // namespace
