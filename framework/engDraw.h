// Immediate drawing over the engine: lines, circles, rectangles, quads and triangles (plain,
// textured and coloured), the drawing colour, the blend material, the clip rectangle, and the
// builder of nine-slice quads that stretch or tile a framed picture. It keeps no state of its own:
// everything acts on the engine's current colour, material and clip rectangle.
#pragma once

#include "core/Color3i.h"
#include "core/Color4i.h"
#include "core/Vec2.h"
#include "framework/engColoredQuad.h"
#include "framework/engColoredTriangle.h"
#include "framework/engQuad.h"
#include "framework/engRect.h"
#include "framework/engTriangle.h"

#include <cstdint>
#include <span>
#include <vector>

// How a framed picture is cut: which pieces to build, stretched or tiled, and the six source
// sizes. The picture's columns are [0, left), [left, left + centreW), [left + centreW, + right),
// its rows [0, top), [top, top + centreH), [top + centreH, + bottom).
struct engNineSlice
{
    // Piece bits.
    enum : int32_t
    {
        kTop = 1,
        kBottom = 2,
        kLeft = 4,
        kRight = 8,
        kCentre = 16,
    };

    int32_t parts = 0;
    // Nonzero stretches the edges and the centre; zero tiles them.
    int32_t stretch = 0;
    int32_t left = 0, top = 0, centreW = 0, centreH = 0, right = 0, bottom = 0;
};

class engDraw
{
public:
    // Tiles one nine-slice may add; a frame that would need more is refused.
    static constexpr int32_t kMaxNineSliceQuads = 65536;

    // Created on first use; lives until the process ends.
    static engDraw* Instance();

    void DrawLine(const vec2f& from, const vec2f& to);
    void DrawLine(float x1, float y1, float x2, float y2);
    // An outline of segments lines; a negative count takes the integer part of radius × 2π.
    void DrawCircle(const vec2f& centre, float radius, int32_t segments);
    // Filled: one untextured quad; otherwise the four sides as lines.
    void DrawRect(const engRectf& rect, bool filled);
    void DrawRect(int32_t x, int32_t y, int32_t w, int32_t h, bool filled);
    void DrawRect(float x, float y, float w, float h, bool filled);
    // The application's whole screen, filled.
    void FillScreen();
    // In the current colour; textured when its image is 0 or more.
    void DrawQuad(const engQuad& quad);
    // Sets the quad's colour first; it stays set.
    void DrawColoredQuad(const engColoredQuad& quad);
    void DrawQuads(std::span<const engQuad> quads);
    void DrawColoredQuads(std::span<const engColoredQuad> quads);
    void DrawTriangle(const engTriangle& triangle);
    void DrawColoredTriangles(std::span<const engColoredTriangle> triangles);
    // Appends a quad (image -1) over the rectangle with texture coordinates of the source
    // rectangle inside a texture of the given size.
    void AddRectQuad(const vec2f& position, const vec2f& size, const vec2f& sourcePosition, const vec2f& sourceSize,
                     const vec2f& textureSize, std::vector<engQuad>& quads);
    // Appends the nine-slice quads of a target of the given size centred on (0, 0), in the order
    // top-left, top, top-right, left, centre, right, bottom-left, bottom, bottom-right; all with
    // image -1 (the caller sets the image when drawing). False, with nothing appended, when the
    // picture's size cannot be read or the tiling would take more than kMaxNineSliceQuads.
    bool BuildNineSlice(int32_t image, const engNineSlice& slice, const vec2f& size, std::vector<engQuad>& quads);

    void SetColor(const Color4i& colour);
    void SetColor(const Color3i& colour, int32_t alpha);
    void SetColorRGBA(int32_t red, int32_t green, int32_t blue, int32_t alpha);
    Color4i GetColor();
    // Additive blending when on, alpha blending when off.
    void SetAdditive(bool on);
    // (0, 0, 0, 0) switches clipping off.
    void SetClipRect(const engRecti& rect);
    void SetClipRect(int32_t x, int32_t y, int32_t w, int32_t h);
    void ClearClipRect();
    // True without an engine.
    bool IsWindowed();

private:
    engDraw() = default;
};

// The application's screen size (the video-mode size the application base keeps); (0, 0) without
// an application.
vec2i engGetScreenSize();
