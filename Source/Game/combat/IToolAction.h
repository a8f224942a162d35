// The interface of an action launched at a point: what a strike, a shot or a tool spawns (a range
// attack, a chain projectile, a healing area) implements it, and the attack behaviours and the
// dwarves' weapons drive it.
#pragma once

#include "core/Vec2.h"

#include <cstdint>

class IToolAction
{
public:
    virtual ~IToolAction() = default;
    // The world point the action is aimed at; given before the action's own Start runs.
    virtual void SetTarget(const vec2f& point) = 0;
    // The resource whose behaviours the action passes on to what it hits; -1 for none.
    virtual void SetResource(int32_t resource) = 0;
};
