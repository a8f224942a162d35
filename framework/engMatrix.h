// A 2D affine transform as a 3-by-3 float matrix, row-major: a point maps to
// (m0 x + m1 y + m2, m3 x + m4 y + m5).
// Stand-in: holds the nine terms and maps a point; products and the other builders of the
// framework's matrix come with the drawing that needs them.
#pragma once

#include "core/Vec2.h"

struct engMatrix
{
    float m[9] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};

    float& At(int row, int column) { return m[row * 3 + column]; }
    float At(int row, int column) const { return m[row * 3 + column]; }

    vec2f TransformPoint(const vec2f& p) const
    {
        return {m[0] * p.x + m[1] * p.y + m[2], m[3] * p.x + m[4] * p.y + m[5]};
    }
};
