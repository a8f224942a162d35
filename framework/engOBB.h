// The oriented bounding box: a rectangle of a given size centred on the origin, placed on the
// screen by a transform or a matrix, with point and overlap tests (y grows downwards, angles are
// degrees). Every layout object keeps one as its bounds for hit tests.
#pragma once

#include "core/Vec2.h"
#include "framework/engRect.h"

class engMatrix;
class engTransform;

class engOBB
{
public:
    struct Segment
    {
        vec2f from, to;
    };

    engOBB() = default;
    // Lives inside its owner and is never deleted through this class, so no virtual destructor.
    ~engOBB() = default;
    engOBB(const engOBB&) = default;
    engOBB& operator=(const engOBB&) = default;

    // The unplaced box of that size at (0, 0); the edges follow with the next placement.
    virtual void SetSize(float width, float height);
    virtual void SetSize(const vec2f& size);
    virtual void SetTransform(const engTransform& transform);
    virtual void SetMatrix(const engMatrix& matrix);
    // The four edges as lines in the current drawing colour, each end mapped by the matrix first
    // in the first form.
    virtual void DrawDebug(const engMatrix& matrix);
    virtual void DrawDebug();
    // Separating-axis test; touching boxes intersect.
    virtual bool Intersects(const engOBB& other) const;
    // The bounds rectangle and the rectangle overlap, edges included.
    virtual bool IntersectsRect(const engRectf& rect) const;
    // Strictly inside: a point on an edge is outside.
    virtual bool Contains(const vec2f& point) const;
    virtual bool Contains(float x, float y) const;
    virtual bool Contains(int x, int y) const;
    virtual vec2f GetSize() const { return m_size; }
    virtual vec2f GetCenter() const { return m_centre; }
    virtual vec2f GetAxisY() const { return m_axisY; }
    virtual vec2f GetAxisX() const { return m_axisX; }
    virtual float GetAngle() const { return m_angle; }
    virtual vec2f GetScale() const { return m_scale; }
    virtual vec2f GetBoundsSize() const { return m_boundsSize; }
    // Edge i modulo 4: top, right, bottom, left of the unmirrored box.
    virtual Segment GetEdge(int i) const { return m_edges[((i % 4) + 4) % 4]; }
    virtual engRectf GetBoundsRect() const { return m_boundsRect; }

private:
    void PlaceEdges(const engMatrix& matrix);
    void UpdateBounds();

    vec2f m_size;
    vec2f m_boundsSize;
    vec2f m_centre;
    vec2f m_scale;
    vec2f m_axisY;
    vec2f m_axisX;
    float m_angle = 0;
    vec2f m_corners[4];
    Segment m_edges[4];
    engRectf m_boundsRect;
};
