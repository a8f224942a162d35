// Building the static lights' quadtree and the light queries that walk it.
#include "Source/Game/render/StaticLightsTree.h"

#include "Source/Game/render/BucketLists.h"
#include "Source/Game/render/LightColour.h"
#include "Source/Game/render/LightWorld.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
bool Holds(float left, float top, float width, const StaticLight& light)
{
    const float x = static_cast<float>(light.x), y = static_cast<float>(light.y);
    return x >= left && x <= left + width && y >= top && y <= top + width;
}

// A node lets a coordinate v through unless v - margin > high or low > v + margin. Those two
// tests, made in floats, pass exactly the coordinates from FirstPassing to LastPassing.
float LastPassing(float high, float margin)
{
    float v = high + margin;
    while (v - margin > high)
        v = std::nextafter(v, -std::numeric_limits<float>::infinity());
    for (float next = std::nextafter(v, std::numeric_limits<float>::infinity()); !(next - margin > high);
         next = std::nextafter(v, std::numeric_limits<float>::infinity()))
        v = next;
    return v;
}

float FirstPassing(float low, float margin)
{
    float v = low - margin;
    while (low > v + margin)
        v = std::nextafter(v, std::numeric_limits<float>::infinity());
    for (float previous = std::nextafter(v, -std::numeric_limits<float>::infinity()); !(low > previous + margin);
         previous = std::nextafter(v, -std::numeric_limits<float>::infinity()))
        v = previous;
    return v;
}

// Beyond this many cells the index is not kept and queries walk the tree.
constexpr int64_t kMaxIndexCells = 4'000'000;
} // namespace

void StaticLightsTree::Build(std::vector<StaticLight>* lights, int32_t extent, int32_t leafSize)
{
    m_lights = lights;
    m_leafSize = leafSize;
    m_nodes.clear();
    m_lightIndices.clear();
    m_queryStamps.clear();
    m_query = 0;
    m_extent = 0;
    IndexLeaves();
    // A leaf size below one cell would split forever.
    if (!lights || lights->empty() || extent <= 0 || leafSize < 1)
        return;
    m_queryStamps.assign(lights->size(), 0);
    const float width = static_cast<float>(extent);
    std::vector<uint32_t> candidates;
    for (uint32_t i = 0; i < lights->size(); ++i)
        if (Holds(0.0f, 0.0f, width, (*lights)[i]))
            candidates.push_back(i);
    Collect(0.0f, 0.0f, width, candidates);
    m_extent = extent;
    IndexLeaves();
}

void StaticLightsTree::CollectLeafReach(int32_t index, float left, float right, float top, float bottom)
{
    const Node& node = m_nodes[static_cast<size_t>(index)];
    const float margin = static_cast<float>(node.margin);
    left = std::max(left, FirstPassing(node.left, margin));
    right = std::min(right, LastPassing(node.right, margin));
    top = std::max(top, FirstPassing(node.top, margin));
    bottom = std::min(bottom, LastPassing(node.bottom, margin));
    // No point passes this node and all the nodes above it.
    if (left > right || top > bottom)
        return;
    if (node.leaf)
    {
        m_leafReach.push_back(LeafReach{left, right, top, bottom, index});
        return;
    }
    for (int32_t child : node.children)
        if (child >= 0)
            CollectLeafReach(child, left, right, top, bottom);
}

