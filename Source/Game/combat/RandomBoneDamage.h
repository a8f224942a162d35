// A timed, visible wound on a creature drawn with a skeleton: random bones carry a looping effect
// (and a light when configured) that follow them, the creature takes damage once a second, and
// the wound removes itself when its time is over. Nothing of it is saved.
#pragma once

#include "Source/Game/objects/TaskBehaviour.h"
#include "core/ReferenceCount.h"
#include "core/Vec2.h"

#include <cstdint>
#include <memory>
#include <vector>

class AI;
class Battle;
class DLightPos;
class SpineAnimationEntity;
namespace Skel
{
class Bone;
}

class RandomBoneDamage : public TaskBehaviour
{
public:
    static constexpr float kDefaultDamage = 1.0f;
    static constexpr float kDefaultDuration = 3.0f;
    static constexpr int32_t kEffectLayer = 97;
    static constexpr int32_t kLightRange = 3;

    RandomBoneDamage();
    // Deletes the lights, which leaves the dynamic lighting; pending tasks never run.
    ~RandomBoneDamage() override;

    // "damage" (1 when it reads as 0), "duration" (3 when 0), "bone_count" (two bounds, one number
    // sets both) and "light" (an intensity; lights only above 0).
    void Awake() override;
    // Finds the creature, draws the number of bones between the two bounds, marks that many
    // different random bones of its skeleton animation with the "effect" and a light, then
    // schedules the removal after the duration and the damage every second.
    void Start() override;
    // Runs the due tasks, then moves each effect and light to its bone.
    void Update(float dt) override;
    // Stops the effects.
    void OnDestroy() override;

    float GetDamage() const { return m_damage; }
    float GetDuration() const { return m_duration; }
    const vec2f& GetBoneCount() const { return m_boneCount; }
    float GetLight() const { return m_light; }
    // Entry i of the three lists belongs to one chosen bone; a bone the skeleton does not resolve
    // keeps its entry as null, with no effect (-1) and no light, and is passed over.
    const std::vector<Skel::Bone*>& GetBones() const { return m_bones; }
    const std::vector<int32_t>& GetEffects() const { return m_effects; }
    const std::vector<std::unique_ptr<DLightPos>>& GetLights() const { return m_lights; }
    Battle* GetCreature() const { return m_creature; }

private:
    // The owner when it is a Battle, else its first behaviour that is one, else null.
    Battle* FindCreature() const;
    // The skeleton of the creature's current animation when that is a skeleton animation.
    SpineAnimationEntity* CurrentSkeleton() const;
    // Where an effect on the bone goes: the object's position plus the bone's place, scaled and
    // turned with the creature's facing.
    vec2f BonePoint(const SpineAnimationEntity& entity, const Skel::Bone& bone) const;

    float m_damage = 0.0f;
    float m_duration = 0.0f;
    vec2f m_boneCount{0.0f, 0.0f};
    float m_light = 0.0f;
    std::vector<Skel::Bone*> m_bones;
    std::vector<int32_t> m_effects;
    std::vector<std::unique_ptr<DLightPos>> m_lights;
    Battle* m_creature = nullptr;
    // The skeleton the bones belong to, held so that they stay valid for the wound's life.
    Ref<SpineAnimationEntity> m_skeleton;
};
