// Applies a timed affecter to the creature it is attached under (and shows an aura on a dwarf),
// then removes itself: all in its start.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"

class AddEffectBehaviour : public GameBehaviour
{
public:
    // Parameters: "duration" (seconds; 0 or absent gives 1), "name" (affecter kind), "value" (the
    // amount of a float affecter) and "aura" (the effect shown on a dwarf).
    void Start() override;

    // Draw layer of the aura.
    static constexpr int32_t kAuraLayer = 97;
};
