// Immediate drawing through the engine, and the nine-slice builder.
#include "framework/engDraw.h"

#include "Tarnex/src/IEngine.h"
#include "framework/engBaseObject.h"
#include "framework/engGameApp.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kTwoPi = 6.2831855f;

// Engine materials.
constexpr int kMaterialAlpha = 1;
constexpr int kMaterialAdditive = 2;
} // namespace

engDraw* engDraw::Instance()
{
    static engDraw* s_instance = new engDraw();
    return s_instance;
}

vec2i engGetScreenSize()
{
    const engGameApp* app = engGameApp::Instance();
    return app ? app->GetScreenSize() : vec2i(0, 0);
}

void engDraw::DrawLine(const vec2f& from, const vec2f& to) { DrawLine(from.x, from.y, to.x, to.y); }

void engDraw::DrawLine(float x1, float y1, float x2, float y2)
{
    // Without an engine the line is silently dropped, so the shapes built from lines need no check
    // of their own.
    if (IEngine* engine = engGetEngine())
        engine->DrawLine(x1, y1, x2, y2);
}

void engDraw::DrawCircle(const vec2f& centre, float radius, int32_t segments)
{
    if (segments < 0)
    {
        // Held inside the integer range so that the cut stays defined for any radius.
        const float n = radius * kTwoPi;
        // Radius 10 gives 62.8, cut to 62 segments of about one unit each. The bound is the
        // largest float below 2^31; the largest int32_t itself would round up to 2^31 and overflow
        // the cast. A zero, negative or NaN product gives 0 segments, and nothing is drawn.
        segments = n > 0.0f ? static_cast<int32_t>(std::min(n, 2147483520.0f)) : 0;
    }
    vec2f previous(centre.x + radius, centre.y);
    for (int32_t i = 1; i <= segments; ++i)
    {
        // The last step, i equal to segments, reaches the full turn and closes the outline on its
        // starting point, up to rounding.
        const float a = kTwoPi / static_cast<float>(segments) * static_cast<float>(i);
        const vec2f next(centre.x + radius * std::cos(a), centre.y + radius * std::sin(a));
        DrawLine(previous, next);
        previous = next;
    }
}

void engDraw::DrawRect(const engRectf& rect, bool filled) { DrawRect(rect.x, rect.y, rect.w, rect.h, filled); }

void engDraw::DrawRect(int32_t x, int32_t y, int32_t w, int32_t h, bool filled)
{
    // The casts select the float overload; integer arguments would call this overload again
    // without end.
    DrawRect(static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h), filled);
}

void engDraw::DrawRect(float x, float y, float w, float h, bool filled)
{
    if (filled)
    {
        DrawQuad(engQuad(x, y, w, h));
        return;
    }
    DrawLine(x, y, x + w, y);
    DrawLine(x + w, y, x + w, y + h);
    DrawLine(x + w, y + h, x, y + h);
    DrawLine(x, y + h, x, y);
}

void engDraw::FillScreen()
{
    const vec2i size = engGetScreenSize();
    DrawRect(0, 0, size.x, size.y, true);
}

void engDraw::DrawQuad(const engQuad& quad)
{
    IEngine* engine = engGetEngine();
    if (!engine)
        return;
    // The engine takes one array per coordinate, so the corners are regrouped here in their stored
    // order.
    const engVertex* c = quad.corners;
    const float xs[4] = {c[0].x, c[1].x, c[2].x, c[3].x};
    const float ys[4] = {c[0].y, c[1].y, c[2].y, c[3].y};
    if (quad.image < 0)
    {
        engine->DrawQuad(xs, ys);
        return;
    }
    const float us[4] = {c[0].u, c[1].u, c[2].u, c[3].u};
    const float vs[4] = {c[0].v, c[1].v, c[2].v, c[3].v};
    engine->DrawQuadTextured(xs, ys, quad.image, us, vs);
}

void engDraw::DrawColoredQuad(const engColoredQuad& quad)
{
    SetColor(quad.color);
    // Drawing goes through the engQuad base, which knows nothing of the colour, so the colour must
    // already be set on the engine.
    DrawQuad(quad);
}

void engDraw::DrawQuads(std::span<const engQuad> quads)
{
    for (const engQuad& quad : quads)
        DrawQuad(quad);
}

void engDraw::DrawColoredQuads(std::span<const engColoredQuad> quads)
{
    for (const engColoredQuad& quad : quads)
        DrawColoredQuad(quad);
}

void engDraw::DrawTriangle(const engTriangle& triangle)
{
    IEngine* engine = engGetEngine();
    if (!engine)
        return;
    const engVertex* c = triangle.corners;
    const float xs[3] = {c[0].x, c[1].x, c[2].x};
    const float ys[3] = {c[0].y, c[1].y, c[2].y};
    if (triangle.image < 0)
    {
        engine->DrawTriangle(xs, ys);
        return;
    }
    const float us[3] = {c[0].u, c[1].u, c[2].u};
    const float vs[3] = {c[0].v, c[1].v, c[2].v};
    engine->DrawTriangleTextured(xs, ys, triangle.image, us, vs);
}