void StaticLightsTree::IndexLeaves()
{
    m_leafReach.clear();
    m_cellStart.clear();
    m_cellLeaves.clear();
    m_gridLeft = m_gridTop = m_gridWidth = m_gridHeight = 0;
    m_lightLeafStart.clear();
    m_lightLeaves.clear();
    m_tileLeafStart.clear();
    m_tileLeaves.clear();
    m_tileSlots.clear();
    m_tilesPerSide = 0;
    if (m_nodes.empty())
        return;
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    CollectLeafReach(0, -kInfinity, kInfinity, -kInfinity, kInfinity);
    if (m_leafReach.empty())
        return;
    float left = kInfinity, right = -kInfinity, top = kInfinity, bottom = -kInfinity;
    for (const LeafReach& leaf : m_leafReach)
    {
        left = std::min(left, leaf.left);
        right = std::max(right, leaf.right);
        top = std::min(top, leaf.top);
        bottom = std::max(bottom, leaf.bottom);
    }
    const int64_t gridLeft = static_cast<int64_t>(std::floor(left)), gridTop = static_cast<int64_t>(std::floor(top));
    const int64_t width = static_cast<int64_t>(std::floor(right)) - gridLeft + 1;
    const int64_t height = static_cast<int64_t>(std::floor(bottom)) - gridTop + 1;
    if (width * height > kMaxIndexCells)
        return;
    m_gridLeft = static_cast<int32_t>(gridLeft);
    m_gridTop = static_cast<int32_t>(gridTop);
    m_gridWidth = static_cast<int32_t>(width);
    m_gridHeight = static_cast<int32_t>(height);
    BuildBucketLists(static_cast<size_t>(width * height), m_cellStart, m_cellLeaves, [&](auto&& emit) {
        for (uint32_t i = 0; i < m_leafReach.size(); ++i)
        {
            const LeafReach& leaf = m_leafReach[i];
            for (int32_t y = static_cast<int32_t>(std::floor(leaf.top));
                 y <= static_cast<int32_t>(std::floor(leaf.bottom)); ++y)
                for (int32_t x = static_cast<int32_t>(std::floor(leaf.left));
                     x <= static_cast<int32_t>(std::floor(leaf.right)); ++x)
                    emit(static_cast<size_t>(y - m_gridTop) * static_cast<size_t>(m_gridWidth) +
                             static_cast<size_t>(x - m_gridLeft),
                         i);
        }
    });

    // The corner tiles: the leaves holding each light, and the leaves whose reach meets each tile
    // of the square.
    BuildBucketLists(m_lights->size(), m_lightLeafStart, m_lightLeaves, [&](auto&& emit) {
        for (uint32_t i = 0; i < m_leafReach.size(); ++i)
        {
            const Node& leaf = m_nodes[static_cast<size_t>(m_leafReach[i].node)];
            for (uint32_t j = leaf.first; j < leaf.first + leaf.count; ++j)
                emit(m_lightIndices[j], i);
        }
    });
    m_tilesPerSide = (m_extent + kCornerTile - 1) / kCornerTile;
    const float last = static_cast<float>(m_extent - 1);
    BuildBucketLists(static_cast<size_t>(m_tilesPerSide) * static_cast<size_t>(m_tilesPerSide), m_tileLeafStart,
                     m_tileLeaves, [&](auto&& emit) {
                         for (uint32_t i = 0; i < m_leafReach.size(); ++i)
                         {
                             const LeafReach& leaf = m_leafReach[i];
                             if (leaf.right < 0.0f || leaf.left > last || leaf.bottom < 0.0f || leaf.top > last)
                                 continue;
                             const int32_t x0 = static_cast<int32_t>(std::ceil(std::max(leaf.left, 0.0f)));
                             const int32_t x1 = static_cast<int32_t>(std::floor(std::min(leaf.right, last)));
                             const int32_t y0 = static_cast<int32_t>(std::ceil(std::max(leaf.top, 0.0f)));
                             const int32_t y1 = static_cast<int32_t>(std::floor(std::min(leaf.bottom, last)));
                             for (int32_t ty = y0 / kCornerTile; x0 <= x1 && ty <= y1 / kCornerTile; ++ty)
                                 for (int32_t tx = x0 / kCornerTile; tx <= x1 / kCornerTile; ++tx)
                                     emit(static_cast<size_t>(ty) * static_cast<size_t>(m_tilesPerSide) +
                                              static_cast<size_t>(tx),
                                          i);
                         }
                     });
    m_tileSlots.assign(static_cast<size_t>(m_tilesPerSide) * static_cast<size_t>(m_tilesPerSide), CornerTileSlot{});
}

