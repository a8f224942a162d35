// Cell edits with their network messages and substitutions, the used bounds, the crop of the
// editor and the world's queries on blocks and types.
#include "Source/Game/app/Game.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/ItemEntityCellScope.h"
#include "Source/Game/world/LevelConfig.h"
#include "core/HashNoCaseSdbm.h"
#include "core/NetNotifyFlag.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"
#include "tests/Game/world/GridTable.h"

#include <gtest/gtest.h>

using worldtest::GridTableTest;

namespace
{
// Places blocks in small painted grids through the world's edit methods, then compares the cells,
// the column cache, the used bounds, the flag queue and the recorded network messages with
// expected values. The fixture's Networked turns sending on for a fixed player and Message builds
// the bytes such an edit should produce. Many tests write cell fields directly to set up a case,
// which skips the bookkeeping of the edit methods, so they call the matching recompute step
// themselves. Later tests cover block queries and the entity searches, with and without a cell
// scope. Switches, random seeds and singletons are shared state, so tests set or restore them
// around the edits that need them.
class WorldEditTest : public GridTableTest
{
protected:
    void TearDown() override
    {
        // These four pieces of state are static and would outlive the fixture. Without the reset,
        // a later test would count this test's messages or still act as player 3.
        NetworkHelper::GetSentMessages().clear();
        NetworkHelper::SetLocalPlayerIndex(-1);
        Game::ReleaseInstance();
        LevelConfig::ReleaseInstance();
        GridTableTest::TearDown();
    }
    void Networked()
    {
        // Mode 2 together with a local player index makes the edits below record messages; the 3
        // is what reappears as the last field of Message and as the stamped cell player.
        Game::Instance()->SetNetworkMode(2);
        NetworkHelper::SetLocalPlayerIndex(3);
    }
    // Lays out the 20 expected bytes: the type 23 at byte 0, x, y and block as four-byte words
    // from byte 1, the three single bytes at 13 to 15, and the player word from byte 16. The
    // argument called value therefore lands on byte 14.
    std::vector<uint8_t> Message(int32_t x, int32_t y, int32_t block, uint8_t front, uint8_t value, uint8_t unowned,
                                 int32_t player)
    {
        std::vector<uint8_t> out{23};
        // Words go out lowest byte first. The cast to unsigned comes before the shift so that a
        // negative value has a plain bit pattern: block -1 becomes four bytes of 0xFF.
        for (int32_t v : {x, y, block})
            for (int i = 0; i < 4; ++i)
                out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
        out.insert(out.end(), {front, value, unowned});
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(player) >> (8 * i)));
        return out;
    }
};

TEST_F(WorldEditTest, FrontBlockChangesAreSentAndStampThePlayer)
{
    Paint({"....", "...."});
    Networked();
    world.SetFrontBlock(1, 1, Index("rock"), false);
    world.SetBackBlock(2, 0, Index("wall"));
    world.SetFrontBlock(3, 1, -1, false);
    auto& sent = NetworkHelper::GetSentMessages();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].bytes, Message(1, 1, Index("rock"), 1, 0, 0, 3));
    EXPECT_FALSE(sent[0].reliable);
    EXPECT_EQ(sent[1].bytes, Message(2, 0, Index("wall"), 0, 0, 0, 3));
    EXPECT_EQ(sent[2].bytes, Message(3, 1, -1, 1, 0, 0, 3));
    EXPECT_EQ(world.GetCellPlayer(1, 1), 3);
    EXPECT_EQ(world.GetCellPlayer(2, 0), 0); // a back change leaves the player
    // -1 empties the cell and touches neither the variants nor the bounds.
    EXPECT_EQ(world.GetFrontBlockIndex(3, 1), -1);
    // The right edge 2 comes from the wall's column and the bottom edge 1 from the rock's row. Had
    // the emptying edit at (3, 1) counted, the right edge would be 3.
    EXPECT_EQ(world.GetUsedBounds(), (std::array<int32_t, 4>{0, 0, 2, 1}));
}

TEST_F(WorldEditTest, ALayerChangeIsNeverSentAsAnInstanceOnlyChange)
{
    // Byte 14 of message 23 marks a change of the block instance alone: a front block placed
    // with a chosen variant still goes into the peers' grids.
    Paint({"...."});
    Networked();
    world.SetFrontBlock(0, 0, Index("rock"), true);
    auto& sent = NetworkHelper::GetSentMessages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].bytes, Message(0, 0, Index("rock"), 1, 0, 0, 3));
}

