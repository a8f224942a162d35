// Swipe scrolling of a large picture inside a smaller window: pointer drags move a scroll offset
// that stays within the content, a release while moving glides on with friction, and the wheel
// zooms about the pointer. It knows nothing of what it scrolls; its owner reads the offset, the
// zoom and whether they changed.
#pragma once

#include "core/ReferenceCount.h"
#include "core/Vec2.h"

#include <cstdint>
#include <deque>

class Swyper : public ReferenceCount
{
public:
    // At most this many drag velocities make the mean.
    static constexpr size_t kMaxSamples = 10;
    // Friction of a glide per second, and the squared speed below which it stops.
    static constexpr float kFriction = 3.0f;
    static constexpr float kStopSpeedSquared = 2.0f;
    // A pointer still for longer than this before the release leaves no glide.
    static constexpr float kStillTime = 0.02f;
    // The zoom step of one wheel notch out and in.
    static constexpr float kZoomOut = 0.9f;
    static constexpr float kZoomIn = 1.1111112f;

    // The content's size at zoom 1; zoom 1 with both limits 1, everything else at zero.
    Swyper(float contentWidth, float contentHeight);
    ~Swyper() override;

    // The visible window's size; no clamping until the next move.
    void SetViewSize(float width, float height) { m_viewSize = vec2f(width, height); }
    // The content's anchor on the screen, the reference point of the wheel zoom.
    void SetOrigin(const vec2f& origin) { m_origin = origin; }
    void SetZoomLimits(float minZoom, float maxZoom)
    {
        m_minZoom = minZoom;
        m_maxZoom = maxZoom;
    }
    // The pointer events of the owner's area (the engine's pointer kinds); true when the event was
    // a drag the owner should not treat as a click.
    virtual bool OnPointer(int32_t kind, int32_t x, int32_t y);
    // The offset against the scrollable range per axis; 0 on an axis whose content is not larger
    // than the view.
    vec2f GetScrollFraction() const;
    // Sets and clamps the offset, marking it changed when it moved.
    void SetOffset(const vec2f& offset);
    // Ends any glide and clamps the offset (not marking it changed), after the owner wrote it.
    void Stop();
    // Once a frame: clears the changed mark, then the glide or the stillness of a held drag.
    void Update(float dt);
    // Moves the offset by the delta, clamped, marking it changed when it moved.
    void MoveBy(const vec2f& delta);

    const vec2f& GetOffset() const { return m_offset; }
    float GetZoom() const { return m_zoom; }
    bool IsChanged() const { return m_changed; }
    bool IsDragging() const { return m_dragging; }
    const vec2f& GetVelocity() const { return m_velocity; }
    size_t GetSampleCount() const { return m_samples.size(); }

    // The engine's time in seconds; a test clock may stand in for it.
    using Clock = float (*)();
    static void SetClock(Clock clock) { s_clock = clock; }

private:
    void Clamp();
    void BeginDrag(int32_t x, int32_t y);
    void DragTo(int32_t x, int32_t y);
    void WheelZoom(int32_t amount);
    static float Now();

    vec2f m_origin{0.0f, 0.0f};
    vec2f m_offset{0.0f, 0.0f};
    vec2f m_contentSize;
    vec2f m_velocity{0.0f, 0.0f};
    vec2f m_viewSize{0.0f, 0.0f};
    bool m_dragging = false;
    float m_zoom = 1.0f;
    float m_minZoom = 1.0f;
    float m_maxZoom = 1.0f;
    float m_wheelZoom = 0.0f;
    bool m_changed = false;
    std::deque<vec2f> m_samples;
    vec2i m_pressPoint{0, 0};
    vec2i m_previousPoint{0, 0};
    vec2i m_currentPoint{0, 0};
    vec2i m_pointer{0, 0};
    float m_lastSampleTime = 0.0f;

    static Clock s_clock;
};
