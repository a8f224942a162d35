// 4x4 matrix constructors and product.
#include "Tarnex/portable/Matrix4.h"

#include <cmath>

namespace Tarnex
{
// Builds and multiplies 4x4 matrices for row vectors, with the translation in elements 12 to 14.
// In a product a * b the left matrix therefore acts on a point first.
Matrix4 Matrix4::Identity() { return Scale(1.0f); }

Matrix4 Matrix4::Scale(float s)
{
    Matrix4 r;
    r.m[0] = r.m[5] = r.m[10] = s;
    r.m[15] = 1.0f;
    return r;
}

Matrix4 Matrix4::Translation(float x, float y, float z)
{
    Matrix4 r = Identity();
    r.m[12] = x;
    r.m[13] = y;
    r.m[14] = z;
    return r;
}

// The y axis points down: y maps to 1 and y + height to -1, while x maps to -1 and x + width to 1.
// The offset is added to the projected x. Width, height and farZ - nearZ are divisors and must not
// be 0.
Matrix4 Matrix4::Ortho(float x, float y, float width, float height, float nearZ, float farZ, float offset)
{
    const float left = x, right = x + width, bottom = y + height, top = y;
    Matrix4 r;
    r.m[0] = 2.0f / (right - left);
    r.m[5] = 2.0f / (top - bottom);
    r.m[10] = 1.0f / (farZ - nearZ);
    r.m[12] = (left + right) / (left - right) + offset;
    r.m[13] = (top + bottom) / (bottom - top);
    r.m[14] = nearZ / (nearZ - farZ);
    r.m[15] = 1.0f;
    return r;
}

namespace
{
Vec3 Sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// A zero vector is returned as it is, which avoids a division by 0.
Vec3 Normalize(Vec3 a)
{
    float len = std::sqrt(Dot(a, a));
    return len > 0 ? Vec3{a.x / len, a.y / len, a.z / len} : a;
}
} // namespace

Matrix4 Matrix4::LookAt(Vec3 eye, Vec3 target)
{
    const Vec3 view = Normalize(Sub(target, eye));
    Vec3 right = Cross({0, 1, 0}, view);
    // Looking straight up or down: any right vector perpendicular to the view will do.
    right = Dot(right, right) > 0 ? Normalize(right) : Vec3{-1, 0, 0};
    // View and right are perpendicular unit vectors, so up has length 1 without normalizing,
    // provided that eye and target differ.
    const Vec3 up = Cross(view, right);
    Matrix4 r;
    r.m[0] = right.x, r.m[1] = up.x, r.m[2] = view.x;
    r.m[4] = right.y, r.m[5] = up.y, r.m[6] = view.y;
    r.m[8] = right.z, r.m[9] = up.z, r.m[10] = view.z;
    // Subtracting the eye's position along each axis moves the eye to the origin.
    r.m[12] = -Dot(right, eye);
    r.m[13] = -Dot(up, eye);
    r.m[14] = -Dot(view, eye);
    r.m[15] = 1.0f;
    return r;
}

Matrix4 operator*(const Matrix4& a, const Matrix4& b)
{
    Matrix4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
        {
            float s = 0;
            for (int k = 0; k < 4; ++k)
                s += a.m[i * 4 + k] * b.m[k * 4 + j];
            r.m[i * 4 + j] = s;
        }
    return r;
}

// Each output is written while the inputs are still needed, so in and out must not overlap.
void Matrix4::Transform(const float in[4], float out[4]) const
{
    for (int j = 0; j < 4; ++j)
        out[j] = in[0] * m[j] + in[1] * m[4 + j] + in[2] * m[8 + j] + in[3] * m[12 + j];
}
} // namespace Tarnex
