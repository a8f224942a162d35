// The rectangular area overlay.
#include "Source/Game/hud/UIDrawRectBehaviour.h"

#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/FnDrawer.h"

#include <cmath>

// Draws a rectangle of cell squares placed relative to an object's cell. Awake reads both corners
// and the flags; Render sizes the gate's margin from the corners and queues a function that works
// on copies.
REGISTER_GAME_BEHAVIOUR(UIDrawRectBehaviour)

void UIDrawRectBehaviour::Awake()
{
    AreaOverlay::ReadColour(GetParam(HashString("color")), m_colour);
    // Despite its name, "radius" holds the end corner and not a distance, so it can be changed
    // only together with "start".
    m_end = AreaOverlay::ReadCellPair(GetParam(HashString("radius")));
    m_start = AreaOverlay::ReadCellPair(GetParam(HashString("start")));
    m_onMouseHover = AreaOverlay::ReadFlag(GetParam(HashString("on_mouse_hover")));
    m_filled = AreaOverlay::ReadFlag(GetParam(HashString("filled")));
}

void UIDrawRectBehaviour::Render()
{
    const float dx = static_cast<float>(m_end.x - m_start.x);
    const float dy = static_cast<float>(m_end.y - m_start.y);
    // Only the difference of the corners counts: (-1, -1) and (2, 3) give sides of 3 and 4, so a
    // margin of 5 squares.
    const float margin = std::sqrt(dx * dx + dy * dy) * AreaOverlay::kSquareSide;
    const IGameWorld* world = IGameWorld::Of(AreaOverlay::PassGate(*this, margin, m_onMouseHover));
    if (!world)
        return;
    const vec2i cell = GetTransform()->GetCell();
    const int32_t cellSize = world->GetCellSize();
    PushFnDrawer(kOverlayLayer, [cell, cellSize, start = m_start, end = m_end, colour = m_colour, filled = m_filled]() {
        AreaOverlay::SetDrawColour(colour);
        AreaOverlay::ForEachRectCell(cell, start, end,
                                     [&](const vec2i& c) { AreaOverlay::DrawCellSquare(c, cellSize, filled); });
    });
}
