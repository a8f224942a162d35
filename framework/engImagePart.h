// An image that stands for one rectangle of a picture and draws only that rectangle; its size is
// the rectangle's. A rectangle that does not lie wholly in the picture draws nothing.
#pragma once

#include "framework/engImage.h"

class engImagePart : public engImage
{
public:
    explicit engImagePart(const engRecti& rect);
    ~engImagePart() override = default;

    // On success the picture's size is read once, for the texture coordinates of BuildQuad.
    bool Precache() override;
    void Unload() override;
    bool Draw(float x, float y, int32_t flip) override;
    bool Draw(int32_t x, int32_t y, int32_t flip) override;
    bool DrawRotated(float x, float y, float angle, int32_t flip) override;
    bool DrawEx(float x, float y, float angle, const vec2f& scale, const vec2f& origin, int32_t flip) override;
    bool DrawScaled(float x, float y, float angle, const vec2f& scale, int32_t flip) override;
    // The rectangle's corners with texture coordinates inside the picture; nothing is written
    // while the picture is not created, its size is unknown or the rectangle leaves it.
    void BuildQuad(const engMatrix& matrix, const vec2f& centre, engQuad& quad, int32_t flip) override;
    bool GetQuadSource(QuadSource& source) override;

    const engRecti& GetRect() const { return m_rect; }

    using engImage::Draw;
    using engImage::DrawEx;
    using engImage::DrawRotated;
    using engImage::DrawScaled;

private:
    // Precaches; whether the rectangle lies wholly in the picture of known size.
    bool RectInPicture();

    engRecti m_rect;
    // The whole picture's size while precached, 0 otherwise.
    int32_t m_pictureWidth = 0, m_pictureHeight = 0;
    // Worked out when the picture's size is read, so that a quad needs no division: whether the
    // rectangle lies wholly in the picture, and the quad's source.
    bool m_inside = false;
    QuadSource m_source;
};
