// Where the world learns the position of an attackable object that attacks a block: the registry
// of attackable objects installs the answer; until it does, attackers stand nowhere.
#pragma once

#include "core/Vec2.h"

class IEnemyBase;

class IBlockAttackers
{
public:
    // The attacker's world position; false when it has none.
    using PositionFn = bool (*)(const IEnemyBase& attacker, vec2f& position);

    static void Install(PositionFn position) { s_position = position; }
    static bool PositionOf(const IEnemyBase* attacker, vec2f& position)
    {
        return attacker && s_position && s_position(*attacker, position);
    }

private:
    static inline PositionFn s_position = nullptr;
};
