// Touch-to-mouse translation.
#include "framework/TouchToMouseListener.h"

#include "Tarnex/portable/Portable.h"
#include "Tarnex/src/IEngine.h"

#include <cmath>

using namespace Tarnex;

// Translates touches into pointer events posted to the engine. OnEvent keeps up to two fingers in
// m_touches, and their number picks the meaning: one works the left button, two turn changes in
// their distance into wheel steps. The last tap time and the pinch distance carry over between
// calls, so events must arrive in the order they happened.
uint64_t TouchToMouseListener::NowMilliseconds() const { return static_cast<uint64_t>(EngMilliseconds()); }

void TouchToMouseListener::Post(uint32_t code, int32_t x, int32_t y)
{
    IEngine* engine = engGetEngine();
    if (!engine)
        return;
    EngineEvent e;
    e.words[0] = kEventPointer;
    e.words[2] = code;
    e.words[3] = static_cast<uint32_t>(x);
    e.words[4] = static_cast<uint32_t>(y);
    engine->PostEvent(&e);
}

float TouchToMouseListener::Distance(const Touch& a, const Touch& b)
{
    // Widened first, so that the difference of two 32-bit coordinates cannot overflow.
    int64_t dx = int64_t(a.x) - b.x;
    int64_t dy = int64_t(a.y) - b.y;
    return std::sqrt(static_cast<float>(dx * dx + dy * dy));
}

void TouchToMouseListener::OnEvent(int32_t id, int32_t phase, int32_t x, int32_t y)
{
    switch (phase)
    {
    case kTouchDown:
        if (m_touches.empty())
        {
            m_touches.push_back({id, x, y});
            Post(kPointerMove, x, y);
            Post(kPointerLeftDown, x, y);
            uint64_t now = NowMilliseconds();
            if (now - m_lastTap <= m_doubleTapInterval)
                Post(kPointerLeftDoubleClick, x, y);
            // A double-click does not clear the time, so three presses 200 ms apart give two
            // double-clicks.
            m_lastTap = now;
        }
        else if (m_touches.size() == 1)
        {
            // A second finger ends the press and starts a pinch.
            Post(kPointerLeftUp, m_touches[0].x, m_touches[0].y);
            m_touches.push_back({id, x, y});
            m_pinchDistance = Distance(m_touches[0], m_touches[1]);
            // Keeps the next press from pairing with the tap before the pinch.
            m_lastTap = 0;
        }
        break;
    case kTouchMoved:
        if (m_touches.size() == 1)
        {
            m_touches[0].x = x;
            m_touches[0].y = y;
            Post(kPointerDrag, x, y);
        }
        else if (m_touches.size() == 2)
        {
            for (Touch& t : m_touches)
                if (t.id == id)
                {
                    t.x = x;
                    t.y = y;
                    break;
                }
            float d = Distance(m_touches[0], m_touches[1]);
            int32_t steps = static_cast<int32_t>((d - m_pinchDistance) / kPinchStep);
            if (steps != 0)
            {
                Post(kPointerWheel, 0, steps);
                // Only the distance turned into steps is used up: going from 100 to 127 posts 2
                // steps and leaves 120, so the other 7 pixels count towards the next step.
                m_pinchDistance += static_cast<float>(steps) * kPinchStep;
            }
        }
        break;
    case kTouchUp:
    case kTouchCancelled:
        for (size_t i = 0; i < m_touches.size(); ++i)
        {
            // A finger that was not stored, such as a third one, matches nothing and posts
            // nothing.
            if (m_touches[i].id != id)
                continue;
            // The first of two fingers to lift posts no release, as that went out when the second
            // landed.
            if (m_touches.size() == 1)
                Post(kPointerLeftUp, m_touches[i].x, m_touches[i].y);
            m_touches.erase(m_touches.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
        break;
    default: break;
    }
}
