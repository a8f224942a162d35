// One playing sound of the sound catalogue.
// Stand-in: a record of the sound's name, position and playing state; no audio is played yet.
#pragma once

#include "core/BaseString.h"
#include "core/ReferenceCount.h"
#include "core/Vec2.h"

class SoundInstance : public ReferenceCount
{
public:
    explicit SoundInstance(const String& name) : m_name(name) {}

    const String& GetName() const { return m_name; }
    bool IsPlaying() const { return m_playing; }
    // Seconds of the fade-out that was asked for; 0 while none was.
    float GetFadeTime() const { return m_fadeTime; }
    void SetPosition(const vec2f& position) { m_position = position; }
    const vec2f& GetPosition() const { return m_position; }

private:
    friend class Sounds;
    String m_name;
    vec2f m_position{0.0f, 0.0f};
    bool m_playing = true;
    float m_fadeTime = 0.0f;
};
