// A quad of four textured corners and the engine image it is drawn with (-1: untextured).
// Corners of a rectangle run top-left, top-right, bottom-right, bottom-left (y grows downwards).
#pragma once

#include "core/Vec2.h"
#include "framework/engVertex.h"

#include <cstdint>

class engMatrix;

class engQuad
{
public:
    engQuad() = default;
    // Texture coordinates stay (0, 0).
    engQuad(float x, float y, float w, float h);
    // Texture coordinates cover the whole picture.
    engQuad(float x, float y, float w, float h, int32_t image);
    // Texture coordinates from the corner (ua, va) to the opposite corner (ub, vb).
    engQuad(float x, float y, float w, float h, int32_t image, float ua, float va, float ub, float vb);
    engQuad(const engVertex& a, const engVertex& b, const engVertex& c, const engVertex& d, int32_t image = -1);

    // A copy with every corner moved by offset; texture coordinates kept.
    engQuad Translated(const vec2f& offset) const;
    void Translate(const vec2f& offset);
    // Every corner position mapped by the matrix; texture coordinates and image kept.
    void ApplyMatrix(const engMatrix& matrix);
    // The average of the four corner positions.
    vec2f Center() const;

    bool operator==(const engQuad&) const = default;

    engVertex corners[4];
    int32_t image = -1;
};
