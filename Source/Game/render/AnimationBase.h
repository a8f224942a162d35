// Base of the tweens: small timed animators that drive one property of an AnimationContainer.
#pragma once

#include "core/BlockPool.h"
#include "core/ReferenceCount.h"

#include <cstddef>

class AnimationContainer;

// A tween is added to one container, waits for its start delay, then drives its property from a
// start value to an end value over its duration. The container's update pass runs it; see
// AnimationContainer::UpdateAnimations for the order of Start, Update and removal.
class AnimationBase : public ReferenceCount
{
public:
    // The delay value of a tween that has been started.
    static constexpr float kStarted = -1.0f;

    ~AnimationBase() override = default;

    // Tweens are made and let go all the time (a corpse's fade, a hit's shake): their blocks are
    // kept by size.
    static void* operator new(size_t size) { return Pool::Take(size); }
    static void operator delete(void* block, size_t size) { Pool::Give(block, size); }

    // Advances the tween by dt seconds and applies its value to the target.
    virtual void Update(float dt) = 0;
    // Takes the start value (from the target where the tween says so); called when the delay has
    // run out, and once more at once when the tween is added without a delay.
    virtual void Start() = 0;
    virtual bool IsFinished() const = 0;
    virtual float GetDuration() const = 0;
    // Maps the progress in [0, 1] to the blend factor between the start and the end value.
    virtual float Ease(float t) const { return t; }

    // A held tween stays in its container's list untouched: never started, never updated.
    bool IsHeld() const { return m_held; }
    void SetHeld(bool held) { m_held = held; }
    // Seconds left before the start; kStarted once started.
    float GetDelay() const { return m_delay; }
    void SetDelay(float delay) { m_delay = delay; }
    // The container the tween was added to; not owned.
    AnimationContainer* GetTarget() const { return m_target; }
    void SetTarget(AnimationContainer* target) { m_target = target; }

private:
    // Blocks of 64 to 176 bytes; a larger tween takes its own from the heap.
    using Pool = SizeClassPool<AnimationBase, 64, 16, 8>;

    bool m_held = false;
    float m_delay = 0.0f;
    AnimationContainer* m_target = nullptr;
};
