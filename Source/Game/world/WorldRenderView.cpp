// What the draw layers and the view tests read of the world, and the link that lets them find
// the world the game shows.
#include "Source/Game/world/World.h"

IRenderWorld::View World::GetRenderView() const
{
    View view;
    view.cameraOffset = m_view.cameraOffset;
    view.screenSize = vec2i(m_view.screenWidth, m_view.screenHeight);
    view.viewSize = m_view.viewSize;
    view.cellSize = m_grid.cellSize;
    return view;
}

// The light of a point that is not a cell (white while the full-light switch is on).
Color3i World::GetRenderLight(const vec2f& worldPoint) { return GetLightAt(worldPoint, 0, -1); }

Color3i World::GetRenderCellLight(const vec2i& cell)
{
    const CellPos at{cell.x, cell.y};
    return GetLightAtCell(at, GetCellFlagsAt(at), -1);
}

vec2i World::RenderScreenToCell(const vec2f& screen) const
{
    const CellPos cell = ScreenToCell(screen);
    return vec2i(cell.x, cell.y);
}

namespace
{
// The drawing code cannot see CurrentWorld, so the world's folder hands it over at program start.
const bool s_currentWorldLinked =
    (IRenderWorld::SetCurrentSource([]() -> IRenderWorld* { return CurrentWorld; }), true);
} // namespace