TEST_F(WorldEditTest, TheCellPlayerIsTheLowHalfOfTheOwnerByte)
{
    Paint({".."});
    // The high half is given a value of its own so that a write replacing the whole byte would
    // show up.
    world.GetCell(1, 0)->owner = 0xA0;
    world.SetCellPlayer(1, 0, 3);
    EXPECT_EQ(world.GetCell(1, 0)->owner, 0xA3) << "the high half stays";
    EXPECT_EQ(world.GetCellPlayer(1, 0), 3);
    // 0x15 has the low half 5, so a player number above 15 loses its upper bits instead of
    // spilling into the half that must stay 0xA.
    world.SetCellPlayer(1, 0, 0x15);
    EXPECT_EQ(world.GetCell(1, 0)->owner, 0xA5) << "only the player's low half is taken";
    EXPECT_EQ(world.GetCellPlayer(1, 0), 5);
    world.GetCell(1, 0)->owner = 0xF0;
    EXPECT_EQ(world.GetCellPlayer(1, 0), 0) << "the high half is no player";
}

TEST_F(WorldEditTest, UnownedChangesAndTheSendSwitch)
{
    Paint({"...."});
    Networked();
    // The switch is global and the fixture does not reset it, so it is turned off right after the
    // one edit it is meant for, before an assertion could leave the test early.
    UnownedChangeSwitch = true;
    world.SetFrontBlock(1, 0, Index("rock"), false);
    UnownedChangeSwitch = false;
    // Push and pop must stay paired around the edit. The switch mutes only the message: the block
    // at (2, 0) is still placed, and the single recorded message belongs to (1, 0).
    PushNetworkSendSwitch();
    world.SetFrontBlock(2, 0, Index("rock"), false);
    PopNetworkSendSwitch();
    auto& sent = NetworkHelper::GetSentMessages();
    ASSERT_EQ(sent.size(), 1u);
    // An unowned change carries 1 in the unowned byte and -1 as player, although the local player
    // is 3. The cell is not stamped either, which is why its player below is still 0.
    EXPECT_EQ(sent[0].bytes, Message(1, 0, Index("rock"), 1, 0, 1, -1));
    EXPECT_EQ(world.GetCellPlayer(1, 0), 0);
    EXPECT_EQ(world.GetFrontBlockIndex(2, 0), Index("rock"));
}

TEST_F(WorldEditTest, OutsideTheGridNothingIsSentOrCached)
{
    Paint({"...."});
    Networked();
    // Seeds column 0 with a recognisable 7, so that a reset, which writes -1, can be told from an
    // entry left alone.
    world.ResetColumnCache(0, 7);
    // Each pair steps one cell over a different side of the 4 x 1 grid. The last two name the
    // valid column 0, so they would wipe its cache entry if only the column were checked.
    const std::pair<int, int> outside[] = {{-1, 0}, {4, 0}, {0, -1}, {0, 1}};
    for (auto [x, y] : outside)
    {
        world.SetFrontBlock(x, y, Index("rock"), true);
        world.SetBackBlock(x, y, Index("wall"));
    }
    EXPECT_TRUE(NetworkHelper::GetSentMessages().empty());
    EXPECT_EQ(world.GetColumnCache(0), 7);
    EXPECT_EQ(world.GetFrontBlockIndex(0, 0), -1);
    // Inside, a placement resets its column's cache entry.
    world.SetFrontBlock(0, 0, Index("rock"), false);
    EXPECT_EQ(world.GetColumnCache(0), -1);
}

