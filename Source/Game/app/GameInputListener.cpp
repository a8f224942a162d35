// The touch gestures of a touch device: two fingers zoom the view (pinch) or scroll it.
#include "Source/Game/app/GameInputListener.h"

#include "Source/Game/app/Game.h"

#include "Source/Game/render/Scale.h"
#include "Source/Game/saves/GameSettings.h"
#include "Tarnex/src/IEngine.h"
#include "framework/engBaseObject.h"

#include <algorithm>
#include <cmath>

namespace
{
// A pair of fingers whose moves are closer than this (radians) scrolls ...
constexpr float kScrollAngle = 0.5f;
// ... and one that scrolls already keeps scrolling below this.
constexpr float kKeepScrollAngle = 0.8f;
// The first finger must have left its down point by more than this (pixels) to scroll.
constexpr float kScrollSlop = 1.0f;

float Distance(const vec2i& a, const vec2i& b)
{
    const float dx = static_cast<float>(a.x - b.x);
    const float dy = static_cast<float>(a.y - b.y);
    return std::sqrt(dx * dx + dy * dy);
}

// Without an engine the time is 0, which Scroll stores as lastPanTime and reads as no sample yet,
// so no velocity comes out of it.
float EngineSeconds()
{
    IEngine* engine = engGetEngine();
    return engine ? engine->GetTotalTime() : 0.0f;
}
} // namespace

// The angle comes from the dot product divided by both lengths: 0 for the same direction, pi for
// opposite ones. For (3, 0) and (0, 2) the dot product is 0, so the result is about 1.57.
float VectorAngle(const vec2i& a, const vec2i& b)
{
    const float dot =
        static_cast<float>(a.x) * static_cast<float>(b.x) + static_cast<float>(a.y) * static_cast<float>(b.y);
    const float lengths = std::sqrt(static_cast<float>(a.x) * static_cast<float>(a.x) +
                                    static_cast<float>(a.y) * static_cast<float>(a.y)) *
                          std::sqrt(static_cast<float>(b.x) * static_cast<float>(b.x) +
                                    static_cast<float>(b.y) * static_cast<float>(b.y));
    // Rounding can take the quotient of parallel moves just past 1.
    return std::acos(std::clamp(dot / lengths, -1.0f, 1.0f));
}

void GameInputListener::OnEvent(int32_t id, int32_t phase, int32_t x, int32_t y)
{
    switch (phase)
    {
    case 0:
        // A gesture that began with more than one finger down is no tap.
        m_singleTouch = m_touches.empty();
        // The down, current and previous points all start at the press, so the first move is
        // measured from there.
        m_touches.push_back(Touch{id, vec2i(x, y), vec2i(x, y), vec2i(x, y), 0});
        m_game->Input().GetState().touchCount = static_cast<int32_t>(m_touches.size());
        // Zero marks the scroll clock as not started: the first scroll step then sets the time
        // without computing a velocity across the pause between gestures.
        m_game->Input().GetState().lastPanTime = 0.0f;
        break;
    case 1: OnMove(id, x, y); break;
    case 2:
    case 3: OnRelease(id, x, y); break;
    default: break;
    }
}

void GameInputListener::OnMove(int32_t id, int32_t x, int32_t y)
{
    // Dropped moves leave the stored points untouched, so the next accepted move is measured from
    // the last accepted one. Downs and releases are not filtered here, which keeps the touch list
    // in step with the fingers.
    if (m_game->IsLoading() || m_game->GetScreenState() != Game::kScreenPlay)
        return;
    auto touch = std::find_if(m_touches.begin(), m_touches.end(), [id](const Touch& t) { return t.id == id; });
    if (touch != m_touches.end())
    {
        touch->previous = touch->current;
        touch->current = vec2i(x, y);
        touch->moved = 1;
    }
    if (m_touches.size() != 2)
        return;
    Touch& first = m_touches[0];
    Touch& second = m_touches[1];
    uint8_t mode = 0;
    // With the setting off the mode stays 0, and a move with two fingers down goes to Pinch
    // without waiting for both to have moved.
    if (GameSettings::IsTwoTouchScroll())
    {
        // Events arrive for one finger at a time, so the directions can be compared once both
        // fingers have a step of their own.
        if (!first.moved || !second.moved)
            return;
        const float angle = VectorAngle(first.previous - first.current, second.previous - second.current);
        // The two limits keep a gesture from flickering between modes: at 0.6 radians a pair that
        // is scrolling goes on scrolling, while a pair that is not pinches.
        mode = ((m_scrollMode == 1 && angle < kKeepScrollAngle) || angle < kScrollAngle) ? 1 : 0;
        m_scrollMode = mode;
    }
    if (mode == 1)
    {
        // Clearing both marks makes the next scroll step wait until each finger has moved again.
        first.moved = 0;
        second.moved = 0;
        Scroll(first);
    }
    else
        Pinch(first, second);
}

