// Whole-world answers of the hot queries over worlds drawn at random: every passability question
// of every cell, and the resource markers of a world of many resources, hidden cells and back
// blocks. Each run folds into one hash that must stay what the plain per-cell code gave.
#include "Source/Game/world/WorldFrameState.h"
#include "tests/Game/world/GridTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

using worldtest::GridTableTest;
using worldtest::WorldDataTest;

namespace
{
// FNV-1a over the values given.
struct Fold
{
    uint64_t hash = 14695981039346656037ull;
    int64_t count = 0;
    void Add(int64_t value)
    {
        for (int i = 0; i < 8; ++i)
            hash = (hash ^ static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i))) * 1099511628211ull;
        ++count;
    }
};

class WorldScanResultsTest : public GridTableTest
{
};

// Every block of the grid tests (and a few indices that name no block) in every cell, with every
// mix of the mirrored and open flags; each cell asked alone and from each neighbour, with each
// pair of door switches.
TEST_F(WorldScanResultsTest, PassabilityOfEveryCellOfANoisyWorld)
{
    const int16_t fronts[] = {-1,
                              -1,
                              -1,
                              legendFront['#'],
                              legendFront['l'],
                              legendFront['='],
                              legendFront['<'],
                              legendFront['>'],
                              legendFront['h'],
                              legendFront['|'],
                              legendFront['g'],
                              legendFront['d'],
                              Index("wall"),
                              Index("moss"),
                              Index("clay"),
                              999,
                              -7};
    std::mt19937 rng(50);
    world.Create(48, 40);
    for (int32_t y = 0; y < world.GetHeight(); ++y)
        for (int32_t x = 0; x < world.GetWidth(); ++x)
        {
            WorldCell* cell = world.GetCell(x, y);
            cell->front = fronts[rng() % std::size(fronts)];
            cell->flags = static_cast<uint16_t>(((rng() % 2) ? CellFlags::kMirrored : 0) |
                                                ((rng() % 2) ? CellFlags::kAlternate : 0));
        }
    Fold fold;
    for (int32_t y = -1; y <= world.GetHeight(); ++y)
        for (int32_t x = -1; x <= world.GetWidth(); ++x)
            for (int32_t dy = -1; dy <= 1; ++dy)
                for (int32_t dx = -1; dx <= 1; ++dx)
                {
                    const CellPos from = (dx | dy) == 0 ? InvalidCellPosition : CellPos{x + dx, y + dy};
                    for (int doors = 0; doors < 4; ++doors)
                        fold.Add(world.IsCellBlocked(x, y, (doors & 1) != 0, (doors & 2) != 0, from) ? 1 : 0);
                }
    EXPECT_EQ(fold.count, 50 * 42 * 9 * 4);
    EXPECT_EQ(fold.hash, 4339263265493935237ull);
}

class ResourceScanResultsTest : public WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        std::string resources, blocks = R"(<block name="rock"/><block name="wall" draw_layer="back"/>)";
        for (int i = 0; i < 9; ++i)
        {
            resources += "<resource name=\"r" + std::to_string(i) + "\"/>";
            blocks += "<block name=\"ore" + std::to_string(i) + "\" properties=\"resource\" resource=\"r" +
                      std::to_string(8 - i) + "\"/>";
        }
        // Two ores of one resource, and a block of the property that yields nothing.
        blocks += R"(<block name="ore_twin" properties="resource" resource="r3"/>
                     <block name="barren" properties="resource"/>)";
        Resources(resources);
        Blocks(blocks);
        LoadResourcesAndBlocks();
    }
};

// A world of odd width (the last square runs on into the next grid row) with ore in clumps and
// strewn alone, in front and behind, some of it hidden.
TEST_F(ResourceScanResultsTest, MarkersOfANoisyWorld)
{
    std::vector<int16_t> ores;
    for (int i = 0; i < 9; ++i)
        ores.push_back(static_cast<int16_t>(Block(("ore" + std::to_string(i)).c_str()).id));
    ores.push_back(static_cast<int16_t>(Block("ore_twin").id));
    ores.push_back(static_cast<int16_t>(Block("barren").id));
    const auto rock = static_cast<int16_t>(Block("rock").id);
    std::mt19937 rng(44);
    world.Create(137, 123);
    world.SetHorizonRow(7);
    Fold fold;
    for (int round = 0; round < 3; ++round)
    {
        for (int32_t y = 0; y < world.GetHeight(); ++y)
            for (int32_t x = 0; x < world.GetWidth(); ++x)
            {
                WorldCell* cell = world.GetCell(x, y);
                // Clumps: the ore of a 6 x 6 patch, drawn again each round.
                const uint32_t patch = static_cast<uint32_t>((x / 6) * 31 + (y / 6) * 17 + round * 7);
                const uint32_t roll = rng() % 100;
                cell->front = roll < 30   ? ores[patch % ores.size()]
                              : roll < 40 ? ores[rng() % ores.size()]
                              : roll < 70 ? rock
                                          : -1;
                cell->back = roll % 5 == 0 ? ores[rng() % ores.size()] : static_cast<int16_t>(-1);
                cell->flags = roll % 13 == 0 ? CellFlags::kHidden : 0;
            }
        world.RebuildResourceMarkers();
        for (const WorldResourceMarker& m : world.GetFrameState().resourceMarkers)
            for (const int64_t v : {int64_t(m.x), int64_t(m.y), int64_t(m.blockIndex), int64_t(m.resourceIndex),
                                    int64_t(m.cells), int64_t(m.removed)})
                fold.Add(v);
    }
    EXPECT_EQ(fold.count, 18276);
    EXPECT_EQ(fold.hash, 13851398801945213989ull);
}
} // namespace
