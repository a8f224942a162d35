// The quadtree over the world's static lights, so that a lit point visits only the lights that can
// reach it. Leaves are at most the leaf size wide; each node keeps a margin in cells, how far
// outside its rectangle its lights may still reach, and a query skips nodes it lies beyond. A
// light is revealed and marked seen the first time a query reaches it.
#pragma once

#include "Source/Game/render/StaticLight.h"
#include "core/Color3i.h"
#include "core/Vec2.h"

#include <cstdint>
#include <cstring>
#include <vector>

class ILightWorld;

class StaticLightsTree
{
public:
    // One node; the tree keeps them in one list, the root first.
    struct Node
    {
        // Rectangle in cells.
        float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
        vec2f centre;
        // Top-left, top-right, bottom-left, bottom-right; -1 for an empty quarter.
        int32_t children[4] = {-1, -1, -1, -1};
        bool leaf = false;
        // A leaf's light indices: lightIndices[first .. first + count).
        uint32_t first = 0;
        uint32_t count = 0;
        int32_t margin = 0;
    };

    StaticLightsTree() = default;
    virtual ~StaticLightsTree() = default;
    StaticLightsTree(const StaticLightsTree&) = delete;
    StaticLightsTree& operator=(const StaticLightsTree&) = delete;

    // Rebuilds the tree over the square (0, 0) to (extent, extent) cells; the world passes
    // max(width, height) and 10. An empty list, an extent of 0 or a leaf size below 1 leaves no
    // root. The list must outlive the tree or the next build.
    void Build(std::vector<StaticLight>* lights, int32_t extent, int32_t leafSize);

    // The static light at a world point. Black without a root.
    Color3i ColorAt(ILightWorld& world, const vec2f& point);
    // Adds the static light at the four corners of the cell (floor(x + 0.5), floor(y + 0.5)) to the
    // accumulators, in the order (x, y), (x + 1, y), (x + 1, y + 1), (x, y + 1) times the cell size.
    // A corner above 254 in every channel takes no more.
    void ColorAtCellCorners(ILightWorld& world, const vec2f& cell, Color3i corners[4]);

    // A drawing pass of corner queries: BeginCornerPass starts it (see below). Within a
    // pass, CornerSums gives the static light that ColorAtCellCorners adds at the corners of the
    // cell (x, y), per corner and channel, clamped to 255: for corners that start at 0..255 in
    // every channel, corner k ends at min(255, start + sums[k]), whatever the order of the lights.
    // The sums are worked out for a tile of cells at a time, each light spread over the cells
    // whose query visits one of its leaves and whose corners it reaches, so that neighbouring
    // cells share the work. revealCount is the world's count of reveals: the hidden cells decide
    // which lights shine, so a tile worked out before the count moved on is worked out again.
    // False where the cell must be asked with ColorAtCellCorners: for the first few cells asked of
    // a tile in a pass, outside the tree's square, or where a light its query visits is not seen yet (the first reach explores cells) or could
    // take light away (a colour or strength below 0). white says that every corner starts
    // saturated: the query then ends at its first light, and only that one must be seen.
    // The tiles worked out in the last pass are kept for this one where nothing they were worked
    // out from has changed since (the tree, and every light's place, reach, colour, strength, seen
    // flag and whether its cell is hidden): the static light of a view that stays lit as it was is
    // then not worked out again each frame.
    void BeginCornerPass(ILightWorld& world);
    bool CornerSums(ILightWorld& world, uint64_t revealCount, int32_t x, int32_t y, bool white, uint8_t sums[4][3])
    {
        // The usual question, of a cell whose tile this pass has worked out and whose sums hold, is
        // answered here, inline: the block drawing asks it of every visible cell. Any other goes
        // the whole way, which answers this one the same.
        if (m_cornerPass != 0 && x >= 0 && y >= 0 && x < m_extent && y < m_extent && !m_tileSlots.empty())
        {
            const int32_t tileX = x / kCornerTile, tileY = y / kCornerTile;
            const CornerTileSlot& slot = m_tileSlots[static_cast<size_t>(tileY) * static_cast<size_t>(m_tilesPerSide) +
                                                     static_cast<size_t>(tileX)];
            if (slot.pass == m_cornerPass)
            {
                const CornerTile& tile = m_cornerTiles[slot.slot];
                const size_t cell = static_cast<size_t>(y - tileY * kCornerTile) * kCornerTile +
                                    static_cast<size_t>(x - tileX * kCornerTile);
                if (tile.fills != 0 && tile.reveals == revealCount &&
                    (tile.plain[cell] == 0 || (white && tile.plain[cell] == kPlainFirstSeen)))
                {
                    // A fixed-size copy, made in registers rather than by a call.
                    static_assert(sizeof(tile.sums[cell]) == 12);
                    std::memcpy(&sums[0][0], &tile.sums[cell][0][0], 12);
                    return true;
                }
            }
        }
        return AskCornerSums(world, revealCount, x, y, white, sums);
    }

