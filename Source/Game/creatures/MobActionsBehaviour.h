// Carries out a mob's attack while its skeleton plays the "attack" animation.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"

class MobActionsBehaviour : public GameBehaviour
{
public:
    // While the owner's current skeletal animation is "attack" and the owner is a data-driven
    // mob, the mob's attack runs. The data-driven mob has no attack operation yet (it grows with
    // the monster classes), so the behaviour only tells whether it would attack this frame.
    void Update(float dt) override;

    // The owner plays "attack" and is a data-driven mob.
    bool IsAttacking() const;
};
