// A named animation: the timelines that pose a skeleton over its duration.
#pragma once

#include "Tarnex/libs/skeleton/Timeline.h"

#include <memory>
#include <string>
#include <vector>

namespace Skel
{
class Animation
{
public:
    Animation(std::string name, std::vector<std::unique_ptr<Timeline>> timelines, float duration);

    const std::string& GetName() const { return m_name; }
    float GetDuration() const { return m_duration; }
    const std::vector<std::unique_ptr<Timeline>>& GetTimelines() const { return m_timelines; }

    // Poses the skeleton at time (wrapped into the duration when loop is set). events, when
    // given, receives the event keys passed since lastTime (-1 also takes the keys at 0).
    void Apply(Skeleton& skeleton, float lastTime, float time, bool loop, std::vector<const Event*>* events) const
    {
        Mix(skeleton, lastTime, time, loop, events, 1);
    }
    // As Apply, but moves the current pose only alpha of the way toward the animation's.
    void Mix(Skeleton& skeleton, float lastTime, float time, bool loop, std::vector<const Event*>* events,
             float alpha) const;

private:
    std::string m_name;
    std::vector<std::unique_ptr<Timeline>> m_timelines;
    float m_duration;
};
} // namespace Skel
