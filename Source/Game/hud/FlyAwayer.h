// A floating text that rises and fades: an image, a text and a lifetime.
// Stand-in: the lifetime runs down with its updates and then reports finished; the image, the
// text and their drawing come with the heads-up display.
#pragma once

#include "core/BaseString.h"
#include "core/ReferenceCount.h"
#include "core/Vec2.h"

class FlyAwayer : public ReferenceCount
{
public:
    FlyAwayer(const String& text, float lifetime) : m_text(text), m_lifetime(lifetime) {}

    void Update(float dt) { m_lifetime -= dt; }
    bool IsFinished() const { return m_lifetime <= 0.0f; }
    const String& GetText() const { return m_text; }
    // Where it starts (screen pixels), its picture and whether it shows a gain.
    void SetStart(const vec2f& position, const String& image, bool gain)
    {
        m_position = position;
        m_image = image;
        m_gain = gain;
    }
    const vec2f& GetPosition() const { return m_position; }
    const String& GetImage() const { return m_image; }
    bool IsGain() const { return m_gain; }

private:
    String m_text;
    float m_lifetime;
    vec2f m_position{0.0f, 0.0f};
    String m_image;
    bool m_gain = false;
};
