// Drawing one rectangle of a picture.
#include "framework/engImagePart.h"

#include "Tarnex/src/IEngine.h"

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
    if (!engine || !engine->GetImageSize(m_handle, &m_pictureWidth, &m_pictureHeight))
        m_pictureWidth = m_pictureHeight = 0;
    m_width = m_rect.w;
    m_height = m_rect.h;
    return true;
}

void engImagePart::Unload()
{
    engImage::Unload();
    m_pictureWidth = m_pictureHeight = 0;
}

bool engImagePart::RectInPicture()
{
    if (!Precache())
        return false;
    const int64_t right = int64_t(m_rect.x) + m_rect.w, bottom = int64_t(m_rect.y) + m_rect.h;
    return m_rect.x >= 0 && m_rect.y >= 0 && m_rect.w >= 0 && m_rect.h >= 0 && right <= m_pictureWidth &&
           bottom <= m_pictureHeight;
}

bool engImagePart::Draw(float x, float y, int32_t flip) { return RectInPicture() && DrawRect(x, y, m_rect, flip); }

bool engImagePart::Draw(int32_t x, int32_t y, int32_t flip)
{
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
    if (!IsPrecached() || !RectInPicture())
        return;
    const float pw = static_cast<float>(m_pictureWidth), ph = static_cast<float>(m_pictureHeight);
    const float x = static_cast<float>(m_rect.x), y = static_cast<float>(m_rect.y);
    const float w = static_cast<float>(m_rect.w), h = static_cast<float>(m_rect.h);
    FillQuad(matrix, centre, w, h, x / pw, y / ph, (x + w) / pw, (y + h) / ph, flip, m_handle, quad);
}
