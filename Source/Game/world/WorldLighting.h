// The lighting of one world: daylight falling from the open sky into the ground and caves, the
// static lights of light blocks, windows, lava and lit entities with the tree over them, the
// point lights, the glow of glowing dropped resources and the soft light around the pointer; and
// the corner light pass, in which the cells that block drawing visits share their corners' light.
// Every query answers white while the world's fog-of-war switch is off or the game's full-light
// switch is on. The world forwards its light queries here.
#pragma once

#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/render/StaticLight.h"
#include "Source/Game/render/StaticLightsTree.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/Color3i.h"
#include "core/ReferenceCount.h"
#include "core/Vec2.h"

#include <cstdint>
#include <vector>

class BlockType;
class World;

class WorldLighting
{
public:
    // The lighting of the world, which outlives it.
    explicit WorldLighting(World& world) : m_world(world) {}
    WorldLighting(const WorldLighting&) = delete;
    WorldLighting& operator=(const WorldLighting&) = delete;

    // Forgets the static lights (an empty tree) and the glowing entities.
    void Reset();

    // The light at a world point: daylight tinted by the ambient colour, plus the static and the
    // dynamic lights. flags are the lit cell's flags (0 for things that are not cells): with the
    // hidden flag only the daylight counts, (1, 1, 1) where it is no brighter than the minimum
    // light. A lava block (blockIndex, -1 none) always shines white.
    Color3i GetLightAt(const vec2f& point, uint16_t flags, int32_t blockIndex);
    // GetLightAt at the cell's centre.
    Color3i GetLightAtCell(const CellPos& cell, uint16_t flags, int32_t blockIndex);
    // The lit colours of the cell's corners: top-left, top-right, bottom-right, bottom-left.
    void GetCellCornerLights(const CellPos& cell, uint16_t flags, Color3i corners[4]);
    // Between these, GetCellCornerLights gives the values it gives outside a pass, sharing work
    // between neighbouring cells: the dynamic light of each cell corner is worked out once, the
    // static light of a tile of cells at a time. For drawing passes that move no light and hide
    // no cell meanwhile (cells may be revealed: NoteCellRevealed).
    void BeginCornerLightPass();
    void EndCornerLightPass();
    // Counts a hidden cell made explored: which cells are hidden decides which lights shine, so
    // the static light shared in a pass is worked out again after it.
    void NoteCellRevealed();
    // The glow of glowing dropped resources, the point lights and the soft light around the
    // pointer, at a world point.
    Color3i GetDynamicLightColor(const vec2f& point);
    // Whether daylight reaches the cell from one of its eight neighbours, each clamped into the
    // grid, tried row by row from above and left to right (the cell itself skipped). A neighbour
    // lets light through when it is explored (not hidden), its front block is empty or "through"
    // (whatever it holds behind, water included) and, lying more than 10 rows below the horizon,
    // its background record is open. neighbour is the first such one. False without a grid.
    bool IsCellLitFromNeighbour(const CellPos& cell, CellPos& neighbour) const;
    // The daylight reaching a cell from the open sky. Down to the band four rows below the
    // horizon (T), and below it for explored cells, a lit cell takes the light colour of its
    // lighting neighbour (GetBackgroundColorAt); an unlit cell at or above T fades from the first
    // lit cell of the three above it (0.7 x 255 at the cell, a third less a row, the minimum
    // light + 1 three rows up), and that cell is revealed; anything else gets the minimum light.
    // White under the game's full-light switch.
    Color3i GetSkyLightAtCell(const CellPos& cell);
    // The same for the cell holding a world point, with the fade taken at the point's height; a
    // lit or fading cell at or above T is revealed as the light reaches it.
    Color3i GetSkyLightAt(const vec2f& point);
    // T above: the horizon row + 4, or 0 while the horizon is row 0.
    int32_t SkyLightBand() const;
    // Whether GetSkyLightAt finds each of the four points in the cell.
    bool SamplesInCell(const CellPos& cell, const vec2f samples[4]) const;
    // GetSkyLightAt for every point of the cell, with what one call there changes, where it does
    // not depend on the point's height (the cell is lit by a neighbour or lies in no daylight);
    // false, changing nothing, where daylight fades down into the cell.
    bool UniformCellSkyLight(const CellPos& cell, Color3i& out);
    // GetDynamicLightColor at the corner (column, row) of the grid, the world point point; kept
    // for the rest of a corner light pass.
    Color3i CornerDynamicLight(int32_t column, int32_t row, const vec2f& point);

    // Appends the static light of a block with "light" at the cell: radius the "light" value (4
    // when it has none), colour its "color" value (white when none), intensity its "intensity"
    // value (1 when none). The caller rebuilds the tree.
    void AddBlockLight(const CellPos& cell, const BlockType& type);
    // Rebuilds the static lights' tree over the list, over max(width, height) cells with leaves of
    // at most 10 cells.
    void RebuildStaticLightsTree();
    std::vector<StaticLight>& GetStaticLights() { return m_staticLights; }
    StaticLightsTree& GetStaticLightsTree() { return m_staticLightsTree; }

private:
    // Where the pointer's light shines (false while it is off or before any pointer event).
    bool PointerLight(vec2f& pointer) const;
    // GetDynamicLightColor with the pointer's light at pointer (none for null), or, with
    // askPointer, where PointerLight finds it.
    Color3i DynamicLightColor(const vec2f& point, const vec2f* pointer, bool askPointer);

    World& m_world;
    std::vector<StaticLight> m_staticLights;
    StaticLightsTree m_staticLightsTree;
    // The dropped entities that glow, gathered again when the glow generation moved on.
    std::vector<Ref<DynamicEntity>> m_glowingEntities;
    uint32_t m_glowGeneration = 0;
    bool m_glowListBuilt = false;
    // The dynamic light of cell corners within a corner light pass, shared by the cells that meet
    // there: two corner columns (by the column's parity), an entry a corner row, each tagged with
    // the pass and the column that filled it.
    struct CornerLight
    {
        uint32_t pass = 0;
        int32_t column = -1;
        Color3i light;
    };
    std::vector<CornerLight> m_cornerColumns[2];
    uint32_t m_cornerPass = 0;
    bool m_cornerPassOpen = false;
    // How many times a hidden cell was revealed.
    uint64_t m_revealCount = 0;
    // Whether the pointer gives light in the pass, and where in the world.
    bool m_pointerLit = false;
    vec2f m_pointer;
};
