// Text styles: height, scale, angle, colour and shadow over a bitmap font.
#include "framework/engFontRef.h"

#include "framework/engDraw.h"
#include "framework/engFont.h"

// Keeps height and scale tied together through the font's own height, and passes every draw call
// through one template that sets the colour and hands position, angle and scale to the font. The
// style does not own its font: it registers here and leaves in the destructor, and a font
// destroyed first clears the pointer, so each use checks it.
engFontRef::engFontRef(engFont* font) : m_font(font)
{
    if (!m_font)
        return;
    m_font->RegisterRef(this);
    m_font->Precache();
    m_height = m_scaleY * static_cast<float>(m_font->GetHeight());
}

engFontRef::~engFontRef()
{
    // The pointer is null here if the font was destroyed first. Leaving as the last style unloads
    // the font.
    if (m_font)
        m_font->UnregisterRef(this);
}

bool engFontRef::IsLoaded() const { return m_font && m_font->IsLoaded(); }

void engFontRef::SetHeight(float height)
{
    // While the font is not loaded only the height is stored and the scale keeps its old value.
    // Once loaded, height 32 on a font 16 high gives scale 2.
    if (height == m_height)
        return;
    m_height = height;
    if (IsLoaded())
        UpdateScaleFromHeight();
}

void engFontRef::SetScale(float scale)
{
    if (scale == m_scaleX)
        return;
    m_scaleX = m_scaleY = scale;
    // Scale 1.5 on a font 20 high gives height 30.
    if (IsLoaded())
        UpdateHeightFromScale();
}

void engFontRef::UpdateScaleFromHeight()
{
    if (!m_font)
        return;
    // A font without glyphs or height has nothing to scale against.
    const int32_t fontHeight = m_font->GetHeight();
    // Avoids a division by zero; the requested height is still kept.
    if (fontHeight == 0)
        return;
    m_scaleX = m_scaleY = m_height / static_cast<float>(fontHeight);
}

void engFontRef::UpdateHeightFromScale()
{
    if (m_font)
        m_height = m_scaleY * static_cast<float>(m_font->GetHeight());
}

float engFontRef::GetTextWidth(std::u16string_view text)
{
    // The font measures in whole unscaled pixels, and scaling comes last, so the result can be
    // fractional: 75 at scale 0.5 gives 37.5.
    return IsLoaded() ? static_cast<float>(m_font->GetTextWidth(text)) * m_scaleX : 0.0f;
}

float engFontRef::GetTextWidth(std::string_view text)
{
    return IsLoaded() ? static_cast<float>(m_font->GetTextWidth(text)) * m_scaleX : 0.0f;
}

vec2f engFontRef::GetTextSize(std::u16string_view text) { return {GetTextWidth(text), m_height}; }
vec2f engFontRef::GetTextSize(std::string_view text) { return {GetTextWidth(text), m_height}; }

template <class Text>
void engFontRef::Draw(const vec2f& position, Text text, int32_t shadow)
{
    if (!IsLoaded())
        return;
    const vec2f scale(m_scaleX, m_scaleY);
    // Any value other than 1 draws no shadow. The offset is neither scaled nor rotated: text at
    // (10, 20) has its shadow at (12, 22).
    if (shadow == 1)
    {
        engDraw::Instance()->SetColorRGBA(0, 0, 0, 255);
        m_font->DrawText(position + vec2f(2, 2), text, m_angle, scale);
    }
    // Set after the shadow pass, which left black as the drawing colour.
    engDraw::Instance()->SetColor(m_color);
    m_font->DrawText(position, text, m_angle, scale);
}

void engFontRef::DrawText(const vec2f& position, std::u16string_view text, int32_t shadow)
{
    Draw(position, text, shadow);
}

void engFontRef::DrawText(const vec2f& position, std::string_view text, int32_t shadow)
{
    Draw(position, text, shadow);
}

void engFontRef::DrawText(const vec2i& position, std::u16string_view text, int32_t shadow)
{
    // Integer positions go through the virtual float overload, so overriding that one also changes
    // these calls.
    DrawText(static_cast<float>(position.x), static_cast<float>(position.y), text, shadow);
}

void engFontRef::DrawText(const vec2i& position, std::string_view text, int32_t shadow)
{
    DrawText(static_cast<float>(position.x), static_cast<float>(position.y), text, shadow);
}

void engFontRef::DrawText(float x, float y, std::u16string_view text, int32_t shadow)
{
    Draw(vec2f(x, y), text, shadow);
}

void engFontRef::DrawText(float x, float y, std::string_view text, int32_t shadow) { Draw(vec2f(x, y), text, shadow); }

void engFontRef::DrawText(int32_t x, int32_t y, std::u16string_view text, int32_t shadow)
{
    DrawText(static_cast<float>(x), static_cast<float>(y), text, shadow);
}

void engFontRef::DrawText(int32_t x, int32_t y, std::string_view text, int32_t shadow)
{
    DrawText(static_cast<float>(x), static_cast<float>(y), text, shadow);
}
