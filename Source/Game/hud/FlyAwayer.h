// A short-lived text that floats away from a point and fades out: a mana cost or gain, a skill
// gain over a dwarf, the HUD mana counter's change. Two tweens drive it: a sine-out move of 60
// pixels up (or down) over 1 s, and a fade to transparent over the last 0.6 s; the game's list of
// floating texts updates it each frame, draws it after the world and drops it once finished.
#pragma once

#include "Source/Game/render/AnimationContainer.h"
#include "Source/Game/render/qoMPImage.h"
#include "core/BaseString.h"
#include "core/Color4i.h"
#include "core/ReferenceCount.h"
#include "core/Vec2.h"

#include <string>

class FlyAwayer : public ReferenceCount
{
public:
    // Pixels the text travels, and the seconds it takes; the fade starts after kFadeDelay and
    // lasts kFadeTime, so both tweens end together.
    static constexpr float kTravel = 60.0f;
    static constexpr float kTravelTime = 1.0f;
    static constexpr float kFadeDelay = 0.4f;
    static constexpr float kFadeTime = 0.6f;
    // The icon's box (pixels) of the world-placed texts, not scaled with the zoom.
    static constexpr float kIconBox = 20.0f;
    // The scale of the text against the font's own size.
    static constexpr float kTextScale = 0.4f;
    // The font the texts are drawn with; the default font stands in when it is missing.
    static constexpr const char* kFontName = "mainText";

    // An empty text at the origin, white and opaque, with no tweens yet: the creator places it
    // and calls one of the setters, which start the flight. A world point, its icon scaled with
    // the zoom.
    FlyAwayer() = default;
    // A text that also ends after lifetime seconds whatever its flight (the game's callers give
    // a lifetime longer than the flight). Its flight starts with SetStart.
    FlyAwayer(const String& text, float lifetime) : m_text(text), m_lifetime(lifetime), m_limited(true) {}
    ~FlyAwayer() override;

    // Sets the text and starts the flight: up (false: down) and the fade.
    void SetText(const std::u16string& text, bool up);
    // As SetText, with an icon made from the picture path drawn after the text.
    void SetTextWithImage(const std::u16string& text, const std::string& imagePath, bool up);

    // Advances the flight. Nothing once marked for removal; the first update after the last
    // tween ended marks it.
    void Update(float dt);
    // Finished when marked for removal, when its tweens are over, or when its lifetime ran out.
    bool IsFinished() const;
    bool IsRemovalMarked() const { return m_removal; }

    const String& GetText() const { return m_text; }
    // Where it starts, its picture and whether it rises (false: it sinks). A start in world units
    // is drawn with the world's camera; otherwise it is a screen point. The first call starts the
    // flight; a later one only moves the start (a text following its dwarf).
    void SetStart(const vec2f& position, const String& image, bool rising, bool worldPoint = false);
    const vec2f& GetPosition() const { return m_position; }
    void SetPosition(const vec2f& position) { m_position = position; }
    const String& GetImage() const { return m_image; }
    bool IsGain() const { return m_gain; }
    bool IsWorldPoint() const { return m_worldSpace; }
    void SetWorldSpace(bool worldSpace) { m_worldSpace = worldSpace; }
    bool IsZoomImage() const { return m_zoomImage; }
    void SetZoomImage(bool zoomImage) { m_zoomImage = zoomImage; }
    // The icon's side in pixels; 0 takes the larger side of the icon's picture at the first draw.
    float GetImageSize() const { return m_imageSize; }
    void SetImageSize(float size) { m_imageSize = size; }
    // Seconds since the flight started.
    float GetAge() const { return m_age; }
    // The colour of its text and icon (white unless set); the fade scales the alpha.
    const Color4i& GetColour() const { return m_colour; }
    void SetColour(const Color4i& colour) { m_colour = colour; }
    // The move tween's offset from the start.
    vec2f GetOffset() const { return m_motion.GetPosition(); }
    // Where it is now: the start moved by the offset.
    vec2f GetCurrentPosition() const { return m_position + GetOffset(); }
    // Its opacity now, 0 to 1, from the fade tween's alpha.
    float GetAlpha() const;
    // Its own colour with the alpha scaled by the fade.
    Color4i GetDrawColour() const;

    // Where it is drawn on the screen: a world point moved by the camera and scaled by the zoom;
    // a screen point unchanged.
    vec2f GetScreenPosition(const vec2f& camera, float zoom) const;
    // The icon's centre on the screen for a text of the given width and line height (at scale
    // 1) drawn at the screen point: right of the text, a little below its middle. Takes the
    // icon's size from its picture first when it is still 0.
    vec2f GetIconCentre(const vec2f& screen, float textWidth, float lineHeight);
    // The icon's drawn size: its shorter side measures the image size (times the zoom when it
    // zooms). Zero without an icon picture.
    vec2f GetIconDrawSize(float zoom);

    // The picture, made on first use; null without a name.
    qoMPImage* GetIcon();

private:
    // Adds the move and fade tweens once.
    void StartFlight(bool up);

    String m_text;
    float m_lifetime = 0.0f;
    bool m_limited = false;
    float m_age = 0.0f;
    bool m_started = false;
    bool m_removal = false;
    vec2f m_position{0.0f, 0.0f};
    String m_image;
    Ref<qoMPImage> m_icon;
    bool m_gain = false;
    bool m_zoomImage = true;
    bool m_worldSpace = true;
    float m_imageSize = 0.0f;
    Color4i m_colour{255, 255, 255, 255};
    // The animated state: its position is the offset, its colour's alpha the fade.
    AnimationContainer m_motion;
};
