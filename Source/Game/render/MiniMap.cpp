// The minimap.
#include "Source/Game/render/MiniMap.h"

#include "core/UpdateTrace.h"
#include "framework/engDraw.h"
#include "framework/engImage.h"
#include "framework/engParticleEmitterRef.h"
#include "framework/engParticleManager.h"

#include <algorithm>

namespace
{
constexpr Color3i kBaseColour{33, 143, 174};
constexpr Color3i kHomeColour{0, 80, 0};
constexpr Color3i kSecondBaseColour{80, 0, 0};
constexpr Color3i kDwarfColour{0, 255, 0};
constexpr Color3i kTempleColour{255, 255, 0};
constexpr Color3i kViewColour{255, 255, 255};
constexpr Color3i kOutlineColour{100, 100, 100};
constexpr float kCreatureDotScale = 0.6f;
constexpr float kTempleDotScale = 0.8f;
// Creatures in this activity are not shown.
constexpr int32_t kHiddenActivity = 22;
// The smallest and largest sampling steps.
constexpr int32_t kMaxStep = 10;

void SetColour(engDraw* draw, const Color3i& colour) { draw->SetColorRGBA(colour.r, colour.g, colour.b, 255); }

// The conversions between cells, world units and the screen divide by the map's width and height,
// so their callers ask this first.
bool IsEmpty(const IMiniMapWorld& world) { return world.GetMapWidth() <= 0 || world.GetMapHeight() <= 0; }
} // namespace

MiniMap::MiniMap()
{
    m_markers.reserve(kMarkersRoom);
    m_dot = std::make_unique<engImage>();
    m_dot->Load(kDotImage);
}

MiniMap::~MiniMap()
{
    // Emitters still running are stopped before the vector's destructor deletes them.
    for (Marker& marker : m_markers)
        if (marker.emitter)
            marker.emitter->Stop(0);
}

// The order of the tests is the rule: hidden comes first, so an unexplored cell does not give away
// what it holds, and a front block covers the wall behind it. The row is one of the world, not of
// the sampled grid, since it is compared with the horizon.
MiniMap::Kind MiniMap::KindOf(const IMiniMapWorld::Cell& cell, int32_t row, int32_t horizonRow)
{
    if (cell.hidden)
        return kHidden;
    // An ice block is a front block of its own colour: it is told apart before the plain one.
    if (cell.solidFront)
        return cell.iceFront ? kIce : kBlock;
    if (cell.solidBack)
        return kWall;
    return row < horizonRow ? kOpenSky : kOpenUnderground;
}

Color3i MiniMap::ColourOf(Kind kind, const Color3i& hiddenColour)
{
    switch (kind)
    {
    case kHidden: return hiddenColour;
    case kOpenUnderground: return Color3i(59, 28, 5);
    case kWall: return Color3i(134, 63, 11);
    case kBlock: return Color3i(176, 84, 15);
    case kIce: return Color3i(206, 236, 255);
    case kOpenSky: break;
    }
    // Open sky has the colour of the background rectangle, which is why Draw can leave such
    // entries out.
    return kBaseColour;
}

// Samples one cell, the top left one, out of each block of step x step cells. With a width of 250
// and a target of 100 columns the step is 250 / 100 = 2, which gives 125 columns: the target is a
// guide, not a limit.
void MiniMap::Rebuild(int32_t targetColumns)
{
    IMiniMapWorld* world = GetWorld();
    const int32_t width = world ? std::max(world->GetMapWidth(), 0) : 0;
    const int32_t height = world ? std::max(world->GetMapHeight(), 0) : 0;
    // A target of zero or less would divide by zero; the whole width stands in for the step and is
    // then held to 1..kMaxStep.
    int32_t step = targetColumns > 0 ? width / targetColumns : width;
    if (step < 2)
        step = 1;
    else if (step > kMaxStep)
        step = kMaxStep;
    m_step = step;
    // Cells beyond the last full step are not sampled: a width of 255 at step 2 gives 127 columns.
    // A side shorter than the step gives none, and the grid is then empty.
    m_columns = width / step;
    m_rows = height / step;
    m_grid.assign(static_cast<size_t>(m_columns) * static_cast<size_t>(m_rows), kOpenSky);
    // A null world counts as width 0 and ends here, before the pointer is used below.
    if (m_grid.empty())
        return;
    const int32_t horizon = world->GetMapHorizonRow();
    // Filled row after row, the layout that GetKind and Draw index by row x m_columns + column.
    int32_t* entry = m_grid.data();
    for (int32_t i = 0; i < m_rows; ++i)
    {
        const int32_t y = i * step;
        for (int32_t j = 0; j < m_columns; ++j)
            *entry++ = KindOf(world->GetMapCell(j * step, y), y, horizon);
    }
}

