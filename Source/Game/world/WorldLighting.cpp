// The world's lighting. Block drawing asks for the corners of every visible cell each frame: the
// corner query walks the static tree once for all four corners and skips the dynamic sum of white
// corners; in a corner light pass the static light comes from the tree's shared tile sums and the
// dynamic light of each corner point is worked out once.
#include "Source/Game/world/WorldLighting.h"

#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/DynamicLighting.h"
#include "Source/Game/render/LightColour.h"
#include "Source/Game/render/StaticLight.h"
#include "Source/Game/render/StaticLightsTree.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/World.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace
{
Color3i Grey(int32_t level) { return LightColour::Packed(level, level, level); }

// The light of a hidden cell shows no lamp: near black where daylight does not reach.
constexpr Color3i kUnlit{1, 1, 1};

// Light passes only through open background records this many rows below the horizon.
constexpr int32_t kOpenRecordDepth = 10;
// Daylight fades over the three rows below a lit cell.
constexpr int32_t kSkyFadeRows = 3;

// The strength of the fade at a share of the way left (1 at the lit cell): 0.7 x 255 at most,
// truncated in single precision as the shares are.
int32_t SkyFade(float share)
{
    const float g = share * 0.7f * 255.0f;
    return g > 0.0f ? static_cast<int32_t>(g) : 0;
}

Color3i Faded(const Color3i& c, int32_t g) { return Color3i(c.r * g / 255, c.g * g / 255, c.b * g / 255); }

// A whole number read from block data, truncated; held inside the integers (and 0 for no number),
// whatever the data says.
int32_t DataInt(float v) { return v == v ? static_cast<int32_t>(std::clamp(v, -1.0e9f, 1.0e9f)) : 0; }

// Whether the cell carries the hidden flag, false outside the grid (World::IsCellHidden), read
// straight from the cells: the block drawing asks it of every visible cell each frame.
bool HiddenCell(const World& world, const CellPos& c)
{
    if (!world.IsInside(c))
        return false;
    const size_t index = static_cast<size_t>(c.y) * static_cast<size_t>(world.GetWidth()) + static_cast<size_t>(c.x);
    const std::vector<WorldCell>& cells = world.GetCells();
    return index < cells.size() && (cells[index].flags & CellFlags::kHidden) != 0;
}
} // namespace

bool WorldLighting::IsCellLitFromNeighbour(const CellPos& cell, CellPos& neighbour) const
{
    const int32_t w = m_world.GetWidth(), h = m_world.GetHeight();
    const std::vector<WorldCell>& cells = m_world.GetCells();
    if (cells.empty() || w <= 0 || h <= 0)
        return false;
    const std::vector<std::shared_ptr<BlockType>>* types = nullptr;
    // Deeper than this, only open background records let light through.
    const int64_t deep = static_cast<int64_t>(m_world.GetHorizonRow()) + kOpenRecordDepth;
    const auto letsLightThrough = [&](const WorldCell& c, int32_t x, int32_t y) {
        // What nobody has explored yet lights nothing: a sealed cave stays dark.
        if (c.flags & CellFlags::kHidden)
            return false;
        if (c.front >= 0)
        {
            if (!types)
                types = &m_world.GetBlockTypes();
            if (static_cast<size_t>(c.front) < types->size())
                if (const BlockType* type = (*types)[static_cast<size_t>(c.front)].get(); type && !type->through)
                    return false;
        }
        if (y > deep)
        {
            const BackgroundCell* record = m_world.GetBackgroundCell(x, y);
            if (!record || record->open == 0)
                return false;
        }
        return true;
    };
    if (cell.x > 0 && cell.y > 0 && cell.x < w - 1 && cell.y < h - 1) [[likely]]
    {
        // Inside the grid: the eight neighbours straight from the cell's place in the rows.
        static constexpr int32_t kNeighbours[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0},
                                                      {1, 0},   {-1, 1}, {0, 1},  {1, 1}};
        const WorldCell* at =
            &cells[static_cast<size_t>(cell.y) * static_cast<size_t>(w) + static_cast<size_t>(cell.x)];
        for (const auto& d : kNeighbours)
        {
            const int32_t x = cell.x + d[0], y = cell.y + d[1];
            if (letsLightThrough(at[static_cast<ptrdiff_t>(d[1]) * w + d[0]], x, y))
            {
                neighbour = CellPos{x, y};
                return true;
            }
        }
        return false;
    }
    // Neighbours clamped into the grid, one column and one row at a time.
    auto clamp = [](int32_t v, int32_t d, int32_t size) {
        return static_cast<int32_t>(std::clamp<int64_t>(int64_t{v} + d, 0, size - 1));
    };
    const int32_t xs[3] = {clamp(cell.x, -1, w), clamp(cell.x, 0, w), clamp(cell.x, 1, w)};
    const int32_t ys[3] = {clamp(cell.y, -1, h), clamp(cell.y, 0, h), clamp(cell.y, 1, h)};
    for (int32_t j = 0; j < 3; ++j)
    {
        const WorldCell* row = &cells[static_cast<size_t>(ys[j]) * static_cast<size_t>(w)];
        for (int32_t i = 0; i < 3; ++i)
            if (!(i == 1 && j == 1) && letsLightThrough(row[xs[i]], xs[i], ys[j]))
            {
                neighbour = CellPos{xs[i], ys[j]};
                return true;
            }
    }
    return false;
}

