// A text style on one font: the text colour, a height in pixels (or the scale that gives it), an
// angle and an optional drop shadow; it measures and draws text in that style.
#pragma once

#include "core/Vec2.h"
#include "framework/engColoredItem.h"
#include "framework/engObject.h"

#include <cstdint>
#include <string_view>

class engFont;

class engFontRef : public engObject, public engColoredItem
{
public:
    // Registers the style with the font (when there is one), precaches it and takes its height.
    explicit engFontRef(engFont* font);
    ~engFontRef() override;
    engFontRef(const engFontRef&) = delete;
    engFontRef& operator=(const engFontRef&) = delete;

    // Hooks that do nothing.
    virtual void OnBeforeDraw() {}
    virtual void OnAfterDraw() {}
    // A font is set and it is loaded.
    bool IsLoaded() const override;

    // With shadow 1 the text is drawn first in opaque black 2 pixels right of and below the
    // position; then in the style's colour (which stays the drawing colour) at the position.
    virtual void DrawText(const vec2f& position, std::u16string_view text, int32_t shadow);
    virtual void DrawText(const vec2f& position, std::string_view text, int32_t shadow);
    virtual void DrawText(const vec2i& position, std::u16string_view text, int32_t shadow);
    virtual void DrawText(const vec2i& position, std::string_view text, int32_t shadow);
    virtual void DrawText(float x, float y, std::u16string_view text, int32_t shadow);
    virtual void DrawText(float x, float y, std::string_view text, int32_t shadow);
    virtual void DrawText(int32_t x, int32_t y, std::u16string_view text, int32_t shadow);
    virtual void DrawText(int32_t x, int32_t y, std::string_view text, int32_t shadow);
    // The font's width times the horizontal scale; 0 when not loaded.
    virtual float GetTextWidth(std::u16string_view text);
    virtual float GetTextWidth(std::string_view text);
    // (GetTextWidth, height).
    virtual vec2f GetTextSize(std::u16string_view text);
    virtual vec2f GetTextSize(std::string_view text);
    virtual engFont* GetFont() const { return m_font; }
    // The text height in pixels; the scale follows it.
    virtual void SetHeight(float height);
    virtual float GetHeight() const { return m_height; }
    // One scale for both axes; the height follows it.
    virtual void SetScale(float scale);
    virtual vec2f GetScale() const { return {m_scaleX, m_scaleY}; }
    virtual void SetAngle(float degrees) { m_angle = degrees; }
    virtual float GetAngle() const { return m_angle; }
    // Scale = height / the font's height (left as it is while the font has no height).
    virtual void UpdateScaleFromHeight();
    // Height = vertical scale × the font's height.
    virtual void UpdateHeightFromScale();

    // Called by a font that is destroyed while the style still refers to it.
    void FontDestroyed() { m_font = nullptr; }

private:
    template <class Text>
    void Draw(const vec2f& position, Text text, int32_t shadow);

    engFont* m_font = nullptr;
    float m_height = 0;
    float m_scaleX = 1, m_scaleY = 1;
    float m_angle = 0;
};
