// The launch of a flying spell missile from one point to another: a placed entity made from the
// missile's template, which must be of the named missile class, given the caster, a flight time
// of distance / 180 x 0.4 seconds, the power factor and the arc height, and sent off. The flying
// spells install the launch at program start; a test may put its own in front of it.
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

    // The launch the flying spells install.
    static void SetDefault(LaunchFn fn) { s_default = fn; }
    // A launch that takes the place of the installed one; null goes back to the installed one.
    static void Set(LaunchFn fn) { s_override = fn; }
    static bool Launch(const vec2f& from, const vec2f& to, Item* missile, IEnemyBase* caster, const char* missileClass,
                       float power, float arcHeight)
    {
        const LaunchFn launch = s_override ? s_override : s_default;
        return launch && missile && launch(from, to, missile, caster, missileClass, power, arcHeight);
    }
    // The flight time of a missile over the straight distance.
    static float FlightTime(float distance) { return distance / 180.0f * 0.4f; }

private:
    static inline LaunchFn s_default = nullptr;
    static inline LaunchFn s_override = nullptr;
};