void engDraw::DrawColoredTriangles(std::span<const engColoredTriangle> triangles)
{
    for (const engColoredTriangle& triangle : triangles)
    {
        // The last triangle's colour stays current after the loop; an empty span leaves the
        // engine's colour as it was.
        SetColor(triangle.color);
        DrawTriangle(triangle);
    }
}

void engDraw::AddRectQuad(const vec2f& position, const vec2f& size, const vec2f& sourcePosition,
                          const vec2f& sourceSize, const vec2f& textureSize, std::vector<engQuad>& quads)
{
    // Source positions and sizes are in texels and are divided down to texture coordinates: x 16
    // and width 8 in a texture 64 wide give u from 0.25 to 0.375. Both texture dimensions must be
    // nonzero.
    quads.emplace_back(position.x, position.y, size.x, size.y, -1, sourcePosition.x / textureSize.x,
                       sourcePosition.y / textureSize.y, (sourcePosition.x + sourceSize.x) / textureSize.x,
                       (sourcePosition.y + sourceSize.y) / textureSize.y);
    quads.back().image = -1;
}

namespace
{
// Tiles of size tile that cover length; 0 when there is nothing to cover or no tile to cover it
// with, -1 when more than limit would be needed.
int64_t TileCount(float length, int32_t tile, int64_t limit)
{
    // The comparison is negated so that a NaN length also counts as nothing to cover.
    if (!(length > 0.0f) || tile <= 0)
        return 0;
    // Rounded up so that a partial tile counts: length 50 with tiles of 16 is 3.125, so 4. The
    // limit is tested while the count is still a double, so a huge length never reaches the
    // integer cast.
    const double n = std::ceil(static_cast<double>(length) / static_cast<double>(tile));
    return n > static_cast<double>(limit) ? -1 : static_cast<int64_t>(n);
}
} // namespace

