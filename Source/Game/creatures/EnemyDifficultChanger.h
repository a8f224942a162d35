// One-shot behaviour that scales an attackable object's health and attack by the difficulty table
// and then removes itself.
// Stand-in: it only removes itself on its first update; the scaling comes with the creature
// species' difficulty table.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"

class EnemyDifficultChanger : public GameBehaviour
{
public:
    void Update(float dt) override;
};
