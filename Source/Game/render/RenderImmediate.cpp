// The immediate drawing operations of Render: one quad at once through the engine.
#include "Source/Game/render/Render.h"

#include "Source/Game/render/RenderTextureSizes.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/render/SinDeg.h"
#include "Tarnex/src/IEngine.h"
#include "framework/engBaseObject.h"
#include "framework/engImage.h"

namespace
{
// One quad on its way to the engine: corners top-left, top-right, bottom-right, bottom-left.
struct Corners
{
    float xs[4];
    float ys[4];
};

Corners Centred(float x, float y, float width, float height)
{
    const float hw = width * 0.5f, hh = height * 0.5f;
    return {{x - hw, x + hw, x + hw, x - hw}, {y - hh, y - hh, y + hh, y + hh}};
}

Corners TopLeft(float x, float y, float width, float height)
{
    return {{x, x + width, x + width, x}, {y, y, y + height, y + height}};
}

// Turns the corners about (px, py) by the angle in degrees (nothing for 0).
void Rotate(Corners& c, float px, float py, float degrees)
{
    if (degrees == 0.0f)
        return;
    const float s = SinDeg(degrees);
    const float k = SinDeg(90.0f - degrees);
    for (int i = 0; i < 4; ++i)
    {
        const float dx = c.xs[i] - px, dy = c.ys[i] - py;
        c.xs[i] = px + dx * k + dy * s;
        c.ys[i] = py + dy * k - dx * s;
    }
}

// Half a texel of the texture on each axis; (0, 0) when its size is unknown.
vec2f HalfTexel(int32_t texture)
{
    float w = 0.0f, h = 0.0f;
    if (!RenderTextureSizes::Get(texture, w, h))
        return vec2f();
    return vec2f(0.5f / w, 0.5f / h);
}

struct TexCoords
{
    float us[4];
    float vs[4];
};

// The region from (left, top) to (right, bottom) inset by half a texel; mirror swaps left and
// right after the inset.
TexCoords Region(int32_t texture, float left, float top, float right, float bottom, bool mirror)
{
    const vec2f half = HalfTexel(texture);
    float l = left + half.x, r = right - half.x;
    const float t = top + half.y, b = bottom - half.y;
    if (mirror)
        std::swap(l, r);
    return {{l, r, r, l}, {t, t, b, b}};
}

// The engine's plain or textured quad, with the current colour or the four corner colours.
void Submit(const Corners& c, int32_t texture, const TexCoords* tex, const uint32_t* colours)
{
    IEngine* engine = engGetEngine();
    if (!engine)
        return;
    if (texture < 0)
    {
        if (colours)
            engine->DrawQuadColored(c.xs, c.ys, colours);
        else
            engine->DrawQuad(c.xs, c.ys);
    }
    else if (colours)
        engine->DrawQuadTexturedColored(c.xs, c.ys, texture, tex->us, tex->vs, colours);
    else
        engine->DrawQuadTextured(c.xs, c.ys, texture, tex->us, tex->vs);
}

// The whole texture (or a plain quad), optionally rotated about (px, py).
void SubmitWhole(Corners c, float px, float py, float rotation, bool mirror, int32_t texture, const uint32_t* colours)
{
    Rotate(c, px, py, rotation);
    if (texture < 0)
    {
        Submit(c, texture, nullptr, colours);
        return;
    }
    const TexCoords tex = Region(texture, 0.0f, 0.0f, 1.0f, 1.0f, mirror);
    Submit(c, texture, &tex, colours);
}

float ZoomOf(bool zoom) { return zoom ? Scale::GetZoom() : 1.0f; }

int32_t HandleOf(engImage* image) { return image ? image->GetHandle() : -1; }
} // namespace

void Render::DrawImageNow(float x, float y, float width, float height, bool mirror, float rotation, int32_t texture,
                          bool zoom)
{
    const float z = ZoomOf(zoom);
    x *= z, y *= z, width *= z, height *= z;
    SubmitWhole(Centred(x, y, width, height), x, y, rotation, mirror, texture, nullptr);
}

void Render::DrawImageNowPts(const vec2f& position, const vec2f& size, bool mirror, float rotation, int32_t texture,
                             bool zoom)
{
    DrawImageNow(position.x, position.y, size.x, size.y, mirror, rotation, texture, zoom);
}

void Render::DrawImageNowAt(const vec2f& position, const vec2f& size, bool mirror, float rotation, engImage* image,
                            bool zoom)
{
    DrawImageNow(position.x, position.y, size.x, size.y, mirror, rotation, HandleOf(image), zoom);
}

