// Applying animations to skeletons.
#include "Tarnex/libs/skeleton/Animation.h"

#include <cmath>

namespace Skel
{
// Takes ownership of the timelines; Mix applies them in the order given here.
Animation::Animation(std::string name, std::vector<std::unique_ptr<Timeline>> timelines, float duration)
    : m_name(std::move(name)), m_timelines(std::move(timelines)), m_duration(duration)
{
}

void Animation::Mix(Skeleton& skeleton, float lastTime, float time, bool loop, std::vector<const Event*>* events,
                    float alpha) const
{
    if (loop && m_duration > 0)
    {
        time = std::fmod(time, m_duration);
        // A lastTime of 0 or below stays unwrapped, so -1 still reaches the timelines as -1. With
        // a duration of 2, time 2.5 becomes 0.5.
        if (lastTime > 0)
            lastTime = std::fmod(lastTime, m_duration);
    }
    for (const std::unique_ptr<Timeline>& timeline : m_timelines)
        timeline->Apply(skeleton, lastTime, time, events, alpha);
}
} // namespace Skel
