// Test doubles of the dwarves' tests: an animation that fires markers on demand and finishes when
// told, and a global-event listener that counts its calls.
#pragma once

#include "Source/Game/render/IAnimation.h"
#include "core/IContainer.h"

// Lets a test play the part of the animation system and count global events without drawing
// anything. A test writes the public fields event and finished, and the code under test reads them
// back through the IAnimation getters; Play counts its calls and makes the animation unfinished
// again.
class FakeAnimation : public IAnimation
{
public:
    void Draw(const vec2f&, float, bool, int32_t) override {}
    void Update(float) override {}
    int32_t GetKind() const override { return kSkeletalAnimation; }
    const String& GetEvent() const override { return event; }
    void SetEvent(const String& name) override { event = name; }
    void ClearEvent() override { event.clear(); }
    void Play(bool loop) override
    {
        ++plays;
        looping = loop;
        finished = false;
    }
    void Stop() override {}
    bool IsFinished() const override { return finished; }
    // Simply the opposite of IsFinished, so it is true even before the first Play, and pausing
    // does not change it.
    bool IsPlaying() const override { return !finished; }
    bool IsPaused() const override { return paused; }
    bool IsLooping() const override { return looping; }
    void SetPaused(bool on) override { paused = on; }
    void SetManual(bool) override {}
    bool IsManual() const override { return false; }
    void SetFrozen(bool) override {}

    String event;
    int plays = 0;
    bool looping = false;
    bool finished = false;
    bool paused = false;
};

// The counter belongs to the test and is written through a raw pointer, so it must outlive the
// listener and must not be null.
class CountingListener : public IContainer
{
public:
    explicit CountingListener(int* count) : m_count(count) {}
    void Invoke(const IArguments&) override { ++*m_count; }

private:
    int* m_count;
};