bool engDraw::BuildNineSlice(int32_t image, const engNineSlice& s, const vec2f& size, std::vector<engQuad>& quads)
{
    IEngine* engine = engGetEngine();
    int32_t tw = 0, th = 0;
    if (!engine || !engine->GetImageSize(image, &tw, &th))
        return false;
    const vec2f texture(static_cast<float>(tw), static_cast<float>(th));
    const float W = size.x, H = size.y;
    const float L = static_cast<float>(s.left), T = static_cast<float>(s.top);
    const float CW = static_cast<float>(s.centreW), CH = static_cast<float>(s.centreH);
    const float R = static_cast<float>(s.right), B = static_cast<float>(s.bottom);
    // The middle is what the fixed borders leave over: width 100 with borders of 10 and 10 gives
    // 80. When the borders fill the target or exceed it, the middle is zero or negative and the
    // edges and centre along that axis are dropped, while corners keep their full size.
    const float MW = W - L - R, MH = H - T - B;
    // Every piece is placed from the target's top-left corner and shifted by these offsets, which
    // puts the target's centre on (0, 0).
    const float left = -W / 2, top = -H / 2;
    const bool hasTop = (s.parts & engNineSlice::kTop) != 0, hasBottom = (s.parts & engNineSlice::kBottom) != 0;
    const bool hasLeft = (s.parts & engNineSlice::kLeft) != 0, hasRight = (s.parts & engNineSlice::kRight) != 0;
    const bool hasCentre = (s.parts & engNineSlice::kCentre) != 0;
    const bool wide = MW > 0, tall = MH > 0;

    // Tiling is counted before anything is appended, so that a refused frame adds nothing.
    int64_t columns = 1, rows = 1;
    if (!s.stretch)
    {
        columns = TileCount(MW, s.centreW, kMaxNineSliceQuads);
        rows = TileCount(MH, s.centreH, kMaxNineSliceQuads);
        // Either axis over the limit refuses the frame, even if no requested piece would tile
        // along it.
        if (columns < 0 || rows < 0)
            return false;
        // With all parts, 4 columns and 3 rows this is 4 + 4 + 3 + 3 + 12 = 26. Corners are not
        // counted. Both factors are at most 65536 here, so the product fits in 64 bits.
        const int64_t tiles = (hasTop && wide ? columns : 0) + (hasBottom && wide ? columns : 0) +
                              (hasLeft && tall ? rows : 0) + (hasRight && tall ? rows : 0) +
                              (hasCentre && wide && tall ? columns * rows : 0);
        if (tiles > kMaxNineSliceQuads)
            return false;
    }

    auto add = [&](float x, float y, float w, float h, float sx, float sy, float sw, float sh) {
        AddRectQuad({x, y}, {w, h}, {sx, sy}, {sw, sh}, texture, quads);
    };
    // A partial last tile takes the matching part of the source from its start.
    auto tileW = [&](int64_t i) { return std::min(MW - static_cast<float>(i) * CW, CW); };
    // For a middle 50 high and tiles of 16, rows 0 to 2 are 16 high and row 3 gets 50 - 48 = 2.
    // The same height is used for the target and the source, so a cut tile keeps its scale.
    auto tileH = [&](int64_t j) { return std::min(MH - static_cast<float>(j) * CH, CH); };
    // An edge along x (top or bottom) from source row sy of height sh, drawn at y with height h.
    auto edgeX = [&](float y, float h, float sy, float sh) {
        // One quad spreads the whole centre width of the source over the middle; the tile count is
        // not used.
        if (s.stretch)
            return add(L + left, y, MW, h, L, sy, CW, sh);
        for (int64_t i = 0; i < columns; ++i)
            add(L + left + static_cast<float>(i) * CW, y, tileW(i), h, L, sy, tileW(i), sh);
    };
    // An edge along y (left or right) from source column sx of width sw, drawn at x with width w.
    auto edgeY = [&](float x, float w, float sx, float sw) {
        if (s.stretch)
            return add(x, T + top, w, MH, sx, T, sw, CH);
        for (int64_t j = 0; j < rows; ++j)
            add(x, T + top + static_cast<float>(j) * CH, w, tileH(j), sx, T, sw, tileH(j));
    };

    // Either bit is enough here and for the top-right corner, so a top edge asked for alone still
    // gets both of its ends.
    if (hasTop || hasLeft)
        add(left, top, L, T, 0, 0, L, T);
    if (hasTop && wide)
        edgeX(top, T, 0, T);
    // For width 100 and a right border of 10 the corner starts at 100 - 10 - 50 = 40 and ends at
    // 50, the target's right side.
    if (hasTop || hasRight)
        add(W - R + left, top, R, T, L + CW, 0, R, T);
    if (hasLeft && tall)
        edgeY(left, L, 0, L);
    // Tiles are appended row by row, left to right, each restarting at the source's centre origin
    // (L, T).
    if (hasCentre && wide && tall)
    {
        if (s.stretch)
            add(L + left, T + top, MW, MH, L, T, CW, CH);
        else
            for (int64_t j = 0; j < rows; ++j)
                for (int64_t i = 0; i < columns; ++i)
                    add(L + left + static_cast<float>(i) * CW, T + top + static_cast<float>(j) * CH, tileW(i), tileH(j),
                        L, T, tileW(i), tileH(j));
    }
    if (hasRight && tall)
        edgeY(W - R + left, R, L + CW, R);
    if (hasBottom || hasLeft)
        add(left, H - B + top, L, B, 0, T + CH, L, B);
    // The bottom strip of the source starts below the top border and the centre: with 8 and 16
    // that is row 24.
    if (hasBottom && wide)
        edgeX(H - B + top, B, T + CH, B);
    if (hasBottom && hasRight)
        add(W - R + left, H - B + top, R, B, L + CW, T + CH, R, B);
    return true;
}

void engDraw::SetColor(const Color4i& c) { SetColorRGBA(c.r, c.g, c.b, c.a); }

void engDraw::SetColor(const Color3i& c, int32_t alpha) { SetColorRGBA(c.r, c.g, c.b, alpha); }

void engDraw::SetColorRGBA(int32_t red, int32_t green, int32_t blue, int32_t alpha)
{
    if (IEngine* engine = engGetEngine())
        engine->SetColor(red, green, blue, alpha);
}

Color4i engDraw::GetColor()
{
    // Without an engine the result is these zeros, a fully transparent black, not the opaque white
    // that coloured items start with.
    uint8_t r = 0, g = 0, b = 0, a = 0;
    if (IEngine* engine = engGetEngine())
        engine->GetColor(&r, &g, &b, &a);
    return {r, g, b, a};
}

void engDraw::SetAdditive(bool on)
{
    // The material stays set for all later drawing, so switch it off again after additive work.
    if (IEngine* engine = engGetEngine())
        engine->SetMaterial(on ? kMaterialAdditive : kMaterialAlpha);
}

void engDraw::SetClipRect(const engRecti& rect) { SetClipRect(rect.x, rect.y, rect.w, rect.h); }

void engDraw::SetClipRect(int32_t x, int32_t y, int32_t w, int32_t h)
{
    if (IEngine* engine = engGetEngine())
        engine->SetClipRect(x, y, w, h);
}

void engDraw::ClearClipRect() { SetClipRect(0, 0, 0, 0); }

bool engDraw::IsWindowed()
{
    IEngine* engine = engGetEngine();
    if (!engine)
        return true;
    // Preset to windowed, which is also the answer if the engine leaves the value untouched.
    int windowed = 1;
    engine->GetVideoMode(nullptr, nullptr, &windowed);
    return windowed != 0;
}
