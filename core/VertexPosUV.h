// The vertex of textured quads and effects: position and texture coordinate (16 bytes).
#pragma once

struct VertexPosUV
{
    float x = 0, y = 0, u = 0, v = 0;

    constexpr VertexPosUV() = default;
    constexpr VertexPosUV(float x_, float y_, float u_, float v_) : x(x_), y(y_), u(u_), v(v_) {}
};

static_assert(sizeof(VertexPosUV) == 16);