int32_t StaticLightsTree::Collect(float left, float top, float width, std::vector<uint32_t>& candidates)
{
    if (candidates.empty())
        return -1;
    const int32_t index = static_cast<int32_t>(m_nodes.size());
    {
        Node node;
        node.left = left;
        node.top = top;
        node.right = left + width;
        node.bottom = top + width;
        node.centre = vec2f(left + width / 2.0f, top + width / 2.0f);
        m_nodes.push_back(node);
    }
    if (width > static_cast<float>(m_leafSize))
    {
        const float half = width / 2.0f;
        const float offset = std::floor(half + 0.5f);
        const float corners[4][2] = {
            {left, top}, {left + offset, top}, {left, top + offset}, {left + offset, top + offset}};
        int32_t margin = 0;
        bool any = false;
        for (int q = 0; q < 4; ++q)
        {
            std::vector<uint32_t> quarter;
            for (uint32_t i : candidates)
                if (Holds(corners[q][0], corners[q][1], half, (*m_lights)[i]))
                    quarter.push_back(i);
            const int32_t child = Collect(corners[q][0], corners[q][1], half, quarter);
            m_nodes[static_cast<size_t>(index)].children[q] = child;
            if (child >= 0)
            {
                any = true;
                margin = std::max(margin, m_nodes[static_cast<size_t>(child)].margin);
            }
        }
        if (!any)
        {
            m_nodes.pop_back();
            return -1;
        }
        m_nodes[static_cast<size_t>(index)].margin = margin;
        return index;
    }
    Node& leaf = m_nodes[static_cast<size_t>(index)];
    leaf.leaf = true;
    leaf.first = static_cast<uint32_t>(m_lightIndices.size());
    leaf.count = static_cast<uint32_t>(candidates.size());
    for (uint32_t i : candidates)
    {
        m_lightIndices.push_back(i);
        leaf.margin = std::max(leaf.margin, (*m_lights)[i].radius / 2) + 1;
    }
    return index;
}

template <class Visitor>
bool StaticLightsTree::Walk(int32_t index, float x, float y, Visitor& visit)
{
    const Node& node = m_nodes[static_cast<size_t>(index)];
    const float margin = static_cast<float>(node.margin);
    if (x - margin > node.right || node.left > x + margin || y - margin > node.bottom || node.top > y + margin)
        return false;
    if (node.leaf)
        return visit(node);
    for (int32_t child : node.children)
        if (child >= 0 && Walk(child, x, y, visit))
            return true;
    return false;
}

template <class Visitor>
void StaticLightsTree::Visit(float x, float y, Visitor& visit)
{
    if (m_gridWidth == 0 || x != x || y != y)
    {
        Walk(0, x, y, visit);
        return;
    }
    const float gridLeft = static_cast<float>(m_gridLeft), gridTop = static_cast<float>(m_gridTop);
    // Outside the index no leaf's reach holds the point.
    if (!(x >= gridLeft && x < gridLeft + static_cast<float>(m_gridWidth) && y >= gridTop &&
          y < gridTop + static_cast<float>(m_gridHeight)))
        return;
    const size_t cell =
        static_cast<size_t>(static_cast<int32_t>(std::floor(y)) - m_gridTop) * static_cast<size_t>(m_gridWidth) +
        static_cast<size_t>(static_cast<int32_t>(std::floor(x)) - m_gridLeft);
    for (uint32_t i = m_cellStart[cell]; i < m_cellStart[cell + 1]; ++i)
    {
        const LeafReach& leaf = m_leafReach[m_cellLeaves[i]];
        if (x >= leaf.left && x <= leaf.right && y >= leaf.top && y <= leaf.bottom &&
            visit(m_nodes[static_cast<size_t>(leaf.node)]))
            return;
    }
}

template <class Use>
bool StaticLightsTree::ForEachLight(const Node& leaf, int32_t cellSize, Use&& use)
{
    for (uint32_t i = leaf.first; i < leaf.first + leaf.count; ++i)
    {
        const uint32_t index = m_lightIndices[i];
        // The list may have shrunk since the last build.
        if (index >= m_lights->size())
            continue;
        const StaticLight& record = (*m_lights)[index];
        const double reach = static_cast<double>(record.radius) * cellSize;
        if (use(index, record, static_cast<float>(reach * reach)))
            return true;
    }
    return false;
}

void StaticLightsTree::NextQuery()
{
    if (++m_query == 0)
    {
        std::fill(m_queryStamps.begin(), m_queryStamps.end(), 0u);
        m_query = 1;
    }
}