    bool HasRoot() const { return !m_nodes.empty(); }
    const std::vector<Node>& GetNodes() const { return m_nodes; }
    const std::vector<uint32_t>& GetLightIndices() const { return m_lightIndices; }

protected:
    // Builds the node over the rectangle from the candidate lights (those whose cell lies in it),
    // appends it and returns its index; -1 when it holds no light.
    virtual int32_t Collect(float left, float top, float width, std::vector<uint32_t>& candidates);

private:
    // A leaf with the points that reach it: exactly those whose walk passes the margin tests of
    // the leaf and of every node above it.
    struct LeafReach
    {
        float left, right, top, bottom;
        int32_t node;
    };

    template <class Visitor>
    bool Walk(int32_t node, float x, float y, Visitor& visit);
    // The leaves a point reaches, in the walk's order, through the cell index; falls back to the
    // walk where the index does not answer.
    template <class Visitor>
    void Visit(float x, float y, Visitor& visit);
    // Calls use(index, light, (radius x cell size)^2) for each light of the leaf, in order, until it
    // answers true (the light is white); answers whether it did.
    template <class Use>
    bool ForEachLight(const Node& leaf, int32_t cellSize, Use&& use);
    // Fills the leaves' reach and the cell index after a build.
    void IndexLeaves();
    void CollectLeafReach(int32_t node, float left, float right, float top, float bottom);
    // Whether the query may use the light: its index is in the list, its cell is not hidden and it
    // was not used already in this query; marks it seen (revealing its cells) the first time.
    const StaticLight* Reach(ILightWorld& world, uint32_t index);
    float StrengthOf(const ILightWorld& world, const StaticLight& light) const;
    void NextQuery();
    // The corner sums of one tile of kCornerTile x kCornerTile cells.
    static constexpr int32_t kCornerTile = 16;
    static constexpr uint8_t kPlainFirstSeen = 2;
    struct CornerTile
    {
        // The questions before the sums were worked out, the reveal count they were worked out at
        // and how often this pass.
        uint32_t asked = 0;
        uint64_t reveals = 0;
        uint32_t fills = 0;
        // A cell's four corners, three channels each, row by row; not 0 in plain for a cell to ask
        // ColorAtCellCorners: 1, or kPlainFirstSeen once the first light of its query was found
        // seen (a white cell then takes the sums).
        uint8_t sums[kCornerTile * kCornerTile][4][3];
        uint8_t plain[kCornerTile * kCornerTile];
    };
    void FillCornerTile(ILightWorld& world, CornerTile& tile, int32_t tileX, int32_t tileY);
    // CornerSums the whole way: takes the tile into the pass and works its sums out as needed.
    bool AskCornerSums(ILightWorld& world, uint64_t revealCount, int32_t x, int32_t y, bool white, uint8_t sums[4][3]);
    // Writes what the tiles are worked out from into m_passInputs and answers whether it is what
    // the last pass's tiles were worked out from.
    bool SameTileInputs(ILightWorld& world);
    // Whether the first light that the query of the point (x, y) reaches (valid, its cell not
    // hidden) is seen already; true when it reaches none.
    bool FirstLightSeen(ILightWorld& world, int32_t x, int32_t y) const;

    std::vector<StaticLight>* m_lights = nullptr;
    int32_t m_leafSize = 10;
    std::vector<Node> m_nodes;
    std::vector<uint32_t> m_lightIndices;
    // A light on a leaf edge belongs to every leaf that holds its cell; the query stamp keeps it
    // from being counted twice in one query.
    std::vector<uint32_t> m_queryStamps;
    uint32_t m_query = 0;

    // The leaves in the walk's order with their reach, and for each cell of the index (cells
    // gridLeft .. gridLeft + gridWidth - 1, likewise for rows) the leaves whose reach meets it,
    // in that order: m_cellLeaves[m_cellStart[i] .. m_cellStart[i + 1]).
    std::vector<LeafReach> m_leafReach;
    std::vector<uint32_t> m_cellStart;
    std::vector<uint32_t> m_cellLeaves;
    int32_t m_gridLeft = 0, m_gridTop = 0, m_gridWidth = 0, m_gridHeight = 0;

    // For each light of the list, the leaves (in m_leafReach) that hold it:
    // m_lightLeaves[m_lightLeafStart[i] .. m_lightLeafStart[i + 1]).
    std::vector<uint32_t> m_lightLeafStart;
    std::vector<uint32_t> m_lightLeaves;
    // The corner tiles over the square (0, 0) to (extent, extent): for each, the leaves whose reach
    // meets its cells, the pass it was last worked out in and its place in the pool, which only
    // grows, so that a pass over the same view allocates nothing.
    struct CornerTileSlot
    {
        uint32_t pass = 0;
        uint32_t slot = 0;
    };
    int32_t m_extent = 0;
    int32_t m_tilesPerSide = 0;
    std::vector<uint32_t> m_tileLeafStart;
    std::vector<uint32_t> m_tileLeaves;
    std::vector<CornerTileSlot> m_tileSlots;
    std::vector<CornerTile> m_cornerTiles;
    uint32_t m_cornerPass = 0;
    uint32_t m_cornerTilesUsed = 0;
    // The pass whose tiles this pass may take over as they are (0 for none), and what the tiles
    // are worked out from: this pass's and the last one's, swapped each pass.
    uint32_t m_carriedPass = 0;
    std::vector<uint32_t> m_passInputs;
    std::vector<uint32_t> m_lastPassInputs;
};
