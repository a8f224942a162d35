// Building and moving quads.
#include "framework/engQuad.h"

#include "framework/engMatrix.h"

// Builds quads from a rectangle or from four given corners, and moves them by an offset or a
// matrix. The rectangle forms place corners 0 and 2 diagonally opposite each other. Moving changes
// only x and y, so the picture stays attached to the corners.
engQuad::engQuad(float x, float y, float w, float h)
    : corners{engVertex(x, y, 0, 0), engVertex(x + w, y, 0, 0), engVertex(x + w, y + h, 0, 0),
              engVertex(x, y + h, 0, 0)}
{
}

engQuad::engQuad(float x, float y, float w, float h, int32_t image_) : engQuad(x, y, w, h, image_, 0, 0, 1, 1) {}

engQuad::engQuad(float x, float y, float w, float h, int32_t image_, float ua, float va, float ub, float vb)
    : corners{engVertex(x, y, ua, va), engVertex(x + w, y, ub, va), engVertex(x + w, y + h, ub, vb),
              engVertex(x, y + h, ua, vb)},
      image(image_)
{
}

engQuad::engQuad(const engVertex& a, const engVertex& b, const engVertex& c, const engVertex& d, int32_t image_)
    : corners{a, b, c, d}, image(image_)
{
}

engQuad engQuad::Translated(const vec2f& offset) const
{
    // The copy carries the image and texture coordinates along; this quad stays unchanged.
    engQuad moved = *this;
    moved.Translate(offset);
    return moved;
}

void engQuad::Translate(const vec2f& offset)
{
    for (engVertex& c : corners)
    {
        c.x += offset.x;
        c.y += offset.y;
    }
}

void engQuad::ApplyMatrix(const engMatrix& matrix)
{
    for (engVertex& c : corners)
    {
        // Both old coordinates go in before either is overwritten, since the new y may depend on
        // the old x.
        const vec2f p = matrix.TransformPoint(vec2f(c.x, c.y));
        c.x = p.x;
        c.y = p.y;
    }
}

vec2f engQuad::Center() const
{
    return {(corners[0].x + corners[1].x + corners[2].x + corners[3].x) / 4.0f,
            (corners[0].y + corners[1].y + corners[2].y + corners[3].y) / 4.0f};
}
