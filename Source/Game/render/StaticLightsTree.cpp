// Building the static lights' quadtree and the light queries that walk it.
#include "Source/Game/render/StaticLightsTree.h"

#include "Source/Game/render/LightColour.h"
#include "Source/Game/render/LightWorld.h"

#include <algorithm>
#include <cmath>

namespace
{
bool Holds(float left, float top, float width, const StaticLight& light)
{
    const float x = static_cast<float>(light.x), y = static_cast<float>(light.y);
    return x >= left && x <= left + width && y >= top && y <= top + width;
}
} // namespace

void StaticLightsTree::Build(std::vector<StaticLight>* lights, int32_t extent, int32_t leafSize)
{
    m_lights = lights;
    m_leafSize = leafSize;
    m_nodes.clear();
    m_lightIndices.clear();
    m_queryStamps.clear();
    m_query = 0;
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
        const float corners[4][2] = {{left, top}, {left + offset, top}, {left, top + offset}, {left + offset, top + offset}};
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

template <class Visit>
bool StaticLightsTree::Walk(int32_t index, float x, float y, Visit& visit)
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
        for (uint32_t i = leaf.first; i < leaf.first + leaf.count; ++i)
        {
            const StaticLight* light = Reach(world, m_lightIndices[i]);
            if (!light)
                continue;
            const float strength = StrengthOf(world, *light);
            const int64_t reach = static_cast<int64_t>(light->radius) * cellSize;
            const float reach2 = static_cast<float>(static_cast<double>(reach) * static_cast<double>(reach));
            const float dx = point.x - light->centreX, dy = point.y - light->centreY;
            const float d2 = dx * dx + dy * dy;
            if (!(d2 < reach2))
                continue;
            LightColour::AddWeighted(sum, Color3i(light->red, light->green, light->blue),
                                     static_cast<int32_t>(strength - strength * d2 / reach2));
            if (LightColour::IsWhite(sum))
                return true;
        }
        return false;
    };
    Walk(0, point.x / size, point.y / size, visit);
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
        points[k] = vec2f(static_cast<float>(cx + kCorners[k][0]) * size, static_cast<float>(cy + kCorners[k][1]) * size);
    auto visit = [&](const Node& leaf) {
        for (uint32_t i = leaf.first; i < leaf.first + leaf.count; ++i)
        {
            const StaticLight* light = Reach(world, m_lightIndices[i]);
            if (!light)
                continue;
            const float strength = StrengthOf(world, *light);
            const int64_t reach = static_cast<int64_t>(light->radius) * cellSize;
            const float reach2 = static_cast<float>(static_cast<double>(reach) * static_cast<double>(reach));
            // The light's own cell centre.
            const float lx = static_cast<float>(light->x) * size + size / 2.0f;
            const float ly = static_cast<float>(light->y) * size + size / 2.0f;
            const Color3i colour(light->red, light->green, light->blue);
            bool white = true;
            for (int k = 0; k < 4; ++k)
            {
                if (!LightColour::IsSaturated(corners[k]))
                {
                    const float dx = points[k].x - lx, dy = points[k].y - ly;
                    const float d2 = dx * dx + dy * dy;
                    if (d2 < reach2)
                        LightColour::AddWeighted(corners[k], colour, static_cast<int32_t>((1.0f - d2 / reach2) * strength));
                }
                white = white && LightColour::IsSaturated(corners[k]);
            }
            if (white)
                return true;
        }
        return false;
    };
    Walk(0, static_cast<float>(cx), static_cast<float>(cy), visit);
}
