// Swipe scrolling: clamping, drag samples, the glide and the wheel zoom.
#include "Source/Game/hud/Swyper.h"

#include "Tarnex/src/IEngine.h"
#include "framework/engBaseObject.h"

#include <algorithm>
#include <cmath>

namespace
{
// The engine's pointer kinds the swiper reads.
constexpr int32_t kLeftUp = 1;
constexpr int32_t kLeftDown = 4;
constexpr int32_t kMove = 10;
constexpr int32_t kWheel = 11;
constexpr int32_t kDrag = 12;
} // namespace

Swyper::Clock Swyper::s_clock = nullptr;

Swyper::Swyper(float contentWidth, float contentHeight) : m_contentSize(contentWidth, contentHeight) {}

Swyper::~Swyper() = default;

// The installed clock goes before the engine's time. Without either the time is 0, which DragTo
// takes as no earlier sample.
float Swyper::Now()
{
    if (s_clock)
        return s_clock();
    IEngine* engine = engGetEngine();
    return engine ? engine->GetTotalTime() : 0.0f;
}

// Keeps the offset between 0 and the zoomed content size less the view size. The lower bound is
// tested last, so content smaller than the view, whose limit is negative, rests at 0. Content 500
// at zoom 2 in a view of 800 gives a limit of 200.
void Swyper::Clamp()
{
    const float limitX = m_contentSize.x * m_zoom - m_viewSize.x;
    const float limitY = m_contentSize.y * m_zoom - m_viewSize.y;
    if (m_offset.x > limitX)
        m_offset.x = limitX;
    if (m_offset.x < 0.0f)
        m_offset.x = 0.0f;
    if (m_offset.y > limitY)
        m_offset.y = limitY;
    if (m_offset.y < 0.0f)
        m_offset.y = 0.0f;
}

void Swyper::MoveBy(const vec2f& delta)
{
    const vec2f before = m_offset;
    m_offset = m_offset + delta;
    Clamp();
    // Compared after clamping: a push against an edge that moves nothing does not count as a
    // change.
    if (m_offset.x != before.x || m_offset.y != before.y)
        m_changed = true;
}

void Swyper::SetOffset(const vec2f& offset)
{
    const vec2f before = m_offset;
    m_offset = offset;
    Clamp();
    if (m_offset.x != before.x || m_offset.y != before.y)
        m_changed = true;
}

void Swyper::Stop()
{
    m_velocity = vec2f(0.0f, 0.0f);
    m_samples.clear();
    Clamp();
}

// The position as 0 to 1 on each axis; an axis with nothing to scroll gives 0 instead of a
// division by zero.
vec2f Swyper::GetScrollFraction() const
{
    const float rangeX = m_contentSize.x * m_zoom - m_viewSize.x;
    const float rangeY = m_contentSize.y * m_zoom - m_viewSize.y;
    return vec2f(rangeX > 0.0f ? m_offset.x / rangeX : 0.0f, rangeY > 0.0f ? m_offset.y / rangeY : 0.0f);
}

bool Swyper::OnPointer(int32_t kind, int32_t x, int32_t y)
{
    switch (kind)
    {
    case kMove: m_pointer = vec2i(x, y); return false;
    case kLeftDown: BeginDrag(x, y); return false;
    case kDrag: DragTo(x, y); return true;
    // The release is reported as handled only when it ends a drag, so a plain click returns false.
    // The velocity is kept, and Update glides on with it.
    case kLeftUp:
        if (!m_dragging)
            return false;
        m_dragging = false;
        return true;
    // For the wheel, y carries the amount turned; the place comes from the last kMove.
    case kWheel: WheelZoom(y); return false;
    default: return false;
    }
}

void Swyper::BeginDrag(int32_t x, int32_t y)
{
    // A press during a glide stops it, and the old samples go so that they do not count towards
    // the next speed.
    if (m_velocity.x != 0.0f || m_velocity.y != 0.0f)
    {
        m_velocity = vec2f(0.0f, 0.0f);
        m_samples.clear();
        Clamp();
    }
    m_pressPoint = vec2i(x, y);
    m_previousPoint = m_pressPoint;
    m_currentPoint = m_pressPoint;
}

