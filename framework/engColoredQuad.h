// A quad that carries its own drawing colour.
#pragma once

#include "core/Color4i.h"
#include "framework/engQuad.h"

// Extends the plain quad with one colour, opaque white by default, which counts in equality along
// with the corners and image of the base.
class engColoredQuad : public engQuad
{
public:
    engColoredQuad() = default;
    engColoredQuad(const engVertex& a, const engVertex& b, const engVertex& c, const engVertex& d,
                   const Color4i& colour, int32_t image_)
        : engQuad(a, b, c, d, image_), color(colour)
    {
    }

    bool operator==(const engColoredQuad&) const = default;

    Color4i color{255, 255, 255, 255};
};
