// The 24-byte vertex of the render queue.
#pragma once

#include "Tarnex/portable/Color.h"

namespace Tarnex
{
struct RenderVertex
{
    float x = 0, y = 0, z = 0, u = 0, v = 0;
    uint32_t color = 0; // the Color bytes as stored, r in the low byte

    RenderVertex() = default;
    RenderVertex(float x_, float y_, float z_, Color c) : x(x_), y(y_), z(z_), color(c.Stored()) {}
    RenderVertex(float x_, float y_, float z_, float u_, float v_, Color c)
        : x(x_), y(y_), z(z_), u(u_), v(v_), color(c.Stored())
    {
    }
};
static_assert(sizeof(RenderVertex) == 24);
} // namespace Tarnex