const StaticLight* StaticLightsTree::Reach(ILightWorld& world, uint32_t index)
{
    // The list may have shrunk since the last build.
    if (index >= m_lights->size() || m_queryStamps[index] == m_query)
        return nullptr;
    StaticLight& light = (*m_lights)[index];
    if (world.IsLightCellHidden(light.x, light.y))
        return nullptr;
    m_queryStamps[index] = m_query;
    if (light.seen == 0)
    {
        light.seen = 1;
        if (light.kind != StaticLight::kLava && light.kind != StaticLight::kUnowned)
        {
            world.RevealLightCells(light.x, light.y, light.radius);
            // Whoever heard of the revealed cells may have changed the list.
            if (index >= m_lights->size())
                return nullptr;
        }
    }
    return &(*m_lights)[index];
}

float StaticLightsTree::StrengthOf(const ILightWorld& world, const StaticLight& light) const
{
    if (light.kind == StaticLight::kDaylight)
        return static_cast<float>(world.GetDaylightStrength(light.y));
    return light.intensity * 200.0f;
}

Color3i StaticLightsTree::ColorAt(ILightWorld& world, const vec2f& point)
{
    Color3i sum = LightColour::kBlack;
    const int32_t cellSize = world.GetLightCellSize();
    if (m_nodes.empty() || cellSize == 0)
        return sum;
    NextQuery();
    const float size = static_cast<float>(cellSize);
    auto visit = [&](const Node& leaf) {
        return ForEachLight(leaf, cellSize, [&](uint32_t index, const StaticLight& record, float reach2) {
            const float dx = point.x - record.centreX, dy = point.y - record.centreY;
            const float d2 = dx * dx + dy * dy;
            const bool inReach = d2 < reach2;
            // A light already seen that cannot reach the point has nothing left to do here.
            if (!inReach && record.seen != 0)
                return false;
            const StaticLight* light = Reach(world, index);
            if (!light || !inReach)
                return false;
            const float strength = StrengthOf(world, *light);
            LightColour::AddWeighted(sum, Color3i(light->red, light->green, light->blue),
                                     LightColour::Weight(strength - strength * d2 / reach2));
            return LightColour::IsWhite(sum);
        });
    };
    Visit(point.x / size, point.y / size, visit);
    return sum;
}

void StaticLightsTree::ColorAtCellCorners(ILightWorld& world, const vec2f& cell, Color3i corners[4])
{
    const int32_t cellSize = world.GetLightCellSize();
    if (m_nodes.empty())
        return;
    NextQuery();
    const int32_t cx = static_cast<int32_t>(std::floor(cell.x + 0.5f));
    const int32_t cy = static_cast<int32_t>(std::floor(cell.y + 0.5f));
    const float size = static_cast<float>(cellSize);
    constexpr int32_t kCorners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    vec2f points[4];
    for (int k = 0; k < 4; ++k)
        points[k] =
            vec2f(static_cast<float>(cx + kCorners[k][0]) * size, static_cast<float>(cy + kCorners[k][1]) * size);
    bool white = std::all_of(corners, corners + 4, LightColour::IsSaturated);
    // The cell's square, for the nearest distance of a light to any corner.
    const float left = points[0].x, right = points[2].x, top = points[0].y, bottom = points[2].y;
    const bool square = left <= right && top <= bottom;
    auto visit = [&](const Node& leaf) {
        return ForEachLight(leaf, cellSize, [&](uint32_t index, const StaticLight& record, float reach2) {
            // The light's own cell centre.
            const float lx = static_cast<float>(record.x) * size + size / 2.0f;
            const float ly = static_cast<float>(record.y) * size + size / 2.0f;
            // Most lights met lie well out of reach of the whole square: a seen one is passed over
            // on one distance instead of four. The margin is far wider than the rounding of the
            // distances, so that a light passed over here is out of reach of every corner below.
            if (square && record.seen != 0 && !white)
            {
                const float nx = std::max({left - lx, lx - right, 0.0f});
                const float ny = std::max({top - ly, ly - bottom, 0.0f});
                if (nx * nx + ny * ny > reach2 * 1.0001f)
                    return false;
            }
            float d2[4];
            bool inReach = false;
            for (int k = 0; k < 4; ++k)
            {
                const float dx = points[k].x - lx, dy = points[k].y - ly;
                d2[k] = dx * dx + dy * dy;
                inReach = inReach || (d2[k] < reach2 && !LightColour::IsSaturated(corners[k]));
            }
            // A light already seen that cannot light a corner has nothing left to do here (when
            // the corners are white already, reaching it ends the walk).
            if (!inReach && record.seen != 0 && !white)
                return false;
            const StaticLight* light = Reach(world, index);
            if (!light)
                return false;
            if (inReach)
            {
                const float strength = StrengthOf(world, *light);
                const Color3i colour(light->red, light->green, light->blue);
                white = true;
                for (int k = 0; k < 4; ++k)
                {
                    if (!LightColour::IsSaturated(corners[k]) && d2[k] < reach2)
                        LightColour::AddWeighted(corners[k], colour,
                                                 LightColour::Weight((1.0f - d2[k] / reach2) * strength));
                    white = white && LightColour::IsSaturated(corners[k]);
                }
            }
            return white;
        });
    };
    Visit(static_cast<float>(cx), static_cast<float>(cy), visit);
}

