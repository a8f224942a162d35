// Small worlds written as text tables for the grid tests: one character per cell, the legend
// naming the front and back block of each character, and an optional second table of cell flags.
#pragma once

#include "Source/Game/world/World.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace worldtest
{
// The block types of the grid tests: "#" rock, "l" ladder (through, "ladder"), "=" plank
// (through, stayon), "<" door opening to the right (its left side shut), ">" door opening to the
// left, "h" hatch (bottom shut), "|" fence (through, left side closed), "g" gate (through, both
// sides closed), "w" a wall in the back layer, "d" dirt, "x" rock in front of a wall.
inline const char* kGridBlocks = R"(
    <block name="rock"/>
    <block name="ladder" through="true" properties="ladder"/>
    <block name="plank" through="true" stayon="true"/>
    <block name="doorl" properties="door=door_left"/>
    <block name="doorr" properties="door=door_right"/>
    <block name="hatch" properties="door=hatch"/>
    <block name="fence" through="true" properties="collide=left"/>
    <block name="gate" through="true" properties="collide=left|right"/>
    <block name="wall" draw_layer="back"/>
    <block name="dirt" properties="dirt,can_replace"/>
    <block name="moss" properties="can_replace"/>
    <block name="clay" properties="dirt,can_replace,crash_back"/>)";

class GridTableTest : public WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        Resources("");
        Blocks(kGridBlocks);
        LoadResourcesAndBlocks();
        const std::pair<char, const char*> fronts[] = {{'#', "rock"},  {'l', "ladder"}, {'=', "plank"}, {'<', "doorl"},
                                                       {'>', "doorr"}, {'h', "hatch"},  {'|', "fence"}, {'g', "gate"},
                                                       {'d', "dirt"},  {'x', "rock"}};
        for (auto [c, name] : fronts)
            legendFront[c] = Index(name);
        legendBack['w'] = Index("wall");
        legendBack['x'] = Index("wall");
    }

    int16_t Index(const char* name) { return static_cast<int16_t>(Block(name).id); }

    // Makes a world of the table's size plus margin cells on every side and paints the table
    // into it, its top-left cell at (margin, margin). Flags: "m" mirrored, "o" open door, "b" both,
    // "H" hidden; every other cell gets no flags. Cells outside the table are empty.
    void Paint(const std::vector<std::string>& rows, const std::vector<std::string>& flags = {}, int32_t margin = 0)
    {
        const int32_t height = static_cast<int32_t>(rows.size());
        const int32_t width = height ? static_cast<int32_t>(rows[0].size()) : 0;
        world.Create(width + 2 * margin, height + 2 * margin);
        offset = margin;
        for (int32_t y = 0; y < world.GetHeight(); ++y)
            for (int32_t x = 0; x < world.GetWidth(); ++x)
                world.GetCell(x, y)->flags = 0;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
            {
                WorldCell* cell = world.GetCell(x + margin, y + margin);
                const char c = rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
                if (auto it = legendFront.find(c); it != legendFront.end())
                    cell->front = it->second;
                if (auto it = legendBack.find(c); it != legendBack.end())
                    cell->back = it->second;
                const char f = y < static_cast<int32_t>(flags.size())
                                   ? flags[static_cast<size_t>(y)][static_cast<size_t>(x)]
                                   : '.';
                if (f == 'm' || f == 'b')
                    cell->flags |= CellFlags::kMirrored;
                if (f == 'o' || f == 'b')
                    cell->flags |= CellFlags::kAlternate;
                if (f == 'H')
                    cell->flags |= CellFlags::kHidden;
            }
    }
    // A table position as a world cell.
    CellPos At(int32_t x, int32_t y) const { return CellPos{x + offset, y + offset}; }

    std::map<char, int16_t> legendFront;
    std::map<char, int16_t> legendBack;
    int32_t offset = 0;
};
} // namespace worldtest
