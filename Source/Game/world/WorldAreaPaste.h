// Level generation's steps on a world: stamping a room template into it, stretching a template by
// its repeatable regions and pasting a hand-made area world into it. The world's operations of the
// same names forward here; the cells, entities and marks they change stay the world's.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

class ItemEntity;
class World;

class WorldAreaPaste
{
public:
    explicit WorldAreaPaste(World& world) : m_world(world) {}

    // Copies the template world's used rectangle into this world so that the template's anchor
    // (its start cell with useStartCell, else the middle of its used bounds) lands on (x, y):
    // water, blocks (land types adapted to this world's land at the cell; "dirt" over "dirt" and
    // "no_break" blocks kept), the third layer (thirdIndex), flags (hidden and room cell set,
    // locks cleared), alignment, and the template's placed entities where none of the same
    // template stands yet. The template's block indices speak this world's table.
    void StampTemplate(int32_t x, int32_t y, World& stamp, bool useStartCell, int32_t thirdIndex);
    // Copies every cell of the area world inside its used bounds (inclusive corners, cut to its
    // grid) so that the anchor (the area's start cell with anchorAtStart, else the integer middle
    // of its bounds) lands on (x, y): both layers' blocks, water and flags; cells that fall outside
    // this grid are skipped. The pasted cells get thirdIndex in their third layer and this world's
    // used bounds grow to take them in. The area's placed entities are made anew from this world's
    // templates of the same name at their pasted cells; the answer lists the entities made. The
    // area's block indices must speak this world's table (an area loaded with this world as its
    // reference).
    std::vector<ItemEntity*> PasteArea(int32_t x, int32_t y, const World& area, bool anchorAtStart, int32_t thirdIndex);
    // The cells the area's used bounds cover, cut to its grid: (first column, first row, width,
    // height); zero width or height for an empty area.
    static std::array<int32_t, 4> AreaRect(const World& area);
    // Stretches this template world by its region marks: each mark gets a random repeat count
    // from its range, one mark of each group is chosen, the grid is widened and the chosen marks'
    // columns are repeated (the others' taken out), entities and later marks moving along. The
    // marks come from area files: their rectangles are first cut to the grid and their repeat
    // ranges to -kMaxSize..kMaxSize.
    void StretchByRegionMarks();

private:
    World& m_world;
};
