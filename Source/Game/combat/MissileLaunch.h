// The launch of a flying spell missile from one point to another: a placed entity made from the
// missile's template, which must be of the named missile class, given the caster, a flight time
// of distance / 180 x 0.4 seconds, the power factor and the arc height, and sent off. The missile
// classes register the launch as they come; until then no missile flies.
#pragma once

#include "core/Vec2.h"

class IEnemyBase;
class Item;

class MissileLaunch
{
public:
    // Whether a missile flew.
    using LaunchFn = bool (*)(const vec2f& from, const vec2f& to, Item* missile, IEnemyBase* caster,
                              const char* missileClass, float power, float arcHeight);

    static void Set(LaunchFn fn) { s_launch = fn; }
    static bool Launch(const vec2f& from, const vec2f& to, Item* missile, IEnemyBase* caster, const char* missileClass,
                       float power, float arcHeight)
    {
        return s_launch && missile && s_launch(from, to, missile, caster, missileClass, power, arcHeight);
    }
    // The flight time of a missile over the straight distance.
    static float FlightTime(float distance) { return distance / 180.0f * 0.4f; }

private:
    static inline LaunchFn s_launch = nullptr;
};