int32_t MiniMap::GetKind(int32_t column, int32_t row) const
{
    if (column < 0 || row < 0 || column >= m_columns || row >= m_rows)
        return -1;
    return m_grid[static_cast<size_t>(row) * static_cast<size_t>(m_columns) + static_cast<size_t>(column)];
}

// The longer side gets the full size and the other keeps the proportion: a world of 200 x 100
// cells at size 150 gives 150 x 75.
vec2f MiniMap::FitSize(float size) const
{
    const IMiniMapWorld* world = GetWorld();
    if (!world || IsEmpty(*world))
        return vec2f(0.0f, 0.0f);
    const float width = static_cast<float>(world->GetMapWidth());
    const float height = static_cast<float>(world->GetMapHeight());
    const float longer = std::max(width, height);
    return vec2f(width * size / longer, height * size / longer);
}

// The order matters: the map's size is worked out first because placing a marker converts its cell
// with it, and old markers expire before the portals are collected, so that a portal whose marker
// has just run out gets a new one in the same update.
void MiniMap::Update(float dt)
{
    UpdateTrace::Record("MiniMap", dt);
    IMiniMapWorld* world = GetWorld();
    if (world && !IsEmpty(*world))
    {
        const float width = static_cast<float>(world->GetMapWidth());
        const float height = static_cast<float>(world->GetMapHeight());
        const float scale = m_size / std::max(width, height);
        m_mapWidth = width * scale;
        m_mapHeight = height * scale;
    }
    else
    {
        // Nothing to fit: an empty world has no proportions.
        m_mapWidth = 0.0f;
        m_mapHeight = 0.0f;
    }

    for (size_t i = 0; i < m_markers.size();)
    {
        Marker& marker = m_markers[i];
        if (marker.emitter)
            marker.emitter->Update(dt);
        marker.timeLeft -= dt;
        // Draw uses the emitter without testing it, so a marker that has none may not stay in the
        // list.
        if (marker.timeLeft <= 0.0f || !marker.emitter)
        {
            if (marker.emitter)
                marker.emitter->Stop(0);
            m_markers.erase(m_markers.begin() + static_cast<std::ptrdiff_t>(i));
            // Erasing moves the next marker into slot i, so the index stays where it is.
            continue;
        }
        ++i;
    }

    if (world)
    {
        m_portals.clear();
        world->CollectMapPortals(m_portals);
        // Portals are offered again on each update; the spacing test in PlaceMarker turns the
        // repeats into refreshes instead of piling up emitters.
        for (const vec2i& cell : m_portals)
            PlaceMarker(cell, kPortalMarkerTime, kPortalEffect, false);
    }

    m_rebuildTimer -= dt;
    if (m_rebuildTimer <= 0.0f)
    {
        Rebuild(kTargetColumns);
        // Set anew rather than added to, so a long frame causes one rebuild and not several in a
        // row.
        m_rebuildTimer = kRebuildPeriod;
    }
}

void MiniMap::AddAttackMarker(const vec2i& cell) { PlaceMarker(cell, kAttackMarkerTime, kAttackEffect, true); }

void MiniMap::AddMarker(const vec2i& cell, float time, const std::string& effect)
{
    PlaceMarker(cell, time, effect, false);
}

void MiniMap::PlaceMarker(const vec2i& asked, float time, const std::string& effect, bool attack)
{
    vec2i cell = asked;
    // Raised before the spacing test, so that the distances are measured from the cell where the
    // marker will really stand.
    if (!attack && cell.y < kMarkerTopRow)
        cell.y = kMarkerTopRow;
    for (Marker& marker : m_markers)
    {
        // Widened before subtracting, because squares soon leave 32 bits: a distance of 50000
        // cells squares to 2500000000, above the int32_t maximum of 2147483647.
        const int64_t dx = static_cast<int64_t>(marker.cell.x) - cell.x;
        const int64_t dy = static_cast<int64_t>(marker.cell.y) - cell.y;
        if (dx * dx + dy * dy < kMarkerSpacingSquared)
        {
            // A marker this near takes the place of the new one, whichever effect it plays. Only a
            // request that is no attack renews its time, and only once that has run low; an attack
            // marker asked for again just runs out.
            if (!attack && marker.timeLeft < kMarkerRefreshBelow)
                marker.timeLeft = time;
            return;
        }
    }
    engParticleManager* catalogue = m_catalogue ? m_catalogue : engParticleManager::Instance();
    // The unique_ptr takes ownership of the emitter. When there is none for the effect, no marker
    // is added, and a portal simply asks again at the next update.
    std::unique_ptr<engParticleEmitterRef> emitter(catalogue->GetEmitter(effect));
    if (!emitter)
        return;
    const IMiniMapWorld* world = GetWorld();
    // Without a world of some size there is no share to compute, so the emitter starts at the
    // map's corner; Draw moves it to its cell later.
    const vec2f at = world && !IsEmpty(*world) ? CellToScreen(*world, cell) : vec2f(m_left, m_top);
    emitter->Start(at);
    m_markers.push_back(Marker{std::move(emitter), cell, time});
}

