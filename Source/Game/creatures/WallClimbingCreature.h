// What a creature that climbs walls shares: the twelve climbing animations it reads into consecutive
// slots from a base number (each move twice, the even slot without a load and the odd one with),
// and the tests that find, along the owner's path, a wall to climb up or down beside it.
#pragma once

#include "core/Vec2.h"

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

    // The directions of the tests: the wall on the left or on the right of the column.
    static constexpr int32_t kLeft = 255;
    static constexpr int32_t kRight = 1;
    // From the owner's current path point up its column (no portal steps): the cell on the
    // direction's side of each point must be blocked; with the flag not every point may be a cell
    // to stand on or a ladder. out is the run's last point. True only when a further point follows
    // on the direction's side of the column.
    bool FindClimbUp(int32_t direction, vec2i& out) const;
    // False when the cell below the owner's next point is blocked or the cell diagonally below it on
    // the direction's side is open. Otherwise the points from the one after the next down the
    // column of that point: the wall on the direction's side must go on beside each; with the flag
    // not every one may be a cell to stand on or a ladder. out is the last of them.
    bool FindClimbDown(int32_t direction, vec2i& out) const;

    int32_t GetBaseAnimation() const { return m_base; }
    int32_t GetClimbFlag() const { return m_flag; }

private:
    AI* m_climber;
    int32_t m_base;
    int32_t m_flag;
};
