// Key search and easing curves of timelines.
#include "Tarnex/libs/skeleton/Timeline.h"

#include <algorithm>
#include <cmath>

namespace Skel
{
CurveTimeline::CurveTimeline(int frameCount) : Timeline(frameCount), m_curves(m_times.size(), kLinear) {}

void CurveTimeline::SetLinear(int frame) { m_curves[static_cast<size_t>(frame)] = kLinear; }

void CurveTimeline::SetStepped(int frame) { m_curves[static_cast<size_t>(frame)] = kStepped; }

void CurveTimeline::SetBezier(int frame, float x1, float y1, float x2, float y2)
{
    int32_t& at = m_curves[static_cast<size_t>(frame)];
    if (at < 0)
    {
        at = static_cast<int32_t>(m_bezier.size());
        m_bezier.resize(m_bezier.size() + kBezierFloats);
    }
    float* curve = &m_bezier[static_cast<size_t>(at)];
    // B(t) = 3(1-t)^2 t P1 + 3(1-t) t^2 P2 + t^3, written as a t^3 + b t^2 + c t.
    const float cx = 3 * x1, bx = 3 * x2 - 6 * x1, ax = 1 - cx - bx;
    const float cy = 3 * y1, by = 3 * y2 - 6 * y1, ay = 1 - cy - by;
    curve[0] = ax;
    curve[1] = bx;
    curve[2] = cx;
    curve[3] = ay;
    curve[4] = by;
    curve[5] = cy;
    for (int i = 0; i <= kSamples; ++i)
    {
        const float t = static_cast<float>(i) / kSamples;
        curve[6 + i] = ((ax * t + bx) * t + cx) * t;
    }
}

float CurveTimeline::GetCurvePercent(int frame, float percent) const
{
    const int32_t at = m_curves[static_cast<size_t>(frame)];
    if (at == kLinear)
        return percent;
    if (at == kStepped)
        return 0;
    const float* curve = &m_bezier[static_cast<size_t>(at)];
    const float ax = curve[0], bx = curve[1], cx = curve[2];
    const float* samples = curve + 6;
    // The sample interval that holds percent (x grows with t, since x1 and x2 lie in 0..1); the
    // steps add up to kSamples - 1, so lo + 1 stays a sample.
    static_assert(kSamples == 64, "the search below takes six halving steps");
    int lo = 0;
    lo += samples[lo + 32] <= percent ? 32 : 0;
    lo += samples[lo + 16] <= percent ? 16 : 0;
    lo += samples[lo + 8] <= percent ? 8 : 0;
    lo += samples[lo + 4] <= percent ? 4 : 0;
    lo += samples[lo + 2] <= percent ? 2 : 0;
    lo += samples[lo + 1] <= percent ? 1 : 0;
    const float span = samples[lo + 1] - samples[lo];
    const float tLo = static_cast<float>(lo) / kSamples, tHi = static_cast<float>(lo + 1) / kSamples;
    float t = tLo + (span > 1e-9f ? (percent - samples[lo]) / span : 0) * (tHi - tLo);
    const float x = ((ax * t + bx) * t + cx) * t - percent;
    const float slope = (3 * ax * t + 2 * bx) * t + cx;
    if (std::fabs(slope) > 1e-6f)
        t = std::clamp(t - x / slope, tLo, tHi);
    return ((curve[3] * t + curve[4]) * t + curve[5]) * t;
}

bool CurveTimeline::Locate(float time, int& frame, int& next, float& progress) const
{
    frame = FrameAt(time);
    if (frame < 0)
        return false;
    const int last = GetFrameCount() - 1;
    if (frame >= last)
    {
        frame = next = last;
        progress = 0;
        return true;
    }
    next = frame + 1;
    const float start = m_times[static_cast<size_t>(frame)];
    const float span = m_times[static_cast<size_t>(next)] - start;
    const float percent = span > 0 ? std::clamp((time - start) / span, 0.0f, 1.0f) : 1.0f;
    progress = GetCurvePercent(frame, percent);
    return true;
}
} // namespace Skel
