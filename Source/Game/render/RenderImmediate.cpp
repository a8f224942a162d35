// The immediate drawing operations of Render: one quad at once through the engine.
#include "Source/Game/render/Render.h"

#include "Source/Game/render/RenderQuad.h"
#include "Source/Game/render/RenderTexels.h"
#include "Source/Game/render/Scale.h"
#include "Tarnex/src/IEngine.h"
#include "framework/engBaseObject.h"
#include "framework/engDraw.h"
#include "framework/engImage.h"
#include "framework/engMatrix.h"
#include "framework/engParticleEmitterRef.h"

namespace
{
// The engine's plain or textured quad, with the current colour or the four corner colours.
void Submit(const RenderQuad& q, int32_t texture, const uint32_t* colours)
{
    // The engine is looked up afresh on every call. While there is none the quad is dropped
    // without a word, and nothing is kept to be drawn later.
    IEngine* engine = engGetEngine();
    if (!engine)
        return;
    // Every negative handle counts as plain, not only -1. The plain calls never receive q.us and
    // q.vs, so callers may leave those unset for such a handle.
    if (texture < 0)
    {
        // Null colours pick the engine call that takes no colours, which then uses the current
        // drawing colour.
        if (colours)
            engine->DrawQuadColored(q.xs, q.ys, colours);
        else
            engine->DrawQuad(q.xs, q.ys);
    }
    else if (colours)
        engine->DrawQuadTexturedColored(q.xs, q.ys, texture, q.us, q.vs, colours);
    else
        engine->DrawQuadTextured(q.xs, q.ys, texture, q.us, q.vs);
}

// The whole texture (or a plain quad), rotated about (px, py); a plain quad asks no texture size.
void SubmitWhole(RenderQuad& q, float px, float py, float rotation, bool mirror, int32_t texture,
                 const uint32_t* colours)
{
    // The corners must already be set, and (px, py) must be in the same zoomed coordinates as they
    // are.
    q.Rotate(px, py, rotation);
    // With the half-texel inset, a texture 64 texels wide is sampled from u = 1/128 to 127/128. A
    // plain quad skips this step, so the mirror flag has no effect on it.
    if (texture >= 0)
        q.SetRegion(RenderTexels::HalfTexel(texture), 0.0f, 0.0f, 1.0f, 1.0f, mirror);
    Submit(q, texture, colours);
}

// A factor of 1 leaves values as they are, so callers can multiply without a branch.
float ZoomOf(bool zoom) { return zoom ? Scale::GetZoom() : 1.0f; }

// A null image becomes -1, which Submit draws as a plain quad.
int32_t HandleOf(engImage* image) { return image ? image->GetHandle() : -1; }
} // namespace

void Render::DrawImageNow(float x, float y, float width, float height, bool mirror, float rotation, int32_t texture,
                          bool zoom)
{
    const float z = ZoomOf(zoom);
    // Position and size take the same factor, so at zoom 2 a 30 by 40 picture at (10, 20) becomes
    // 60 by 80 centred on (20, 40).
    x *= z, y *= z, width *= z, height *= z;
    RenderQuad q;
    q.SetCentred(x, y, width, height);
    SubmitWhole(q, x, y, rotation, mirror, texture, nullptr);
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
    // The pivot must scale along with the picture; otherwise its distance from the centre would be
    // wrong at any zoom but 1.
    x *= z, y *= z, width *= z, height *= z, pivotX *= z, pivotY *= z;
    RenderQuad q;
    q.SetCentred(x, y, width, height);
    // A pivot away from the centre carries the picture around it as well as turning it; a pivot
    // equal to (x, y) gives the same result as DrawImageNow.
    SubmitWhole(q, pivotX, pivotY, rotation, mirror, texture, nullptr);
}

