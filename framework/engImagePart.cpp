// Drawing one rectangle of a picture.
#include "framework/engImagePart.h"

#include "Tarnex/src/IEngine.h"

// Stands for one rectangle of a picture by passing it to the base class's rectangle draws.
// Precache reads the picture's size once and works out whether the rectangle fits and which
// texture corners it has. The draws precache by themselves through RectInPicture, while BuildQuad
// and GetQuadSource only read the stored results and so need an earlier Precache.
engImagePart::engImagePart(const engRecti& rect) : m_rect(rect)
{
    m_width = rect.w;
    m_height = rect.h;
}

bool engImagePart::Precache()
{
    if (IsPrecached())
        return true;
    if (!engImage::Precache())
        return false;
    // The size of an engine image never changes while it lives, so one question is enough.
    IEngine* engine = engGetEngine();
    // A size of 0 by 0 makes any rectangle with a positive side fail the test below.
    if (!engine || !engine->GetImageSize(m_handle, &m_pictureWidth, &m_pictureHeight))
        m_pictureWidth = m_pictureHeight = 0;
    // Set again so that GetSize answers the rectangle's size whatever the base precache stored.
    m_width = m_rect.w;
    m_height = m_rect.h;
    // Added in 64 bits because x = 2147483647 with w = 1 would overflow 32.
    const int64_t right = int64_t(m_rect.x) + m_rect.w, bottom = int64_t(m_rect.y) + m_rect.h;
    m_inside = m_rect.x >= 0 && m_rect.y >= 0 && m_rect.w >= 0 && m_rect.h >= 0 && right <= m_pictureWidth &&
               bottom <= m_pictureHeight;
    const float pw = static_cast<float>(m_pictureWidth), ph = static_cast<float>(m_pictureHeight);
    const float x = static_cast<float>(m_rect.x), y = static_cast<float>(m_rect.y);
    const float w = static_cast<float>(m_rect.w), h = static_cast<float>(m_rect.h);
    // Texture corners are fractions of the whole picture: the rectangle (32, 0, 32, 16) in a 128
    // by 64 picture gives 0.25, 0 to 0.5, 0.25.
    m_source = QuadSource{w, h, x / pw, y / ph, (x + w) / pw, (y + h) / ph, m_handle};
    return true;
}

void engImagePart::Unload()
{
    engImage::Unload();
    m_pictureWidth = m_pictureHeight = 0;
    // m_source keeps its old values, but GetQuadSource does not read them while this is false.
    m_inside = false;
}

bool engImagePart::RectInPicture() { return Precache() && m_inside; }

bool engImagePart::Draw(float x, float y, int32_t flip) { return RectInPicture() && DrawRect(x, y, m_rect, flip); }

bool engImagePart::Draw(int32_t x, int32_t y, int32_t flip)
{
    // Goes through the float form so that the rectangle check stays in one place.
    return Draw(static_cast<float>(x), static_cast<float>(y), flip);
}

bool engImagePart::DrawRotated(float x, float y, float angle, int32_t flip)
{
    return RectInPicture() && DrawRectRotated(x, y, angle, m_rect, flip);
}

bool engImagePart::DrawEx(float x, float y, float angle, const vec2f& scale, const vec2f& origin, int32_t flip)
{
    return RectInPicture() && DrawRectEx(x, y, angle, scale, origin, m_rect, flip);
}

bool engImagePart::DrawScaled(float x, float y, float angle, const vec2f& scale, int32_t flip)
{
    return RectInPicture() && DrawRectScaled(x, y, angle, scale, m_rect, flip);
}

void engImagePart::BuildQuad(const engMatrix& matrix, const vec2f& centre, engQuad& quad, int32_t flip)
{
    QuadSource source;
    // When there is no source the caller's quad is left untouched.
    if (GetQuadSource(source))
        FillQuad(matrix, centre, source.w, source.h, source.uL, source.vT, source.uR, source.vB, flip, source.handle,
                 quad);
}

bool engImagePart::GetQuadSource(QuadSource& source)
{
    // A precached image region needs no precaching again.
    if (!IsPrecached() || !m_inside)
        return false;
    source = m_source;
    // The handle is taken afresh from the image, not from the copy made at precache.
    source.handle = m_handle;
    return true;
}
