// The predator plant: a carnivorous plant that grows as a block ("predator_plant") in the dark
// caves below the horizon. It shows an animated skeleton picked from its block type's "param1",
// plays an idle or an attack animation from "param2" and "param3", snaps at a dwarf who strikes it
// (hurting it by the level's "params/plantPredatorAttack", never down to 0.2 health) and spreads
// like the creeping plants into free cells below the horizon.
// Not built yet: the drawing of the plant by itself (the cell's block is drawn as for any block),
// the advance of the skeleton only while zoomed in and on screen (it advances every frame), and
// the sprouting of new plants in dark cells (the spawn timer, the spawn-cell scan and the
// placement).
#pragma once

#include "Source/Game/environment/BasePlant.h"
#include "core/ReferenceCount.h"

#include <vector>

class IEnemyBase;
class SpineAnimationEntity;

class PredatorPlant : public BasePlant
{
public:
    static constexpr int32_t kModeIdle = 0;
    static constexpr int32_t kModeAttack = 1;
    // A dwarf's strike is answered with its attack times this times the level's setting.
    static constexpr float kAttackShare = 0.03f;
    // The plant never takes a dwarf's health to this or below.
    static constexpr float kHealthFloor = 0.2f;

    // Joins the creeping plants, draws a skeleton of the block type's "param1" list (none without
    // one), starts an idle animation at a random point, and draws its lean (-30 to 30 degrees)
    // and its mirroring.
    PredatorPlant(World* world, const CellPos& cell, int32_t blockIndex);
    ~PredatorPlant() override;

    // The skeleton's frame; a finished animation gives way to a random idle one.
    void Update(float dt) override;
    void Animate(float dt) { Update(dt); }
    // A dwarf's strike: the damage (when the dwarf keeps more than 0.2 health after it) and an
    // attack animation. Any other attacker changes nothing.
    void OnAttack(IEnemyBase* attacker) override;
    // The four side cells below the horizon row with a back block and no front block, no water
    // and no 0x100 mark; out is emptied first.
    void GrowthCandidates(std::vector<CellPos>& out) const;
    void CollectSpreadCells(std::vector<CellPos>& out) const override { GrowthCandidates(out); }
    // Records the mode and plays a random name of "param3" (attack) or "param2" (idle) on the
    // skeleton, once.
    void PlayAnimation(int32_t mode);

    int32_t GetAnimationMode() const { return m_animationMode; }
    float GetAngle() const { return m_angle; }
    bool IsFlipped() const { return m_flip != 0; }
    SpineAnimationEntity* GetSkeleton() const { return m_skeleton.Get(); }

    // The names of a block type's '|' list property of the plant's block type; empty without it.
    std::vector<String> BlockList(int32_t property) const;

private:
    int32_t m_animationMode = kModeIdle;
    float m_angle = 0.0f;
    uint8_t m_flip = 0;
    Ref<SpineAnimationEntity> m_skeleton;
};
