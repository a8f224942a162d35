// Keeps the playback speed of a mob's movement animations ("run", "walk", "climb", "climb_down")
// in step with how fast it moves; other animations play at normal speed and a frozen mob's stand
// still.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"
#include "core/HashString.h"

#include <vector>

class AnimationBehaviour;
class BaseMob;
class RigidBodySimplyfied;
class SpineAnimationEntity;

class MobControlAnimationSpeed : public GameBehaviour
{
public:
    // Finds the owner as a data-driven mob, its animation behaviour and its rigid body, and builds
    // the list of controlled animations.
    void Awake() override;
    // While the owner is in view and its cell explored: an animation outside the list plays at
    // speed 1; a listed one at the speed the mob moves against the skeleton's reference speed
    // (see TimeScale). A mob frozen by its affecters stands still, whatever it plays.
    void Update(float dt) override;

    // The reference speed of the skeleton: its own ("for_speed" of the skeleton), else that of
    // its current animation; 0 when neither gives one.
    static float ReferenceSpeed(const SpineAnimationEntity& skeleton);
    // The time scale of a listed animation at the reference speed (> 0): with a mob, its walk
    // speed times its speed ratio, times the water slowdown while in water; without a mob but
    // with a body, the body's speed; divided by the reference. Negative when nothing sets one.
    struct Motion
    {
        bool isMob = false;
        float walkSpeed = 0.0f;
        float speedRatio = 1.0f;
        bool inWater = false;
        float waterSlowdown = 1.0f;
        bool hasBody = false;
        float bodySpeed = 0.0f;
    };
    static float TimeScale(const Motion& motion, float reference);

    const std::vector<HashString>& GetControlled() const { return m_controlled; }

private:
    BaseMob* m_mob = nullptr;
    AnimationBehaviour* m_animation = nullptr;
    RigidBodySimplyfied* m_body = nullptr;
    std::vector<HashString> m_controlled;
};
