// One-shot behaviour that scales an attackable object's health and attack by the difficulty
// table and then removes itself.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"

class EnemyDifficultChanger : public GameBehaviour
{
public:
    // Applies the running game's difficulty row (attack factor, health factor) of the creature
    // registry to the owner's health (the owner itself or its first behaviour with health) and
    // attack (likewise), then marks itself for destruction. An index outside the table changes
    // nothing; the behaviour is removed in every case.
    void Awake() override;
};