int32_t WorldLighting::SkyLightBand() const { return m_world.GetHorizonRow() != 0 ? m_world.GetHorizonRow() + 4 : 0; }

Color3i WorldLighting::GetSkyLightAtCell(const CellPos& cell)
{
    if (GameSession::IsFullLight())
        return LightColour::kWhite;
    const int32_t band = SkyLightBand();
    CellPos from;
    if ((cell.y <= band || !m_world.IsCellHidden(cell)) && IsCellLitFromNeighbour(cell, from))
        return m_world.GetBackgroundColorAt(from);
    if (cell.y > band)
        return Grey(m_world.GetMinimumLight());
    // Daylight fades into the ground from the first lit cell of the three above.
    for (int32_t rows = 1; rows <= kSkyFadeRows && cell.y - rows >= 0; ++rows)
    {
        const CellPos above{cell.x, cell.y - rows};
        if (!IsCellLitFromNeighbour(above, from))
            continue;
        m_world.RevealCells(above, 1);
        if (rows == kSkyFadeRows)
            return Grey(m_world.GetMinimumLight() + 1);
        const int32_t g = SkyFade(1.0f - static_cast<float>(rows) / 3.0f);
        if (g <= 0)
            return Grey(m_world.GetMinimumLight() + 1);
        return Faded(m_world.GetBackgroundColorAt(from), g);
    }
    return Grey(m_world.GetMinimumLight());
}

Color3i WorldLighting::GetSkyLightAt(const vec2f& point)
{
    if (GameSession::IsFullLight())
        return LightColour::kWhite;
    if (m_world.GetCellSize() <= 0)
        return Grey(m_world.GetMinimumLight());
    const float size = static_cast<float>(m_world.GetCellSize());
    // Points far outside any grid have no cell; they lie in no daylight.
    if (!(std::fabs(point.x) < 1.0e9f && std::fabs(point.y) < 1.0e9f))
        return Grey(m_world.GetMinimumLight());
    const CellPos cell{static_cast<int32_t>(point.x / size), static_cast<int32_t>(point.y / size)};
    const int32_t band = SkyLightBand();
    const bool hidden = m_world.IsCellHidden(cell);
    if (hidden && cell.y > band)
        return Grey(m_world.GetMinimumLight());
    CellPos from;
    if (IsCellLitFromNeighbour(cell, from))
    {
        // Only a cell at or above the band is still hidden here: the daylight explores it.
        if (hidden)
            m_world.RevealCells(cell, 1);
        return m_world.GetBackgroundColorAt(from);
    }
    if (cell.y > band)
        return Grey(m_world.GetMinimumLight());
    for (int32_t rows = 1; rows <= kSkyFadeRows && cell.y - rows >= 0; ++rows)
    {
        const CellPos above{cell.x, cell.y - rows};
        if (!IsCellLitFromNeighbour(above, from))
            continue;
        m_world.RevealCells(above, 1);
        if (rows == kSkyFadeRows)
            return Grey(m_world.GetMinimumLight() + 1);
        // The fade is taken from the lit cell's centre down to the point.
        const float depth = (point.y - (static_cast<float>(above.y) + 0.5f) * size) / (3.0f * size);
        const int32_t g = SkyFade(1.0f - depth);
        if (g <= 0)
            return Grey(m_world.GetMinimumLight() + 1);
        if (hidden)
            m_world.RevealCells(cell, 1);
        return Faded(m_world.GetBackgroundColorAt(from), g);
    }
    return Grey(m_world.GetMinimumLight());
}

