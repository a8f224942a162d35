// The wall-climbing part of a creature: the twelve climbing animations it reads into consecutive
// slots from a base number (each move twice, the even slot without a load and the odd one with).
// Stand-in: the climbing itself (the path tests that find a wall to climb up or down beside the
// owner's path) comes with the rest of the creature framework's climbers; until then the owner
// only has the animations.
#pragma once

#include <cstdint>

class AI;
class TiXmlElement;

class WallClimbingCreature
{
public:
    // The names of the climbing animations in slot order from the base.
    static constexpr int32_t kAnimationCount = 12;
    static constexpr const char* kAnimationNames[kAnimationCount] = {
        "climb_start_up", "climb_start_up_cargo", "climb_start_down", "climb_start_down_cargo",
        "climb_over",     "climb_over_cargo",     "climb_off",        "climb_off_cargo",
        "climb_up",       "climb_up_cargo",       "climb_down",       "climb_down_cargo"};

    // owner: the creature that climbs; base: the slot of the first animation; flag: the ladder test
    // of the path checks (kept for them).
    WallClimbingCreature(AI* owner, int32_t base, int32_t flag) : m_climber(owner), m_base(base), m_flag(flag) {}
    virtual ~WallClimbingCreature() = default;

    // Grows the owner's animation list to hold the twelve slots and fills each empty one from the
    // definition's "animations" list by its name.
    void LoadParams(const TiXmlElement* definition);

    int32_t GetBaseAnimation() const { return m_base; }
    int32_t GetClimbFlag() const { return m_flag; }

private:
    AI* m_climber;
    int32_t m_base;
    int32_t m_flag;
};
