// Matrix construction, products and inverse.
#include "framework/engMatrix.h"

#include <cmath>

namespace
{
constexpr float kDegreesToRadians = 0.017453292f;
}

// A kind other than kIdentity or kZero leaves the matrix as it was.
void engMatrix::SetIdentity(int32_t kind)
{
    if (kind == kIdentity)
        *this = engMatrix();
    else if (kind == kZero)
        *this = engMatrix(0, 0, 0, 0, 0, 0, 0, 0, 0);
}

// Puts other on the left of the product: with points as columns, this matrix acts first and other
// second. Translation by (10, 0) multiplied by Scaling(2) ends with an x offset of 20, not 10.
void engMatrix::Multiply(const engMatrix& other)
{
    const float* a = other.m;
    const float* b = m;
    // The product is built apart because b points into this matrix, and other may be this matrix
    // too.
    engMatrix r(0, 0, 0, 0, 0, 0, 0, 0, 0);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            r.m[row * 3 + col] = a[row * 3] * b[col] + a[row * 3 + 1] * b[3 + col] + a[row * 3 + 2] * b[6 + col];
    *this = r;
}

engMatrix engMatrix::Inverse(const engMatrix& s)
{
    const float* a = s.m;
    // Cofactors of the first row: they give the determinant and, once divided by it, the first
    // column of the inverse. Scaling (2, 4) has c0 = 4 and det = 8, so the first element becomes
    // 0.5.
    const float c0 = a[4] * a[8] - a[5] * a[7];
    const float c1 = a[5] * a[6] - a[3] * a[8];
    const float c2 = a[3] * a[7] - a[4] * a[6];
    const float det = a[0] * c0 + a[1] * c1 + a[2] * c2;
    // Only an exact zero counts as singular; the result is then the default matrix, with no sign
    // of failure to the caller.
    if (det == 0.0f)
        return engMatrix();
    const float k = 1.0f / det;
    return engMatrix(c0 * k, (a[2] * a[7] - a[1] * a[8]) * k, (a[1] * a[5] - a[2] * a[4]) * k, //
                     c1 * k, (a[0] * a[8] - a[2] * a[6]) * k, (a[2] * a[3] - a[0] * a[5]) * k, //
                     c2 * k, (a[1] * a[6] - a[0] * a[7]) * k, (a[0] * a[4] - a[1] * a[3]) * k);
}

engMatrix engMatrix::Transpose(const engMatrix& s)
{
    const float* a = s.m;
    return engMatrix(a[0], a[3], a[6], a[1], a[4], a[7], a[2], a[5], a[8]);
}

engMatrix engMatrix::Rotation(float degrees) { return RotationRadians(degrees * kDegreesToRadians); }

engMatrix engMatrix::RotationRadians(float radians)
{
    // Column points turn (1, 0) into (0, -1) at 90 degrees.
    const float c = std::cos(radians), s = std::sin(radians);
    return engMatrix(c, s, 0, -s, c, 0, 0, 0, 1);
}

engMatrix engMatrix::Scaling(const vec2f& scale) { return engMatrix(scale.x, 0, 0, 0, scale.y, 0, 0, 0, 1); }

engMatrix engMatrix::Scaling(float scale) { return Scaling(vec2f(scale, scale)); }

engMatrix engMatrix::Translation(const vec2f& offset) { return engMatrix(1, 0, offset.x, 0, 1, offset.y, 0, 0, 1); }

engMatrix engMatrix::FromTransform(const vec2f& position, float degrees, const vec2f& scale)
{
    const float a = degrees * kDegreesToRadians;
    return FromTransform(position, std::cos(a), std::sin(a), scale);
}

engMatrix engMatrix::FromTransform(const vec2f& position, float degrees, float scale)
{
    return FromTransform(position, degrees, vec2f(scale, scale));
}
