// One track of a layout animation in a call: its kind and easing, the values it runs between, its
// delay and its time.
#pragma once

#include "framework/layout/engLayoutAnimation.h"

inline engLayoutAnimation::Value* AddLayoutTrack(engLayoutAnimation& animation, int32_t kind, const char* easing,
                                                 float from, float to, float delay, float time)
{
    engLayoutAnimation::Value* track = animation.AddTrack(kind, easing);
    track->SetBegin(from);
    track->SetEnd(to);
    track->SetDelay(delay);
    track->SetTime(time);
    return track;
}
