// Timelines that act on the skeleton as a whole: the draw order, events and the mix and bend of
// IK constraints.
#pragma once

#include "Tarnex/libs/skeleton/SkeletonRecords.h"
#include "Tarnex/libs/skeleton/Timeline.h"

namespace Skel
{
// From each key on, the slots are drawn in that key's order (a list of slot indexes, every slot
// once), or in the setup order when the key holds none.
class DrawOrderTimeline : public Timeline
{
public:
    explicit DrawOrderTimeline(int frameCount);

    TimelineKind GetKind() const override { return TimelineKind::DrawOrder; }
    void SetFrame(int frame, float time, std::vector<int> slotOrder);
    void Apply(Skeleton& skeleton, float lastTime, float time, std::vector<const Event*>* events,
               float alpha) const override;

private:
    std::vector<std::vector<int>> m_orders;
};

// Events at points in time; they fire when an update passes over them.
class EventTimeline : public Timeline
{
public:
    explicit EventTimeline(int frameCount);

    TimelineKind GetKind() const override { return TimelineKind::Event; }
    // The key takes the event's time.
    void SetFrame(int frame, Event event);
    const std::vector<Event>& GetEvents() const { return m_events; }
    // Adds the events after lastTime up to and including time; when lastTime lies after time
    // (the animation looped), those after lastTime and then those from the start up to time.
    void Apply(Skeleton& skeleton, float lastTime, float time, std::vector<const Event*>* events,
               float alpha) const override;

private:
    std::vector<Event> m_events;
};

class IkConstraintTimeline : public CurveTimeline
{
public:
    IkConstraintTimeline(int constraintIndex, int frameCount);

    TimelineKind GetKind() const override { return TimelineKind::IkConstraint; }
    int GetConstraintIndex() const { return m_constraintIndex; }
    void SetFrame(int frame, float time, float mix, int bendDirection);
    void Apply(Skeleton& skeleton, float lastTime, float time, std::vector<const Event*>* events,
               float alpha) const override;

private:
    int m_constraintIndex;
    std::vector<float> m_mixes;
    std::vector<int> m_bendDirections;
};
} // namespace Skel
