// The melee attack that launches behaviours at its target on each strike (a breath, a thrown
// projectile): the approach of the melee attack, then the "attack_behaviours" list of the
// behaviour's configuration made on a new object at the mob, aimed through its IToolAction.
#pragma once

#include "Source/Game/combat/MeleBattleBehaviour.h"
#include "Source/Game/objects/BehaviourSetDesc.h"

class MeleBattleExBehaviour : public MeleBattleBehaviour
{
public:
    // Reads the list named by "attack_behaviours" from the configuration.
    void Awake() override;
    // A mob left waiting for a path search that was cancelled elsewhere stands again.
    void Update(float dt) override;
    // In the attack state, with a living target and a list: the list on a new object at the mob
    // (at the "bone" of its weapon), aimed at the target, or one unit ahead when the target is
    // nearer than a cell.
    void OnAttackHit() override;

    const BehaviourSetDesc& GetAttackBehaviours() const { return m_attackBehaviours; }

private:
    BehaviourSetDesc m_attackBehaviours;
};
