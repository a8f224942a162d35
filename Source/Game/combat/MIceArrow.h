// The ice arrow: a flying spell that freezes the creatures around its target, nearest first, out
// of a pool of strength (its "healt"): each takes a share of the pool by its health and is slowed
// for "time" seconds times its share and the spell's power.
#pragma once

#include "Source/Game/combat/MFlyMagicBase.h"

#include <cstdint>

class MIceArrow : public MFlyMagicBase
{
public:
    // The template's defaults: "healt" (the pool), "time" (seconds of frost at full strength) and
    // "speed" (the frost's speed factor).
    static constexpr float kDefaultPool = 10.0f;
    static constexpr float kDefaultSeconds = 10.0f;
    static constexpr float kDefaultSpeed = 0.0f;
    // The frozen look's layer, its lasting beyond the frost, and its size against the creature.
    static constexpr int32_t kFrozenLayer = 97;
    static constexpr float kFrozenExtraSeconds = 3.0f;
    static constexpr float kFrozenScale = 1.3f;

    // While the pool lasts: share = pool / health (0 to 1), the pool loses the target's health;
    // a creature is offered a frost of "time" x share x power seconds and, when it takes it, shows
    // "effect_frozen" for that long.
    void OnHit(const std::vector<IEnemyBase*>& targets) override;
};
