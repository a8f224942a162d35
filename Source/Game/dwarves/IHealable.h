// Interface of what can be healed (the dwarves).
#pragma once

#include "core/BaseString.h"

class IHealable
{
public:
    virtual ~IHealable() = default;
    // True while alive and below 80 % of the maximum health.
    virtual bool NeedsHealing() const = 0;
    // Heals by the amount over the duration (seconds; -1 at once), showing the named effect.
    virtual void Heal(float amount, float duration, const String& effect) = 0;
};
