// Scan-line filling of triangles between their tallest side and each of the two others.
#include "framework/engRasterizer.h"

#include "framework/engImageData.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
// Coordinates far beyond any picture are held here, so that cutting them to integers stays
// defined.
constexpr float kCoordinateLimit = 16777216.0f;

// Cuts toward zero, so 2.9 gives 2 and -2.9 gives -2.
int32_t CutToPixel(float v)
{
    // Only NaN differs from itself. Clamping would let it through, and converting it to an integer
    // is undefined.
    if (!(v == v))
        return 0;
    return static_cast<int32_t>(std::clamp(v, -kCoordinateLimit, kCoordinateLimit));
}

// Turns a computed colour value into 0..255, dropping the fraction: 254.9 gives 254. The negated
// test sends NaN to 0 along with zero and negative values.
int32_t Channel(float v)
{
    if (!(v > 0.0f))
        return 0;
    return static_cast<int32_t>(std::min(v, 255.0f));
}

float Lerp(float a, float b, float t) { return a + (b - a) * t; }

// The x of a side at the fraction t of its height.
int32_t SideX(int32_t topX, int32_t bottomX, float t)
{
    // Only the distance from the top end is cut, so the result leans toward topX: from 10 to 5 at
    // t = 0.5, -2.5 becomes -2 and x is 8.
    return CutToPixel(t * static_cast<float>(bottomX - topX)) + topX;
}
} // namespace

engRasterizer::ImageData::ImageData(engImageData& data) : m_data(data), m_pixels(data.LockPixels()) {}

engRasterizer::ImageData::~ImageData()
{
    // Unlocks only what the constructor managed to lock; with null pixels PutPixel draws nothing
    // either.
    if (m_pixels)
        m_data.UnlockPixels();
}

void engRasterizer::ImageData::PutPixel(const vec2i& point, const Color4i& colour)
{
    const vec2i size = m_data.GetSize();
    if (!m_pixels || point.x < 0 || point.y < 0 || point.x >= size.x || point.y >= size.y)
        return;
    // Rows follow each other without padding, so a pixel's index is y * width + x.
    uint32_t& pixel =
        m_pixels[static_cast<size_t>(point.y) * static_cast<size_t>(size.x) + static_cast<size_t>(point.x)];
    if (replace)
    {
        pixel = engImageData::Pack(colour);
        return;
    }
    // Alpha sits in the top byte of the packed pixel.
    if ((pixel >> 24) == 0)
        return;
    const Color4i below = ColorFromARGB(pixel);
    const float k = static_cast<float>(colour.a) / 255.0f;
    // A weighted mean of both colours: alpha 51 gives k = 0.2, so 255 over 100 comes to about 131.
    auto blend = [k](int32_t over, int32_t under) {
        return Channel(static_cast<float>(over) * k + static_cast<float>(under) * (1.0f - k));
    };
    pixel = engImageData::Pack({blend(colour.r, below.r), blend(colour.g, below.g), blend(colour.b, below.b), below.a});
}

engRasterizer::Edge engRasterizer::MakeEdge(const Corner& first, const Corner& second)
{
    // On equal heights the second corner is the top end.
    const bool firstOnTop = CutToPixel(first.position.y) < CutToPixel(second.position.y);
    const Corner& top = firstOnTop ? first : second;
    const Corner& bottom = firstOnTop ? second : first;
    Edge e;
    const Color4i* colours[2] = {&top.color, &bottom.color};
    float* targets[2] = {e.topColor, e.bottomColor};
    for (int i = 0; i < 2; ++i)
    {
        targets[i][0] = static_cast<float>(colours[i]->r);
        targets[i][1] = static_cast<float>(colours[i]->g);
        targets[i][2] = static_cast<float>(colours[i]->b);
        targets[i][3] = static_cast<float>(colours[i]->a);
    }
    e.topX = CutToPixel(top.position.x), e.topY = CutToPixel(top.position.y);
    e.bottomX = CutToPixel(bottom.position.x), e.bottomY = CutToPixel(bottom.position.y);
    e.topU = top.uv.x, e.topV = top.uv.y;
    e.bottomU = bottom.uv.x, e.bottomV = bottom.uv.y;
    return e;
}

// Splits the triangle at its middle corner: the tallest side spans all its rows, and each other
// side is filled against it in turn. The texture members are set only for the duration of this
// call, and m_textureHandle decides between the two fills.
void engRasterizer::DrawTriangle(const Corner& a, const Corner& b, const Corner& c, engImageData* texture)
{
    const Edge edges[3] = {MakeEdge(a, b), MakeEdge(b, c), MakeEdge(c, a)};
    if (texture && texture->IsLoaded())
    {
        // When the lock yields no pixels, the handle stays -1 and the triangle is filled from its
        // corner colours.
        if (const uint32_t* pixels = texture->LockPixels())
        {
            m_textureHandle = texture->GetHandle();
            m_texturePixels = pixels;
            m_textureWidth = texture->GetSize().x;
            m_textureHeight = texture->GetSize().y;
        }
    }
    // With corner heights 0, 4 and 10 the sides measure 4, 6 and 10, so the third is picked. On a
    // tie the earlier side stays.
    int tallest = 0;
    for (int i = 1; i < 3; ++i)
        if (edges[i].Height() > edges[tallest].Height())
            tallest = i;
    const Edge& tall = edges[tallest];
    for (int k = 1; k <= 2; ++k)
    {
        // Stepping on by 1 and 2 modulo 3 visits exactly the two sides that are not the tallest.
        const Edge& side = edges[(tallest + k) % 3];
        if (m_textureHandle >= 0)
            TextureSpans(tall, side);
        else
            ColourSpans(tall, side);
    }
    // The handle must return to -1, or the next untextured triangle would take the texture path
    // with pixels already unlocked.
    if (m_textureHandle >= 0)
    {
        texture->UnlockPixels();
        m_textureHandle = -1;
        m_texturePixels = nullptr;
        m_textureWidth = m_textureHeight = 0;
    }
}