bool WorldLighting::SamplesInCell(const CellPos& cell, const vec2f samples[4]) const
{
    const float size = static_cast<float>(m_world.GetCellSize());
    if (m_world.GetCellSize() <= 0)
        return false;
    // The cell each point falls in, found as GetSkyLightAt finds it.
    const auto inCell = [&](const vec2f& p) {
        return std::fabs(p.x) < 1.0e9f && std::fabs(p.y) < 1.0e9f && static_cast<int32_t>(p.x / size) == cell.x &&
               static_cast<int32_t>(p.y / size) == cell.y;
    };
    // Corners of a rectangle, the usual case, lie in the cell when two opposite ones do.
    if (samples[1].x == samples[2].x && samples[1].y == samples[0].y && samples[3].x == samples[0].x &&
        samples[3].y == samples[2].y)
        return inCell(samples[0]) && inCell(samples[2]);
    return inCell(samples[0]) && inCell(samples[1]) && inCell(samples[2]) && inCell(samples[3]);
}

bool WorldLighting::UniformCellSkyLight(const CellPos& cell, Color3i& out)
{
    // GetSkyLightAt for a point of the cell, up to where the point's height would matter. Of what
    // it changes, only the cell's own hidden flag is cleared (lit cells are explored), after which
    // it gives every other point of the cell the same answer.
    if (GameSession::IsFullLight())
    {
        out = LightColour::kWhite;
        return true;
    }
    const int32_t band = SkyLightBand();
    const bool hidden = HiddenCell(m_world, cell);
    if (hidden && cell.y > band)
    {
        out = Grey(m_world.GetMinimumLight());
        return true;
    }
    CellPos from;
    if (IsCellLitFromNeighbour(cell, from))
    {
        if (hidden)
            m_world.RevealCells(cell, 1);
        out = m_world.GetBackgroundColorAt(from);
        return true;
    }
    if (cell.y > band)
    {
        out = Grey(m_world.GetMinimumLight());
        return true;
    }
    return false;
}

Color3i WorldLighting::GetLightAt(const vec2f& point, uint16_t flags, int32_t blockIndex)
{
    const Color3i sky = GetSkyLightAt(point);
    if (!m_world.IsFogOfWar() || GameSession::IsFullLight())
        return LightColour::kWhite;
    if (flags & CellFlags::kHidden)
        return LightColour::MaxChannel(sky) <= m_world.GetMinimumLight()
                   ? kUnlit
                   : LightColour::Tint(sky, m_world.GetAmbientColour());
    // The index of a world without lava is -1, which must not make every other query white.
    if (blockIndex >= 0 && blockIndex == m_world.GetLavaIndex())
        return LightColour::kWhite;
    Color3i light = m_staticLightsTree.ColorAt(m_world, point);
    if (LightColour::IsWhite(light))
        return light;
    light = LightColour::Add(light, GetDynamicLightColor(point));
    if (LightColour::IsWhite(light))
        return light;
    return LightColour::Add(light, LightColour::Tint(sky, m_world.GetAmbientColour()));
}

Color3i WorldLighting::GetLightAtCell(const CellPos& cell, uint16_t flags, int32_t blockIndex)
{
    const float size = static_cast<float>(m_world.GetCellSize());
    return GetLightAt(
        vec2f(static_cast<float>(cell.x) * size + size * 0.5f, static_cast<float>(cell.y) * size + size * 0.5f), flags,
        blockIndex);
}

