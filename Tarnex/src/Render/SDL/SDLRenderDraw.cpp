// Drawing the render system's geometry: vertices to the screen, triangles clipped on the
// processor, and on the software renderer screen-aligned rectangles through its blitters.
#include "Tarnex/portable/Color.h"
#include "Tarnex/src/Render/RenderLog.h"
#include "Tarnex/src/Render/SDL/SDLRenderDevice.h"
#include "Tarnex/src/Render/SDL/SDLRenderSystem.h"
#include "Tarnex/src/Render/SDL/SDLTexture.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace Tarnex
{
namespace
{
// Signed distance of a vertex inside one edge of the clip rectangle (left, right, top, bottom).
float EdgeDistance(const float* v, int edge, const float bounds[4])
{
    switch (edge)
    {
    case 0: return v[0] - bounds[0];
    case 1: return bounds[2] - v[0];
    case 2: return v[1] - bounds[1];
    default: return bounds[3] - v[1];
    }
}
} // namespace

SDLRenderSystem::ScreenVertex SDLRenderSystem::Lerp(const ScreenVertex& a, const ScreenVertex& b, float t)
{
    auto mix = [t](uint8_t p, uint8_t q) { return uint8_t(std::lround(p + (float(q) - float(p)) * t)); };
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, mix(a.r, b.r),         mix(a.g, b.g),
            mix(a.b, b.b),         mix(a.a, b.a),         a.u + (b.u - a.u) * t, a.v + (b.v - a.v) * t};
}

void SDLRenderSystem::ClipTriangles(size_t first, size_t last, float x0, float y0, float x1, float y1)
{
    const float bounds[4] = {x0, y0, x1, y1};
    m_clippedIndices.clear();
    for (size_t t = first; t + 3 <= last; t += 3)
    {
        const int corners[3] = {m_screenIndices[t], m_screenIndices[t + 1], m_screenIndices[t + 2]};
        bool inside = true, outside = false;
        for (int edge = 0; edge < 4; ++edge)
        {
            int out = 0;
            for (int corner : corners)
                out += EdgeDistance(&m_screenVertices[size_t(corner)].x, edge, bounds) < 0 ? 1 : 0;
            inside = inside && out == 0;
            outside = outside || out == 3;
        }
        if (outside)
            continue;
        if (inside)
        {
            m_clippedIndices.insert(m_clippedIndices.end(), corners, corners + 3);
            continue;
        }
        // Sutherland-Hodgman against the four edges; a triangle gains at most one corner per edge.
        ScreenVertex polygon[7], next[7];
        int count = 3;
        for (int i = 0; i < 3; ++i)
            polygon[i] = m_screenVertices[size_t(corners[i])];
        for (int edge = 0; edge < 4 && count >= 3; ++edge)
        {
            int kept = 0;
            for (int i = 0; i < count; ++i)
            {
                const ScreenVertex& a = polygon[i];
                const ScreenVertex& b = polygon[(i + 1) % count];
                const float da = EdgeDistance(&a.x, edge, bounds), db = EdgeDistance(&b.x, edge, bounds);
                if (da >= 0)
                    next[kept++] = a;
                if ((da >= 0) != (db >= 0))
                    next[kept++] = Lerp(a, b, da / (da - db));
            }
            count = kept;
            std::copy(next, next + kept, polygon);
        }
        if (count < 3)
            continue;
        const int base = int(m_screenVertices.size());
        m_screenVertices.insert(m_screenVertices.end(), polygon, polygon + count);
        for (int i = 1; i + 1 < count; ++i)
            m_clippedIndices.insert(m_clippedIndices.end(), {base, base + i, base + i + 1});
    }
}

bool SDLRenderSystem::DrawTriangles(size_t first, size_t last, SDL_Texture* texture, const int clip[4])
{
    // Clipping only feeds the renderer's filling: a run drawn without pixels needs neither.
    if (first >= last || !m_fillsPixels)
        return true;
    ClipTriangles(first, last, float(clip[0]), float(clip[1]), float(clip[0] + clip[2]), float(clip[1] + clip[3]));
    if (m_clippedIndices.empty())
        return true;
    if (SDL_RenderGeometry(m_device->Renderer(), texture, reinterpret_cast<const SDL_Vertex*>(m_screenVertices.data()),
                           int(m_screenVertices.size()), m_clippedIndices.data(), int(m_clippedIndices.size())) != 0)
    {
        RenderLogLine(m_logger, kLogError, "Submit", SDL_GetError());
        return false;
    }
    return true;
}

