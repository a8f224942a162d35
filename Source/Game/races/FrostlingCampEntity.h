// The frost folk's camp: an attackable placed entity with a camp fire. A dwarf's blow turns the
// folk hostile; destroyed, it gives up wood and the stolen goods, and a new camp is placed some
// days later.
// Stand-in: the loot a destroyed camp adds from the shop's loot list comes with that list.
#pragma once

#include "Source/Game/combat/BattleEntity.h"

#include <cstdint>

class FrostlingCampEntity : public BattleEntity
{
public:
    static constexpr float kDefaultHealth = 50.0f;
    static constexpr int32_t kFireLayer = 97;

    FrostlingCampEntity() = default;
    // Stops the fire and the second effect.
    ~FrostlingCampEntity() override;

    // The attackable entity's set-up, then the health and maximum from "healt" (50 without).
    void SetItem(Item* item) override;
    // The entity's frame, then the missiles that meet its hit box.
    void Update(float dt) override;
    // The entity's drawing; the fire starts at the skeleton's "fire" bone on the first draw.
    bool Draw(const vec2f& offset) override;
    int32_t GetType() const override { return 0x1816; }
    int32_t GetHostility() const override { return kHarmless; }
    int32_t GetClan() const override { return kClanOther; }
    // A dwarf's blow turns the folk hostile (the dwarf-killed flag stays); then the damage.
    void ApplyDamage(IEnemyBase* attacker, float amount, int32_t kind) override;
    // The goods fall (not for a copy of another machine's camp), the fire goes out and the camp's
    // countdown starts. True.
    bool OnCrash() override;
    // The attackable entity's record; the maximum health is taken again from the template.
    bool LoadState(IByteStream& stream) override;

    int32_t GetFireEffect() const { return m_fireEffect; }

private:
    void StopEffects();

    int32_t m_fireEffect = -1;
    int32_t m_secondEffect = -1;
};
