// Shows the circular area that belongs to an object (a tower's reach, a light's range) as
// coloured squares over the cells within its radius.
#pragma once

#include "Source/Game/hud/AreaOverlay.h"
#include "Source/Game/objects/GameBehaviour.h"

#include <cstdint>

class UIDrawRadiusBehaviour : public GameBehaviour
{
public:
    // "radius" (whole cells), "color", "on_mouse_hover", "filled", "draw_circle".
    void Awake() override;
    // Queues the squares (and the circle) into the overlay layer when the draw gate passes, with
    // a margin of the radius in squares.
    void Render() override;

    int32_t GetRadius() const { return m_radius; }
    const AreaOverlay::Colour& GetColour() const { return m_colour; }
    bool IsOnMouseHover() const { return m_onMouseHover; }
    bool IsFilled() const { return m_filled; }
    bool IsDrawingCircle() const { return m_drawCircle; }

private:
    int32_t m_radius = 0;
    AreaOverlay::Colour m_colour = AreaOverlay::kWhite;
    bool m_onMouseHover = false;
    bool m_filled = false;
    bool m_drawCircle = false;
};