namespace
{
// The pixel column (or row) where a triangle edge at this screen coordinate starts covering, as
// the software renderer's triangle filler decides it: the coordinate cut to half pixels toward
// zero, and a pixel covered when its centre lies on or after the edge.
int SoftwareEdge(float coordinate) { return int(std::ceil(std::trunc(coordinate * 2.0f) * 0.5f - 0.5f)); }

// The texels a span of texture coordinates (in texels) shows: from whole texel to whole texel,
// or inset by half a texel at both ends (as atlas pictures are drawn, so that no neighbour bleeds
// in), which under nearest sampling shows the same texels.
bool TexelSpan(float from, float to, int& first, int& end)
{
    auto near = [](float value, float target) { return std::fabs(value - target) <= 0.01f; };
    if (!(to - from >= 1.0f) || !(std::fabs(from) < 65536.0f && std::fabs(to) < 65536.0f))
        return false;
    const float a = std::round(from), b = std::round(to);
    if (near(from, a) && near(to, b))
    {
        first = int(a);
        end = int(b);
        return true;
    }
    const float ha = std::floor(from), hb = std::ceil(to);
    if (near(from, ha + 0.5f) && near(to, hb - 0.5f))
    {
        first = int(ha);
        end = int(hb);
        return true;
    }
    return false;
}
} // namespace

bool SDLRenderSystem::AsRectangle(const int* pair, const int clip[4], int textureWidth, int textureHeight,
                                  bool textured, RectangleDraw& out) const
{
    const ScreenVertex* v[6];
    for (int k = 0; k < 6; ++k)
        v[k] = &m_screenVertices[size_t(pair[k])];
    const ScreenVertex& first = *v[0];
    float xmin = first.x, xmax = first.x, ymin = first.y, ymax = first.y;
    for (const ScreenVertex* p : v)
    {
        if (p->r != first.r || p->g != first.g || p->b != first.b || p->a != first.a)
            return false;
        xmin = std::min(xmin, p->x);
        xmax = std::max(xmax, p->x);
        ymin = std::min(ymin, p->y);
        ymax = std::max(ymax, p->y);
    }
    // Corners numbered 0 top left, 1 top right, 2 bottom left, 3 bottom right; every vertex sits
    // on one, and the texture coordinates follow the axes (u by column, v by row).
    constexpr float kSame = 1.0f / 1024.0f, kSameTexture = 1.0e-6f;
    if (!(xmax - xmin > kSame && ymax - ymin > kSame))
        return false;
    float uAt[2] = {}, vAt[2] = {};
    bool uSeen[2] = {}, vSeen[2] = {};
    int covered[2] = {};
    for (int k = 0; k < 6; ++k)
    {
        const ScreenVertex& p = *v[k];
        const int column = std::fabs(p.x - xmin) < kSame ? 0 : std::fabs(p.x - xmax) < kSame ? 1 : -1;
        const int row = std::fabs(p.y - ymin) < kSame ? 0 : std::fabs(p.y - ymax) < kSame ? 1 : -1;
        if (column < 0 || row < 0)
            return false;
        if (uSeen[column] && std::fabs(p.u - uAt[column]) > kSameTexture)
            return false;
        if (vSeen[row] && std::fabs(p.v - vAt[row]) > kSameTexture)
            return false;
        uAt[column] = p.u;
        vAt[row] = p.v;
        uSeen[column] = vSeen[row] = true;
        covered[k / 3] |= 1 << (row * 2 + column);
    }
    // Each triangle holds three corners and the two leave out opposite ones, so together they
    // cover the rectangle once.
    auto corners = [](int mask) { return (mask & 1) + (mask >> 1 & 1) + (mask >> 2 & 1) + (mask >> 3 & 1); };
    if (corners(covered[0]) != 3 || corners(covered[1]) != 3)
        return false;
    const int missing = (15 & ~covered[0]) | (15 & ~covered[1]);
    if (missing != 0b1001 && missing != 0b0110)
        return false;

    int x0 = SoftwareEdge(xmin), x1 = SoftwareEdge(xmax), y0 = SoftwareEdge(ymin), y1 = SoftwareEdge(ymax);
    if (x1 <= x0 || y1 <= y0)
        return false;
    int src[4] = {0, 0, 0, 0};
    if (textured)
    {
        // A mirrored rectangle, or one reaching past its texture (a repeat), stays on triangles.
        if (!(uAt[0] < uAt[1] && vAt[0] < vAt[1]))
            return false;
        int sx0, sx1, sy0, sy1;
        if (!TexelSpan(uAt[0] * float(textureWidth), uAt[1] * float(textureWidth), sx0, sx1) ||
            !TexelSpan(vAt[0] * float(textureHeight), vAt[1] * float(textureHeight), sy0, sy1))
            return false;
        if (sx0 < 0 || sy0 < 0 || sx1 > textureWidth || sy1 > textureHeight)
            return false;
        src[0] = sx0;
        src[1] = sy0;
        src[2] = sx1 - sx0;
        src[3] = sy1 - sy0;
    }
    const int cx0 = clip[0], cy0 = clip[1], cx1 = clip[0] + clip[2], cy1 = clip[1] + clip[3];
    if (x0 < cx0 || y0 < cy0 || x1 > cx1 || y1 > cy1)
    {
        // Cut by the clip: only an unscaled copy keeps its texels when cut.
        if (textured && (src[2] != x1 - x0 || src[3] != y1 - y0))
            return false;
        const int nx0 = std::max(x0, cx0), ny0 = std::max(y0, cy0);
        const int nx1 = std::min(x1, cx1), ny1 = std::min(y1, cy1);
        if (nx1 <= nx0 || ny1 <= ny0)
            return false;
        src[0] += nx0 - x0;
        src[1] += ny0 - y0;
        src[2] = nx1 - nx0;
        src[3] = ny1 - ny0;
        x0 = nx0;
        y0 = ny0;
        x1 = nx1;
        y1 = ny1;
    }
    out = {{x0, y0, x1 - x0, y1 - y0}, {src[0], src[1], src[2], src[3]}, first.r, first.g, first.b, first.a};
    return true;
}

