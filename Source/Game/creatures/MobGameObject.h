// A mob that is a plain game object assembled from its definition: its numbers from "params", its
// animation names from "animations", its sounds from "sounds", a skeletal animation, and the
// behaviours its definition lists. It is attackable, and is scaled by the difficulty once.
#pragma once

#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/creatures/CreatureGameObject.h"
#include "Source/Game/objects/ISpineEntityable.h"
#include "Source/Game/render/IColor.h"
#include "core/HashString.h"
#include "core/ReferenceCount.h"

#include <cstdint>
#include <map>

class SpineAnimationEntity;

class MobGameObject : public CreatureGameObject, public IEnemyBase, public ISpineEntityable, public IColor
{
public:
    // Life time that never runs out.
    static constexpr float kUnlimitedLife = 999.0f;
    // Draw layer of the mob's skeleton.
    static constexpr int32_t kDrawLayer = 79;

    // Sets the enemy bits of the layer mask and joins the attackable registry.
    MobGameObject();
    ~MobGameObject() override;

    // The definition: bestiary name, icon and behaviours first, then the maps, the numbers, the
    // size, the skeleton and the drops; always a target mark over the mob.
    void Instantiate() override;
    // A mob that was not restored from a save takes the difficulty row once.
    void Start() override;
    // The skeleton steps, the life time runs out, and the mob dies on a blocked cell (when it is
    // one that does) or outside the world.
    void Update(float dt) override;
    // The behaviours, then the skeleton (fading in its last two seconds of life).
    void Render() override;
    // The skeleton goes and the mob leaves the attackable registry.
    void OnDestroy() override;
    // Health, maximum health, the kind name, then the creature object's record.
    void SaveState(IByteStream& stream) override;
    // The same; the maximum health only from files that carry it. A record whose maximum health
    // is 0 was written before the mob was set up: it takes its health, maximum health and
    // difficulty from its definition as a new mob does, instead of dying at 0 health.
    bool LoadState(IByteStream& stream) override;

    // Health drops by the amount and stops at 0.
    void ApplyDamage(IEnemyBase* attacker, float amount, int32_t kind) override;
    float GetHealth() const override { return GetHealt(); }
    float GetMaxHealth() const override { return GetMaxHealt(); }
    float GetAttackDamage() const override { return GetDamage(); }
    bool IsAlive() const override { return GetHealt() > 0.0f && IEnemyBase::IsAlive(); }

    SpineAnimationEntity* GetSpineEntity() override;
    void SetColor(const Color4f& colour) override { m_colour = colour; }
    Color4f GetColor() override { return m_colour; }

    // The mob's drop behaviour throws out its resources; subclasses call it when they die.
    void DropResources();

    // Scales maximum health, health and attack by the row (attack factor, health factor) of the
    // difficulty when the index lies inside the table.
    void ApplyDifficulty(const std::vector<std::pair<float, float>>& table, int32_t difficulty);

    // The value of a "params" child by name; empty when the definition has none.
    const String& GetParamValue(const HashString& name) const;
    const std::map<uint32_t, String>& GetMobParams() const { return m_params; }
    const std::map<uint32_t, String>& GetAnimations() const { return m_animations; }
    const std::map<uint32_t, String>& GetSounds() const { return m_sounds; }

    bool GetDiesWhenBlocked() const { return m_diesWhenBlocked; }
    void SetDiesWhenBlocked(bool dies) { m_diesWhenBlocked = dies; }
    float GetWalkSpeed() const { return m_walkSpeed; }
    float GetFacing() const { return m_facing; }
    void SetFacing(float facing) { m_facing = facing; }
    int32_t GetWay() const override { return m_facing < 0.0f ? -1 : 1; }
    float GetShotTime() const { return m_shotTime; }
    float GetLifeTime() const { return m_lifeTime; }
    void SetLifeTime(float seconds) { m_lifeTime = seconds; }
    // The alpha the skeleton is drawn with at this moment of its life (the colour's alpha while the
    // life time is unlimited).
    float GetDrawAlpha() const;

private:
    bool m_diesWhenBlocked = false;
    float m_walkSpeed = 0.0f;
    float m_facing = 1.0f;
    float m_shotTime = 0.0f;
    float m_lifeTime = kUnlimitedLife;
    std::map<uint32_t, String> m_params;
    std::map<uint32_t, String> m_animations;
    std::map<uint32_t, String> m_sounds;
    Ref<SpineAnimationEntity> m_skeleton;
    Color4f m_colour{1.0f, 1.0f, 1.0f, 1.0f};
    // The record read carried the maximum health.
    bool m_maxHealthLoaded = false;
    // The record read was written before the mob had read its definition (saved in the frame it
    // was made: health and maximum health still 0): the mob is set up as a new one.
    bool m_recordBeforeSetUp = false;
};
