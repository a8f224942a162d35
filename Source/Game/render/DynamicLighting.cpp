// The point lights' registry and the sum of their light at a point.
#include "Source/Game/render/DynamicLighting.h"

#include "Source/Game/render/BucketLists.h"
#include "Source/Game/render/DLight.h"
#include "Source/Game/render/LightColour.h"
#include "Source/Game/render/LightWorld.h"

#include <algorithm>
#include <cmath>

namespace
{
// Beyond these, points and lights are summed without patches: the patch arithmetic stays exact
// only for coordinates well inside float precision, and more patches than this are not worth
// keeping.
constexpr float kPatchedCoordinateLimit = 1.0e6f;
constexpr int64_t kMaxPatches = 1 << 18;
// A patch is one cell high and this many cells wide.
constexpr int32_t kPatchColumns = 8;
// Patches are widened by this many world units on each side, so that a point always lies inside
// the patch its division names, whatever the rounding of that division.
constexpr float kPatchSlack = 1.0f;

int64_t PatchOf(float v, float size) { return static_cast<int64_t>(std::floor(v / size)); }

// The smallest distance between v and the patch's widened span along one axis.
float DistanceToPatch(float v, int64_t patch, float size)
{
    const float low = static_cast<float>(patch) * size - kPatchSlack;
    const float high = static_cast<float>(patch + 1) * size + kPatchSlack;
    if (v > high)
        return v - high;
    if (v < low)
        return low - v;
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

void DynamicLighting::BeginPass(const ILightWorld& world)
{
    m_passWorld = &world;
    if (++m_pass == 0)
    {
        for (Entry& e : m_entries)
            e.exploredPass = 0;
        m_pass = 1;
    }
}

void DynamicLighting::Rebuild(int32_t cellSize)
{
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
        m_entries.push_back(Entry{position.x, position.y, static_cast<float>(reach * reach),
                                  light->GetIntensity() * 200.0f, light->GetColour(), light->GetRange(),
                                  light->GetCell(cellSize), light->IsExplore(), 0});
    }

    // The patches each entry can reach: first their span, then the entries per patch in list order.
    const float rowSize = static_cast<float>(cellSize);
    const float columnSize = static_cast<float>(cellSize) * kPatchColumns;
    m_patched = cellSize > 0;
    int64_t top = INT64_MAX, bottom = INT64_MIN, left = INT64_MAX, right = INT64_MIN;
    for (const Entry& e : m_entries)
    {
        if (!m_patched)
            break;
        const float radius = std::sqrt(e.reach);
        if (!std::isfinite(e.x) || !std::isfinite(e.y) || !std::isfinite(radius) ||
            std::fabs(e.x) + radius > kPatchedCoordinateLimit || std::fabs(e.y) + radius > kPatchedCoordinateLimit)
        {
            m_patched = false;
            break;
        }
        top = std::min(top, PatchOf(e.y - radius, rowSize) - 1);
        bottom = std::max(bottom, PatchOf(e.y + radius, rowSize) + 1);
        left = std::min(left, PatchOf(e.x - radius, columnSize) - 1);
        right = std::max(right, PatchOf(e.x + radius, columnSize) + 1);
        if ((bottom - top + 1) * (right - left + 1) > kMaxPatches)
            m_patched = false;
    }
    m_patchStart.clear();
    m_patchEntries.clear();
    m_rows = m_columns = 0;
    if (!m_patched || m_entries.empty())
    {
        m_patched = false;
        return;
    }
    m_firstRow = top;
    m_firstColumn = left;
    m_inverseRow = 1.0f / rowSize;
    m_inverseColumn = 1.0f / columnSize;
    m_rows = bottom - top + 1;
    m_columns = right - left + 1;
    BuildBucketLists(static_cast<size_t>(m_rows * m_columns), m_patchStart, m_patchEntries, [&](auto&& emit) {
        for (uint32_t i = 0; i < m_entries.size(); ++i)
        {
            const Entry& e = m_entries[i];
            const float radius = std::sqrt(e.reach);
            for (int64_t row = PatchOf(e.y - radius, rowSize) - 1; row <= PatchOf(e.y + radius, rowSize) + 1; ++row)
            {
                const float dy = DistanceToPatch(e.y, row, rowSize);
                for (int64_t column = PatchOf(e.x - radius, columnSize) - 1;
                     column <= PatchOf(e.x + radius, columnSize) + 1; ++column)
                {
                    // The comparison the sum makes, on the nearest point of the patch: a light left
                    // out of a patch cannot reach any point in it.
                    const float dx = DistanceToPatch(e.x, column, columnSize);
                    if (dx * dx + dy * dy < e.reach)
                        emit(static_cast<size_t>((row - m_firstRow) * m_columns + (column - m_firstColumn)), i);
                }
            }
        }
    });
}

Color3i DynamicLighting::ColorAt(ILightWorld& world, const vec2f& point)
{
    const int32_t cellSize = world.GetLightCellSize();
    Refresh(cellSize);
    if (m_entries.empty())
        return LightColour::kBlack;
    if (!m_patched || !(std::fabs(point.x) <= kPatchedCoordinateLimit && std::fabs(point.y) <= kPatchedCoordinateLimit))
        return Sum(world, point, m_allEntries.data(), m_allEntries.data() + m_allEntries.size());
    // Multiplying by the inverse may round a point on a patch edge into its neighbour; the
    // patches' slack holds it either way.
    const int64_t row = static_cast<int64_t>(std::floor(point.y * m_inverseRow)) - m_firstRow;
    const int64_t column = static_cast<int64_t>(std::floor(point.x * m_inverseColumn)) - m_firstColumn;
    // Off the patches no light reaches.
    if (row < 0 || row >= m_rows || column < 0 || column >= m_columns)
        return LightColour::kBlack;
    const size_t patch = static_cast<size_t>(row * m_columns + column);
    const uint32_t* entries = m_patchEntries.data();
    return Sum(world, point, entries + m_patchStart[patch], entries + m_patchStart[patch + 1]);
}

Color3i DynamicLighting::Sum(ILightWorld& world, const vec2f& point, const uint32_t* first, const uint32_t* last)
{
    Color3i sum = LightColour::kBlack;
    for (const uint32_t* it = first; it != last; ++it)
    {
        Entry& e = m_entries[*it];
        const float dx = point.x - e.x;
        const float dy = point.y - e.y;
        const float d2 = dx * dx + dy * dy;
        if (!(d2 < e.reach))
            continue;
        if (e.explore && !(m_passWorld == &world && e.exploredPass == m_pass))
        {
            const int32_t x = e.cell.x, y = e.cell.y, r = e.range;
            if (world.IsLightCellHidden(x, y) || world.IsLightCellHidden(x - r, y) ||
                world.IsLightCellHidden(x + r, y) || world.IsLightCellHidden(x, y - r) ||
                world.IsLightCellHidden(x, y + r))
                world.RevealLightCells(x, y, r & 0xFF);
            else if (m_passWorld == &world)
                e.exploredPass = m_pass;
        }
        LightColour::AddWeighted(sum, e.colour, LightColour::Weight(e.strength - e.strength * d2 / e.reach));
        if (LightColour::IsWhite(sum))
            break;
    }
    return LightColour::Packed(sum.r, sum.g, sum.b);
}
