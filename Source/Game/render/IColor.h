// Anything with a colour of four float components that other code may read and tint.
#pragma once

#include "core/Color4f.h"

class IColor
{
public:
    virtual ~IColor() = default;
    virtual void SetColor(const Color4f& colour) = 0;
    virtual Color4f GetColor() = 0;
};
