// Carries out a mob's attack while its skeleton plays the "attack" animation.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"

#include <cstdint>

class MobActionsBehaviour : public GameBehaviour
{
public:
    // While the owner's current skeletal animation is "attack" and the owner is a data-driven
    // mob, the mob strikes: once for each play of the animation (a new start, or each round of a
    // looping one), not on every frame, so that the damage does not follow the frame rate.
    void Update(float dt) override;

    // The owner plays "attack" and is a data-driven mob.
    bool IsAttacking() const;

    // Which play of an animation a frame belongs to: the playing track entry and the number of
    // rounds it has completed. A new play gives a new key.
    struct PlayKey
    {
        const void* entry = nullptr;
        int64_t round = -1;
        bool operator==(const PlayKey&) const = default;
    };
    // The round of a track at its time: the whole number of durations played (0 for a duration
    // of 0 or less, or a time that is not finite).
    static int64_t RoundAt(float time, float duration);

private:
    // The play of "attack" that has struck already; empty when none.
    PlayKey m_struck;
    float m_struckTime = 0.0f;
};