void SDLRenderSystem::Draw(bool textured)
{
    const RenderVertex* vertices = nullptr;
    const uint16_t* indices = nullptr;
    int vertexCount = 0, indexCount = 0;
    if (!GatherGeometry(vertices, vertexCount, indices, indexCount))
        return;
    int cx, cy, cw, ch;
    if (!ClipRect(cx, cy, cw, ch))
        return;

    SDL_Renderer* renderer = m_device->Renderer();
    // Lines and points use the renderer's clip rectangle; triangles are clipped on the CPU,
    // since the software renderer draws no textured geometry under a clip rectangle that does
    // not start at the origin.
    const SDL_Rect clip{cx, cy, cw, ch};
    SDL_RenderSetClipRect(renderer, &clip);
    const auto blend = SDL_BlendMode(ResolveBlendMode(m_state.srcBlend, m_state.dstBlend));

    // Model, view and projection on the CPU, then clip space onto the view's rectangle.
    const Matrix4 mvp = m_model * m_frameViewProjection;
    const float halfW = m_resolution.width * 0.5f, halfH = m_resolution.height * 0.5f;
    const auto toScreen = [&](const RenderVertex& v) {
        const float in[4] = {v.x, v.y, v.z, 1.0f};
        float out[4];
        mvp.Transform(in, out);
        const float w = out[3] != 0.0f ? out[3] : 1.0f;
        const Color c = Color::FromStored(v.color);
        return ScreenVertex{(out[0] / w + 1.0f) * halfW, (1.0f - out[1] / w) * halfH, c.r, c.g, c.b, c.a, v.u, v.v};
    };
    const int topology = m_state.topology;
    const bool triangleTopology = topology == kTopologyTriangleList || topology == kTopologyTriangleStrip;
    // Triangles drawn without pixels (and not as a wireframe) read nothing of their screen
    // vertices but whether the transform left them finite, which is all the statistics count.
    const bool onlyFinite = !m_fillsPixels && triangleTopology && !(m_frameDebugFlags & kDebugWireframe);
    if (onlyFinite)
    {
        // With an affine matrix (last column 0, 0, 0, 1) and every number bounded by 1e15, a
        // vertex bounded by it lands at a finite point: each product stays under 1e30, w is 1, and
        // the view's half size (bounded by 1e6) keeps the result under 4e36. Any other vertex is
        // transformed and looked at.
        constexpr float kBound = 1.0e15f, kHalfBound = 1.0e6f;
        bool bounded = mvp.m[3] == 0.0f && mvp.m[7] == 0.0f && mvp.m[11] == 0.0f && mvp.m[15] == 1.0f &&
                       std::fabs(halfW) <= kHalfBound && std::fabs(halfH) <= kHalfBound;
        for (float entry : mvp.m)
            bounded = bounded && std::fabs(entry) <= kBound;
        m_finiteVertices.resize(size_t(vertexCount));
        for (int i = 0; i < vertexCount; ++i)
        {
            const RenderVertex& v = vertices[i];
            bool finite = bounded && std::fabs(v.x) <= kBound && std::fabs(v.y) <= kBound && std::fabs(v.z) <= kBound;
            if (!finite)
            {
                const ScreenVertex p = toScreen(v);
                finite = std::isfinite(p.x) && std::isfinite(p.y);
            }
            m_finiteVertices[size_t(i)] = finite ? 1 : 0;
        }
    }
    else
    {
        m_screenVertices.resize(size_t(vertexCount));
        for (int i = 0; i < vertexCount; ++i)
            m_screenVertices[size_t(i)] = toScreen(vertices[i]);
    }

    // The primitive list as vertex numbers; numbers past the vertices, and vertices that the
    // transform sent to infinity, are dropped with their primitives.
    m_screenIndices.clear();
    const int count = indices ? indexCount : vertexCount;
    auto at = [&](int i) { return indices ? int(indices[i]) : i; };
    auto valid = [&](int n) {
        if (n >= vertexCount)
            return false;
        if (onlyFinite)
            return m_finiteVertices[size_t(n)] != 0;
        return std::isfinite(m_screenVertices[size_t(n)].x) && std::isfinite(m_screenVertices[size_t(n)].y);
    };
    if (triangleTopology)
    {
        const bool strip = topology == kTopologyTriangleStrip;
        int triangles = 0;
        for (int i = 0; i + 2 < count; i += strip ? 1 : 3)
        {
            const int a = at(i), b = at(i + 1), c = at(i + 2);
            if (!valid(a) || !valid(b) || !valid(c))
                continue;
            ++triangles;
            // The list of kept triangles only feeds the filling.
            if (!onlyFinite)
                m_screenIndices.insert(m_screenIndices.end(), {a, b, c});
        }
        if (triangles == 0)
            return;
        const int clipRect[4] = {cx, cy, cw, ch};
        if (m_frameDebugFlags & kDebugWireframe)
        {
            ClipTriangles(0, m_screenIndices.size(), float(cx), float(cy), float(cx + cw), float(cy + ch));
            SDL_SetRenderDrawBlendMode(renderer, blend);
            for (size_t t = 0; t < m_clippedIndices.size(); t += 3)
                for (int e = 0; e < 3; ++e)
                {
                    const ScreenVertex& p = m_screenVertices[size_t(m_clippedIndices[t + size_t(e)])];
                    const ScreenVertex& q = m_screenVertices[size_t(m_clippedIndices[t + size_t((e + 1) % 3)])];
                    SDL_SetRenderDrawColor(renderer, p.r, p.g, p.b, p.a);
                    if (m_fillsPixels)
                        SDL_RenderDrawLineF(renderer, p.x, p.y, q.x, q.y);
                }
        }
        else
        {
            SDL_Texture* texture = textured && m_texture ? m_texture->Handle() : nullptr;
            const bool plain = texture == nullptr;
            // The software renderer blends untextured geometry in one fixed way whatever the
            // mode; a white texture gives the same colours through the textured path, which
            // honours every mode.
            if (!texture)
                texture = WhiteTexture();
            if (texture)
                SDL_SetTextureBlendMode(texture, blend);
            else
                SDL_SetRenderDrawBlendMode(renderer, blend);
            SDL_RenderSetClipRect(renderer, nullptr);
            int textureWidth = 0, textureHeight = 0;
            // (Rectangles only choose how the pixels are filled: none in a run drawn without them.)
            const bool rectangles =
                m_fillsPixels && m_rectanglesAsCopies && texture &&
                (plain || SDL_QueryTexture(texture, nullptr, nullptr, &textureWidth, &textureHeight) == 0);
            // Runs of triangles go to the renderer as one batch; a rectangle between them is
            // copied or filled in its place in the order, so overlaps keep their order.
            size_t pending = 0;
            const size_t end = m_screenIndices.size();
            for (size_t t = 0; rectangles && t + 6 <= end;)
            {
                RectangleDraw rect;
                if (!AsRectangle(&m_screenIndices[t], clipRect, textureWidth, textureHeight, !plain, rect))
                {
                    t += 3;
                    continue;
                }
                if (!DrawTriangles(pending, t, texture, clipRect))
                    return;
                const SDL_Rect dst{rect.dst[0], rect.dst[1], rect.dst[2], rect.dst[3]};
                if (plain)
                {
                    SDL_SetRenderDrawBlendMode(renderer, blend);
                    SDL_SetRenderDrawColor(renderer, rect.r, rect.g, rect.b, rect.a);
                    SDL_RenderFillRect(renderer, &dst);
                }
                else if (rect.a != 0 || blend != SDL_BLENDMODE_BLEND)
                {
                    // (A picture blended at alpha 0 leaves every pixel as it was: it is not copied.)
                    const SDL_Rect src{rect.src[0], rect.src[1], rect.src[2], rect.src[3]};
                    SDL_SetTextureColorMod(texture, rect.r, rect.g, rect.b);
                    SDL_SetTextureAlphaMod(texture, rect.a);
                    // An opaque picture at full alpha covers what lies beneath as blending would
                    // (source colour, alpha 255): the copy without blending gives those pixels
                    // without blending each one.
                    const bool covers = blend == SDL_BLENDMODE_BLEND && rect.a == 255 && m_texture->IsOpaque();
                    if (covers)
                        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
                    SDL_RenderCopy(renderer, texture, &src, &dst);
                    if (covers)
                        SDL_SetTextureBlendMode(texture, blend);
                    SDL_SetTextureColorMod(texture, 255, 255, 255);
                    SDL_SetTextureAlphaMod(texture, 255);
                }
                t += 6;
                pending = t;
            }
            if (!DrawTriangles(pending, end, texture, clipRect))
                return;
        }
        m_frameStats.triangles += uint32_t(triangles);
    }
    else if (topology == kTopologyLineList || topology == kTopologyLineStrip)
    {
        // Lines and points carry the vertex colour only.
        SDL_SetRenderDrawBlendMode(renderer, blend);
        const bool strip = topology == kTopologyLineStrip;
        uint32_t lines = 0;
        for (int i = 0; i + 1 < count; i += strip ? 1 : 2)
        {
            const int a = at(i), b = at(i + 1);
            if (!valid(a) || !valid(b))
                continue;
            const ScreenVertex& p = m_screenVertices[size_t(a)];
            const ScreenVertex& q = m_screenVertices[size_t(b)];
            SDL_SetRenderDrawColor(renderer, p.r, p.g, p.b, p.a);
            if (m_fillsPixels)
                SDL_RenderDrawLineF(renderer, p.x, p.y, q.x, q.y);
            ++lines;
        }
        if (lines == 0)
            return;
        m_frameStats.lines += lines;
    }
    else
    {
        SDL_SetRenderDrawBlendMode(renderer, blend);
        uint32_t points = 0;
        for (int i = 0; i < count; ++i)
        {
            const int a = at(i);
            if (!valid(a))
                continue;
            const ScreenVertex& p = m_screenVertices[size_t(a)];
            SDL_SetRenderDrawColor(renderer, p.r, p.g, p.b, p.a);
            if (m_fillsPixels)
                SDL_RenderDrawPointF(renderer, p.x, p.y);
            ++points;
        }
        if (points == 0)
            return;
        m_frameStats.points += points;
    }
    ++m_frameStats.drawCalls;
}
} // namespace Tarnex
