// A building of a cave goblin village: an attackable placed entity whose health comes from its
// template's "healt", that lets out the creatures of its kind list when first struck and drops
// its contents, kept until collected, when destroyed.
#pragma once

#include "Source/Game/combat/BattleEntity.h"

#include <vector>

class CaveGoblinsBuildingEntity : public BattleEntity
{
public:
    static constexpr float kDefaultHealth = 50.0f;

    // The attackable entity's set-up, then the health and maximum from "healt" (50 without).
    void SetItem(Item* item) override;
    // The entity's frame, then the missiles that meet its hit box.
    void Update(float dt) override;
    // The creatures of the kind list come out at the building's cell (once), then the damage.
    void ApplyDamage(IEnemyBase* attacker, float amount, int32_t kind) override;
    // Destroyed: the contents fall out and stay until collected. True.
    bool OnCrash() override;
    // The template's width by 60; (60, 60) without a template.
    vec2i GetTargetSize() const override;
    // The attackable entity's record; the maximum health is taken again from the template.
    bool LoadState(IByteStream& stream) override;

    std::vector<String>& GetCreatureKinds() { return m_creatureKinds; }

private:
    // Not saved.
    std::vector<String> m_creatureKinds;
};