// The front variant is the high half of the variant byte and the back variant the low half. With
// the choices 0, 1 and 2 and both neighbours at 1, only 0 and 2 may come out.
TEST_F(WorldEditTest, FrontVariantsAvoidTheLeftAndUpperNeighbours)
{
    Paint({"....", "...."});
    BlockType& rock = Block("rock");
    rock.frontVariants = {0, 1, 2};
    // One draw could miss the forbidden variant by luck, so the choice is repeated over 40 fixed
    // seeds, which also makes a failure repeatable.
    for (uint32_t seed = 1; seed <= 40; ++seed)
    {
        Random::Seed(seed);
        world.SetCellVariant(0, 1, 0x10);
        world.SetCellVariant(1, 0, 0x15); // the upper neighbour has the same variant as the left one
        // Set again in each round because the placement overwrites the high half; the low half 7
        // must come through untouched.
        world.SetCellVariant(1, 1, 0x07);
        world.SetFrontBlock(1, 1, rock.id, true);
        const int32_t front = world.GetCellVariantByte(1, 1) >> 4;
        EXPECT_LE(front, 2);
        EXPECT_NE(front, 1) << "seed " << seed; // the neighbours' variant
        EXPECT_EQ(world.GetCellVariantByte(1, 1) & 0x0F, 7);
    }
    // With no listed variants the choice is no longer held to 0 to 2. Over 200 seeds the highest
    // one must pass 2, yet stay within 15, the largest number half a byte can hold.
    rock.frontVariants.clear();
    int32_t highest = 0;
    for (uint32_t seed = 1; seed <= 200; ++seed)
    {
        Random::Seed(seed);
        world.SetFrontBlock(3, 0, rock.id, true);
        highest = std::max(highest, world.GetCellVariantByte(3, 0) >> 4);
    }
    EXPECT_GT(highest, 2);
    EXPECT_LE(highest, 15);
}

// The back variant is copied from the nearest cell with the same back block. The brick at (3, 3)
// has low half 0xB and the target starts with 0x40, so the result 0x4B takes the low half from the
// brick and keeps the target's own front variant.
TEST_F(WorldEditTest, MatchedWallTakesTheNearestSameWallsVariant)
{
    Blocks(std::string(worldtest::kGridBlocks) +
           R"(<block name="brick" draw_layer="back" properties="same_as_neighbors"/>)");
    // The added brick is known only after the block table is read again, so its id may be looked
    // up only from here on.
    LoadResourcesAndBlocks();
    Paint({".....", ".....", ".....", "....."});
    const int32_t brick = Block("brick").id;
    world.GetCell(3, 3)->back = static_cast<int16_t>(brick);
    world.SetCellVariant(3, 3, 0x0B);
    // A different wall right beside the target: it is nearer than the brick and must still be
    // passed over.
    world.GetCell(2, 1)->back = Index("wall");
    world.SetCellVariant(1, 1, 0x40);
    world.SetBackBlockMatched(1, 1, brick);
    EXPECT_EQ(world.GetCellVariantByte(1, 1), 0x4B);
    // An index the table does not have is ignored, so the brick placed before stays.
    world.SetBackBlockMatched(1, 1, 99); // outside the table
    EXPECT_EQ(world.GetBackBlockIndex(1, 1), brick);
}

TEST_F(WorldEditTest, ClearingFlags)
{
    Paint({".."});
    Networked();
    world.AssignCellFlags(0, 0, CellFlags::kOrdered | CellFlags::kBuilt);
    world.GetCell(0, 0)->extraFlags = 0xFF;
    // The assignment above has already queued a record; it is dropped so that the checks below see
    // only what the next calls add.
    world.GetCellFlagsQueue().clear();
    world.ClearCellFlags(0, 0, CellFlags::kHidden); // not set: nothing queued
    EXPECT_TRUE(world.GetCellFlagsQueue().empty());
    world.AssignCellFlags(0, 0, world.GetCellFlags(0, 0)); // the same value: nothing queued
    EXPECT_TRUE(world.GetCellFlagsQueue().empty());
    world.ClearCellFlags(0, 0, CellFlags::kOrdered);
    EXPECT_EQ(world.GetCellFlags(0, 0), CellFlags::kBuilt);
    // Clearing the ordered flag also takes bits 2 to 4 of the extra flags with it: 0xFF without
    // 0x1C leaves 0xE3.
    EXPECT_EQ(world.GetCellExtraFlags(0, 0), 0xFF & ~0x1C);
    // Adds to the flags instead of replacing them, so the built flag survives. The record queued
    // by the clearing above is updated in place, which keeps the queue at one entry.
    world.SetCellFlags(0, 0, CellFlags::kMirrored);
    ASSERT_EQ(world.GetCellFlagsQueue().size(), 1u); // one record per cell, the later flags
    EXPECT_EQ(world.GetCellFlagsQueue()[0].value, CellFlags::kBuilt | CellFlags::kMirrored);
}

