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
    void SetPaused(bool paused) { m_paused = paused; }
    bool IsPaused() const { return m_paused; }
    // The current track's time and its animation's duration, in frames of 1/30 s.
    int32_t GetFrame() const { return 0; }
    int32_t GetFrameCount() const { return 0; }
    // False when the skeleton has no slot of that name.
    bool SetSlotColor(const String& slot, int32_t r, int32_t g, int32_t b)
    {
        (void)slot, (void)r, (void)g, (void)b;
        return true;
    }
    bool SetAttachment(const String& slot, const String& attachment)
    {
        (void)slot, (void)attachment;
        return true;
    }
    // The names the skeleton has; the attachments the current skin (else the default skin) holds
    // for a slot.
    const std::vector<String>& GetAnimationNames() const { return m_names[0]; }
    const std::vector<String>& GetSkinNames() const { return m_names[1]; }
    const std::vector<String>& GetSlotNames() const { return m_names[2]; }
    const std::vector<String>& GetBoneNames() const { return m_names[3]; }
    const std::vector<String>& GetEventNames() const { return m_names[4]; }
    std::vector<String> GetSlotAttachmentNames(const String& slot) const
    {
        (void)slot;
        return {};
    }
    // A bone's world position and rotation (degrees); false without such a bone.
    bool GetBoneWorld(const String& bone, vec2f& position, float& rotation) const
    {
        (void)bone;
        position = vec2f(0.0f, 0.0f);
        rotation = 0.0f;
        return false;
    }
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
    // The name lists the skeleton's data will give: animations, skins, slots, bones, events.
    void SetNames(int list, std::vector<String> names) { m_names[list] = std::move(names); }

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
    bool m_paused = false;
    std::vector<String> m_names[5];
};
