// A triangle that carries its own drawing colour.
#pragma once

#include "core/Color4i.h"
#include "framework/engTriangle.h"

// Extends the plain triangle with one colour, opaque white by default, that counts in equality.
class engColoredTriangle : public engTriangle
{
public:
    engColoredTriangle() = default;
    engColoredTriangle(const engVertex& a, const engVertex& b, const engVertex& c, int32_t image_,
                       const Color4i& colour)
        : engTriangle(a, b, c), color(colour)
    {
        // The base constructor used above takes only the corners.
        image = image_;
    }

    bool operator==(const engColoredTriangle&) const = default;

    Color4i color{255, 255, 255, 255};
};