TEST_F(WorldEditTest, NeighbourMasksAndCellTimes)
{
    Blocks(std::string(worldtest::kGridBlocks) + R"(<block name="top" draw_layer="front_a1"/>)");
    LoadResourcesAndBlocks();
    Paint({"...", "...", "..."});
    const int16_t top = static_cast<int16_t>(Block("top").id);
    world.GetCell(1, 0)->front = top;
    world.GetCell(2, 1)->front = top;
    world.GetCell(0, 2)->front = Index("rock"); // drawn at level 1: does not count
    // Writing the front field directly refreshes no mask, so the cell still has 255 although a
    // solid block now stands above it.
    ASSERT_EQ(world.GetCell(2, 2)->neighbourMask, 255);
    world.UpdateNeighbourMasks(1, 1);
    // The row below is refreshed too: its cells now see the block above them (up-right, up).
    EXPECT_EQ(world.GetCell(1, 2)->neighbourMask, World::MatchNeighbourPattern(4));
    EXPECT_EQ(world.GetCell(2, 2)->neighbourMask, World::MatchNeighbourPattern(2));
    // Were this pattern also 255, the check before it would pass without any refresh having
    // happened.
    EXPECT_NE(World::MatchNeighbourPattern(2), 255);
    // The neighbours add up as bits before the pattern is matched: the block above at (1, 0) gives
    // 2 and the one on the right at (2, 1) gives 16.
    EXPECT_EQ(world.GetCell(1, 1)->neighbourMask, World::MatchNeighbourPattern(2 | 16));
    EXPECT_EQ(world.GetCell(0, 0)->neighbourMask, World::MatchNeighbourPattern(16));
    EXPECT_EQ(world.GetCell(0, 2)->neighbourMask, 255);
    // No wrap: the cell at the right edge does not see the next row's first column.
    Paint({"...", "..."});
    // In row order (0, 1) comes directly after (2, 0), so a search that steps by index without
    // checking the column would take it for the right-hand neighbour.
    world.GetCell(0, 1)->front = top;
    world.UpdateNeighbourMasks(2, 0);
    EXPECT_EQ(world.GetCell(2, 0)->neighbourMask, 255);
    // The grid has 3 x 2 cells, so index 4 is valid while 6 is past the last index 5. A stamp
    // there is dropped, and reading it gives -1.
    world.StampCellTime(4, 2.5f);
    world.StampCellTime(6, 1.0f);
    EXPECT_FLOAT_EQ(world.GetCellTime(4), 2.5f);
    EXPECT_FLOAT_EQ(world.GetCellTime(6), -1.0f);
}

// The whole-grid pass gives every cell the mask of the cell-by-cell rule: random grids of solid
// (drawn above level 2) and other blocks, empty cells and indices outside the block table, thin
// grids among them, where every cell is an edge.
TEST_F(WorldEditTest, WholeGridMasksMatchTheCellRule)
{
    Blocks(std::string(worldtest::kGridBlocks) + R"(<block name="top" draw_layer="front_a1"/>)");
    LoadResourcesAndBlocks();
    // Listing the solid block twice makes about a third of the cells solid. 999 and -7 lie on
    // either side of the valid indices and must count as not solid instead of being looked up.
    const int16_t kinds[] = {-1, static_cast<int16_t>(Block("top").id), static_cast<int16_t>(Index("rock")), 999,
                             -7, static_cast<int16_t>(Block("top").id)};
    const std::pair<int32_t, int32_t> sizes[] = {{1, 1}, {1, 7}, {7, 1}, {2, 2}, {13, 9}, {64, 3}};
    Random::Seed(11);
    for (const auto& [width, height] : sizes)
        for (int round = 0; round < 4; ++round)
        {
            Paint(std::vector<std::string>(static_cast<size_t>(height), std::string(static_cast<size_t>(width), '.')));
            for (int32_t y = 0; y < height; ++y)
                for (int32_t x = 0; x < width; ++x)
                    world.GetCell(x, y)->front = kinds[Random::Int(6)];
            // The cells were filled directly, so this pass alone has to produce the masks that are
            // then compared with the single-cell rule.
            world.UpdateAllNeighbourMasks();
            for (int32_t y = 0; y < height; ++y)
                for (int32_t x = 0; x < width; ++x)
                    ASSERT_EQ(world.GetCell(x, y)->neighbourMask, world.GetSolidNeighbourCode(x, y))
                        << width << " x " << height << " at (" << x << ", " << y << ")";
        }
}