void WorldLighting::GetCellCornerLights(const CellPos& cell, uint16_t flags, Color3i corners[4])
{
    if (!m_world.IsFogOfWar() || GameSession::IsFullLight())
    {
        std::fill(corners, corners + 4, LightColour::kWhite);
        return;
    }
    const float c = static_cast<float>(m_world.GetCellSize());
    const float x = static_cast<float>(cell.x) * c, y = static_cast<float>(cell.y) * c;
    // Daylight is sampled 2 units inside each corner, so that it belongs to this cell.
    const auto samples = [&] {
        return std::array<vec2f, 4>{vec2f{x + 2.0f, y + 2.0f}, vec2f{x + c - 2.0f, y + 2.0f},
                                    vec2f{x + c - 2.0f, y + c - 2.0f}, vec2f{x + 2.0f, y + c - 2.0f}};
    };
    if (flags & CellFlags::kHidden)
    {
        if (LightColour::MaxChannel(GetSkyLightAtCell(cell)) > m_world.GetMinimumLight())
        {
            const std::array<vec2f, 4> at = samples();
            for (int k = 0; k < 4; ++k)
                corners[k] = LightColour::Tint(GetSkyLightAt(at[k]), m_world.GetAmbientColour());
        }
        else
            std::fill(corners, corners + 4, kUnlit);
        return;
    }
    if (m_world.GetLavaIndex() >= 0 && m_world.GetFrontBlockIndex(cell.x, cell.y) == m_world.GetLavaIndex())
    {
        std::fill(corners, corners + 4, LightColour::kWhite);
        return;
    }
    const auto inRange = [](const Color3i& c) {
        return c.r >= 0 && c.r <= 255 && c.g >= 0 && c.g <= 255 && c.b >= 0 && c.b <= 255;
    };
    // The samples lie in the cell, as GetSkyLightAt finds it, whenever every coordinate is a
    // whole number below 2^24 and 2 / c is more than half a step of single precision at the
    // cell's number: x c + 2 and x c + c - 2 divided by c then fall between x and x + 1. Elsewhere
    // the divisions are made.
    const int32_t size = m_world.GetCellSize();
    const bool plainGrid = size >= 8 && size < 512 && cell.x >= 0 && cell.y >= 0 && cell.x < 32767 && cell.y < 32767;
    Color3i sky;
    // Whether every corner starts inside 0..255, and whether every one starts saturated.
    bool startInRange, startSaturated;
    if ((plainGrid || SamplesInCell(cell, samples().data())) && UniformCellSkyLight(cell, sky))
    {
        // One colour for all four corners: asked once.
        const Color3i lit = LightColour::Tint(sky, m_world.GetAmbientColour());
        std::fill(corners, corners + 4, lit);
        startInRange = inRange(lit);
        startSaturated = LightColour::IsSaturated(lit);
    }
    else
    {
        const std::array<vec2f, 4> at = samples();
        for (int k = 0; k < 4; ++k)
            corners[k] = LightColour::Tint(GetSkyLightAt(at[k]), m_world.GetAmbientColour());
        startInRange = std::all_of(corners, corners + 4, inRange);
        startSaturated = std::all_of(corners, corners + 4, LightColour::IsSaturated);
    }
    // In a pass the static light comes from the tree's shared sums where the corners start inside
    // 0..255, which the sums assume.
    uint8_t sums[4][3];
    if (m_cornerPassOpen && startInRange &&
        m_staticLightsTree.CornerSums(m_world, m_revealCount, cell.x, cell.y, startSaturated, sums))
    {
        // Corners that start white stay white, and no dynamic light is added to them.
        if (startSaturated)
            return;
        for (int k = 0; k < 4; ++k)
            corners[k] = Color3i(std::min(255, corners[k].r + sums[k][0]), std::min(255, corners[k].g + sums[k][1]),
                                 std::min(255, corners[k].b + sums[k][2]));
    }
    else
        m_staticLightsTree.ColorAtCellCorners(m_world, vec2f(static_cast<float>(cell.x), static_cast<float>(cell.y)),
                                              corners);
    const vec2f exact[4] = {{x, y}, {x + c, y}, {x + c, y + c}, {x, y + c}};
    constexpr int32_t kCorners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // In a pass, three of a cell's corners were mostly worked out for the cells before it (the
    // column above, the row to the left): their entries are read here, without the call.
    const bool shared = m_cornerPassOpen && cell.x >= 0 && cell.y >= 0 && cell.x < m_world.GetWidth() &&
                        static_cast<size_t>(cell.y) + 1 < m_cornerColumns[0].size() &&
                        static_cast<size_t>(cell.y) + 1 < m_cornerColumns[1].size();
    for (int k = 0; k < 4; ++k)
    {
        if (LightColour::IsWhite(corners[k]))
            continue;
        const int32_t column = cell.x + kCorners[k][0], row = cell.y + kCorners[k][1];
        if (shared)
            if (const CornerLight& entry = m_cornerColumns[column & 1][static_cast<size_t>(row)];
                entry.pass == m_cornerPass && entry.column == column)
            {
                corners[k] = LightColour::Add(corners[k], entry.light);
                continue;
            }
        corners[k] = LightColour::Add(corners[k], CornerDynamicLight(column, row, exact[k]));
    }
}

