// The software rasterizer: draws colour-interpolated or texture-mapped triangles and quads into a
// pixel target (the world editor composes pictures with it).
#pragma once

#include "core/Color4i.h"
#include "core/Vec2.h"

#include <cstdint>

class engImageData;

class engRasterizer
{
public:
    // Where the rasterizer's pixels go.
    class Data
    {
    public:
        virtual ~Data() = default;
        virtual void PutPixel(const vec2i& point, const Color4i& colour) = 0;
    };

    // A target over a picture in main memory, whose pixels stay open for the target's life.
    class ImageData : public Data
    {
    public:
        explicit ImageData(engImageData& data);
        ~ImageData() override;
        ImageData(const ImageData&) = delete;
        ImageData& operator=(const ImageData&) = delete;

        // Outside the picture nothing happens. With replace set the pixel becomes the colour;
        // otherwise the colour is blended over it by its alpha, keeping the pixel's own alpha, and
        // a fully transparent pixel is left as it is.
        void PutPixel(const vec2i& point, const Color4i& colour) override;

        uint8_t replace = 0;

    private:
        engImageData& m_data;
        uint32_t* m_pixels = nullptr;
    };

    struct Corner
    {
        vec2f position;
        vec2f uv;
        Color4i color{255, 255, 255, 255};
    };

    explicit engRasterizer(Data& target) : m_target(&target) {}

    // With a loaded texture the triangle is texture-mapped, otherwise colour-interpolated.
    // Positions are cut to whole pixels toward zero.
    void DrawTriangle(const Corner& a, const Corner& b, const Corner& c, engImageData* texture = nullptr);
    // The triangles (a, b, d) and (d, c, b).
    void DrawQuad(const Corner& a, const Corner& b, const Corner& c, const Corner& d, engImageData* texture = nullptr);

private:
    // One side of a triangle, from its top end (smaller y) to its bottom end.
    struct Edge
    {
        float topColor[4] = {1, 1, 1, 1}, bottomColor[4] = {1, 1, 1, 1};
        int32_t topX = 0, topY = 0, bottomX = 0, bottomY = 0;
        float topU = 0, topV = 0, bottomU = 0, bottomV = 0;

        int32_t Height() const { return bottomY - topY; }
    };

    static Edge MakeEdge(const Corner& first, const Corner& second);
    void ColourSpans(const Edge& tall, const Edge& side);
    void TextureSpans(const Edge& tall, const Edge& side);
    Color4i Texel(float u, float v) const;

    Data* m_target;
    int32_t m_textureHandle = -1;
    const uint32_t* m_texturePixels = nullptr;
    int32_t m_textureWidth = 0, m_textureHeight = 0;
};
