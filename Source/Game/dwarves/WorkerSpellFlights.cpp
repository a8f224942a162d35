// The flights of the dwarves' staff and monk spells.
#include "Source/Game/dwarves/WorkerSpellFlights.h"

#include "Source/Game/combat/MSpark.h"
#include "Source/Game/combat/MissileLaunch.h"
#include "Source/Game/dwarves/WorkerFightSupport.h"
#include "core/PropertyEnum.h"

// Maps the spell kind to one launcher and returns that launcher's own answer; the missiles get the
// target's position as it is at launch, the spark the target itself.
bool WorkerSpellFlights::Launch(int32_t kind, Item* spell, const vec2f& from, IEnemyBase* target, IEnemyBase* caster,
                                float power, int32_t sparkJumps, int32_t sparkRadius)
{
    // A null caster is not stopped here and reaches the launcher.
    if (!spell || !target)
        return false;
    // Straight flights: no arc.
    switch (kind)
    {
    case Prop_magic_fireball:
        return MissileLaunch::Launch(from, FightPositionOf(target), spell, caster, "MFireball", power, 0.0f);
    case Prop_magic_icearrow:
        return MissileLaunch::Launch(from, FightPositionOf(target), spell, caster, "MIceArrow", power, 0.0f);
    // Power comes last here, after the two integers; swapped numbers would convert silently.
    case Prop_magic_spark: return MSpark::Chain(from, target, spell, caster, sparkJumps, sparkRadius, power);
    default: return false;
    }
}
