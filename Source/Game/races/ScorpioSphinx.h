// The scorpion sphinx: the boss that rises on its altar out of the sand.
// Stand-in: a behaviour-based mob tagged "sphinx_boss" that sleeps ("sleep_idle") when its altar
// shows; its waking, its attacks and its death come with the species.
#pragma once

#include "Source/Game/creatures/MobGameObject.h"

class ScorpioSphinx : public MobGameObject
{
public:
    static constexpr const char* kSleepIdle = "sleep_idle";

    // Tagged as the boss its altar lifts.
    ScorpioSphinx();
    // Its animation behaviour enters "sleep_idle" (remembered until it has a skeleton).
    void EnterSleepIdle();
};
