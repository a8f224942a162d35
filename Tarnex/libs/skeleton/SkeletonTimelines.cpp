// Draw order, event and IK constraint keys.
#include "Tarnex/libs/skeleton/SkeletonTimelines.h"

#include "Tarnex/libs/skeleton/Skeleton.h"

#include <limits>

namespace Skel
{
// Keeps key values in arrays parallel to the base's key times, sized once by the constructors, and
// SetFrame fills them by index before Apply reads them. Apply writes the state for the given time
// into the skeleton, or adds events to the caller's list. Draw order holds from key to key, events
// depend on the span between two updates, and only the IK mix is interpolated.
DrawOrderTimeline::DrawOrderTimeline(int frameCount) : Timeline(frameCount), m_orders(m_times.size()) {}

void DrawOrderTimeline::SetFrame(int frame, float time, std::vector<int> slotOrder)
{
    m_times[static_cast<size_t>(frame)] = time;
    m_orders[static_cast<size_t>(frame)] = std::move(slotOrder);
}

void DrawOrderTimeline::Apply(Skeleton& skeleton, float, float time, std::vector<const Event*>*, float) const
{
    const int frame = FrameAt(time);
    if (frame < 0)
        return;
    const std::vector<int>& order = m_orders[static_cast<size_t>(frame)];
    std::vector<Slot>& slots = skeleton.GetSlots();
    std::vector<Slot*>& drawOrder = skeleton.GetDrawOrder();
    const size_t n = drawOrder.size();
    // An empty list differs in size from the draw order, so such a key puts slot i back at place
    // i.
    if (order.size() != n)
    {
        for (size_t i = 0; i < n; ++i)
            drawOrder[i] = &slots[i];
        return;
    }
    // With the order {2, 0, 1}, slot 2 takes the first place, then slots 0 and 1.
    for (size_t i = 0; i < n; ++i)
        drawOrder[i] = &slots[static_cast<size_t>(order[i])];
}

EventTimeline::EventTimeline(int frameCount) : Timeline(frameCount), m_events(m_times.size()) {}

void EventTimeline::SetFrame(int frame, Event event)
{
    m_times[static_cast<size_t>(frame)] = event.time;
    m_events[static_cast<size_t>(frame)] = std::move(event);
}

void EventTimeline::Apply(Skeleton&, float lastTime, float time, std::vector<const Event*>* events, float) const
{
    if (!events || m_times.empty())
        return;
    const auto fire = [&](float after, float upTo) {
        for (size_t i = 0; i < m_times.size(); ++i)
        {
            // The lower bound is exclusive, so a key exactly at one update's time does not fire
            // again in the next. The list receives pointers into m_events, valid only while this
            // timeline keeps them.
            if (m_times[i] > after && m_times[i] <= upTo)
                events->push_back(&m_events[i]);
        }
    };
    // Going from 0.9 to 0.2 first adds the keys after 0.9, then those up to 0.2; the -1 lets a key
    // at time 0 pass the exclusive bound.
    if (lastTime > time)
    {
        fire(lastTime, std::numeric_limits<float>::infinity());
        lastTime = -1;
    }
    fire(lastTime, time);
}

IkConstraintTimeline::IkConstraintTimeline(int constraintIndex, int frameCount)
    : CurveTimeline(frameCount),
      m_constraintIndex(constraintIndex),
      m_mixes(m_times.size()),
      m_bendDirections(m_times.size(), 1)
{
}

void IkConstraintTimeline::SetFrame(int frame, float time, float mix, int bendDirection)
{
    m_times[static_cast<size_t>(frame)] = time;
    m_mixes[static_cast<size_t>(frame)] = mix;
    m_bendDirections[static_cast<size_t>(frame)] = bendDirection;
}

void IkConstraintTimeline::Apply(Skeleton& skeleton, float, float time, std::vector<const Event*>*, float alpha) const
{
    int frame = 0, next = 0;
    float progress = 0;
    if (!Locate(time, frame, next, progress))
        return;
    const float from = m_mixes[static_cast<size_t>(frame)];
    const float mix = from + (m_mixes[static_cast<size_t>(next)] - from) * progress;
    IkConstraint& constraint = skeleton.GetIkConstraints()[static_cast<size_t>(m_constraintIndex)];
    // Below 1, alpha blends from the constraint's present mix: from 1 towards 0.5 at alpha 0.5
    // gives 0.75.
    if (alpha >= 1)
        constraint.mix = mix;
    else
        constraint.mix += (mix - constraint.mix) * alpha;
    // The bend is a sign, so it comes whole from the earlier key, whatever alpha is.
    constraint.bendDirection = m_bendDirections[static_cast<size_t>(frame)];
}
} // namespace Skel