void engRasterizer::DrawQuad(const Corner& a, const Corner& b, const Corner& c, const Corner& d, engImageData* texture)
{
    // Both halves share the diagonal from b to d, so corner a influences only the first and c only
    // the second.
    DrawTriangle(a, b, d, texture);
    DrawTriangle(d, c, b, texture);
}

namespace
{
// Walks the rows of the side from its top down to (not including) its bottom; on each row the
// span runs between the tall side and this side, and N values interpolated down each side are
// interpolated again along the span from its left end (inclusive) to its right end (exclusive).
template <int N, class Edge, class Values, class Emit>
void WalkSpans(const Edge& tall, const Edge& side, Values values, Emit emit)
{
    // A flat side covers no rows, and its height would be a zero divisor below.
    if (tall.Height() == 0 || side.Height() == 0)
        return;
    const float stepTall = 1.0f / static_cast<float>(tall.Height());
    const float stepSide = 1.0f / static_cast<float>(side.Height());
    // The side may begin partway down the tall one: starting at row 4 of a tall side running from
    // 0 to 10, tT begins at 0.4.
    float tT = static_cast<float>(side.topY - tall.topY) * stepTall;
    float tS = 0.0f;
    // Leaving out the bottom row keeps the two sides from both drawing the row of the middle
    // corner: heights 0, 4 and 10 give rows 0 to 3 and 4 to 9.
    for (int32_t y = side.topY; y < side.bottomY; ++y, tT += stepTall, tS += stepSide)
    {
        int32_t x0 = SideX(tall.topX, tall.bottomX, tT);
        int32_t x1 = SideX(side.topX, side.bottomX, tS);
        float v0[N], v1[N];
        values(tT, tS, v0, v1);
        if (x1 == x0)
            continue;
        // The side may lie left of the tall one. The values swap together with the x ends, so each
        // end keeps its own.
        if (x1 < x0)
        {
            std::swap(x0, x1);
            std::swap(v0, v1);
        }
        // From x0 = 3 to x1 = 7 the step is 0.25 and t takes 0, 0.25, 0.5 and 0.75; the right
        // end's values are approached but not reached.
        const float step = 1.0f / static_cast<float>(x1 - x0);
        float t = 0.0f;
        float v[N];
        for (int32_t x = x0; x < x1; ++x, t += step)
        {
            for (int i = 0; i < N; ++i)
                v[i] = Lerp(v0[i], v1[i], t);
            emit(vec2i(x, y), v);
        }
    }
}
} // namespace

void engRasterizer::ColourSpans(const Edge& tall, const Edge& side)
{
    WalkSpans<4>(
        tall, side,
        [&](float tT, float tS, float* v0, float* v1) {
            for (int i = 0; i < 4; ++i)
            {
                // v0 must belong to the tall side and v1 to the other, matching the x0 and x1 that
                // WalkSpans computes.
                v0[i] = Lerp(tall.topColor[i], tall.bottomColor[i], tT);
                v1[i] = Lerp(side.topColor[i], side.bottomColor[i], tS);
            }
        },
        [&](const vec2i& p, const float* c) {
            m_target->PutPixel(p, {Channel(c[0]), Channel(c[1]), Channel(c[2]), Channel(c[3])});
        });
}

Color4i engRasterizer::Texel(float u, float v) const
{
    // Coordinates outside 0..1 are held at the picture's edge rather than read past it.
    auto index = [](float f, int32_t size) {
        // Scaling by size - 1 makes 1.0 land on the last texel: with 256 texels, 0.5 gives 127.5,
        // cut to 127. One texel is read, without filtering.
        const float scaled = static_cast<float>(size - 1) * f;
        if (!(scaled > 0.0f))
            return 0;
        return static_cast<int32_t>(std::min(scaled, static_cast<float>(size - 1)));
    };
    const int32_t row = index(v, m_textureHeight), column = index(u, m_textureWidth);
    return ColorFromARGB(
        m_texturePixels[static_cast<size_t>(row) * static_cast<size_t>(m_textureWidth) + static_cast<size_t>(column)]);
}

void engRasterizer::TextureSpans(const Edge& tall, const Edge& side)
{
    // An empty picture has no texel to read, and holding the index to size - 1 cannot help when
    // that is negative.
    if (m_textureWidth <= 0 || m_textureHeight <= 0)
        return;
    WalkSpans<2>(
        tall, side,
        [&](float tT, float tS, float* v0, float* v1) {
            // Only texture coordinates are interpolated here; the corner colours play no part in a
            // textured triangle.
            v0[0] = Lerp(tall.topU, tall.bottomU, tT), v0[1] = Lerp(tall.topV, tall.bottomV, tT);
            v1[0] = Lerp(side.topU, side.bottomU, tS), v1[1] = Lerp(side.topV, side.bottomV, tS);
        },
        [&](const vec2i& p, const float* uv) { m_target->PutPixel(p, Texel(uv[0], uv[1])); });
}