TEST_F(WorldEditTest, LevelReplacementsSubstitutePlacedBlocks)
{
    LevelConfig::Instance()->BlockReplacements()[HashString("dirt").Hash()] =
        LevelConfig::BlockReplacement{HashString("dirt"), HashString("clay")};
    // Placements go through a prepared remap, so a replacement added to the level must be followed
    // by this rebuild before the first edit.
    world.RebuildBlockRemap();
    Paint({"...."});
    // Substitution must not depend on this switch: the front and back placements run with it off,
    // the last one with it on.
    SpawnBlockSwitch = false;
    world.SetFrontBlock(0, 0, Index("dirt"), false);
    world.SetBackBlock(1, 0, Index("dirt"));
    SpawnBlockSwitch = true;
    world.SetFrontBlock(2, 0, Index("dirt"), false);
    EXPECT_EQ(world.GetFrontBlockIndex(0, 0), Index("clay"));
    EXPECT_EQ(world.GetBackBlockIndex(1, 0), Index("clay"));
    EXPECT_EQ(world.GetFrontBlockIndex(2, 0), Index("clay"));
    EXPECT_EQ(world.GetFrontBlockIndex(3, 0), -1);
    // Every block name is now listed by the level.
    EXPECT_EQ(LevelConfig::Instance()->GetBlockReplacements().size(), world.GetBlockTypes().size());
}

TEST_F(WorldEditTest, UsedBoundsAndCrop)
{
    world.Create(100, 100);
    world.ComputeUsedBounds();
    // An empty grid reports its full size, so right and bottom are 100, one past the last cell.
    // Bounds found from blocks are inclusive instead, as the 19 and 49 below show.
    EXPECT_EQ(world.GetUsedBounds(), (std::array<int32_t, 4>{0, 0, 100, 100}));
    for (int32_t y = 40; y <= 49; ++y)
        for (int32_t x = 10; x <= 19; ++x)
            world.GetCell(x, y)->back = Index("wall");
    world.GetCell(10, 40)->front = Index("rock");
    world.GetCell(10, 40)->third = Index("rock");
    world.GetCell(10, 40)->water = 3;
    world.GetCell(19, 49)->front = Index("dirt");
    RegionMark mark;
    mark.x = 12;
    mark.y = 41;
    world.GetRegionMarks().push_back(mark);
    world.ComputeUsedBounds();
    EXPECT_EQ(world.GetUsedBounds(), (std::array<int32_t, 4>{10, 40, 19, 49}));
    // The crop keeps three empty cells before the content and two after it. Content 10 cells wide
    // gives 3 + 10 + 2 = 15, and the corner (10, 40) moves to (3, 3), a shift of 7 columns and 37
    // rows.
    world.CropToUsedBounds();
    EXPECT_EQ(world.GetWidth(), 15);
    EXPECT_EQ(world.GetHeight(), 15);
    EXPECT_EQ(world.GetHorizonRow(), 7);
    EXPECT_EQ(world.GetFrontBlockIndex(3, 3), Index("rock"));
    EXPECT_EQ(world.GetThirdBlockIndex(3, 3), -1); // the third layer is not copied
    EXPECT_EQ(world.GetCell(3, 3)->water, 3);
    EXPECT_EQ(world.GetFrontBlockIndex(12, 12), Index("dirt"));
    EXPECT_EQ(world.GetBackBlockIndex(13, 12), -1);
    EXPECT_EQ(world.GetCell(0, 0)->flags, 0);
    EXPECT_EQ(world.GetUsedBounds(), (std::array<int32_t, 4>{3, 3, 12, 12}));
    // Region marks move by the same shift as the cells: 12 - 7 = 5 and 41 - 37 = 4.
    EXPECT_EQ(world.GetRegionMarks()[0].x, 5);
    EXPECT_EQ(world.GetRegionMarks()[0].y, 4);
    EXPECT_EQ(world.GetBackgroundRecordCount(), 56u); // 15 x 15 / 4
    // Only the sides that the cell lies beyond move: x 14 pushes the right edge out from 12 and y
    // 1 pulls the top up from 3.
    world.ExtendUsedBounds(14, 1);
    EXPECT_EQ(world.GetUsedBounds(), (std::array<int32_t, 4>{3, 1, 14, 12}));
}

