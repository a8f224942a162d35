// The distance attack that launches behaviours at its target instead of a missile (a breath, a
// spray): the positioning of the distance attack, and the "attack_behaviours" list of the
// configuration made on a new object at the mob, aimed through its IToolAction.
#pragma once

#include "Source/Game/combat/DistanceBattleBehaviour.h"
#include "Source/Game/objects/BehaviourSetDesc.h"

class DistanceBattleExBehaviour : public DistanceBattleBehaviour
{
public:
    // Reads the list named by "attack_behaviours" from the configuration.
    void Awake() override;
    // With a target and a list, whatever the mob's state: the list on a new object at the mob (at
    // the "bone" of its weapon), aimed at the target, or one unit ahead when it is nearer than a
    // cell. It does not position the mob again.
    void OnAttackHit() override;

    const BehaviourSetDesc& GetAttackBehaviours() const { return m_attackBehaviours; }

private:
    BehaviourSetDesc m_attackBehaviours;
};
