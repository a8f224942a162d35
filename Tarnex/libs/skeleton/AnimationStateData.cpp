// Mix durations between pairs of animations.
#include "Tarnex/libs/skeleton/AnimationStateData.h"

#include "Tarnex/libs/skeleton/SkeletonData.h"

namespace Skel
{
// Fade lengths sit in a map keyed by the ordered pair of animation pointers, so a mix from A to B
// says nothing about B to A, and setting a pair again replaces its value.
void AnimationStateData::SetMix(const Animation* from, const Animation* to, float seconds)
{
    if (from && to)
        m_mixes[{from, to}] = seconds;
}

bool AnimationStateData::SetMix(std::string_view from, std::string_view to, float seconds)
{
    const Animation* fromAnimation = m_data ? m_data->FindAnimation(from) : nullptr;
    const Animation* toAnimation = m_data ? m_data->FindAnimation(to) : nullptr;
    if (!fromAnimation || !toAnimation)
        return false;
    SetMix(fromAnimation, toAnimation, seconds);
    return true;
}

float AnimationStateData::GetMix(const Animation* from, const Animation* to) const
{
    // A stored mix of 0 still counts as set and wins over defaultMix.
    const auto found = m_mixes.find({from, to});
    return found == m_mixes.end() ? defaultMix : found->second;
}
} // namespace Skel