// Gives the cell's top left corner. With m_left 10 and 200 cells across 100 pixels, column 50
// lands at 10 + 50 x 100 / 200 = 35. The world must not be empty.
vec2f MiniMap::CellToScreen(const IMiniMapWorld& world, const vec2i& cell) const
{
    return vec2f(m_left + static_cast<float>(cell.x) * m_mapWidth / static_cast<float>(world.GetMapWidth()),
                 m_top + static_cast<float>(cell.y) * m_mapHeight / static_cast<float>(world.GetMapHeight()));
}

vec2f MiniMap::WorldToScreen(const IMiniMapWorld& world, const vec2f& point) const
{
    const float cell = static_cast<float>(world.GetMapCellSize());
    return vec2f(m_left + m_mapWidth * point.x / (cell * static_cast<float>(world.GetMapWidth())),
                 m_top + m_mapHeight * point.y / (cell * static_cast<float>(world.GetMapHeight())));
}

// The inverse of WorldToScreen. It divides by the map's size on the screen, so that must be above
// zero, as OnPointer checks beforehand.
vec2f MiniMap::ScreenToWorld(const IMiniMapWorld& world, int32_t x, int32_t y) const
{
    const float cell = static_cast<float>(world.GetMapCellSize());
    return vec2f((static_cast<float>(x) - m_left) / m_mapWidth * static_cast<float>(world.GetMapWidth()) * cell,
                 (static_cast<float>(y) - m_top) / m_mapHeight * static_cast<float>(world.GetMapHeight()) * cell);
}

bool MiniMap::IsInside(int32_t x, int32_t y) const
{
    const float px = static_cast<float>(x);
    const float py = static_cast<float>(y);
    // The left and top edges belong to the map, the right and bottom ones do not.
    return px >= m_left && py >= m_top && px < m_left + m_mapWidth && py < m_top + m_mapHeight;
}

void MiniMap::DrawDot(const vec2f& at, float scale, const Color3i& colour)
{
    SetColour(engDraw::Instance(), colour);
    m_dot->DrawScaled(at, 0.0f, vec2f(scale, scale), 0);
}