void WorldLighting::BeginCornerLightPass()
{
    if (++m_cornerPass == 0)
    {
        // After the tags have gone round, no entry may look filled in this pass.
        for (std::vector<CornerLight>& column : m_cornerColumns)
            std::fill(column.begin(), column.end(), CornerLight{});
        m_cornerPass = 1;
    }
    // The corner points of neighbouring cells are the same numbers only while every corner's
    // coordinate is a whole number that single precision holds exactly.
    const int64_t extent =
        (static_cast<int64_t>(std::max(m_world.GetWidth(), m_world.GetHeight())) + 1) * m_world.GetCellSize();
    m_cornerPassOpen = m_world.GetCellSize() > 0 && extent < (int64_t{1} << 24);
    for (std::vector<CornerLight>& column : m_cornerColumns)
        if (m_cornerPassOpen && column.size() != static_cast<size_t>(m_world.GetHeight()) + 1)
            column.assign(static_cast<size_t>(m_world.GetHeight()) + 1, CornerLight{});
    m_staticLightsTree.BeginCornerPass(m_world);
    m_pointerLit = PointerLight(m_pointer);
    if (DynamicLighting* dynamic = DynamicLighting::InstanceIfExists())
        dynamic->BeginPass(m_world);
}

void WorldLighting::EndCornerLightPass()
{
    m_cornerPassOpen = false;
    if (DynamicLighting* dynamic = DynamicLighting::InstanceIfExists())
        dynamic->EndPass();
}

void WorldLighting::NoteCellRevealed() { ++m_revealCount; }

Color3i WorldLighting::CornerDynamicLight(int32_t column, int32_t row, const vec2f& point)
{
    std::vector<CornerLight>& entries = m_cornerColumns[column & 1];
    if (!m_cornerPassOpen || column < 0 || row < 0 || column > m_world.GetWidth() ||
        static_cast<size_t>(row) >= entries.size())
        return GetDynamicLightColor(point);
    CornerLight& entry = entries[static_cast<size_t>(row)];
    if (entry.pass != m_cornerPass || entry.column != column)
        entry = CornerLight{m_cornerPass, column, DynamicLightColor(point, m_pointerLit ? &m_pointer : nullptr, false)};
    return entry.light;
}

bool WorldLighting::PointerLight(vec2f& pointer) const
{
    if (GameSession::IsPointerLightOff() ||
        (m_world.GetPointerPosition().x == 0 && m_world.GetPointerPosition().y == 0))
        return false;
    pointer = m_world.ScreenToWorldPoint(
        vec2f(static_cast<float>(m_world.GetPointerPosition().x), static_cast<float>(m_world.GetPointerPosition().y)));
    return true;
}

Color3i WorldLighting::GetDynamicLightColor(const vec2f& point) { return DynamicLightColor(point, nullptr, true); }

