// The 2D affine matrix of the framework: nine floats in rows (m0 m1 m2 / m3 m4 m5 / m6 m7 m8).
// A point (x, y) maps to (m0·x + m1·y + m2, m3·x + m4·y + m5); the constructors below keep the
// last row (0, 0, 1).
#pragma once

#include "core/Vec2.h"

#include <cstdint>

class engMatrix
{
public:
    // SetIdentity kinds.
    enum : int32_t
    {
        kIdentity = 0,
        kZero = 1,
    };

    // The identity.
    engMatrix() = default;
    engMatrix(float a0, float a1, float a2, float a3, float a4, float a5, float a6, float a7, float a8)
        : m{a0, a1, a2, a3, a4, a5, a6, a7, a8}
    {
    }

    // kIdentity: the identity; kZero: all nine values 0; any other kind leaves the matrix as it is.
    void SetIdentity(int32_t kind);
    // Replaces this matrix by other × this: this transformation first, then other.
    void Multiply(const engMatrix& other);
    vec2f TransformPoint(const vec2f& point) const
    {
        return {m[0] * point.x + m[1] * point.y + m[2], m[3] * point.x + m[4] * point.y + m[5]};
    }

    // The inverse by cofactors over the determinant; a singular source (determinant 0) has none
    // and gives the identity.
    static engMatrix Inverse(const engMatrix& source);
    static engMatrix Transpose(const engMatrix& source);
    // Degrees; m0 = cos a, m1 = sin a, m3 = -sin a, m4 = cos a.
    static engMatrix Rotation(float degrees);
    static engMatrix RotationRadians(float radians);
    static engMatrix Scaling(const vec2f& scale);
    static engMatrix Scaling(float scale);
    static engMatrix Translation(const vec2f& offset);
    // Scale, then rotation, then the move to position, in one matrix.
    static engMatrix FromTransform(const vec2f& position, float degrees, const vec2f& scale);
    static engMatrix FromTransform(const vec2f& position, float degrees, float scale);
    // The same from the cosine and sine of the angle, for callers that keep them.
    static engMatrix FromTransform(const vec2f& position, float cosine, float sine, const vec2f& scale)
    {
        return engMatrix(scale.x * cosine, scale.y * sine, position.x, -scale.x * sine, scale.y * cosine, position.y, 0,
                         0, 1);
    }

    // The term at a row and column (0 to 2 each).
    float& At(int row, int column) { return m[row * 3 + column]; }
    float At(int row, int column) const { return m[row * 3 + column]; }

    bool operator==(const engMatrix&) const = default;

    float m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
};
