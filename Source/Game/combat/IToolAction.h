// Interface of what a tool or a spell places at a point.
#pragma once

#include "core/Vec2.h"

#include <cstdint>

class IToolAction
{
public:
    virtual ~IToolAction() = default;
    virtual void SetTargetPoint(const vec2f& point) = 0;
    // The tool's argument (the ammunition's resource index, for example).
    virtual void SetToolArgument(int32_t argument) = 0;
};