Color3i WorldLighting::DynamicLightColor(const vec2f& point, const vec2f* pointer, bool askPointer)
{
    // Each return makes its colour in registers (LightColour::Packed): this runs for every corner
    // of a lit view.
    if (!m_glowListBuilt || m_glowGeneration != DynamicEntity::GetGlowGeneration())
    {
        m_glowingEntities.clear();
        for (const Ref<DynamicEntity>& entity : m_world.GetDroppedEntities())
            if (entity && entity->IsGlowing())
                m_glowingEntities.push_back(entity);
        m_glowGeneration = DynamicEntity::GetGlowGeneration();
        m_glowListBuilt = true;
    }
    Color3i sum = LightColour::kBlack;
    if (!m_glowingEntities.empty())
    {
        // Glows reach four cells.
        const int64_t reach = 4 * static_cast<int64_t>(m_world.GetCellSize());
        const float reach2 = static_cast<float>(reach * reach);
        float glow = 0.0f;
        for (const Ref<DynamicEntity>& entity : m_glowingEntities)
        {
            const vec2f& position = entity->GetTransform()->GetPosition();
            const float dx = position.x - point.x, dy = position.y - point.y;
            const float d2 = dx * dx + dy * dy;
            if (d2 >= 0.0f && d2 < reach2)
            {
                glow += 0.78f - d2 * 0.78f / reach2;
                if (glow >= 1.0f)
                    return LightColour::Packed(255, 255, 255);
            }
        }
        if (glow > 0.0f)
        {
            sum = LightColour::Add(sum, Grey(LightColour::ClampChannel(static_cast<int32_t>(glow * 255.0f))));
            if (LightColour::IsWhite(sum))
                return LightColour::Packed(sum.r, sum.g, sum.b);
        }
    }
    // Every moving light registers with the registry as it is made: without one none shines, and
    // asking would make it (an allocation in the frame that first lights such a point).
    if (DynamicLighting* dynamic = DynamicLighting::InstanceIfExists())
    {
        sum = LightColour::Add(sum, dynamic->ColorAt(m_world, point));
        if (LightColour::IsWhite(sum))
            return LightColour::Packed(sum.r, sum.g, sum.b);
    }
    // Outside a pass the pointer's light is found only for the points that still take light.
    vec2f at;
    if (askPointer && PointerLight(at))
        pointer = &at;
    if (!pointer)
        return LightColour::Packed(sum.r, sum.g, sum.b);
    // A soft light around the pointer, two cells wide, brightest at the pointer.
    const float reach = 2.0f * static_cast<float>(m_world.GetCellSize());
    const float dx = pointer->x - point.x, dy = pointer->y - point.y;
    const float d2 = dx * dx + dy * dy;
    if (d2 < reach * reach)
    {
        const float degrees = 90.0f * d2 / (reach * reach);
        const int32_t w =
            static_cast<int32_t>((1.0f - std::sin(degrees * std::numbers::pi_v<float> / 180.0f)) * 150.0f);
        sum = LightColour::Add(sum, Grey(w));
    }
    return LightColour::Packed(sum.r, sum.g, sum.b);
}

void WorldLighting::Reset()
{
    m_staticLights.clear();
    m_staticLightsTree.Build(&m_staticLights, 0, 10);
    m_glowingEntities.clear();
}

void WorldLighting::AddBlockLight(const CellPos& cell, const BlockType& type)
{
    StaticLight light;
    light.x = cell.x;
    light.y = cell.y;
    light.kind = StaticLight::kNormal;
    light.radius = DataInt(type.properties.GetFloat(Prop_light, 0.0f, 4.0f));
    light.intensity = type.properties.GetFloat(Prop_intensity, 0.0f, 1.0f);
    Color3i colour = LightColour::kWhite;
    if (const PropertyValue& value = type.properties.FindValue(Prop_color); value.kind == PropertyValue::KindColor)
    {
        // A colour written with fractions is on the 0..1 scale.
        const float scale = value.value.type == SimpleVariant::Color1 ? 255.0f : 1.0f;
        colour = Color3i(DataInt(value.value.FloatAt(0) * scale), DataInt(value.value.FloatAt(1) * scale),
                         DataInt(value.value.FloatAt(2) * scale));
    }
    light.red = colour.r;
    light.green = colour.g;
    light.blue = colour.b;
    const float size = static_cast<float>(m_world.GetCellSize());
    light.centreX = static_cast<float>(cell.x) * size + size / 2.0f;
    light.centreY = static_cast<float>(cell.y) * size + size / 2.0f;
    m_staticLights.push_back(light);
}

void WorldLighting::RebuildStaticLightsTree()
{
    m_staticLightsTree.Build(&m_staticLights, std::max(m_world.GetWidth(), m_world.GetHeight()), 10);
}