bool StaticLightsTree::SameTileInputs(ILightWorld& world)
{
    std::swap(m_passInputs, m_lastPassInputs);
    m_passInputs.clear();
    if (!m_lights)
        return false;
    // Every light of the list, whether the tree holds it or not, with each value FillCornerTile
    // reads of it or for it, compared exactly.
    m_passInputs.push_back(static_cast<uint32_t>(world.GetLightCellSize()));
    m_passInputs.push_back(static_cast<uint32_t>(m_lights->size()));
    for (const StaticLight& light : *m_lights)
    {
        const uint32_t values[] = {static_cast<uint32_t>(light.x),
                                   static_cast<uint32_t>(light.y),
                                   static_cast<uint32_t>(light.radius),
                                   static_cast<uint32_t>(light.kind),
                                   static_cast<uint32_t>(light.red),
                                   static_cast<uint32_t>(light.green),
                                   static_cast<uint32_t>(light.blue),
                                   std::bit_cast<uint32_t>(light.intensity),
                                   std::bit_cast<uint32_t>(StrengthOf(world, light)),
                                   uint32_t{light.seen} | (world.IsLightCellHidden(light.x, light.y) ? 0x100u : 0u)};
        m_passInputs.insert(m_passInputs.end(), std::begin(values), std::end(values));
    }
    return m_passInputs == m_lastPassInputs;
}

void StaticLightsTree::BeginCornerPass(ILightWorld& world)
{
    // The pool only grows while tiles are kept, as the view moves over new ones: beyond this many
    // the tiles start afresh.
    constexpr uint32_t kMostKeptTiles = 256;
    const bool keep = SameTileInputs(world) && m_cornerPass != 0 && m_cornerTilesUsed <= kMostKeptTiles;
    m_carriedPass = keep ? m_cornerPass : 0;
    if (!keep)
        m_cornerTilesUsed = 0;
    if (++m_cornerPass == 0)
    {
        // After the pass numbers have gone round, no tile may look worked out in this pass.
        std::fill(m_tileSlots.begin(), m_tileSlots.end(), CornerTileSlot{});
        m_cornerPass = 1;
        m_carriedPass = 0;
        m_cornerTilesUsed = 0;
    }
}

