// Anything with a radius of effect, in cells.
#pragma once

class IRadiusable
{
public:
    virtual ~IRadiusable() = default;
    virtual float GetRadius() = 0;
};
