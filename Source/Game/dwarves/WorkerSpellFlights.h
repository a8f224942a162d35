// The spells a dwarf sends at its target, from its staff or as a monk's super attack: a fireball
// or an ice arrow flies from the caster's point to the target's, a spark strikes the target and
// jumps on.
#pragma once

#include "core/Vec2.h"

#include <cstdint>

class IEnemyBase;
class Item;

namespace WorkerSpellFlights
{
// The spark's jumps, its reach in cells and its strength when a monk of the air casts it.
constexpr int32_t kMonkSparkJumps = 3;
constexpr int32_t kMonkSparkRadius = 4;
constexpr float kMonkSparkPower = 6.0f;

// The spell of the kind (a magic_fireball, magic_icearrow or magic_spark property) made from the
// template, sent from the point at the target with the power, the caster credited; a spark
// strikes the target and takes jumps - 1 further jumps within radius cells. False when nothing
// flew: another kind, no template or target, or a template of another class.
bool Launch(int32_t kind, Item* spell, const vec2f& from, IEnemyBase* target, IEnemyBase* caster, float power,
            int32_t sparkJumps, int32_t sparkRadius);
} // namespace WorkerSpellFlights
