// A floating text that rises and fades: an image, a text and a lifetime.
// Stand-in: the lifetime runs down with its updates and then reports finished; the text and its
// icon rise (or sink) 60 units in 1 s with sine easing and fade out over 0.6 s after 0.4 s. The
// layout of the heads-up display's own floating texts comes with the heads-up display.
#pragma once

#include "Source/Game/render/qoMPImage.h"
#include "core/BaseString.h"
#include "core/Color4i.h"
#include "core/ReferenceCount.h"
#include "core/Vec2.h"

#include <algorithm>
#include <cmath>

class FlyAwayer : public ReferenceCount
{
public:
    // Units the text travels, and the seconds it takes; the fade starts after kFadeDelay and lasts
    // kFadeTime.
    static constexpr float kTravel = 60.0f;
    static constexpr float kTravelTime = 1.0f;
    static constexpr float kFadeDelay = 0.4f;
    static constexpr float kFadeTime = 0.6f;
    // The icon's box (units), not scaled with the zoom.
    static constexpr float kIconBox = 20.0f;

    FlyAwayer(const String& text, float lifetime) : m_text(text), m_lifetime(lifetime) {}

    void Update(float dt)
    {
        m_lifetime -= dt;
        m_age += dt;
    }
    // Finished when its lifetime has run out or its flight is over.
    bool IsFinished() const { return m_lifetime <= 0.0f || m_age >= kTravelTime; }
    const String& GetText() const { return m_text; }
    // Where it starts, its picture and whether it rises (false: it sinks). A start in world units
    // is drawn with the world's camera; otherwise it is a screen point.
    void SetStart(const vec2f& position, const String& image, bool rising, bool worldPoint = false)
    {
        m_position = position;
        m_image = image;
        m_gain = rising;
        m_worldPoint = worldPoint;
    }
    const vec2f& GetPosition() const { return m_position; }
    const String& GetImage() const { return m_image; }
    bool IsGain() const { return m_gain; }
    bool IsWorldPoint() const { return m_worldPoint; }
    float GetAge() const { return m_age; }
    // The colour of its text and icon (white unless set); the fade scales the alpha.
    const Color4i& GetColour() const { return m_colour; }
    void SetColour(const Color4i& colour) { m_colour = colour; }

    // Where it is now: the start moved along its flight.
    vec2f GetCurrentPosition() const
    {
        const float t = std::clamp(m_age / kTravelTime, 0.0f, 1.0f);
        const float eased = std::sin(t * 1.57079632679f) * kTravel;
        return vec2f(m_position.x, m_position.y + (m_gain ? -eased : eased));
    }
    // The picture, made on first use; null without a name.
    qoMPImage* GetIcon()
    {
        if (!m_icon && !m_image.empty())
            m_icon = qoMPImage::Create(m_image);
        return m_icon.Get();
    }
    // Its opacity now, 0 to 1.
    float GetAlpha() const { return std::clamp(1.0f - (m_age - kFadeDelay) / kFadeTime, 0.0f, 1.0f); }

private:
    String m_text;
    float m_lifetime;
    float m_age = 0.0f;
    vec2f m_position{0.0f, 0.0f};
    String m_image;
    Ref<qoMPImage> m_icon;
    bool m_gain = false;
    bool m_worldPoint = false;
    Color4i m_colour{255, 255, 255, 255};
};
