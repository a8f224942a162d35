// The background layers behind the block world: the sky images blended by the time of day and
// the animated scenery.
// Stand-in: no layers yet (loading, drawing, clouds and skeletons come with the background
// layers); it keeps the last animation request of the day and night cycle.
#pragma once

#include "core/BaseString.h"
#include "core/Singleton.h"

class Backgrounds : public IInstance<Backgrounds>
{
public:
    // Switches every layer's skeleton to the animation of the day-phase key ("day", "day_night",
    // "night", "night_day" and their "_red" forms), looping or once, from the fraction on.
    void PlayAnimation(const String& key, bool loop, float fraction);
    // Advances the layers by a frame. Stand-in: the layers come with the rendering.
    void Update(float dt);

    const String& GetAnimationKey() const { return m_key; }
    bool IsAnimationLooping() const { return m_loop; }
    float GetAnimationFraction() const { return m_fraction; }

private:
    String m_key;
    bool m_loop = false;
    float m_fraction = 0.0f;
};