void Render::DrawSquareTextureNow(float x, float y, float side, int32_t texture, float rotation)
{
    DrawImageNow(x, y, side, side, false, rotation, texture, true);
}

void Render::DrawImageNowPivot(float x, float y, float pivotX, float pivotY, float width, float height, bool mirror,
                               float rotation, int32_t texture, bool zoom)
{
    const float z = ZoomOf(zoom);
    x *= z, y *= z, width *= z, height *= z, pivotX *= z, pivotY *= z;
    SubmitWhole(Centred(x, y, width, height), pivotX, pivotY, rotation, mirror, texture, nullptr);
}

void Render::DrawImageNowUV(float x, float y, float width, float height, const float us[4], const float vs[4],
                            bool mirror, float rotation, int32_t texture)
{
    const float z = Scale::GetZoom();
    x *= z, y *= z, width *= z, height *= z;
    Corners c = Centred(x, y, width, height);
    Rotate(c, x, y, rotation);
    if (texture < 0)
    {
        Submit(c, texture, nullptr, nullptr);
        return;
    }
    // Each corner moves half a texel towards the inside: left corners right, top corners down.
    const vec2f half = HalfTexel(texture);
    TexCoords tex{{us[0] + half.x, us[1] - half.x, us[2] - half.x, us[3] + half.x},
                  {vs[0] + half.y, vs[1] + half.y, vs[2] - half.y, vs[3] - half.y}};
    if (mirror)
    {
        std::swap(tex.us[0], tex.us[1]);
        std::swap(tex.us[2], tex.us[3]);
    }
    Submit(c, texture, &tex, nullptr);
}

void Render::DrawQuadNow(float x, float y, float width, float height, bool mirror, int32_t texture, bool zoom,
                         float rotation)
{
    const float z = ZoomOf(zoom);
    x *= z, y *= z, width *= z, height *= z;
    SubmitWhole(TopLeft(x, y, width, height), x + width * 0.5f, y + height * 0.5f, rotation, mirror, texture, nullptr);
}

void Render::DrawSquareNow(float x, float y, float side, int32_t texture)
{
    DrawQuadNow(x, y, side, side, false, texture, true, 0.0f);
}

void Render::DrawQuadNowImage(float x, float y, float width, float height, bool mirror, engImage* image, bool zoom,
                              float rotation)
{
    DrawQuadNow(x, y, width, height, mirror, HandleOf(image), zoom, rotation);
}

namespace
{
void DrawRegion(float x, float y, float width, float height, int32_t texture, const vec2f& start, const vec2f& end,
                bool zoom, const uint32_t* colours)
{
    const float z = ZoomOf(zoom);
    const Corners c = TopLeft(x * z, y * z, width * z, height * z);
    if (texture < 0)
    {
        Submit(c, texture, nullptr, colours);
        return;
    }
    const TexCoords tex = Region(texture, start.x, start.y, end.x, end.y, false);
    Submit(c, texture, &tex, colours);
}
} // namespace

void Render::DrawTextureRegionNowPlain(float x, float y, float width, float height, int32_t texture,
                                       const vec2f& regionStart, const vec2f& regionEnd, bool zoom)
{
    DrawRegion(x, y, width, height, texture, regionStart, regionEnd, zoom, nullptr);
}

void Render::DrawTextureRegionNow(float x, float y, float width, float height, int32_t texture,
                                  const vec2f& regionStart, const vec2f& regionEnd, bool zoom,
                                  const uint32_t colours[4])
{
    DrawRegion(x, y, width, height, texture, regionStart, regionEnd, zoom, colours);
}

void Render::DrawQuadNowColors(float x, float y, float width, float height, bool mirror, int32_t texture, bool zoom,
                               float rotation, const uint32_t colours[4])
{
    const float z = ZoomOf(zoom);
    x *= z, y *= z, width *= z, height *= z;
    SubmitWhole(TopLeft(x, y, width, height), x + width * 0.5f, y + height * 0.5f, rotation, mirror, texture, colours);
}

void Render::DrawSquareFrameNow(float x, float y, float side)
{
    IEngine* engine = engGetEngine();
    if (!engine)
        return;
    const float z = Scale::GetZoom();
    x *= z, y *= z, side *= z;
    engine->DrawLine(x, y, x + side, y);
    engine->DrawLine(x + side, y, x + side, y + side);
    engine->DrawLine(x + side, y + side, x, y + side);
    engine->DrawLine(x, y + side, x, y);
}
