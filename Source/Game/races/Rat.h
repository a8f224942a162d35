// The rat: a small pest of the colony's rooms that belongs to a nest, wanders around it, grows
// hungry, carries off food lying in the rooms or eats growing wheat, climbs walls, and is harmless
// until a dwarf hits it: then it and the rats around it turn on the dwarf for a few seconds and
// flee when badly hurt. A hunter's "catch" makes it fade and die. Its plans come from its own task
// queue, which thinks every half second while it is empty.
#pragma once

#include "Source/Game/ai/AI_TaskManagerV2.h"
#include "Source/Game/creatures/Monster.h"
#include "Source/Game/creatures/RockClimber.h"
#include "core/ReferenceCount.h"
#include "core/Vec2.h"

#include <cstdint>
#include <vector>

class DynamicEntity;
class RatNestEntity;

class Rat : public Monster, public AI_TaskManagerV2
{
public:
    static constexpr int32_t kTypeRat = 0x8C2F;
    static constexpr const char* kKind = "rat";
    static constexpr float kDefaultDrainTime = 180.0f;
    // The climbing animations' first index.
    static constexpr int32_t kClimbBase = 40;
    static constexpr int32_t kAnimEat = 28;
    static constexpr int32_t kAnimCaught = 29;
    static constexpr int32_t kActivityWalk = 39;
    static constexpr int32_t kActivityEat = 43;
    static constexpr int32_t kStateEat = 43;
    static constexpr int32_t kActivityBusy = 41;
    // Seconds between two hunts for room food when none was found.
    static constexpr float kFoodCooldown = 60.0f;
    // Seconds of aggression after a dwarf's hit, and after a neighbour's call.
    static constexpr float kHitAggression = 5.0f;
    static constexpr float kCallAggression = 10.0f;
    // Squared cell distances: food within reach, rats that hear a call, the wheat search.
    static constexpr int64_t kFoodReachSq = 3;
    static constexpr int64_t kCallRadiusSq = 16;
    static constexpr int64_t kWheatRadiusSq = 1600;
    // The cell's extra-flags bit of eaten wheat, and the stage bits it replaces.
    static constexpr uint8_t kEatenWheat = 0x80;
    static constexpr uint8_t kWheatStageBits = 0xE0;
    static constexpr int32_t kEatenWheatStage = 4;
    static constexpr float kCaughtLifeTime = 4.0f;

    explicit Rat(const String& kindName = String(kKind), World* world = nullptr);
    ~Rat() override;

    // The monster's keys, "params/satiety_drain_time" (180), the climbing animations and the
    // "food" slot that shows the carried food.
    TiXmlElement* LoadParams() override;

    // ---- The frame ----
    void Update(float dt) override;
    // The climb onto a blocked neighbour wall while walking, else the base's movement.
    void UpdateMovement() override;
    void OnAnimationEvent(float dt) override;
    // Joins its nest's list when alive and the nest does not hold it yet.
    void OnFirstUpdate(float dt) override;

    // ---- Plans ----
    void Think() override;
    // The nearest unsearched item of the room nearest the nest; (0, 0) when none is left.
    vec2i FindFoodSpot();
    // The nearest uneaten wheat within 40 cells; (0, 0) without one.
    vec2i FindWheat() const;
    // The first lying food of the world within reach; null without one.
    DynamicEntity* FindFoodNear() const;

    // ---- Messages ----
    void OnMessage(const String& message, const SimpleVariant& value) override;

    // ---- Fighting ----
    int32_t GetHostility() const override { return m_aggressive ? kHostile : kHarmless; }
    IEnemyBase* FindTarget() override;
    bool ShouldRetreat(IEnemyBase* threat) override;
    void Retreat(IEnemyBase* threat) override;
    void Strike() override;
    void FindBlockingTarget() override {}
    void ApplyDamage(IEnemyBase* attacker, float amount, int32_t kind) override;
    // Leaves its nest's list, then dies.
    void Die() override;

    // ---- The path search ----
    bool CanMoveUp(const vec2i& neighbour, const SearchNode& node) const override;

    // ---- Its record: the nest cell (two int32, one before the two-field layout), then the
    // creature ----
    void SaveState(IByteStream& stream) override;
    bool LoadState(IByteStream& stream) override;

    // ---- State ----
    const vec2i& GetNestCell() const { return m_nestCell; }
    void SetNestCell(const vec2i& cell) { m_nestCell = cell; }
    RatNestEntity* GetNest() const;
    bool IsCaught() const { return m_caught; }
    bool IsAggressive() const { return m_aggressive; }
    bool IsCornered() const { return m_cornered; }
    bool IsClimbing() const { return m_climbing; }
    float GetSatietyDrainTime() const { return m_satietyDrainTime; }
    float GetFoodCooldown() const { return m_foodCooldown; }
    float GetAggressionTimer() const { return m_aggressionTimer; }
    const std::vector<vec2i>& GetSearchedSpots() const { return m_searchedSpots; }
    DynamicEntity* GetCarriedFood() const { return m_carriedFood.Get(); }
    int32_t GetCatcher() const { return m_catcher; }
    RockClimber& GetClimber() { return m_climber; }

private:
    void UpdateCaught(float dt);
    void UpdateEating();
    // Alerts the rats within the call radius (itself too).
    void CallRats(const String& message, const SimpleVariant& value);
    void Wander();

    RockClimber m_climber;
    vec2i m_nestCell;
    bool m_caught = false;
    bool m_aggressive = false;
    bool m_cornered = false;
    float m_satietyDrainTime = kDefaultDrainTime;
    bool m_climbing = false;
    std::vector<vec2i> m_searchedSpots;
    float m_foodCooldown = 0.0f;
    float m_aggressionTimer = 0.0f;
    Ref<DynamicEntity> m_carriedFood;
    // Who caught the rat (the catcher's value of "catch").
    int32_t m_catcher = 0;
    // The rats a call reaches, kept so that steady frames allocate nothing.
    std::vector<Creature*> m_callList;
};
