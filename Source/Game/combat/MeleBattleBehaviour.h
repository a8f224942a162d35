// The melee attack of a data-driven mob: it walks to its target along a monster path and strikes
// it with its own damage.
#pragma once

#include "Source/Game/combat/BaseBattleBehaviour.h"

class PathMaker;

class MeleBattleBehaviour : public BaseBattleBehaviour
{
public:
    // Seconds a path search to the target may take.
    static constexpr float kSearchSeconds = 2.0f;
    // Seconds a target no path leads to is given up.
    static constexpr float kNoPathKeepTime = 5.0f;

    // The approach: the fight activity, then a path search to the target's cell (state 31); a
    // target on a cell the mob may not enter is given up at once.
    void StartAttack() override;
    // In the attack state, a living target takes the mob's damage (kind 0).
    void OnAttackHit() override;

protected:
    // The search ended: walk the path (state 4); without one, wait next to a target within one
    // cell (state 11) or give the target up for 5 s.
    void OnPathFound(bool found, PathMaker& maker);
    // The approach shared by both melee forms.
    void Approach();
};
