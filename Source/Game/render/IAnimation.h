// Interface of a playing animation that an object draws and advances itself: the frame-animation
// player and the skeletal-animation adapters, so that creatures and entities hold either kind
// behind one pointer.
#pragma once

#include "core/BaseString.h"
#include "core/ReferenceCount.h"
#include "core/Vec2.h"

#include <cstdint>

class IAnimation : public ReferenceCount
{
public:
    // GetKind of the frame-animation player and of the skeletal adapters.
    static constexpr int32_t kFrameAnimation = 0;
    static constexpr int32_t kSkeletalAnimation = 1;

    ~IAnimation() override = default;

    // Draws the current frame at position (view units) with a scale, mirrored or not, turned by
    // angle degrees.
    virtual void Draw(const vec2f& position, float scale, bool mirror, int32_t angle) = 0;
    virtual void Update(float dt) = 0;
    virtual int32_t GetKind() const = 0;
    // The event fired by the last update; empty when none. Events are polled: one stays readable
    // until the next update of the same animation.
    virtual const String& GetEvent() const = 0;
    virtual void SetEvent(const String& name) = 0;
    virtual void ClearEvent() = 0;
    virtual void Play(bool loop) = 0;
    virtual void Stop() = 0;
    virtual bool IsFinished() const = 0;
    virtual bool IsPlaying() const = 0;
    virtual bool IsPaused() const = 0;
    virtual bool IsLooping() const = 0;
    virtual void SetPaused(bool paused) = 0;
    virtual void SetManual(bool manual) = 0;
    virtual bool IsManual() const = 0;
    virtual void SetFrozen(bool frozen) = 0;
    // Whether the animation is drawn where the body stands with no bones to carry the body (a
    // frame animation): a climber over an edge is then placed by its size.
    virtual bool HasFixedPosition() const { return GetKind() != kSkeletalAnimation; }

protected:
    // The skeletal adapters' playing speed.
    float m_speed = 1.0f;
    bool m_playing = false;
};
