// The goblin camp: an attackable building on the surface from which the goblin band raids. Its
// camp fire burns while the camp stands dry; it shows a fuller look once goblins have brought loot
// home; it counts the hits goblin camps take for the wyvern boss's warnings; destroyed, it spills
// wood, all the band's loot and up to five random crafted goods.
#pragma once

#include "Source/Game/combat/BattleEntity.h"

#include <cstdint>

class GoblinsCampEntity : public BattleEntity
{
public:
    static constexpr int32_t kTypeCamp = 0x1810;
    static constexpr float kDefaultHealth = 50.0f;
    static constexpr int32_t kMaxGoods = 5;
    static constexpr const char* kAttackCount = "goblins_camp_attack_count";
    static constexpr const char* kWarningTutorial = "first_goblin_warning";

    GoblinsCampEntity() = default;
    // Stops the fire.
    ~GoblinsCampEntity() override;

    // The attackable entity's set-up, then the health and maximum from "healt" (50 without).
    void SetItem(Item* item) override;
    // The entity's frame, the missiles that meet its hit box and the loot look.
    void Update(float dt) override;
    // The entity's drawing; the fire burns while the camp's water level is below 2.
    bool Draw(const vec2f& offset) override;
    int32_t GetType() const override { return kTypeCamp; }
    int32_t GetClan() const override { return 2; }
    // The template's width by 60 units.
    vec2i GetTargetSize() const override;
    // The damage, then the stored hit count of goblin camps (the sixth hit warns of the wyvern boss
    // while it is enabled).
    void ApplyDamage(IEnemyBase* attacker, float amount, int32_t kind) override;
    // The drops (not for a copy of another machine's camp), the fire out, the camp marker. True.
    bool OnCrash() override;
    // The saved value, then the attackable entity's record.
    void SaveState(IByteStream& stream) override;
    // Both by their versions; the maximum health is taken again from the template.
    bool LoadState(IByteStream& stream) override;

    int32_t GetFireEffect() const { return m_fireEffect; }
    int32_t GetShownLootCount() const { return m_shownLootCount; }
    int32_t GetSavedValue() const { return m_savedValue; }

private:
    void StopFire();
    void DropGoods(const vec2i& cell);

    int32_t m_fireEffect = -1;
    int32_t m_shownLootCount = -1;
    int32_t m_savedValue = 1;
};