void Swyper::DragTo(int32_t x, int32_t y)
{
    m_previousPoint = m_currentPoint;
    m_currentPoint = vec2i(x, y);
    const float fromPressX = static_cast<float>(x - m_pressPoint.x);
    const float fromPressY = static_cast<float>(y - m_pressPoint.y);
    // Moves within one pixel of the press point do not scroll, so a slightly shaky click stays a
    // click. The points above are already updated, so the skipped pixel is not made up later.
    if (std::sqrt(fromPressX * fromPressX + fromPressY * fromPressY) <= 1.0f)
        return;
    if (x == m_previousPoint.x && y == m_previousPoint.y)
        return;
    // The content follows the pointer.
    const vec2f delta(static_cast<float>(m_previousPoint.x - x), static_cast<float>(m_previousPoint.y - y));
    MoveBy(delta);
    const float now = Now();
    // A speed needs two times, so with no earlier sample time this move only scrolls and records
    // its own.
    if (m_lastSampleTime > 0.0f)
    {
        const float dt = now - m_lastSampleTime;
        // Two moves at the same time give no speed; the division is skipped and the average stays
        // on the samples held.
        if (dt > 0.0f)
        {
            m_samples.push_back(vec2f(delta.x / dt, delta.y / dt));
            if (m_samples.size() > kMaxSamples)
                m_samples.pop_front();
        }
        vec2f sum(0.0f, 0.0f);
        for (const vec2f& sample : m_samples)
            sum = sum + sample;
        // The mean of the last samples, so one uneven move does not decide the glide. Samples of
        // 100 and 300 give 200.
        m_velocity = m_samples.empty() ? vec2f(0.0f, 0.0f)
                                       : vec2f(sum.x / static_cast<float>(m_samples.size()),
                                               sum.y / static_cast<float>(m_samples.size()));
        m_dragging = true;
    }
    m_lastSampleTime = now;
}

void Swyper::Update(float dt)
{
    // The flag gathers the moves since this point, including those of pointer events, until the
    // next update clears it.
    m_changed = false;
    if (m_dragging)
    {
        // The pointer has rested: the speed is dropped, so that releasing it now starts no glide.
        if (m_currentPoint.x == m_previousPoint.x && m_currentPoint.y == m_previousPoint.y)
        {
            m_samples.clear();
            m_velocity = vec2f(0.0f, 0.0f);
        }
        // After kStillTime without a sample the two points are made equal, and the next update
        // finds the pointer resting unless it has moved by then.
        if (Now() - m_lastSampleTime > kStillTime)
            m_previousPoint = m_currentPoint;
        return;
    }
    const float speedSquared = m_velocity.x * m_velocity.x + m_velocity.y * m_velocity.y;
    if (speedSquared > kStopSpeedSquared)
    {
        // Friction takes a share of the speed before the move: with kFriction * dt at 0.1, a speed
        // of 200 becomes 180 and the content moves by 180 * dt.
        m_velocity = m_velocity - m_velocity * (kFriction * dt);
        MoveBy(m_velocity * dt);
    }
    else
        m_velocity = vec2f(0.0f, 0.0f);
}

void Swyper::WheelZoom(int32_t amount)
{
    const float base = m_wheelZoom != 0.0f ? m_wheelZoom : m_zoom;
    const float step = amount < 0 ? kZoomOut : kZoomIn;
    // Each unit of the amount multiplies the zoom by the step once more, so -2 applies kZoomOut
    // twice.
    const double notches = std::fabs(static_cast<double>(amount));
    float zoom = static_cast<float>(static_cast<double>(base) * std::pow(static_cast<double>(step), notches));
    zoom = zoom < m_minZoom ? m_minZoom : std::min(zoom, m_maxZoom);
    m_wheelZoom = zoom;
    // Set before SetOffset, whose clamping needs the new zoom.
    m_zoom = zoom;
    // The content point under the pointer stays under it.
    const vec2f anchor(std::floor(m_origin.x + 0.5f), std::floor(m_origin.y + 0.5f));
    const vec2f diff(static_cast<float>(m_pointer.x) - anchor.x, static_cast<float>(m_pointer.y) - anchor.y);
    // On one axis, with offset 100, the pointer 50 into the view and the zoom going from 1 to 2:
    // 150 * 2 - 50 = 250. Clamping may still shift the point near an edge.
    SetOffset(vec2f((m_offset.x + diff.x) * zoom / base - diff.x, (m_offset.y + diff.y) * zoom / base - diff.y));
    // Set even when the offset stayed the same, since the zoom is reported through the same flag.
    m_changed = true;
}
