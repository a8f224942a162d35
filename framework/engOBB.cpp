// Placing oriented boxes and testing points and overlaps.
#include "framework/engOBB.h"

#include "framework/engDraw.h"
#include "framework/engMatrix.h"
#include "framework/engTransform.h"

#include <algorithm>
#include <cmath>

namespace
{
// 180 / pi, for the radians that std::acos returns in SetMatrix.
constexpr float kRadiansToDegrees = 57.29578f;

float Length(const vec2f& v) { return std::sqrt(v.x * v.x + v.y * v.y); }
float Dot(const vec2f& a, const vec2f& b) { return a.x * b.x + a.y * b.y; }
} // namespace

void engOBB::SetSize(float width, float height) { SetSize(vec2f(width, height)); }

// Drops the former placement and rebuilds the local corners clockwise on the screen from the top
// left: size 40 × 20 gives (-20, -10), (20, -10), (20, 10), (-20, 10). m_edges is not touched, so
// Contains and DrawDebug use the old edges until SetTransform or SetMatrix runs.
void engOBB::SetSize(const vec2f& size)
{
    m_size = size;
    m_centre = {0, 0};
    m_angle = 0;
    m_scale = {1, 1};
    m_axisY = {0, 1};
    m_axisX = {1, 0};
    m_boundsSize = size;
    const float hw = size.x / 2, hh = size.y / 2;
    m_corners[0] = {-hw, -hh};
    m_corners[1] = {hw, -hh};
    m_corners[2] = {hw, hh};
    m_corners[3] = {-hw, hh};
    m_boundsRect = {-hw, -hh, size.x, size.y};
}

// Starts from the unplaced corners each time, so repeated placements do not add up. Edge k joins
// corner k to the next one, and the modulo closes edge 3 back to corner 0.
void engOBB::PlaceEdges(const engMatrix& matrix)
{
    vec2f placed[4];
    for (int k = 0; k < 4; ++k)
        placed[k] = matrix.TransformPoint(m_corners[k]);
    for (int k = 0; k < 4; ++k)
        m_edges[k] = {placed[k], placed[(k + 1) % 4]};
}

// Needs m_edges and m_centre of the new placement, so both callers run it last. A 40 × 20 box
// turned by 90 degrees around (100, 50) gets the bounds size 20 × 40 and the rectangle (90, 30,
// 20, 40).
void engOBB::UpdateBounds()
{
    float minX = m_edges[0].from.x, maxX = minX, minY = m_edges[0].from.y, maxY = minY;
    for (const Segment& e : m_edges)
        for (const vec2f& p : {e.from, e.to})
        {
            minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
        }
    m_boundsSize = {maxX - minX, maxY - minY};
    m_boundsRect = {m_centre.x - m_boundsSize.x / 2, m_centre.y - m_boundsSize.y / 2, m_boundsSize.x, m_boundsSize.y};
}

void engOBB::SetTransform(const engTransform& transform)
{
    const engMatrix& m = transform.GetMatrix();
    PlaceEdges(m);
    m_centre = transform.GetPosition();
    m_angle = transform.GetAngle();
    m_scale = transform.GetScale();
    // Subtracting the centre takes the translation out again and leaves only the turned and scaled
    // unit axis.
    m_axisY = m.TransformPoint({0, 1}) - m_centre;
    m_axisX = m.TransformPoint({1, 0}) - m_centre;
    UpdateBounds();
}

void engOBB::SetMatrix(const engMatrix& m)
{
    PlaceEdges(m);
    m_centre = m.TransformPoint({0, 0});
    m_axisY = m.TransformPoint({0, 1}) - m_centre;
    m_axisX = m.TransformPoint({1, 0}) - m_centre;
    const float lengthX = Length(m_axisX);
    // A cosine just outside [-1, 1] from rounding is held inside it.
    const float cosine = lengthX > 0 ? std::clamp(m_axisX.x / lengthX, -1.0f, 1.0f) : 1.0f;
    // acos gives 0 to 180 only, so the sign of the axis' y picks the half turn. Rotation(270) maps
    // (1, 0) to (0, 1): acos(0) is 90, y is positive, and 360 - 90 restores 270.
    m_angle = std::acos(cosine) * kRadiansToDegrees;
    if (m_axisX.y > 0)
        m_angle = 360.0f - m_angle;
    // Lengths are never negative, so a mirroring matrix leaves no sign in the scale.
    m_scale = {lengthX, Length(m_axisY)};
    UpdateBounds();
}

void engOBB::DrawDebug(const engMatrix& matrix)
{
    for (const Segment& e : m_edges)
        engDraw::Instance()->DrawLine(matrix.TransformPoint(e.from), matrix.TransformPoint(e.to));
}

void engOBB::DrawDebug()
{
    for (const Segment& e : m_edges)
        engDraw::Instance()->DrawLine(e.from, e.to);
}

// Works from centre, angle, scale and size, not from the edges. Two rectangles are apart exactly
// when a gap shows along one of their four side directions, so one such axis is enough to answer
// false.
bool engOBB::Intersects(const engOBB& other) const
{
    struct Box
    {
        vec2f centre, axisX, axisY;
        float halfW, halfH;
    };
    auto box = [](const engOBB& b) {
        const engMatrix r = engMatrix::Rotation(b.m_angle);
        // The unit axes the rotation gives the box's local x and y.
        return Box{b.m_centre,
                   {r.m[0], r.m[3]},
                   {r.m[1], r.m[4]},
                   std::fabs(b.m_scale.x * b.m_size.x / 2),
                   std::fabs(b.m_scale.y * b.m_size.y / 2)};
    };
    const Box a = box(*this), b = box(other);
    const vec2f d = b.centre - a.centre;
    for (const vec2f& axis : {a.axisX, a.axisY, b.axisX, b.axisY})
    {
        // Half the extent of each box along the axis. Two unturned 10 × 10 boxes with centres 12
        // apart in x have 5 + 5 = 10 < 12 and are separate; at 10 apart they touch and count as
        // intersecting.
        const float ra = a.halfW * std::fabs(Dot(a.axisX, axis)) + a.halfH * std::fabs(Dot(a.axisY, axis));
        const float rb = b.halfW * std::fabs(Dot(b.axisX, axis)) + b.halfH * std::fabs(Dot(b.axisY, axis));
        if (std::fabs(Dot(d, axis)) > ra + rb)
            return false;
    }
    return true;
}

bool engOBB::IntersectsRect(const engRectf& r) const
{
    const engRectf& b = m_boundsRect;
    return b.x <= r.x + r.w && r.x <= b.x + b.w && b.y <= r.y + r.h && r.y <= b.y + b.h;
}

bool engOBB::Contains(const vec2f& p) const
{
    for (const Segment& e : m_edges)
    {
        const vec2f& a = e.from;
        const vec2f& b = e.to;
        // The cross product is positive on the inner side of an edge that runs clockwise on the
        // screen. For the top edge (-20, -10) to (20, -10) and the point (0, 0) it is 10 · 40 - 20
        // · 0 = 400. Written as a negated comparison, it also puts a point that is not a number
        // outside.
        if (!((p.y - a.y) * (b.x - a.x) - (p.x - a.x) * (b.y - a.y) > 0))
            return false;
    }
    return true;
}

bool engOBB::Contains(float x, float y) const { return Contains(vec2f(x, y)); }

bool engOBB::Contains(int x, int y) const { return Contains(static_cast<float>(x), static_cast<float>(y)); }
