// Interface of objects and behaviours that forbid the player's spells around them.
#pragma once

#include "core/Vec2.h"

class ISpellForbidable
{
public:
    virtual ~ISpellForbidable() = default;
    // True when spells are forbidden at the world point.
    virtual bool IsForbidden(const vec2f& point) const = 0;
};