void Render::DrawImageNowUV(float x, float y, float width, float height, const float us[4], const float vs[4],
                            bool mirror, float rotation, int32_t texture)
{
    const float z = Scale::GetZoom();
    x *= z, y *= z, width *= z, height *= z;
    RenderQuad q;
    q.SetCentred(x, y, width, height);
    q.Rotate(x, y, rotation);
    // The arrays us and vs are read only in here, so they do not matter for a plain quad.
    if (texture >= 0)
    {
        // Each corner moves half a texel towards the inside: u paired along the top and the bottom
        // edge, v along the left and the right one.
        const vec2f half = RenderTexels::HalfTexel(texture);
        // The inset and the mirror swap work on these copies, which keeps the caller's arrays
        // unchanged.
        for (int i = 0; i < 4; ++i)
            q.us[i] = us[i], q.vs[i] = vs[i];
        RenderQuad::InsetTexels(q.us[0], q.us[1], half.x);
        RenderQuad::InsetTexels(q.us[3], q.us[2], half.x);
        RenderQuad::InsetTexels(q.vs[0], q.vs[3], half.y);
        RenderQuad::InsetTexels(q.vs[1], q.vs[2], half.y);
        if (mirror)
        {
            // Leaving the inset aside, u values 0.25, 0.5, 0.5, 0.25 become 0.5, 0.25, 0.25, 0.5.
            // The v values stay with their corners.
            std::swap(q.us[0], q.us[1]);
            std::swap(q.us[2], q.us[3]);
        }
    }
    Submit(q, texture, nullptr);
}

void Render::DrawQuadNow(float x, float y, float width, float height, bool mirror, int32_t texture, bool zoom,
                         float rotation)
{
    const float z = ZoomOf(zoom);
    x *= z, y *= z, width *= z, height *= z;
    RenderQuad q;
    q.SetTopLeft(x, y, width, height);
    // The centre comes from the zoomed values: x = 20 and width = 60 turn about 50. Using the
    // unzoomed size here would shift the quad as it rotates.
    SubmitWhole(q, x + width * 0.5f, y + height * 0.5f, rotation, mirror, texture, nullptr);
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
    RenderQuad q;
    q.SetTopLeft(x * z, y * z, width * z, height * z);
    // For a plain quad the region is ignored and the whole rectangle is filled.
    if (texture >= 0)
        q.SetRegion(RenderTexels::HalfTexel(texture), start.x, start.y, end.x, end.y, false);
    Submit(q, texture, colours);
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
    RenderQuad q;
    q.SetTopLeft(x, y, width, height);
    // The colours are passed on in corner order whatever the mirror flag says, so mirroring flips
    // the picture but not the shading.
    SubmitWhole(q, x + width * 0.5f, y + height * 0.5f, rotation, mirror, texture, colours);
}

void Render::DrawSquareFrameNow(float x, float y, float side)
{
    // Lines do not go through Submit, so the engine check is repeated here.
    IEngine* engine = engGetEngine();
    if (!engine)
        return;
    const float z = Scale::GetZoom();
    x *= z, y *= z, side *= z;
    // Each side starts where the last one ended, and the fourth closes the outline. At zoom 2, a
    // side of 5 at (10, 10) runs from (20, 20) to (30, 30).
    engine->DrawLine(x, y, x + side, y);
    engine->DrawLine(x + side, y, x + side, y + side);
    engine->DrawLine(x + side, y + side, x, y + side);
    engine->DrawLine(x, y + side, x, y);
}

void Render::DrawEmitterNow(const vec2f& point, float scale, bool zoomScale, engParticleEmitterRef* emitter)
{
    if (!emitter)
        return;
    const float z = Scale::GetZoom();
    // The flag governs the size only, as the point is zoomed either way. At zoom 2, scale 1.5 and
    // point (100, 50) give a move to (200, 100) and a size of 3 with the flag or 1.5 without.
    const float s = zoomScale ? scale * z : scale;
    // Scale first, then the move to the point on the screen.
    const engMatrix transform(s, 0.0f, point.x * z, 0.0f, s, point.y * z, 0.0f, 0.0f, 1.0f);
    const Color4i colour = engDraw::Instance()->GetColor();
    // Alpha is handed over as a fraction, so 51 becomes 0.2, while the tint takes the channels
    // unscaled. Both are written to the shared emitter itself, so every draw sets them again
    // rather than relying on what an earlier one left.
    emitter->SetAlpha(static_cast<float>(colour.a) / 255.0f);
    emitter->SetTint(colour.r, colour.g, colour.b);
    // Must stay between the setters and the draw, so that it works from the alpha and tint just
    // set.
    emitter->RefreshColors();
    emitter->DrawTransformed(transform);
}
