// An image that stands for one rectangle of a picture and draws only that rectangle; its size is
// the rectangle's.
#pragma once

#include "framework/engImage.h"

class engImagePart : public engImage
{
public:
    explicit engImagePart(const engRecti& rect);
    ~engImagePart() override = default;

    bool Precache() override;
    bool Draw(float x, float y, int32_t flip) override;
    bool Draw(int32_t x, int32_t y, int32_t flip) override;
    bool DrawRotated(float x, float y, float angle, int32_t flip) override;
    bool DrawEx(float x, float y, float angle, const vec2f& scale, const vec2f& origin, int32_t flip) override;
    bool DrawScaled(float x, float y, float angle, const vec2f& scale, int32_t flip) override;
    // The rectangle's corners with texture coordinates inside the picture; nothing is written
    // when the picture's size cannot be read.
    void BuildQuad(const engMatrix& matrix, const vec2f& centre, engQuad& quad, int32_t flip) override;

    const engRecti& GetRect() const { return m_rect; }

    using engImage::Draw;
    using engImage::DrawEx;
    using engImage::DrawRotated;
    using engImage::DrawScaled;

private:
    engRecti m_rect;
};
