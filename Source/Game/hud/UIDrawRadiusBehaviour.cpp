// The circular area overlay.
#include "Source/Game/hud/UIDrawRadiusBehaviour.h"

#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/DebugDraw.h"
#include "Source/Game/render/FnDrawer.h"
#include "Tarnex/portable/Portable.h"

#include <algorithm>

// Draws a disc of cell squares around an object, with an optional outline circle. Awake turns the
// text parameters into members once; Render tests the gate with them and queues a function that
// holds copies of all it needs.
REGISTER_GAME_BEHAVIOUR(UIDrawRadiusBehaviour)

void UIDrawRadiusBehaviour::Awake()
{
    const String& radius = GetParam(HashString("radius"));
    const long value = radius.empty() ? 0 : EngStrToInt(radius.c_str(), 10);
    // The clamp matters where long is wider than 32 bits: 3000000000 becomes INT32_MAX instead of
    // wrapping to a negative radius.
    m_radius = static_cast<int32_t>(std::clamp<long>(value, INT32_MIN, INT32_MAX));
    AreaOverlay::ReadColour(GetParam(HashString("color")), m_colour);
    m_onMouseHover = AreaOverlay::ReadFlag(GetParam(HashString("on_mouse_hover")));
    m_filled = AreaOverlay::ReadFlag(GetParam(HashString("filled")));
    m_drawCircle = AreaOverlay::ReadFlag(GetParam(HashString("draw_circle")));
}

void UIDrawRadiusBehaviour::Render()
{
    const float margin = static_cast<float>(m_radius) * AreaOverlay::kSquareSide;
    // The gate's result goes straight into the conversion, so the one null test below covers a
    // closed gate.
    const IGameWorld* world = IGameWorld::Of(AreaOverlay::PassGate(*this, margin, m_onMouseHover));
    if (!world)
        return;
    const vec2i cell = GetTransform()->GetCell();
    const int32_t cellSize = world->GetCellSize();
    // Nothing refers back to the behaviour, so the queued function does not depend on it still
    // existing.
    PushFnDrawer(kOverlayLayer,
                 [cell, cellSize, radius = m_radius, colour = m_colour, filled = m_filled, circle = m_drawCircle]() {
                     AreaOverlay::SetDrawColour(colour);
                     AreaOverlay::ForEachDiscCell(
                         cell, radius, [&](const vec2i& c) { AreaOverlay::DrawCellSquare(c, cellSize, filled); });
                     if (circle)
                     {
                         const float size = static_cast<float>(cellSize);
                         // Half a cell is added to reach the middle of the cell: with a size of
                         // 40, column 3 gives 3 * 40 + 20 = 140.
                         const vec2f centre(static_cast<float>(cell.x) * size + size / 2.0f,
                                            static_cast<float>(cell.y) * size + size / 2.0f);
                         DebugDrawCircle(centre, static_cast<float>(radius) * AreaOverlay::kSquareSide);
                     }
                 });
}
