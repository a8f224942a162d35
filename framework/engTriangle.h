// A triangle of three textured corners and the engine image it is drawn with (-1: untextured).
#pragma once

#include "framework/engVertex.h"

#include <cstdint>

class engTriangle
{
public:
    engTriangle() = default;
    engTriangle(const engVertex& a, const engVertex& b, const engVertex& c) : corners{a, b, c} {}

    bool operator==(const engTriangle&) const = default;

    engVertex corners[3];
    int32_t image = -1;
};
