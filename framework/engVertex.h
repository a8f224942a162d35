// One corner of textured geometry: a position and texture coordinates (0..1 across the picture).
#pragma once

#include "core/Vec2.h"

struct engVertex
{
    float x = 0, y = 0, u = 0, v = 0;

    constexpr engVertex() = default;
    constexpr engVertex(float x_, float y_, float u_, float v_) : x(x_), y(y_), u(u_), v(v_) {}
    constexpr engVertex(const vec2f& position, const vec2f& uv) : x(position.x), y(position.y), u(uv.x), v(uv.y) {}
    // Texture coordinates (0, 0).
    constexpr explicit engVertex(const vec2f& position) : x(position.x), y(position.y) {}

    constexpr vec2f Position() const { return {x, y}; }
    constexpr bool operator==(const engVertex&) const = default;
};
