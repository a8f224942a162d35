// The launcher of missiles that fly from a shooter to a target point with a hit chance.
// Stand-in: a launch is recorded with what the shooter gave it; the flight, the hit roll (full
// accuracy within the range, less beyond), the light and the damage on arrival come with combat.
#pragma once

#include "Source/Game/combat/IEnemyBase.h"
#include "core/Vec2.h"

#include <cstdint>
#include <vector>

class MissileWeapon
{
public:
    struct Launch
    {
        IEnemyBase* shooter = nullptr;
        vec2f from{0.0f, 0.0f};
        vec2f to{0.0f, 0.0f};
        int32_t ammunition = -1;
        float damage = 0.0f;
        int32_t size = 0;
        float elevation = 0.0f;
        float hitChance = 1.0f;
        int32_t fullAccuracyCells = 0;
    };
    // Launches the missile (recorded).
    static void Fire(const Launch& launch) { Launches().push_back(launch); }
    // The launches made so far, oldest first; the tests and the flight read and empty it.
    static std::vector<Launch>& Launches()
    {
        static std::vector<Launch> launches;
        return launches;
    }
};
