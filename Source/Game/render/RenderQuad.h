// One quad on its way to the engine: corners top-left, top-right, bottom-right, bottom-left, and
// their texture coordinates. The immediate drawing and the draw layers build quads alike.
#pragma once

#include "Source/Game/render/SinDeg.h"
#include "core/Vec2.h"

#include <utility>

struct RenderQuad
{
    float xs[4];
    float ys[4];
    float us[4];
    float vs[4];

    void SetCentred(float x, float y, float width, float height)
    {
        const float hw = width * 0.5f, hh = height * 0.5f;
        xs[0] = xs[3] = x - hw, xs[1] = xs[2] = x + hw;
        ys[0] = ys[1] = y - hh, ys[2] = ys[3] = y + hh;
    }
    void SetTopLeft(float x, float y, float width, float height)
    {
        xs[0] = xs[3] = x, xs[1] = xs[2] = x + width;
        ys[0] = ys[1] = y, ys[2] = ys[3] = y + height;
    }
    // Turns the corners about (px, py) by the angle in degrees (nothing for 0).
    void Rotate(float px, float py, float degrees)
    {
        if (degrees == 0.0f)
            return;
        const float s = SinDeg(degrees);
        const float k = SinDeg(90.0f - degrees);
        for (int i = 0; i < 4; ++i)
        {
            const float dx = xs[i] - px, dy = ys[i] - py;
            xs[i] = px + dx * k + dy * s;
            ys[i] = py + dy * k - dx * s;
        }
    }
    // The texture's region from (left, top) to (right, bottom), inset by half a texel (see
    // InsetTexels); mirror swaps left and right after the inset.
    void SetRegion(const vec2f& half, float left, float top, float right, float bottom, bool mirror)
    {
        InsetTexels(left, right, half.x);
        InsetTexels(top, bottom, half.y);
        if (mirror)
            std::swap(left, right);
        us[0] = us[3] = left, us[1] = us[2] = right;
        vs[0] = vs[1] = top, vs[2] = vs[3] = bottom;
    }

    // One axis of a texture region, from one edge to the other (either way round: a mirrored
    // region runs from its right edge to its left), moved half a texel towards its inside, so
    // that neighbouring tiles of a picture do not bleed into it, and kept inside the texture, at
    // least half a texel from its edges: the renderer refuses coordinates outside 0..1, and a
    // region made from positions and sizes (a strip cut at the horizon, a tile at a picture's
    // edge) may reach a little past them. A region narrower than a texel shows the texel at its
    // middle. half is 0.5 / the texture's size on the axis (0 when it is not known).
    [[gnu::always_inline]] static void InsetTexels(float& from, float& to, float half)
    {
        // The usual region: left to right, inside the texture, wider than a texel.
        if (from >= 0.0f && to <= 1.0f && to - from >= half + half) [[likely]]
        {
            from += half, to -= half;
            return;
        }
        const bool forward = !(to < from);
        float near = forward ? from : to, far = forward ? to : from;
        near += half, far -= half;
        if (far < near) [[unlikely]]
            near = far = (from + to) * 0.5f;
        // Written so that a coordinate that is not a number becomes the low edge.
        const float low = half < 0.5f ? half : 0.5f, high = 1.0f - low;
        near = !(near >= low) ? low : (near > high ? high : near);
        far = !(far >= low) ? low : (far > high ? high : far);
        from = forward ? near : far;
        to = forward ? far : near;
    }
};
