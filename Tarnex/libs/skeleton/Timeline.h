// Base of the keyed timelines an animation is made of, and of those whose keys ease into the next
// key along a curve (linear, stepped or a cubic bezier).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Skel
{
class Skeleton;
struct Event;

enum class TimelineKind
{
    Rotate,
    Translate,
    Scale,
    FlipX,
    FlipY,
    Color,
    Attachment,
    Deform,
    DrawOrder,
    Event,
    IkConstraint,
};

class Timeline
{
public:
    explicit Timeline(int frameCount) : m_times(static_cast<size_t>(frameCount > 0 ? frameCount : 0)) {}
    virtual ~Timeline() = default;

    virtual TimelineKind GetKind() const = 0;
    // Poses the skeleton as the timeline stands at time. alpha 1 sets the keyed values, below 1
    // moves the current pose that far toward them. events, when given, receives the event keys
    // after lastTime up to and including time. Before the first key nothing changes.
    virtual void Apply(Skeleton& skeleton, float lastTime, float time, std::vector<const Event*>* events,
                       float alpha) const = 0;

    int GetFrameCount() const { return static_cast<int>(m_times.size()); }
    float GetFrameTime(int frame) const { return m_times[static_cast<size_t>(frame)]; }
    // Time of the last key; 0 without keys.
    float GetDuration() const { return m_times.empty() ? 0 : m_times.back(); }

protected:
    // The last key at or before time; -1 before the first key.
    int FrameAt(float time) const
    {
        const auto after = std::upper_bound(m_times.begin(), m_times.end(), time);
        return static_cast<int>(after - m_times.begin()) - 1;
    }

    std::vector<float> m_times;
};

class CurveTimeline : public Timeline
{
public:
    explicit CurveTimeline(int frameCount);

    // How the key eases into the next one (the last key's curve is never used).
    void SetLinear(int frame);
    void SetStepped(int frame);
    // A bezier from (0, 0) to (1, 1) through the two control points; x1 and x2 lie in 0..1 so
    // that the curve is a function of time, y may leave 0..1 to overshoot.
    void SetBezier(int frame, float x1, float y1, float x2, float y2);
    // The eased progress at percent (0..1) of the way from the key to the next.
    float GetCurvePercent(int frame, float percent) const;

protected:
    // Finds the key at or before time (false before the first key), the key after it and the
    // eased progress between them. At or after the last key, next == frame and progress is 0.
    bool Locate(float time, int& frame, int& next, float& progress) const;

private:
    static constexpr int32_t kLinear = -1;
    static constexpr int32_t kStepped = -2;
    // x of the bezier at evenly spaced parameters, to find the parameter that gives a time: a
    // linear guess between two samples and one Newton step leave an error below 1e-4 even for
    // the steepest curves.
    static constexpr int kSamples = 64;
    // Polynomial coefficients (x: a, b, c; y: a, b, c) and the samples.
    static constexpr int kBezierFloats = 6 + kSamples + 1;

    // Per key: kLinear, kStepped or where its bezier starts in m_bezier.
    std::vector<int32_t> m_curves;
    std::vector<float> m_bezier;
};
} // namespace Skel