bool StaticLightsTree::AskCornerSums(ILightWorld& world, uint64_t revealCount, int32_t x, int32_t y, bool white,
                                     uint8_t sums[4][3])
{
    if (m_cornerPass == 0 || x < 0 || y < 0 || x >= m_extent || y >= m_extent || m_tileSlots.empty())
        return false;
    const int32_t tileX = x / kCornerTile, tileY = y / kCornerTile;
    CornerTileSlot& slot =
        m_tileSlots[static_cast<size_t>(tileY) * static_cast<size_t>(m_tilesPerSide) + static_cast<size_t>(tileX)];
    // Reveals in the middle of a pass come with the first frames of a view; a tile that keeps
    // being overtaken by them is left to the plain queries for the rest of the pass.
    constexpr uint32_t kMostFills = 4;
    if (slot.pass != m_cornerPass)
    {
        // A tile the last pass worked out, from what this pass would work it out from, is taken
        // over with its sums (as one fill of this pass), unless it was left to the plain queries.
        if (m_carriedPass != 0 && slot.pass == m_carriedPass && m_cornerTiles[slot.slot].fills > 0 &&
            m_cornerTiles[slot.slot].fills <= kMostFills)
        {
            slot.pass = m_cornerPass;
            m_cornerTiles[slot.slot].fills = 1;
        }
        else
        {
            if (m_cornerTilesUsed == m_cornerTiles.size())
                m_cornerTiles.emplace_back();
            slot = CornerTileSlot{m_cornerPass, m_cornerTilesUsed++};
            CornerTile& tile = m_cornerTiles[slot.slot];
            tile.fills = 0;
            tile.asked = 0;
        }
    }
    CornerTile& tile = m_cornerTiles[slot.slot];
    // A pass that asks for a few cells of a tile only (a sparse layer) is cheaper with the plain
    // queries than with the tile's sums: the sums are worked out from the tile's next question on.
    constexpr uint32_t kPlainQuestions = 4;
    if (tile.fills == 0 && ++tile.asked <= kPlainQuestions)
        return false;
    if (tile.fills == 0 || tile.reveals != revealCount)
    {
        if (tile.fills < kMostFills)
            FillCornerTile(world, tile, tileX, tileY);
        else
            std::fill(std::begin(tile.plain), std::end(tile.plain), uint8_t{1});
        ++tile.fills;
        tile.reveals = revealCount;
    }
    const size_t cell =
        static_cast<size_t>(y - tileY * kCornerTile) * kCornerTile + static_cast<size_t>(x - tileX * kCornerTile);
    if (tile.plain[cell] != 0)
    {
        // A white cell needs only its first light seen. Once it is, it stays so for as long as the
        // tile's sums hold (a reveal works the tile out again), and later passes that take the
        // tile over find it so without the walk.
        if (!white)
            return false;
        if (tile.plain[cell] != kPlainFirstSeen)
        {
            if (!FirstLightSeen(world, x, y))
                return false;
            tile.plain[cell] = kPlainFirstSeen;
        }
    }
    // A fixed-size copy, made in registers rather than by a call.
    static_assert(sizeof(tile.sums[cell]) == 12);
    std::memcpy(&sums[0][0], &tile.sums[cell][0][0], 12);
    return true;
}

bool StaticLightsTree::FirstLightSeen(ILightWorld& world, int32_t x, int32_t y) const
{
    if (x < m_gridLeft || y < m_gridTop || x - m_gridLeft >= m_gridWidth || y - m_gridTop >= m_gridHeight)
        return true;
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    const size_t cell =
        static_cast<size_t>(y - m_gridTop) * static_cast<size_t>(m_gridWidth) + static_cast<size_t>(x - m_gridLeft);
    for (uint32_t i = m_cellStart[cell]; i < m_cellStart[cell + 1]; ++i)
    {
        const LeafReach& reach = m_leafReach[m_cellLeaves[i]];
        if (!(fx >= reach.left && fx <= reach.right && fy >= reach.top && fy <= reach.bottom))
            continue;
        const Node& leaf = m_nodes[static_cast<size_t>(reach.node)];
        for (uint32_t j = leaf.first; j < leaf.first + leaf.count; ++j)
        {
            const uint32_t index = m_lightIndices[j];
            if (index >= m_lights->size())
                continue;
            const StaticLight& light = (*m_lights)[index];
            if (!world.IsLightCellHidden(light.x, light.y))
                return light.seen != 0;
        }
    }
    return true;
}

