// One skeleton instance with its animation state.
// Stand-in: records the animation asked for, the animations queued after it, the skin, the scale,
// the time it was advanced by and where it was drawn; skeletons, slots, bones, events and drawing
// come with the skeletal animations (until then no animation ends and no event fires by itself).
#pragma once

#include "core/BaseString.h"
#include "core/ReferenceCount.h"
#include "core/SafeRef.h"
#include "core/Vec2.h"

#include <vector>

class SpineAnimationEntity : public ReferenceCount, public SafeRefContainer
{
public:
    explicit SpineAnimationEntity(const String& resourceName) : m_resourceName(resourceName) {}

    void SetAnimationByName(const String& name, bool loop)
    {
        m_animation = name;
        m_loop = loop;
        m_queued.clear();
        m_finished = false;
    }
    // Queues the animation after the current one; false when there is no such animation.
    bool AddAnimationByName(const String& name, bool loop)
    {
        m_queued.push_back(name);
        m_loop = loop;
        return true;
    }
    // False only while a current animation still plays.
    bool IsAnimationFinished() const { return m_finished; }
    // False when the skeleton has no skin of that name.
    bool SetSkinByName(const String& name)
    {
        m_skin = name;
        return true;
    }
    virtual void SetScale(float scale) { m_scale = scale; }
    // The event delivered by the last update; empty when none.
    const String& GetCurrentEvent() const { return m_currentEvent; }
    void Update(float dt, bool loop)
    {
        (void)loop;
        m_advanced += dt;
        ++m_updates;
    }
    void Draw(const vec2f& screenPoint) { m_lastDrawn = screenPoint; }
    void Draw(const vec2f& screenPoint, bool mirror, float angle)
    {
        (void)mirror, (void)angle;
        Draw(screenPoint);
    }

    const String& GetResourceName() const { return m_resourceName; }
    const String& GetAnimationName() const { return m_animation; }
    bool IsLooping() const { return m_loop; }
    // Seconds advanced and updates run so far.
    float GetAdvancedTime() const { return m_advanced; }
    int GetUpdateCount() const { return m_updates; }
    // What the stand-in recorded, and the two things its runtime will do by itself: end an
    // animation played once, and fire an event.
    const std::vector<String>& GetQueuedAnimations() const { return m_queued; }
    const String& GetSkinName() const { return m_skin; }
    float GetScale() const { return m_scale; }
    const vec2f& GetLastDrawn() const { return m_lastDrawn; }
    void SetAnimationFinished(bool finished) { m_finished = finished; }
    void SetCurrentEvent(const String& name) { m_currentEvent = name; }

private:
    String m_resourceName;
    String m_animation;
    bool m_loop = false;
    float m_advanced = 0.0f;
    int m_updates = 0;
    vec2f m_lastDrawn{0.0f, 0.0f};
    std::vector<String> m_queued;
    String m_skin;
    float m_scale = 1.0f;
    bool m_finished = false;
    String m_currentEvent;
};
