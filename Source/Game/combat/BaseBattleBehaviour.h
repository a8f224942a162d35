// The base of the attack behaviours of data-driven mobs: the mob decides when to attack (its
// attack cycle); the behaviour decides how the mob gets into position and what the strike does.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"

#include "core/BaseString.h"
#include "core/Vec2.h"

class Battle;
class BehaviourSetDesc;
class GameObject;
class IEnemyBase;

class BaseBattleBehaviour : public GameBehaviour
{
public:
    // Tells which objects are mobs: the mob layer, above this one, registers it.
    using MobCast = Battle* (*)(GameObject* object);
    static void SetMobCast(MobCast cast) { s_mobCast = cast; }
    // The offset of a bone of the mob's current weapon skeleton (0 without one); the mob layer
    // registers it.
    using BoneOffset = vec2f (*)(Battle& mob, const String& bone);
    static void SetBoneOffset(BoneOffset offset) { s_boneOffset = offset; }

    // Keeps the owner as a mob (null when the owner is not one); nothing happens without it.
    void Start() override;
    Battle* GetMob() const { return m_mob; }

    // Begin an attack on the mob's current target.
    virtual void StartAttack() {}
    // The attack's moment of impact has come.
    virtual void OnAttackHit() {}
    // Whether the mob attacks from a distance.
    virtual bool IsDistanceAttack() const { return false; }
    // The mob's battle pauses while this answers true.
    virtual bool IsBattlePaused() const { return false; }

protected:
    static vec2f BoneOffsetOf(Battle& mob, const String& bone);
    // Fills the list from the child element of the configuration that "attack_behaviours" names;
    // empty when the value is empty or the element is missing.
    void ReadAttackBehaviours(BehaviourSetDesc& list) const;
    // The strike of the launching forms: the list on a new object at the mob (at the "bone" of its
    // weapon), its first IToolAction aimed at the target, or one unit ahead in the mob's facing
    // when the target is nearer than a cell to this behaviour.
    void LaunchAttackBehaviours(Battle& mob, IEnemyBase& target, const BehaviourSetDesc& list) const;

private:
    static inline MobCast s_mobCast = nullptr;
    static inline BoneOffset s_boneOffset = nullptr;
    Battle* m_mob = nullptr;
};