// Blocks in the first and last columns make the content as wide as the limit, and the crop's
// margin would add 5 more columns. The call then leaves the grid as it was.
TEST_F(WorldEditTest, CropOfAFullWideWorldWouldOutgrowTheLimitAndIsRefused)
{
    world.Create(World::kMaxSize, 4);
    world.GetCell(0, 0)->front = Index("rock");
    world.GetCell(World::kMaxSize - 1, 3)->front = Index("rock");
    world.ComputeUsedBounds();
    world.CropToUsedBounds();
    EXPECT_EQ(world.GetWidth(), World::kMaxSize);
    EXPECT_EQ(world.GetFrontBlockIndex(World::kMaxSize - 1, 3), Index("rock"));
}

TEST_F(WorldEditTest, BlockQueries)
{
    Paint({"#w.", "x.."});
    world.SetCellVariant(2, 1, 0x35);
    // This cell has no front block, so the query falls back to the wall behind. At (0, 1), which
    // has both, the front rock is the answer.
    EXPECT_EQ(world.GetBlockAt(1, 0), &Block("wall"));
    EXPECT_EQ(world.GetBlockAt(2, 0), nullptr);
    EXPECT_EQ(world.GetBlockIndexAt(0, 1), Index("rock"));
    EXPECT_EQ(world.GetBackBlock(0, 1), &Block("wall"));
    EXPECT_EQ(world.GetBlockName(Index("rock")), String("rock"));
    EXPECT_EQ(world.GetBlockName(999), String());
    EXPECT_EQ(world.GetCellVariant(2, 1), 0x35);
    // An even size reaches one cell further up and left: around (1, 1) with size 2 it covers
    // columns 0 to 1 and rows 0 to 1, listed row by row.
    EXPECT_EQ(world.GetFrontIndicesAround(1, 1, 2), (std::vector<int32_t>{Index("rock"), -1, Index("rock"), -1}));
    // Positions outside the grid are filled with -1, so the list has size times size entries and
    // the centre keeps its place in it.
    EXPECT_EQ(world.GetFrontIndicesAround(0, 0, 3),
              (std::vector<int32_t>{-1, -1, -1, -1, Index("rock"), -1, -1, Index("rock"), -1}));
    EXPECT_EQ(world.GetOpenBackNeighbourMask(1, 1), 8); // the wall above and the wall on the left
    EXPECT_EQ(world.GetOpenBackNeighbourMask(5, 1), 0);
    EXPECT_EQ(world.FindBlockTypesWithAll({}).size(), world.GetBlockTypes().size());
    EXPECT_EQ(world.FindBlockTypesWithProperty(Prop_can_replace),
              (std::vector<int32_t>{Index("dirt"), Index("moss"), Index("clay")}));
    EXPECT_TRUE(world.FindBlockTypesWithProperty(436).empty());
    EXPECT_EQ(world.FindBlockTypesContaining(String("oor")), (std::vector<int32_t>{Index("doorl"), Index("doorr")}));
    // Searching for no text finds nothing, whereas the empty property list above matches every
    // type.
    EXPECT_TRUE(world.FindBlockTypesContaining(String()).empty());
    EXPECT_EQ(world.FindBlockTypeIndex(HashString("gate")), Index("gate"));
    EXPECT_EQ(world.FindBlockTypeBySdbm(HashNoCaseSdbm("Fence")), &Block("fence"));
}

