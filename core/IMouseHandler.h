// Interface of whatever takes pointer events: the object manager and the objects and behaviours
// that react to the pointer.
#pragma once

#include "core/Vec2.h"

#include <cstdint>

class IMouseHandler
{
public:
    virtual ~IMouseHandler() = default;
    // kind: 1 to 3 a button released (left, right, middle), 4 to 6 pressed, 7 to 9 double
    // click, 10 a move with no button held, 11 the wheel, 12 a move with a button held.
    // position: screen pixels. True when the event was taken.
    virtual bool OnMouse(int32_t kind, const vec2i& position) = 0;
};
