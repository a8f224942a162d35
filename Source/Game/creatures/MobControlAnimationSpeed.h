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

class MobControlAnimationSpeed : public GameBehaviour
{
public:
    // Finds the owner as a data-driven mob, its animation behaviour and its rigid body, and builds
    // the list of controlled animations.
    void Awake() override;
    // While the owner is in view and its cell explored: an animation outside the list plays at
    // speed 1. The speed of a listed one follows the mob's walk speed against the skeleton's
    // reference speed, which the skeleton runtime does not give yet; until it does, a listed
    // animation keeps its speed.
    void Update(float dt) override;

    const std::vector<HashString>& GetControlled() const { return m_controlled; }

private:
    BaseMob* m_mob = nullptr;
    AnimationBehaviour* m_animation = nullptr;
    RigidBodySimplyfied* m_body = nullptr;
    std::vector<HashString> m_controlled;
};
