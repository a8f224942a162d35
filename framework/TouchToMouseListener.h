// Turns touches into mouse events posted back to the engine: one finger presses, drags and
// releases the left button, quick repeated taps double-click, and a two-finger pinch becomes
// wheel steps of 10 pixels of distance each.
#pragma once

#include "framework/engBaseObject.h"
#include "framework/engInput.h"

#include <cstdint>
#include <vector>

class TouchToMouseListener : public engInput::Listener, public engBaseObject
{
public:
    static constexpr uint64_t kDoubleTapMilliseconds = 250;
    static constexpr float kPinchStep = 10.0f;

    virtual ~TouchToMouseListener() = default;

    void OnEvent(int32_t id, int32_t phase, int32_t x, int32_t y) override;

    float GetPinchDistance() const { return m_pinchDistance; }
    size_t GetActiveTouchCount() const { return m_touches.size(); }

protected:
    // The clock of the double-tap window, in milliseconds.
    virtual uint64_t NowMilliseconds() const;

private:
    struct Touch
    {
        int32_t id, x, y;
    };

    void Post(uint32_t code, int32_t x, int32_t y);
    static float Distance(const Touch& a, const Touch& b);

    uint64_t m_doubleTapInterval = kDoubleTapMilliseconds;
    uint64_t m_lastTap = 0;
    float m_pinchDistance = 0.0f;
    std::vector<Touch> m_touches;
};
