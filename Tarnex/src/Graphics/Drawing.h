// Immediate drawing into the frame's render queue: the current colour, points, lines, images,
// triangles, quads, indexed batches and the clip rectangle, in logic coordinates.
#pragma once

#include "Tarnex/portable/Color.h"
#include "Tarnex/portable/RenderVertex.h"

#include <cstdint>
#include <vector>

struct BatchVertex;
struct TexturedQuad;

namespace Tarnex
{
class Image;
class ImageStore;
class VideoMode;
struct GraphicsContext;

class Drawing
{
public:
    Drawing(GraphicsContext& context, const VideoMode& video, ImageStore& images)
        : m_context(context), m_video(video), m_images(images)
    {
    }

    // A frame starts with opaque white.
    void StartFrame() { m_color = Color(255, 255, 255, 255); }

    // Engine operations, as the engine interface names them.
    void SetColor(int r, int g, int b, int a);
    void SetColorRGB(int r, int g, int b);
    void SetColorPacked(uint32_t argb);
    void GetColor(uint8_t* r, uint8_t* g, uint8_t* b, uint8_t* a) const;
    void DrawPoint(float x, float y);
    void DrawPointColored(float x, float y, uint32_t argb);
    void DrawLine(float x1, float y1, float x2, float y2);
    void DrawLineColored(float x1, float y1, uint32_t argb1, float x2, float y2, uint32_t argb2);
    void DrawImage(int image, float x, float y, int flip);
    void DrawImageRect(int image, float x, float y, int srcX, int srcY, int srcW, int srcH, int flip);
    void DrawImageEx(int image, float x, float y, float angle, float scaleX, float scaleY, float originX, float originY,
                     int flip);
    void DrawImageRotated(int image, float x, float y, float angle, float scaleX, float scaleY, int flip);
    void DrawImageRectEx(int image, float x, float y, float angle, float scaleX, float scaleY, float originX,
                         float originY, int srcX, int srcY, int srcW, int srcH, int flip);
    void DrawImageRectRotated(int image, float x, float y, float angle, float scaleX, float scaleY, int srcX, int srcY,
                              int srcW, int srcH, int flip);
    void SetClipRect(int x, int y, int w, int h);
    void DrawTriangle(const float* xs, const float* ys);
    void DrawTriangleTextured(const float* xs, const float* ys, int image, const float* us, const float* vs);
    void DrawQuad(const float* xs, const float* ys);
    void DrawQuadTextured(const float* xs, const float* ys, int image, const float* us, const float* vs);
    void DrawTriangleColored(const float* xs, const float* ys, const uint32_t* colors);
    void DrawTriangleTexturedColored(const float* xs, const float* ys, int image, const float* us, const float* vs,
                                     const uint32_t* colors);
    void DrawQuadColored(const float* xs, const float* ys, const uint32_t* colors);
    void DrawQuadTexturedColored(const float* xs, const float* ys, int image, const float* us, const float* vs,
                                 const uint32_t* colors);
    void DrawBatchIndexed(int image, int kind, const BatchVertex* vertices, int vertexCount, const uint16_t* indices,
                          uint16_t indexCount);
    // Quads of one image, each in its own colour, as SetColor and DrawQuadTextured would queue
    // them one by one (the current colour is the last quad's afterwards): one image and batch
    // look-up for all of them.
    void DrawQuadsTextured(int image, const TexturedQuad* quads, int count);

private:
    // One image quad: size (w, h), texture corners before the image's transform, and, when
    // rotate is set, the angle, scale and origin about the pivot (x, y).
    void QueueImageQuad(const Image& image, float x, float y, float w, float h, float u0, float v0, float u1, float v1,
                        int flip, bool rotate, float angle, float scaleX, float scaleY, float originX, float originY);
    void QueueTextured(int corners, const float* xs, const float* ys, int image, const float* us, const float* vs,
                       const uint32_t* colors);
    void QueueUntextured(int corners, const float* xs, const float* ys, const uint32_t* colors);

    GraphicsContext& m_context;
    const VideoMode& m_video;
    ImageStore& m_images;
    // Opaque black until the first frame begins; every frame then starts with opaque white.
    Color m_color{0, 0, 0, 255};
    // Scratch of DrawBatchIndexed, kept so that drawing does not allocate.
    std::vector<RenderVertex> m_batchVertices;
    std::vector<RenderVertex> m_batchPrimitives;
    bool m_badIndexLogged = false;
};
} // namespace Tarnex