void StaticLightsTree::FillCornerTile(ILightWorld& world, CornerTile& tile, int32_t tileX, int32_t tileY)
{
    std::fill(&tile.sums[0][0][0], &tile.sums[0][0][0] + sizeof(tile.sums), uint8_t{0});
    std::fill(std::begin(tile.plain), std::end(tile.plain), uint8_t{0});
    const int32_t cellSize = world.GetLightCellSize();
    if (m_nodes.empty())
        return;
    if (cellSize <= 0 || m_gridWidth == 0)
    {
        std::fill(std::begin(tile.plain), std::end(tile.plain), uint8_t{1});
        return;
    }
    const int32_t x0 = tileX * kCornerTile, y0 = tileY * kCornerTile;
    const int32_t x1 = std::min(x0 + kCornerTile, m_extent) - 1, y1 = std::min(y0 + kCornerTile, m_extent) - 1;
    const float size = static_cast<float>(cellSize);
    constexpr int32_t kCorners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // The integer points (the cells' query points) of a leaf's reach within the tile.
    struct Span
    {
        int32_t left, right, top, bottom;
    };
    const auto spanOf = [&](const LeafReach& leaf) {
        return Span{std::max(x0, static_cast<int32_t>(std::ceil(std::max(leaf.left, static_cast<float>(x0))))),
                    std::min(x1, static_cast<int32_t>(std::floor(std::min(leaf.right, static_cast<float>(x1))))),
                    std::max(y0, static_cast<int32_t>(std::ceil(std::max(leaf.top, static_cast<float>(y0))))),
                    std::min(y1, static_cast<int32_t>(std::floor(std::min(leaf.bottom, static_cast<float>(y1)))))};
    };
    const auto inSpan = [](const Span& s, int32_t x, int32_t y) {
        return x >= s.left && x <= s.right && y >= s.top && y <= s.bottom;
    };
    NextQuery();
    const size_t place = static_cast<size_t>(tileY) * static_cast<size_t>(m_tilesPerSide) + static_cast<size_t>(tileX);
    for (uint32_t i = m_tileLeafStart[place]; i < m_tileLeafStart[place + 1]; ++i)
    {
        const Node& leaf = m_nodes[static_cast<size_t>(m_leafReach[m_tileLeaves[i]].node)];
        for (uint32_t j = leaf.first; j < leaf.first + leaf.count; ++j)
        {
            const uint32_t index = m_lightIndices[j];
            // The list may have shrunk since the last build.
            if (index >= m_lights->size() || m_queryStamps[index] == m_query)
                continue;
            m_queryStamps[index] = m_query;
            const StaticLight& light = (*m_lights)[index];
            // As ColorAtCellCorners reckons it: the light's cell centre, its reach squared.
            const float lx = static_cast<float>(light.x) * size + size / 2.0f;
            const float ly = static_cast<float>(light.y) * size + size / 2.0f;
            const double reach = static_cast<double>(light.radius) * cellSize;
            const float reach2 = static_cast<float>(reach * reach);
            // The cells with a corner that may lie in reach, widened by a cell on each side; the
            // exact test is made for each corner.
            const double r = std::sqrt(static_cast<double>(reach2)) / cellSize;
            const double cx = static_cast<double>(lx) / cellSize, cy = static_cast<double>(ly) / cellSize;
            const double left = x0, right = x1, top = y0, bottom = y1;
            const int32_t bx0 = static_cast<int32_t>(std::clamp(std::floor(cx - r) - 2.0, left, right + 1.0));
            const int32_t bx1 = static_cast<int32_t>(std::clamp(std::floor(cx + r) + 1.0, left - 1.0, right));
            const int32_t by0 = static_cast<int32_t>(std::clamp(std::floor(cy - r) - 2.0, top, bottom + 1.0));
            const int32_t by1 = static_cast<int32_t>(std::clamp(std::floor(cy + r) + 1.0, top - 1.0, bottom));
            const bool seenColour = light.seen != 0 && light.red >= 0 && light.green >= 0 && light.blue >= 0;
            // Most lights met reach no cell of the tile: a seen light of a plain strength that does
            // not, adds nothing and changes nothing here, hidden or not.
            if (seenColour && light.kind != StaticLight::kDaylight && light.intensity >= 0.0f &&
                (bx0 > bx1 || by0 > by1))
                continue;
            // A light in a hidden cell gives nothing and changes nothing until a reveal.
            if (world.IsLightCellHidden(light.x, light.y))
                continue;
            const float strength = StrengthOf(world, light);
            const bool adds = seenColour && strength >= 0.0f;
            // The cells whose query visits a leaf holding the light; a light on a leaf edge counts
            // once in each.
            Span spans[4];
            int32_t count = 0;
            for (uint32_t k = m_lightLeafStart[index]; k < m_lightLeafStart[index + 1] && count < 4; ++k)
            {
                const Span s = spanOf(m_leafReach[m_lightLeaves[k]]);
                if (s.left <= s.right && s.top <= s.bottom)
                    spans[count++] = s;
            }
            if (m_lightLeafStart[index + 1] - m_lightLeafStart[index] > 4)
                count = -1;
            if (!adds || count < 0)
            {
                // Left to the plain query, which reaches the light as the walk does.
                const uint32_t first = m_lightLeafStart[index], end = m_lightLeafStart[index + 1];
                for (uint32_t k = first; k < end; ++k)
                {
                    const Span s = spanOf(m_leafReach[m_lightLeaves[k]]);
                    for (int32_t y = s.top; y <= s.bottom; ++y)
                        for (int32_t x = s.left; x <= s.right; ++x)
                            tile.plain[static_cast<size_t>(y - y0) * kCornerTile + static_cast<size_t>(x - x0)] = 1;
                }
                continue;
            }
            if (bx0 > bx1 || by0 > by1)
                continue;
            const int64_t colour[3] = {light.red, light.green, light.blue};
            // The light's term at each corner point of those cells, each channel held at 255 (where
            // a sum stops anyway); a cell then adds the terms of its four corners.
            uint8_t terms[(kCornerTile + 1) * (kCornerTile + 1)][3];
            const int32_t pointsWide = bx1 - bx0 + 2, pointsHigh = by1 - by0 + 2;
            std::fill(&terms[0][0], &terms[0][0] + 3 * pointsWide * pointsHigh, uint8_t{0});
            // In each row of points, those that may lie in reach (widened well past the rounding of
            // the distances; the exact test follows): first and last, first > last for none.
            int32_t rowFirst[kCornerTile + 1], rowLast[kCornerTile + 1];
            bool reaches = false;
            const double centre = static_cast<double>(lx) / cellSize;
            const double slack = static_cast<double>(reach2) * 1.0e-5 + 1.0;
            for (int32_t py = by0; py <= by1 + 1; ++py)
            {
                int32_t& first = rowFirst[py - by0];
                int32_t& last = rowLast[py - by0];
                first = bx1 + 2;
                last = bx0 - 1;
                const float dy = static_cast<float>(py) * size - ly;
                const double rest = static_cast<double>(reach2) - static_cast<double>(dy) * dy + slack;
                if (rest < 0.0)
                    continue;
                const double half = std::sqrt(rest) / cellSize + 2.0;
                first = static_cast<int32_t>(
                    std::clamp(std::floor(centre - half), static_cast<double>(bx0), static_cast<double>(bx1) + 2.0));
                last = static_cast<int32_t>(std::clamp(std::ceil(centre + half), static_cast<double>(bx0) - 1.0,
                                                       static_cast<double>(bx1) + 1.0));
                for (int32_t px = first; px <= last; ++px)
                {
                    const float dx = static_cast<float>(px) * size - lx;
                    const float d2 = dx * dx + dy * dy;
                    if (!(d2 < reach2))
                        continue;
                    reaches = true;
                    uint8_t* term = terms[(py - by0) * pointsWide + (px - bx0)];
                    const int64_t weight = LightColour::Weight((1.0f - d2 / reach2) * strength);
                    for (int ch = 0; ch < 3; ++ch)
                        term[ch] = static_cast<uint8_t>(std::min<int64_t>(255, colour[ch] * weight / 255));
                }
            }
            if (!reaches)
                continue;
            for (int32_t c = 0; c < count; ++c)
            {
                const Span& s = spans[c];
                for (int32_t y = std::max(by0, s.top); y <= std::min(by1, s.bottom); ++y)
                {
                    // The cells with a corner among the points that may lie in reach.
                    const int32_t from = std::min(rowFirst[y - by0], rowFirst[y + 1 - by0]) - 1;
                    const int32_t to = std::max(rowLast[y - by0], rowLast[y + 1 - by0]);
                    for (int32_t x = std::max({bx0, s.left, from}); x <= std::min({bx1, s.right, to}); ++x)
                    {
                        bool counted = false;
                        for (int32_t e = 0; e < c && !counted; ++e)
                            counted = inSpan(spans[e], x, y);
                        if (counted)
                            continue;
                        uint8_t(&cell)[4][3] =
                            tile.sums[static_cast<size_t>(y - y0) * kCornerTile + static_cast<size_t>(x - x0)];
                        for (int k = 0; k < 4; ++k)
                        {
                            const uint8_t* term =
                                terms[(y + kCorners[k][1] - by0) * pointsWide + (x + kCorners[k][0] - bx0)];
                            for (int ch = 0; ch < 3; ++ch)
                                cell[k][ch] = static_cast<uint8_t>(std::min(255, cell[k][ch] + term[ch]));
                        }
                    }
                }
            }
        }
    }
}
