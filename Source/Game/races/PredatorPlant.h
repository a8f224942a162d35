// The predator plant: a carnivorous plant that grows as a block ("predator_plant") in the dark
// caves below the horizon. It shows an animated skeleton picked from its block type's "param1",
// plays an idle or an attack animation from "param2" and "param3", snaps at a dwarf who strikes it
// (hurting it by the level's "params/plantPredatorAttack", never down to 0.2 health) and spreads
// like the creeping plants into free cells below the horizon. The plant draws its own cell (the
// grid leaves it out): its skeleton while zoomed in, the block's picture otherwise. New plants
// sprout by themselves: every "params/plantPredatorSpawnTime" seconds one completely dark, empty
// wall cell below the horizon, away from rooms and boost spots, gets the block type "predator".
#pragma once

#include "Source/Game/environment/BasePlant.h"
#include "core/BaseString.h"
#include "core/ReferenceCount.h"

#include <cstdint>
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
    // The block type the sprouting places.
    static constexpr const char* kSpawnBlock = "predator";
    // The seconds before the first sprouting, and before a retry of a refused placement.
    static constexpr float kFirstSpawnSeconds = 100.0f;
    static constexpr float kSpawnRetrySeconds = 2.0f;
    // Sprouting keeps this squared cell distance from the world's boost spots.
    static constexpr int64_t kBoostDistanceSq = 17;
    // Cells with any of these flags (hidden, no plant) take no sprout.
    static constexpr uint16_t kSpawnRefusedFlags = 0x2 | 0x100;
    // The layer pass the plant draws in.
    static constexpr int32_t kDrawPass = 1;

    // Joins the creeping plants, draws a skeleton of the block type's "param1" list (none without
    // one), starts an idle animation at a random point, and draws its lean (-30 to 30 degrees)
    // and its mirroring.
    PredatorPlant(World* world, const CellPos& cell, int32_t blockIndex);
    ~PredatorPlant() override;

    // The skeleton's frame, advanced only while zoomed in with the cell on screen; a finished
    // animation gives way to a random idle one.
    void Update(float dt) override;
    void Animate(float dt) { Update(dt); }
    // In pass 1 with the cell on screen: the skeleton at the cell's centre (lit as the cell,
    // mirrored and leaning) while zoomed in, the block's picture otherwise.
    void Draw(float x, float y, int32_t pass) override;
    // A dwarf's strike: the damage (when the dwarf keeps more than 0.2 health after it) and an
    // attack animation. Any other attacker changes nothing.
    void OnAttack(IEnemyBase* attacker) override;
    // The four side cells below the horizon row with a back block and no front block, no water
    // and no 0x100 mark; out is emptied first.
    void GrowthCandidates(std::vector<CellPos>& out) const;
    void CollectSpreadCells(std::vector<CellPos>& out) const override { GrowthCandidates(out); }
    // Puts the block type "predator" into the cell's front layer and registers its instance;
    // false when the world has no such block type.
    static bool PlacePredatorAt(const CellPos& cell);
    // The sprouting, run by the creeping-plant manager with the seconds since its last run: the
    // timer runs down; at 0 a spawn cell away from the cells that recently got a plant is chosen
    // and takes a plant when one may grow there (otherwise a retry follows 2 s later).
    static void UpdateSpawning(float dt);
    // The cells from the horizon row down to the second-lowest row, row by row, that have a back
    // block and no front block, carry neither flag 0x2 nor 0x100, are completely dark (no static
    // or dynamic light reaches them), lie in no completed room and have no boost spot at a squared distance below 17. out is emptied first.
    static void CollectSpawnCells(std::vector<CellPos>& out);
    // The sprouting's timer and chosen cell, process-wide; a new game starts them again.
    static float GetSpawnTimer();
    static void SetSpawnTimer(float seconds);
    static void ResetSpawning();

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
