// Shows the rectangle of cells that belongs to an object (a room, a field) as coloured squares.
#pragma once

#include "Source/Game/hud/AreaOverlay.h"
#include "Source/Game/objects/GameBehaviour.h"

class UIDrawRectBehaviour : public GameBehaviour
{
public:
    // "start" and "radius" (the end corner), each two numbers rounded to whole cells; "color",
    // "on_mouse_hover", "filled".
    void Awake() override;
    // Queues the squares of the cells from start up to (not including) end, relative to the
    // object's cell, when the draw gate passes; the margin is the corners' distance in squares.
    void Render() override;

    const vec2i& GetStart() const { return m_start; }
    const vec2i& GetEnd() const { return m_end; }
    const AreaOverlay::Colour& GetColour() const { return m_colour; }
    bool IsOnMouseHover() const { return m_onMouseHover; }
    bool IsFilled() const { return m_filled; }

private:
    vec2i m_start{0, 0};
    vec2i m_end{0, 0};
    AreaOverlay::Colour m_colour = AreaOverlay::kWhite;
    bool m_onMouseHover = false;
    bool m_filled = false;
};