void GameInputListener::Scroll(Touch& first)
{
    // The slop is measured from the down point, not from the last event, so slow drags pass it
    // once they have gone far enough in total.
    if (Distance(first.current, first.down) <= kScrollSlop || first.current == first.previous)
        return;
    const vec2i delta = first.current - first.previous;
    const vec2f step(static_cast<float>(delta.x), static_cast<float>(delta.y));
    // With a selected worker the camera stays put, though the fling samples below are still fed.
    if (!m_game->GetSelectedWorker() && m_game->GetWorld())
    {
        m_game->GetWorld()->ScrollByPoint(step);
        m_game->SetBlockInput(true);
    }
    const float now = EngineSeconds();
    if (m_game->Input().GetState().lastPanTime > 0.0f)
    {
        const float dt = now - m_game->Input().GetState().lastPanTime;
        // Two events within one engine time would divide by zero. A step of 12 pixels in 0.02
        // seconds gives a sample of 600 pixels per second.
        if (dt > 0.0f)
        {
            m_game->AddPointerSample(vec2f(step.x / dt, step.y / dt));
            m_game->Input().GetState().flingVelocity = m_game->AveragePointerSample();
            m_game->Input().GetState().pointerFlags[3] = 1;
        }
    }
    m_game->Input().GetState().lastPanTime = now;
}

void GameInputListener::Pinch(const Touch& a, const Touch& b)
{
    const vec2i mid((a.current.x + b.current.x) / 2, (a.current.y + b.current.y) / 2);
    const float now = Distance(a.current, b.current);
    const float before = Distance(a.previous, b.previous);
    Scale* scale = Scale::Instance();
    const float z0 = scale->GetZoomEntry(Scale::kLiveZoomIndex);
    // Fingers that did not move apart or together since the last event give no factor.
    if (before <= 0.0f || z0 <= 0.0f)
        return;
    // The zoom scales with the finger distance: 100 growing to 120 at zoom 1.0 gives 1.2, while at
    // 1.6 it would give 1.92 and is held at 1.8.
    const float z = std::clamp(now / before * z0, GameInput::kMinPinchZoom, GameInput::kMaxPinchZoom);
    scale->SetIndex(Scale::kLiveZoomIndex);
    scale->SetZoomEntry(Scale::kLiveZoomIndex, z);
    if (World* world = m_game->GetWorld())
    {
        // The world point under the fingers' midpoint stays under it.
        const vec2f offset = world->GetCameraOffset();
        const float mx = static_cast<float>(mid.x);
        const float my = static_cast<float>(mid.y);
        // Uses the clamped zoom, so at a limit the view does not drift. With mx 400 and the zoom
        // going from 1.0 to 1.25, the offset changes by -400 + 320 = -80.
        world->SetCameraOffset(offset.x - mx / z0 + mx / z, offset.y - my / z0 + my / z);
    }
    m_game->SetBlockInput(true);
}

void GameInputListener::OnRelease(int32_t id, int32_t x, int32_t y)
{
    m_game->SetBlockInput(false);
    // Counted before the lifted touch is erased: a lift out of two or more fingers clears the
    // switch, while the lift of a lone finger leaves it as it is.
    if (m_touches.size() >= 2)
        m_game->Input().GetState().inputSwitch = 0;
    auto touch = std::find_if(m_touches.begin(), m_touches.end(), [id](const Touch& t) { return t.id == id; });
    if (touch != m_touches.end())
        m_touches.erase(touch);
    if (GameSettings::IsTwoTouchScroll())
    {
        // With the pair broken up, the next one must pass the narrower starting angle again.
        if (m_touches.size() < 2)
            m_scrollMode = 0;
        if (m_touches.size() == 1 && m_game->Input().GetState().pointerFlags[3])
        {
            // Taking the mark back here lets one scroll hand over its fling once.
            m_game->Input().GetState().pointerFlags[3] = 0;
            if (m_touches[0].current == vec2i(x, y))
            {
                m_game->Input().GetState().pointerSamples.clear();
                m_game->Input().GetState().flingVelocity = vec2f(0.0f, 0.0f);
            }
            else
                m_game->Input().GetState().flingVelocity = m_game->AveragePointerSample();
        }
    }
    // Set after the erase, so the shared count matches the fingers still down.
    m_game->Input().GetState().touchCount = static_cast<int32_t>(m_touches.size());
}
