// Row-major 4x4 matrix; points are row vectors multiplied on the left (p x M).
#pragma once

namespace Tarnex
{
struct Vec3
{
    float x = 0, y = 0, z = 0;
};

struct Matrix4
{
    float m[16] = {};

    static Matrix4 Identity();
    static Matrix4 Scale(float s);
    static Matrix4 Translation(float x, float y, float z);
    // Left-handed orthographic projection of the rectangle (x, y, width, height), depth 0 to 1.
    static Matrix4 Ortho(float x, float y, float width, float height, float nearZ, float farZ, float offset);
    // Left-handed look-at with up (0, 1, 0).
    static Matrix4 LookAt(Vec3 eye, Vec3 target);

    float& operator[](int i) { return m[i]; }
    float operator[](int i) const { return m[i]; }
    friend Matrix4 operator*(const Matrix4& a, const Matrix4& b);
    // The row vector (x, y, z, w) times this matrix.
    void Transform(const float in[4], float out[4]) const;
};
} // namespace Tarnex
