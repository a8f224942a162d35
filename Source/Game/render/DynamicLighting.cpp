// The point lights' registry and the sum of their light at a point.
#include "Source/Game/render/DynamicLighting.h"

#include "Source/Game/render/DLight.h"
#include "Source/Game/render/LightColour.h"
#include "Source/Game/render/LightWorld.h"

#include <algorithm>
#include <cmath>

namespace
{
// Beyond these, points and lights are summed without bands: the band arithmetic stays exact only
// for coordinates well inside float precision, and a span of more bands than this is not worth
// keeping.
constexpr float kBandedCoordinateLimit = 1.0e6f;
constexpr int64_t kMaxBands = 4096;
// Bands are widened by this many world units on each side, so that a point always lies inside
// the band its row division names, whatever the rounding of that division.
constexpr float kBandSlack = 1.0f;

int64_t BandOf(float y, int32_t cellSize) { return static_cast<int64_t>(std::floor(y / static_cast<float>(cellSize))); }

// The smallest vertical distance between y and the band's widened rows.
float DistanceToBand(float y, int64_t band, int32_t cellSize)
{
    const float top = static_cast<float>(band) * static_cast<float>(cellSize) - kBandSlack;
    const float bottom = static_cast<float>(band + 1) * static_cast<float>(cellSize) + kBandSlack;
    if (y > bottom)
        return y - bottom;
    if (y < top)
        return top - y;
    return 0.0f;
}
} // namespace

DynamicLighting::~DynamicLighting() { m_lights.clear(); }

void DynamicLighting::Add(DLight* light)
{
    m_lights.push_back(light);
    MarkChanged();
}

void DynamicLighting::Remove(DLight* light)
{
    const auto it = std::find(m_lights.begin(), m_lights.end(), light);
    if (it == m_lights.end())
        return;
    *it = m_lights.back();
    m_lights.pop_back();
    MarkChanged();
}

void DynamicLighting::Refresh(int32_t cellSize)
{
    if (m_builtGeneration == s_generation && m_builtCellSize == cellSize)
        return;
    m_builtGeneration = s_generation;
    m_builtCellSize = cellSize;
    m_entries.clear();
    m_allEntries.clear();
    for (const DLight* light : m_lights)
    {
        if (!light->IsActive())
            continue;
        // Exact for every reach a world can have; doubles keep huge ranges from overflowing.
        const double reach = static_cast<double>(cellSize) * light->GetRange();
        const vec2f position = light->GetPosition(cellSize);
        m_allEntries.push_back(static_cast<uint32_t>(m_entries.size()));
        m_entries.push_back(Entry{position.x, position.y, static_cast<float>(reach * reach), light->GetIntensity() * 200.0f,
                                  light->GetColour(), light->GetRange(), light->GetCell(cellSize), light->IsExplore()});
    }

    // The bands each entry can reach: first their span, then the entries per band in list order.
    m_banded = cellSize > 0;
    int64_t first = INT64_MAX, last = INT64_MIN;
    for (const Entry& e : m_entries)
    {
        if (!m_banded)
            break;
        const float radius = std::sqrt(e.reach);
        if (!std::isfinite(e.y) || !std::isfinite(radius) || std::fabs(e.y) + radius > kBandedCoordinateLimit)
        {
            m_banded = false;
            break;
        }
        first = std::min(first, BandOf(e.y - radius, cellSize) - 1);
        last = std::max(last, BandOf(e.y + radius, cellSize) + 1);
        if (last - first >= kMaxBands)
            m_banded = false;
    }
    m_bandStart.clear();
    m_bandEntries.clear();
    if (!m_banded || m_entries.empty())
    {
        m_firstBand = 0;
        m_bandStart.assign(1, 0);
        return;
    }
    m_firstBand = first;
    const size_t bands = static_cast<size_t>(last - first + 1);
    m_bandStart.assign(bands + 1, 0);
    const auto forEachBand = [&](const Entry& e, auto&& visit) {
        const float radius = std::sqrt(e.reach);
        for (int64_t band = BandOf(e.y - radius, cellSize) - 1; band <= BandOf(e.y + radius, cellSize) + 1; ++band)
        {
            // The same comparison the sum makes, on the nearest point of the band: a light left
            // out of a band cannot reach any point in it.
            const float dy = DistanceToBand(e.y, band, cellSize);
            if (dy * dy < e.reach)
                visit(static_cast<size_t>(band - first));
        }
    };
    for (const Entry& e : m_entries)
        forEachBand(e, [&](size_t band) { ++m_bandStart[band + 1]; });
    for (size_t band = 0; band < bands; ++band)
        m_bandStart[band + 1] += m_bandStart[band];
    m_bandEntries.resize(m_bandStart[bands]);
    // Fill cursors: the running end of each band, kept in m_bandStart shifted by one.
    for (size_t i = 0; i < m_entries.size(); ++i)
        forEachBand(m_entries[i], [&](size_t band) { m_bandEntries[m_bandStart[band]++] = static_cast<uint32_t>(i); });
    for (size_t band = bands; band > 0; --band)
        m_bandStart[band] = m_bandStart[band - 1];
    m_bandStart[0] = 0;
}

Color3i DynamicLighting::ColorAt(ILightWorld& world, const vec2f& point)
{
    const int32_t cellSize = world.GetLightCellSize();
    Refresh(cellSize);
    if (m_entries.empty())
        return LightColour::kBlack;
    if (!m_banded || !std::isfinite(point.y) || std::fabs(point.y) > kBandedCoordinateLimit)
        return Sum(world, point, m_allEntries.data(), m_allEntries.data() + m_allEntries.size());
    const int64_t band = BandOf(point.y, cellSize) - m_firstBand;
    if (band < 0 || band + 1 >= static_cast<int64_t>(m_bandStart.size()))
        return LightColour::kBlack;
    const uint32_t* entries = m_bandEntries.data();
    return Sum(world, point, entries + m_bandStart[static_cast<size_t>(band)], entries + m_bandStart[static_cast<size_t>(band) + 1]);
}

Color3i DynamicLighting::Sum(ILightWorld& world, const vec2f& point, const uint32_t* first, const uint32_t* last)
{
    Color3i sum = LightColour::kBlack;
    for (const uint32_t* it = first; it != last; ++it)
    {
        const Entry& e = m_entries[*it];
        const float dx = point.x - e.x;
        const float dy = point.y - e.y;
        const float d2 = dx * dx + dy * dy;
        if (!(d2 < e.reach))
            continue;
        if (e.explore)
        {
            const int32_t x = e.cell.x, y = e.cell.y, r = e.range;
            if (world.IsLightCellHidden(x, y) || world.IsLightCellHidden(x - r, y) || world.IsLightCellHidden(x + r, y) ||
                world.IsLightCellHidden(x, y - r) || world.IsLightCellHidden(x, y + r))
                world.RevealLightCells(x, y, r & 0xFF);
        }
        const int32_t weight = static_cast<int32_t>(e.strength - e.strength * d2 / e.reach);
        LightColour::AddWeighted(sum, e.colour, weight);
        if (LightColour::IsWhite(sum))
            break;
    }
    return sum;
}