TEST_F(WorldEditTest, ColumnSpansAndEdges)
{
    Blocks(std::string(worldtest::kGridBlocks) + R"(<block name="post"><collumn>
        <block name="top" draw_layer="front"/><block name="pillar" draw_layer="front"/></collumn></block>
        <block name="roof" draw_layer="front_a2"/>)");
    LoadResourcesAndBlocks();
    Paint({".....", ".....", ".....", "....."});
    // Blocks nested in a column are registered under their own name followed by the parent's, so
    // top inside post becomes toppost.
    const int16_t top = Index("toppost"), middle = Index("pillarpost");
    world.GetCell(1, 0)->front = top;
    world.GetCell(1, 1)->front = middle;
    world.GetCell(1, 2)->front = middle;
    int32_t first = 0, last = 0;
    ASSERT_TRUE(world.GetColumnSpan(1, 1, first, last));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 2);
    // The height counts the whole column from whichever of its cells is asked: rows 0 to 2 give 3.
    // A cell without a column still has height 1, though its span query fails.
    EXPECT_EQ(world.GetColumnHeight(1, 2), 3);
    EXPECT_FALSE(world.GetColumnSpan(3, 3, first, last));
    EXPECT_EQ(world.GetColumnHeight(3, 3), 1);

    const BlockType& roof = Block("roof");
    world.GetCell(3, 1)->front = Index("roof");
    world.GetCell(3, 0)->front = Index("rock"); // level 1: low bit above
    world.GetCell(4, 1)->front = middle;        // level 2, below the roof's 5: high bit right
    EXPECT_EQ(world.GetLevelEdgeMask(&Block("rock"), 3, 1), 15);
    // Above, below, left and right have the low bits 1, 2, 4 and 8, and the high bits are these
    // times 16. The rock above gives 1, the empty cells below and left give 2 and 4, and the
    // pillar on the right gives 8 x 16 = 128.
    EXPECT_EQ(world.GetLevelEdgeMask(&roof, 3, 1), 1 | 2 | 4 | 128);
    EXPECT_EQ(world.GetLevelEdgeMask(&roof, 4, 3), 1 | 4); // below and right lie outside
    EXPECT_EQ(world.GetLevelEdgeMask(nullptr, 3, 1), 0);
}
} // namespace

namespace
{
TEST_F(WorldEditTest, EntitySearchesAndEntitiesToStandOn)
{
    dir.Write("data/items.xml",
              R"(<items><item name="bench" properties="stayon"/><item name="lift" properties="elevator"/>
        <item name="lamp"/></items>)");
    world.LoadItems(String("data/items.xml"));
    Paint({"....", "....", "...."});
    const auto place = [&](const char* name, int32_t x, int32_t y) {
        return world.CreateItemEntity(world.FindItem(HashString(name)), CellPos{x, y}, nullptr, -1);
    };
    ItemEntity* bench = place("bench", 1, 2);
    ItemEntity* lamp = place("lamp", 1, 2);
    ItemEntity* lift = place("lift", 3, 2);
    ASSERT_TRUE(bench && lamp && lift);
    EXPECT_EQ(world.FindEntitiesAtCell(CellPos{1, 2}), (std::vector<ItemEntity*>{bench, lamp}));
    // Property 0 asks for no particular property, so the first entity placed at the cell is
    // returned.
    EXPECT_EQ(world.FindItemEntityAt(CellPos{1, 2}, 0), bench);
    EXPECT_EQ(world.FindItemEntityAt(CellPos{1, 2}, Prop_elevator), nullptr);
    EXPECT_EQ(world.FindEntityByTemplate(HashString("lamp")), lamp);
    EXPECT_TRUE(world.FindEntitiesByTemplate(HashString("")).empty());
    EXPECT_EQ(world.CollectItemEntities(Prop_elevator), (std::vector<ItemEntity*>{lift}));
    EXPECT_EQ(world.FindItemEntity(Prop_stayon), bench);
    EXPECT_EQ(world.FindDroppedByGuid(12345), nullptr);
    // A "stayon" entity can be stood on; a lift car keeps the weather out of its column above it.
    EXPECT_TRUE(world.IsStandable(1, 2));
    EXPECT_FALSE(world.IsStandable(2, 2));
    EXPECT_FALSE(world.LetsWeatherThrough(3, 1));
    EXPECT_TRUE(world.LetsWeatherThrough(2, 1));
}
} // namespace