// Paints from back to front: ground, sampled entries, bases, creatures, temples, markers, then the
// view frame and the outline. Sizes come from the last Update and the entries from the last
// Rebuild, while the positions of creatures and camera are asked from the world anew.
void MiniMap::Draw()
{
    if (!m_visible)
        return;
    IMiniMapWorld* world = GetWorld();
    // Every position on the map is a share of the world's size: an empty world has none.
    if (!world || IsEmpty(*world))
        return;
    engDraw* draw = engDraw::Instance();
    SetColour(draw, kBaseColour);
    draw->DrawRect(m_left, m_top, m_mapWidth, m_mapHeight, true);

    if (m_columns > 0 && m_rows > 0)
    {
        // The entries are stretched over the whole map, so cells that the sampling dropped at the
        // far edges leave no gap.
        const float entryWidth = m_mapWidth / static_cast<float>(m_columns);
        const float entryHeight = m_mapHeight / static_cast<float>(m_rows);
        const Color3i hiddenColour = world->GetMapHiddenColour();
        // A run of equal entries along a row is one rectangle: the map looks the same, and a
        // frame draws a few hundred rectangles instead of one per entry.
        for (int32_t i = 0; i < m_rows; ++i)
        {
            const int32_t* row = m_grid.data() + static_cast<size_t>(i) * static_cast<size_t>(m_columns);
            for (int32_t j = 0; j < m_columns;)
            {
                const int32_t value = row[j];
                int32_t end = j + 1;
                // For a row of wall, wall, wall, block the first pass stops at end = 3 and draws
                // one rectangle three entries wide; the next starts at j = 3.
                while (end < m_columns && row[end] == value)
                    ++end;
                const Kind kind = static_cast<Kind>(value);
                if (kind != kOpenSky)
                {
                    SetColour(draw, ColourOf(kind, hiddenColour));
                    // Computed from the index instead of adding up widths, so that rounding errors
                    // do not grow along the row.
                    draw->DrawRect(m_left + static_cast<float>(j) * m_mapWidth / static_cast<float>(m_columns),
                                   m_top + static_cast<float>(i) * m_mapHeight / static_cast<float>(m_rows),
                                   entryWidth * static_cast<float>(end - j), entryHeight, true);
                }
                j = end;
            }
        }
    }

    vec2i cell;
    if (world->GetMapHomeCell(cell))
    {
        const vec2f at = CellToScreen(*world, cell);
        SetColour(draw, kHomeColour);
        draw->DrawRect(at.x, at.y, 7.0f, 5.0f, true);
    }
    const bool networked = world->IsMapNetworkGame();
    if (networked && world->GetMapBaseCell(1, cell))
    {
        const vec2f at = CellToScreen(*world, cell);
        SetColour(draw, kSecondBaseColour);
        // Shifted by half its size, so this rectangle is centred on the point, whereas the home
        // one starts at it.
        draw->DrawRect(at.x - 5.0f, at.y - 4.0f, 10.0f, 8.0f, true);
    }
    if (networked)
    {
        const bool authority = world->HasMapAuthority();
        m_creatures.clear();
        world->CollectMapCreatures(m_creatures);
        for (const IMiniMapWorld::Creature& creature : m_creatures)
            if (creature.activity != kHiddenActivity && !creature.skip)
                DrawDot(WorldToScreen(*world, creature.position), kCreatureDotScale,
                        authority ? creature.authorityColour : creature.peerColour);
    }
    // The buffer also served the networked creatures above; emptied here, it does not bring them
    // back in the dwarves' colour.
    m_creatures.clear();
    world->CollectMapDwarves(m_creatures);
    for (const IMiniMapWorld::Creature& dwarf : m_creatures)
        if (dwarf.activity != kHiddenActivity && !dwarf.skip)
            DrawDot(WorldToScreen(*world, dwarf.position), kCreatureDotScale, kDwarfColour);
    m_temples.clear();
    world->CollectMapTemples(m_temples);
    for (const vec2f& temple : m_temples)
        DrawDot(WorldToScreen(*world, temple), kTempleDotScale, kTempleColour);

    for (Marker& marker : m_markers)
    {
        // Placed again each frame, so that the markers follow when the map is moved or resized.
        marker.emitter->MoveTo(CellToScreen(*world, marker.cell));
        marker.emitter->Draw();
    }

    const vec2f camera = world->GetMapCameraOffset();
    // The camera offset is the negative of the world point at the view's corner: an offset of -320
    // means that the view starts at world x 320.
    const vec2f corner = WorldToScreen(*world, vec2f(-camera.x, -camera.y));
    const vec2f view = world->GetMapViewSize();
    const float cellSize = static_cast<float>(world->GetMapCellSize());
    SetColour(draw, kViewColour);
    draw->DrawRect(corner.x, corner.y, m_mapWidth * view.x / (cellSize * static_cast<float>(world->GetMapWidth())),
                   m_mapHeight * view.y / (cellSize * static_cast<float>(world->GetMapHeight())), false);
    SetColour(draw, kOutlineColour);
    draw->DrawRect(m_left, m_top, m_mapWidth, m_mapHeight, false);
}

// Answers true when the map has used the event. A drag belongs to the map only if its press began
// inside.
bool MiniMap::OnPointer(int32_t kind, int32_t x, int32_t y)
{
    if (!m_visible)
        return false;
    IMiniMapWorld* world = GetWorld();
    // An empty map (no world, or a map of no size) has no inside and moves no camera.
    const bool inside = world && !IsEmpty(*world) && m_mapWidth > 0.0f && m_mapHeight > 0.0f && IsInside(x, y);
    switch (kind)
    {
    case 4: // press
        if (!inside)
            return false;
        m_dragging = true;
        world->ScrollMapCameraTo(ScreenToWorld(*world, x, y), true);
        return true;
    case 1: // release
        // Ends the drag wherever the pointer is, and still answers false, so that a release is not
        // kept from others.
        m_dragging = false;
        return false;
    case 12: // drag
        if (!m_dragging)
            return false;
        // Outside the map the camera stays where it is, but the drag goes on and still counts as
        // used, so it resumes when the pointer returns.
        if (inside)
            world->CenterMapCameraAt(ScreenToWorld(*world, x, y));
        return true;
    default: return false;
    }
}
