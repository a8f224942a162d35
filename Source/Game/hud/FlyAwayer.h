// A floating text that rises and fades: an image, a text and a lifetime.
// Stand-in: the lifetime runs down with its updates and then reports finished; the image, the
// text and their drawing come with the heads-up display.
#pragma once

#include "core/BaseString.h"
#include "core/ReferenceCount.h"

class FlyAwayer : public ReferenceCount
{
public:
    FlyAwayer(const String& text, float lifetime) : m_text(text), m_lifetime(lifetime) {}

    void Update(float dt) { m_lifetime -= dt; }
    bool IsFinished() const { return m_lifetime <= 0.0f; }
    const String& GetText() const { return m_text; }

private:
    String m_text;
    float m_lifetime;
};