namespace
{
// Inside a scope where the entities stay put, the cell searches read each cell's entities instead
// of the whole list: every cell of the grid and beyond it answers as without the scope, list order
// and destroyed entities included.
TEST_F(WorldEditTest, EntitySearchesInsideACellScopeAnswerAsWithout)
{
    dir.Write("data/items.xml",
              R"(<items><item name="bench" properties="stayon"/><item name="ladder" properties="ladder"/>
        <item name="lamp"/></items>)");
    world.LoadItems(String("data/items.xml"));
    Paint({"......", "......", "......", "......"});
    const char* const names[] = {"bench", "ladder", "lamp"};
    Random::Seed(7);
    std::vector<ItemEntity*> placed;
    // Forty entities over 24 cells must share some cells, which makes the list order within a cell
    // part of the answer.
    for (int i = 0; i < 40; ++i)
    {
        const CellPos cell{Random::Int(6), Random::Int(4)};
        placed.push_back(world.CreateItemEntity(world.FindItem(HashString(names[i % 3])), cell, nullptr, -1));
        ASSERT_NE(placed.back(), nullptr);
    }
    // The names repeat every three entries, so number 3 is a bench and number 10 a ladder: both
    // property searches meet a destroyed entity.
    GameObject::Destroy(placed[3]);
    GameObject::Destroy(placed[10]);
    // One entity stands outside the grid: the cells beyond it are answered from the list.
    placed[5]->SetCellXY(9, 1);

    struct Answers
    {
        std::vector<ItemEntity*> all;
        ItemEntity* any;
        ItemEntity* stayon;
        ItemEntity* ladder;
        // The two-cell question: the cell below with one property or the cell with another.
        bool belowOrHere;
        bool belowOrAnyHere;
        // The default comparison goes through every member, and the vector compares pointers in
        // order, so the same entities in another order count as a different answer.
        bool operator==(const Answers&) const = default;
    };
    const auto ask = [&](const CellPos& cell) {
        const CellPos below{cell.x, cell.y + 1};
        return Answers{world.FindEntitiesAtCell(cell),
                       world.FindItemEntityAt(cell, 0),
                       world.FindItemEntityAt(cell, Prop_stayon),
                       world.FindItemEntityAt(cell, Prop_ladder),
                       world.HasItemEntityAtEither(below, Prop_stayon, cell, Prop_ladder),
                       world.HasItemEntityAtEither(below, Prop_ladder, cell, 0)};
    };
    std::vector<CellPos> cells;
    // Reaches one cell past the grid on the left, top and bottom, and out to column 9 on the
    // right, where the moved entity stands.
    for (int32_t y = -1; y <= 4; ++y)
        for (int32_t x = -1; x <= 9; ++x)
            cells.push_back(CellPos{x, y});
    std::vector<Answers> plain;
    for (const CellPos& cell : cells)
    {
        plain.push_back(ask(cell));
        // The two-cell question answers as the two single ones joined.
        const CellPos below{cell.x, cell.y + 1};
        EXPECT_EQ(plain.back().belowOrHere, world.FindItemEntityAt(below, Prop_stayon) != nullptr ||
                                                world.FindItemEntityAt(cell, Prop_ladder) != nullptr)
            << "cell (" << cell.x << ", " << cell.y << ")";
        EXPECT_EQ(plain.back().belowOrAnyHere,
                  world.FindItemEntityAt(below, Prop_ladder) != nullptr || world.FindItemEntityAt(cell, 0) != nullptr)
            << "cell (" << cell.x << ", " << cell.y << ")";
    }
    {
        const ItemEntityCellScope scope(&world);
        // A scope opened inside it leaves it in charge; closing the inner one keeps it open.
        {
            const ItemEntityCellScope inner(&world);
        }
        for (size_t i = 0; i < cells.size(); ++i)
            EXPECT_EQ(ask(cells[i]), plain[i]) << "cell (" << cells[i].x << ", " << cells[i].y << ")";
        // A list that grows inside the scope (which its users promise not to do) is gathered again
        // rather than read past its end.
        ItemEntity* late = world.CreateItemEntity(world.FindItem(HashString("lamp")), CellPos{0, 0}, nullptr, -1);
        ASSERT_NE(late, nullptr);
        // A new entity joins the end of the list, so it must also come last among those of its
        // cell.
        EXPECT_EQ(world.FindEntitiesAtCell(CellPos{0, 0}).back(), late);
    }
    // A scope over another world changes nothing here.
    World other;
    // This scope stays open to the end of the test, so the questions below run while a scope
    // exists that belongs to another world.
    const ItemEntityCellScope elsewhere(&other);
    for (size_t i = 0; i < cells.size(); ++i)
    {
        // The late lamp changed this cell's answers. The cell above it, (0, -1), needs no
        // exception: its two-cell questions look below only for a bench or ladder property, which
        // a lamp lacks.
        if (cells[i] == CellPos{0, 0})
            continue;
        EXPECT_EQ(ask(cells[i]), plain[i]) << "cell (" << cells[i].x << ", " << cells[i].y << ")";
    }
}
} // namespace
