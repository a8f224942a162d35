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
    // RenderTexels::HalfTexel); mirror swaps left and right after the inset.
    void SetRegion(const vec2f& half, float left, float top, float right, float bottom, bool mirror)
    {
        float l = left + half.x, r = right - half.x;
        const float t = top + half.y, b = bottom - half.y;
        if (mirror)
            std::swap(l, r);
        us[0] = us[3] = l, us[1] = us[2] = r;
        vs[0] = vs[1] = t, vs[2] = vs[3] = b;
    }
};
