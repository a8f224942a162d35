// Immediate drawing: colour, primitives, images, clipping and indexed batches into the queue.
#include "Tarnex/src/Graphics/Drawing.h"

#include "Tarnex/src/Graphics/GraphicsContext.h"
#include "Tarnex/src/Graphics/GraphicsHelpers.h"
#include "Tarnex/src/Graphics/Image.h"
#include "Tarnex/src/Graphics/ImageStore.h"
#include "Tarnex/src/Graphics/RenderQueue.h"
#include "Tarnex/src/Graphics/VideoMode.h"
#include "Tarnex/src/IEngine.h"
#include "Tarnex/src/Log/LogMessages.h"
#include "Tarnex/src/Render/ITexture.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace Tarnex
{
namespace
{
// Turns drawing calls into coloured, optionally textured vertices and appends them to the
// context's render queue. Image ids are resolved through m_images, and the image then maps texture
// coordinates given over the whole image to those of its texture. Calls that bring no colours of
// their own use the current colour in m_color. Clip changes go into the same queue, so a clip has
// to be set before the drawing it should affect. Positions stay in logic coordinates; only clip
// rectangles are converted to window coordinates here.
constexpr float kDegreesToRadians = 0.017453292f;
// The null texture that DrawBatchIndexed refers to when its image id does not resolve.
const std::shared_ptr<ITexture> kNoTexture;

RenderVertex Vertex(float x, float y, float u, float v, Color color) { return RenderVertex(x, y, 0.0f, u, v, color); }
} // namespace

void Drawing::SetColor(int r, int g, int b, int a)
{
    // Negative components become 0, but large ones wrap instead of stopping at 255: 256 gives 0
    // and 300 gives 44.
    auto component = [](int value) { return uint8_t(value < 0 ? 0 : value & 0xFF); };
    m_color = Color(component(r), component(g), component(b), component(a));
}

void Drawing::SetColorRGB(int r, int g, int b) { SetColor(r, g, b, 255); }

void Drawing::SetColorPacked(uint32_t argb) { m_color = Color::FromARGB(argb); }

void Drawing::GetColor(uint8_t* r, uint8_t* g, uint8_t* b, uint8_t* a) const
{
    // A caller may pass null for each component it does not need.
    if (r)
        *r = m_color.r;
    if (g)
        *g = m_color.g;
    if (b)
        *b = m_color.b;
    if (a)
        *a = m_color.a;
}

void Drawing::DrawPoint(float x, float y)
{
    m_context.queue.AddPoint(m_context.colorProgram, Vertex(x, y, 0, 0, m_color));
}

void Drawing::DrawPointColored(float x, float y, uint32_t argb)
{
    m_context.queue.AddPoint(m_context.colorProgram, Vertex(x, y, 0, 0, Color::FromARGB(argb)));
}

void Drawing::DrawLine(float x1, float y1, float x2, float y2)
{
    m_context.queue.AddLine(m_context.colorProgram, x1, y1, x2, y2, m_color);
}

void Drawing::DrawLineColored(float x1, float y1, uint32_t argb1, float x2, float y2, uint32_t argb2)
{
    m_context.queue.AddLine(m_context.colorProgram, Vertex(x1, y1, 0, 0, Color::FromARGB(argb1)),
                            Vertex(x2, y2, 0, 0, Color::FromARGB(argb2)));
}

// Shared by all single-image calls. Without rotate, (x, y) is the top left corner and the angle,
// scale and origin are ignored. With rotate, (x, y) is the pivot, and the quad is scaled and
// turned around it, even when the angle is 0.
void Drawing::QueueImageQuad(const Image& image, float x, float y, float w, float h, float u0, float v0, float u1,
                             float v1, int flip, bool rotate, float angle, float scaleX, float scaleY, float originX,
                             float originY)
{
    float uL = image.MapU(u0), vT = image.MapV(v0), uR = image.MapU(u1), vB = image.MapV(v1);
    // Flipping swaps texture coordinates only, so the quad stays where it is: bit 0 mirrors left
    // to right, bit 1 top to bottom.
    if (flip & 1)
        std::swap(uL, uR);
    if (flip & 2)
        std::swap(vT, vB);

    float px[4], py[4];
    if (!rotate)
    {
        // The corners run top left, top right, bottom right, bottom left; the texture corners in
        // the AddQuad call below rely on this order.
        px[0] = x, py[0] = y;
        px[1] = x + w, py[1] = y;
        px[2] = x + w, py[2] = y + h;
        px[3] = x, py[3] = y + h;
    }
    else
    {
        // Using 360 minus the angle negates the sine, so with y growing downwards a positive angle
        // turns the image clockwise.
        const float t = (360.0f - angle) * kDegreesToRadians;
        const float c = std::cos(t), s = std::sin(t);
        // Corner offsets from the pivot before scaling. Origin 0,0 puts the quad's centre on the
        // pivot; an originX of w / 2 puts its left edge there.
        const float dxs[4] = {originX - w / 2, originX + w / 2, originX + w / 2, originX - w / 2};
        const float dys[4] = {originY - h / 2, originY - h / 2, originY + h / 2, originY + h / 2};
        for (int i = 0; i < 4; ++i)
        {
            // Each offset is scaled along the image's own axes and then rotated. For a 20 by 10
            // image at 90 degrees, scale 1 and origin 0,0, the top left offset (-10, -5) lands at
            // (x + 5, y - 10).
            px[i] = x + scaleX * c * dxs[i] + scaleY * s * dys[i];
            py[i] = y + scaleY * c * dys[i] - scaleX * s * dxs[i];
        }
    }
    m_context.queue.AddQuad(m_context.textureProgram, Vertex(px[0], py[0], uL, vT, m_color),
                            Vertex(px[1], py[1], uR, vT, m_color), Vertex(px[2], py[2], uR, vB, m_color),
                            Vertex(px[3], py[3], uL, vB, m_color), image.Texture());
}

namespace
{
// Texture corners of a part of an image, in coordinates over the whole image.
void PartCorners(const Image& image, int srcX, int srcY, int srcW, int srcH, float& u0, float& v0, float& u1, float& v1)
{
    const float w = float(image.Width()), h = float(image.Height());
    // For a 64 pixel wide image, srcX 16 and srcW 32 give u0 = 0.25 and u1 = 0.75. An image
    // without width or height yields 0 instead of a division by zero, and parts reaching past the
    // image are not clamped.
    u0 = w > 0 ? float(srcX) / w : 0.0f;
    v0 = h > 0 ? float(srcY) / h : 0.0f;
    // The sum is made in 64 bits because srcX + srcW could overflow an int.
    u1 = w > 0 ? float(int64_t(srcX) + srcW) / w : 0.0f;
    v1 = h > 0 ? float(int64_t(srcY) + srcH) / h : 0.0f;
}
} // namespace

void Drawing::DrawImage(int image, float x, float y, int flip)
{
    // An id that does not resolve draws nothing.
    if (const Image* img = m_images.Resolve(image))
        QueueImageQuad(*img, x, y, float(img->Width()), float(img->Height()), 0, 0, 1, 1, flip, false, 0, 1, 1, 0, 0);
}

void Drawing::DrawImageRect(int image, float x, float y, int srcX, int srcY, int srcW, int srcH, int flip)
{
    const Image* img = m_images.Resolve(image);
    if (!img)
        return;
    float u0, v0, u1, v1;
    PartCorners(*img, srcX, srcY, srcW, srcH, u0, v0, u1, v1);
    // The part is drawn at its source size, one logic unit for each source pixel.
    QueueImageQuad(*img, x, y, float(srcW), float(srcH), u0, v0, u1, v1, flip, false, 0, 1, 1, 0, 0);
}

void Drawing::DrawImageEx(int image, float x, float y, float angle, float scaleX, float scaleY, float originX,
                          float originY, int flip)
{
    // Unlike DrawImage, this places the image by its pivot: with origin 0,0 its centre, not its
    // top left corner, falls on (x, y).
    if (const Image* img = m_images.Resolve(image))
        QueueImageQuad(*img, x, y, float(img->Width()), float(img->Height()), 0, 0, 1, 1, flip, true, angle, scaleX,
                       scaleY, originX, originY);
}

void Drawing::DrawImageRotated(int image, float x, float y, float angle, float scaleX, float scaleY, int flip)
{
    DrawImageEx(image, x, y, angle, scaleX, scaleY, 0, 0, flip);
}

void Drawing::DrawImageRectEx(int image, float x, float y, float angle, float scaleX, float scaleY, float originX,
                              float originY, int srcX, int srcY, int srcW, int srcH, int flip)
{
    const Image* img = m_images.Resolve(image);
    if (!img)
        return;
    float u0, v0, u1, v1;
    PartCorners(*img, srcX, srcY, srcW, srcH, u0, v0, u1, v1);
    // Width and height are those of the part, so origin 0,0 means the centre of the part, not of
    // the whole image.
    QueueImageQuad(*img, x, y, float(srcW), float(srcH), u0, v0, u1, v1, flip, true, angle, scaleX, scaleY, originX,
                   originY);
}

void Drawing::DrawImageRectRotated(int image, float x, float y, float angle, float scaleX, float scaleY, int srcX,
                                   int srcY, int srcW, int srcH, int flip)
{
    DrawImageRectEx(image, x, y, angle, scaleX, scaleY, 0, 0, srcX, srcY, srcW, srcH, flip);
}

void Drawing::SetClipRect(int x, int y, int w, int h)
{
    // The part left of or above the screen is cut off and the size shrinks by the same amount: x =
    // -10 with w = 50 becomes 0 with 40. The 64-bit sums keep extreme arguments from overflowing.
    const int64_t cx = std::max(x, 0), cy = std::max(y, 0);
    const int64_t cw = x < 0 ? int64_t(w) + x : w;
    const int64_t ch = y < 0 ? int64_t(h) + y : h;
    // A rectangle with nothing left after the cut, like one covering exactly the logic screen,
    // removes the clip, so later drawing is unrestricted rather than hidden.
    if (cw <= 0 || ch <= 0 || (cx == 0 && cy == 0 && cw == m_video.LogicWidth() && ch == m_video.LogicHeight()))
    {
        m_context.queue.ClearClip();
        return;
    }
    int64_t rx = cx, ry = cy, rw = cw, rh = ch;
    if (m_video.IsViewportActive())
    {
        // Both corners are converted and the size is taken from their difference. Rectangles that
        // share an edge in logic coordinates thus share it in the window too, which separately
        // rounded sizes would not ensure.
        const Point2i a = m_video.GetViewport().LogicToWindow(float(cx), float(cy));
        const Point2i b = m_video.GetViewport().LogicToWindow(float(cx + cw), float(cy + ch));
        rx = a.x, ry = a.y, rw = int64_t(b.x) - a.x, rh = int64_t(b.y) - a.y;
    }
    // Sizes beyond the 16-bit fields are held at their largest value rather than wrapped.
    m_context.queue.SetClip(ClipRect{ClampToU16(rx), ClampToU16(ry), ClampToU16(rw), ClampToU16(rh)});
}

// Corners must be 3 or 4, since the vertex array holds four and every count other than 3 is queued
// as a quad. Null colours select the current colour for all corners.
void Drawing::QueueUntextured(int corners, const float* xs, const float* ys, const uint32_t* colors)
{
    if (!xs || !ys)
        return;
    RenderVertex v[4];
    for (int i = 0; i < corners; ++i)
        v[i] = Vertex(xs[i], ys[i], 0, 0, colors ? Color::FromARGB(colors[i]) : m_color);
    if (corners == 3)
        m_context.queue.AddTriangle(m_context.colorProgram, v[0], v[1], v[2], nullptr);
    else
        m_context.queue.AddQuad(m_context.colorProgram, v[0], v[1], v[2], v[3], nullptr);
}

void Drawing::QueueTextured(int corners, const float* xs, const float* ys, int image, const float* us, const float* vs,
                            const uint32_t* colors)
{
    const Image* img = m_images.Resolve(image);
    // An unresolved image draws nothing here, whereas DrawBatchIndexed falls back to untextured
    // drawing.
    if (!img || !xs || !ys || !us || !vs)
        return;
    RenderVertex v[4];
    for (int i = 0; i < corners; ++i)
        v[i] = Vertex(xs[i], ys[i], img->MapU(us[i]), img->MapV(vs[i]), colors ? Color::FromARGB(colors[i]) : m_color);
    if (corners == 3)
        m_context.queue.AddTriangle(m_context.textureProgram, v[0], v[1], v[2], img->Texture());
    else
        m_context.queue.AddQuad(m_context.textureProgram, v[0], v[1], v[2], v[3], img->Texture());
}

void Drawing::DrawTriangle(const float* xs, const float* ys) { QueueUntextured(3, xs, ys, nullptr); }

void Drawing::DrawTriangleTextured(const float* xs, const float* ys, int image, const float* us, const float* vs)
{
    QueueTextured(3, xs, ys, image, us, vs, nullptr);
}

void Drawing::DrawQuad(const float* xs, const float* ys) { QueueUntextured(4, xs, ys, nullptr); }

void Drawing::DrawQuadTextured(const float* xs, const float* ys, int image, const float* us, const float* vs)
{
    QueueTextured(4, xs, ys, image, us, vs, nullptr);
}

void Drawing::DrawTriangleColored(const float* xs, const float* ys, const uint32_t* colors)
{
    // The check has to be made here: the helper would take null colours as a request for the
    // current colour. The other coloured variants do the same.
    if (colors)
        QueueUntextured(3, xs, ys, colors);
}

void Drawing::DrawTriangleTexturedColored(const float* xs, const float* ys, int image, const float* us, const float* vs,
                                          const uint32_t* colors)
{
    if (colors)
        QueueTextured(3, xs, ys, image, us, vs, colors);
}

void Drawing::DrawQuadColored(const float* xs, const float* ys, const uint32_t* colors)
{
    if (colors)
        QueueUntextured(4, xs, ys, colors);
}

void Drawing::DrawQuadTexturedColored(const float* xs, const float* ys, int image, const float* us, const float* vs,
                                      const uint32_t* colors)
{
    if (colors)
        QueueTextured(4, xs, ys, image, us, vs, colors);
}

void Drawing::DrawQuadsTextured(int image, const TexturedQuad* quads, int count)
{
    if (!quads || count <= 0)
        return;
    // The colour each quad's SetColor would have left, the last one's staying current.
    m_color = Color::FromARGB(quads[count - 1].color);
    // Resolved only after the colour is set, so the current colour changes even when the image is
    // not found and nothing is drawn.
    const Image* img = m_images.Resolve(image);
    if (!img)
        return;
    const std::shared_ptr<ITexture>& texture = img->Texture();
    // Both triangles of each quad, split along the c1-c3 diagonal as AddQuad splits them, in one
    // stretch of the queue; near the queue's limit each quad takes its own room as AddQuad does.
    const uint64_t vertices = uint64_t(count) * 6;
    // The count is compared in 64 bits before it is narrowed to 32. A null result, from a batch
    // too large or from the queue itself, selects the quad by quad path in the loop.
    RenderVertex* out = vertices < RenderQueue::kMaxVertices
                            ? m_context.queue.AppendVertices(0, m_context.textureProgram, uint32_t(vertices), texture)
                            : nullptr;
    for (int i = 0; i < count; ++i)
    {
        const TexturedQuad& q = quads[i];
        const Color color = Color::FromARGB(q.color);
        if (!out)
        {
            RenderVertex c[4];
            for (int k = 0; k < 4; ++k)
                c[k] = Vertex(q.xs[k], q.ys[k], img->MapU(q.us[k]), img->MapV(q.vs[k]), color);
            m_context.queue.AddQuad(m_context.textureProgram, c[0], c[1], c[2], c[3], texture);
            continue;
        }
        // Each corner is written where it lands, field by field: corners gathered on the stack
        // first and copied whole made every copy wait for the stores before it.
        const uint32_t stored = color.Stored();
        auto put = [&](RenderVertex& v, int k) {
            v.x = q.xs[k];
            v.y = q.ys[k];
            v.z = 0.0f;
            v.u = img->MapU(q.us[k]);
            v.v = img->MapV(q.vs[k]);
            v.color = stored;
        };
        // Corners 0, 1, 3 and then 3, 1, 2 give both triangles the same winding.
        put(out[0], 0);
        put(out[1], 1);
        put(out[2], 3);
        put(out[3], 3);
        put(out[4], 1);
        put(out[5], 2);
        out += 6;
    }
}

// The parameter indexCount counts primitives, not indices. The array must hold indexCount entries
// for kind 0, twice as many for kind 1, three times as many for kind 3, one more for kind 2, and
// two more for kinds 4 and 5.
void Drawing::DrawBatchIndexed(int image, int kind, const BatchVertex* vertices, int vertexCount,
                               const uint16_t* indices, uint16_t indexCount)
{
    // Null arrays are logged before the counts are looked at, so a null pointer is reported even
    // for an empty batch.
    if (!vertices)
    {
        LogNullArgument(m_context.logger.get(), "DrawBatchIndexed", "vertices");
        return;
    }
    if (!indices)
    {
        LogNullArgument(m_context.logger.get(), "DrawBatchIndexed", "indexes");
        return;
    }
    if (vertexCount <= 0 || indexCount == 0)
        return;
    if (kind < 0 || kind > 5)
    {
        LogInvalidArgument(m_context.logger.get(), "DrawBatchIndexed", "type", kind);
        return;
    }

    // Without an image the batch is still drawn, with the colour program, no texture and the
    // texture coordinates as passed.
    const Image* img = m_images.Resolve(image);
    const std::shared_ptr<IShader>& program = img ? m_context.textureProgram : m_context.colorProgram;
    const std::shared_ptr<ITexture>& texture = img ? img->Texture() : kNoTexture;

    // A triangle list whose indices all name a vertex the caller passed, the common case, goes
    // into the queue as it came: each vertex converted once where it lands and the indices moved
    // to the batch's numbering (a quad is four vertices, not six), without the checks per
    // primitive below.
    if (kind == 3)
    {
        // At most 65,535 * 3 = 196,605, which needs more than 16 bits.
        const uint32_t slots = uint32_t(indexCount) * 3;
        uint32_t highest = 0;
        for (uint32_t i = 0; i < slots; ++i)
            highest = std::max<uint32_t>(highest, indices[i]);
        // Two triangles over four vertices, with indices 0 1 2 2 3 0, have highest 3, so four
        // vertices and six indices are queued. An index out of range sends the batch to the
        // checked path below instead.
        if (highest < uint32_t(vertexCount))
        {
            // Vertices past the highest index are never drawn; 16-bit indices reach 65,536 at most.
            const uint32_t n = highest + 1;
            uint16_t* outIndices = nullptr;
            uint32_t base = 0;
            // Reserves room for vertices and indices together and reports in base the number the
            // first new vertex has in its batch: with base 100, index 3 is stored as 103.
            RenderVertex* out = m_context.queue.AppendIndexed(program, n, slots, texture, outIndices, base);
            if (!out)
                return;
            if (img)
                for (uint32_t i = 0; i < n; ++i)
                {
                    const BatchVertex& in = vertices[i];
                    out[i] = Vertex(in.x, in.y, img->MapU(in.u), img->MapV(in.v), Color::FromARGB(in.color));
                }
            else
                for (uint32_t i = 0; i < n; ++i)
                {
                    const BatchVertex& in = vertices[i];
                    out[i] = Vertex(in.x, in.y, in.u, in.v, Color::FromARGB(in.color));
                }
            // The batch holds at most 65,536 vertices, so base + index stays within 16 bits.
            for (uint32_t i = 0; i < slots; ++i)
                outIndices[i] = uint16_t(base + indices[i]);
            return;
        }
    }

    // Every passed vertex is converted once, however often the indices name it; the member buffers
    // keep their memory from call to call.
    m_batchVertices.resize(size_t(vertexCount));
    for (int i = 0; i < vertexCount; ++i)
    {
        const BatchVertex& in = vertices[i];
        const float u = img ? img->MapU(in.u) : in.u;
        const float v = img ? img->MapV(in.v) : in.v;
        m_batchVertices[size_t(i)] = Vertex(in.x, in.y, u, v, Color::FromARGB(in.color));
    }

    // Primitives are expanded into separate ones. A primitive naming a vertex the caller did not
    // pass is left out; the first such index is logged once per run, since a faulty batch is
    // usually drawn every frame and its lines would crowd the event queue.
    const uint32_t count = indexCount;
    int badIndex = -1;
    m_batchPrimitives.clear();
    auto addPrimitive = [&](std::initializer_list<uint32_t> slots) {
        // All indices are checked before a vertex is pushed, so a primitive goes in whole or not
        // at all. A half-added one would shift the grouping of all that follow.
        for (uint32_t slot : slots)
        {
            if (indices[slot] >= uint32_t(vertexCount))
            {
                if (badIndex < 0)
                    badIndex = indices[slot];
                return;
            }
        }
        for (uint32_t slot : slots)
            m_batchPrimitives.push_back(m_batchVertices[indices[slot]]);
    };
    switch (kind)
    {
    case 0:
        for (uint32_t i = 0; i < count; ++i)
            addPrimitive({i});
        break;
    case 1:
        for (uint32_t i = 0; i < count; ++i)
            addPrimitive({2 * i, 2 * i + 1});
        break;
    case 2:
        // Neighbouring segments share an index: three segments read four indices and expand to six
        // vertices.
        for (uint32_t i = 0; i < count; ++i)
            addPrimitive({i, i + 1});
        break;
    case 3:
        for (uint32_t i = 0; i < count; ++i)
            addPrimitive({3 * i, 3 * i + 1, 3 * i + 2});
        break;
    case 4:
        for (uint32_t i = 0; i < count; ++i)
        {
            // In a strip every second triangle has the opposite winding, so odd ones swap their
            // last two indices: (0,1,2), (1,3,2), (2,3,4).
            if (i % 2 == 0)
                addPrimitive({i, i + 1, i + 2});
            else
                addPrimitive({i, i + 2, i + 1});
        }
        break;
    default:
        // Kind 5, a fan: the triangles share the first index, as in (0,1,2), (0,2,3), (0,3,4).
        for (uint32_t i = 0; i < count; ++i)
            addPrimitive({0, i + 1, i + 2});
        break;
    }
    // Reporting does not stop the batch; the primitives with valid indices are still queued below.
    if (badIndex >= 0 && !m_badIndexLogged)
    {
        m_badIndexLogged = true;
        LogInvalidArgument(m_context.logger.get(), "DrawBatchIndexed", "indexes", badIndex);
    }

    const auto n = uint32_t(m_batchPrimitives.size());
    // Nothing is left when every primitive named a bad index.
    if (n == 0)
        return;
    // The count n is in vertices; AddLines is given the number of lines, hence the half.
    if (kind == 0)
        m_context.queue.AddPoints(program, m_batchPrimitives.data(), n);
    else if (kind <= 2)
        m_context.queue.AddLines(program, m_batchPrimitives.data(), n / 2);
    else
        m_context.queue.AddTriangles(kTopologyTriangleList, program, m_batchPrimitives.data(), n, texture);
}

} // namespace Tarnex
