// One skeleton instance with its animation state.
// Stand-in: records the animation asked for and the time it was advanced by; skeletons, slots,
// bones, events and drawing come with the skeletal animations.
#pragma once

#include "core/BaseString.h"
#include "core/ReferenceCount.h"
#include "core/SafeRef.h"
#include "core/Vec2.h"

class SpineAnimationEntity : public ReferenceCount, public SafeRefContainer
{
public:
    explicit SpineAnimationEntity(const String& resourceName) : m_resourceName(resourceName) {}

    void SetAnimationByName(const String& name, bool loop)
    {
        m_animation = name;
        m_loop = loop;
    }
    void Update(float dt, bool loop)
    {
        (void)loop;
        m_advanced += dt;
        ++m_updates;
    }
    void Draw(const vec2f& screenPoint) { m_lastDrawn = screenPoint; }

    // The name of the event delivered by the latest update; empty when none. Here it is set by
    // whoever drives the stand-in.
    const String& GetCurrentEvent() const { return m_currentEvent; }
    void SetCurrentEvent(const String& name) { m_currentEvent = name; }

    const String& GetResourceName() const { return m_resourceName; }
    const String& GetAnimationName() const { return m_animation; }
    bool IsLooping() const { return m_loop; }
    // Seconds advanced and updates run so far.
    float GetAdvancedTime() const { return m_advanced; }
    int GetUpdateCount() const { return m_updates; }

private:
    String m_resourceName;
    String m_animation;
    String m_currentEvent;
    bool m_loop = false;
    float m_advanced = 0.0f;
    int m_updates = 0;
    vec2f m_lastDrawn{0.0f, 0.0f};
};
