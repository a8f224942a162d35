// The mother of a beetle hive: it wanders around its hive, lays eggs into free cells of its row
// while the hive holds fewer than its limit, throws a fire missile at targets out of reach and
// strikes those close by. In player-against-player levels a dwarf of another player that brings
// it below a fifth of its health takes it, and its hive, over instead of hurting it further.
#pragma once

#include "Source/Game/ai/AI_TaskManagerV2.h"
#include "Source/Game/creatures/Monster.h"
#include "core/Vec2.h"

#include <cstdint>

struct BeetleHive;
class BeetleEgg;

class BeetleQueen : public Monster, public AI_TaskManagerV2
{
public:
    static constexpr int32_t kTypeBeetleQueen = 0x8C2C;
    static constexpr int32_t kTypeBeetleChild = 0x8C2D;
    static constexpr const char* kKind = "beetle_queen";
    static constexpr const char* kDefaultAttackItem = "queen_fire";
    static constexpr const char* kStrikeEffect = "mother_strike_expl1";
    static constexpr const char* kOwnerParam = "ownerNetworkId";
    // Animation slots of the framework's names: the close strike, the throw and the laying.
    static constexpr int32_t kAnimAction = 8;
    static constexpr int32_t kAnimActionUp = 38;
    static constexpr int32_t kAnimLaying = 28;
    // The laying state.
    static constexpr int32_t kStateLaying = 43;
    static constexpr float kLayOdds = 0.2f;
    // The egg spot search: cells 1 to 11 to each side, each side up to its limit; a spot is never
    // nearer than 3 columns.
    static constexpr int32_t kSpotSearchCells = 11;
    static constexpr int32_t kSpotSideLimit = 10;
    static constexpr int32_t kSpotNearest = 3;
    // The throw's reach: squared distances above this (and below the radius) are thrown at.
    static constexpr int64_t kCloseDistanceSq = 9;
    // A target is kept while it stays this near (squared) to the cell it was last struck at.
    static constexpr int64_t kKeepTargetSq = 4;
    // The share of the health below which another player's dwarf captures the queen.
    static constexpr float kCaptureShare = 0.2f;
    // The throw: flight time distance / 180 * 0.4 s, the apex 60 units above the higher end.
    static constexpr float kFlightUnits = 180.0f;
    static constexpr float kFlightFactor = 0.4f;
    static constexpr float kArcHeight = -60.0f;
    static constexpr int64_t kNoTargetDistance = 10000;

    explicit BeetleQueen(const String& kindName = String(), World* world = nullptr);
    // Clears its hive's queen link.
    ~BeetleQueen() override;

    // The monster's keys, then "params/attack_item" ("queen_fire").
    TiXmlElement* LoadParams() override;
    // Breaks a block it stands in, follows its target only near its last strike cell, runs its
    // tasks, the monster's frame and the fight, and lays the egg on the laying animation's
    // "egg_arrive" event.
    void Update(float dt) override;
    // Lays an egg into a free spot of its row, or wanders.
    void Think() override;
    // "egg": an egg at the queen's own cell. Others go to the framework.
    void OnMessage(const String& message, const SimpleVariant& value) override;
    // The laying, strike and throw animations by state; others as the framework chooses.
    void OnAnimationEvent(float dt) override;

    // ---- The egg ----
    // The first free cell of its row from 3 to 10 columns away, left before right at each
    // distance, a side ending at its first wall; (0, 0) without one.
    vec2i FindEggSpot() const;
    // An egg of the "beetle_egg" template at the cell, listed in the hive; null when none is made.
    BeetleEgg* LayEgg(const vec2i& cell);

    // ---- Fighting ----
    IEnemyBase* FindTarget() override;
    void StartAttack() override { BeginAttack(); }
    void ApproachTarget() override { BeginAttack(); }
    // Throws from where it stands at a target out of reach, walks up to one nearer and strikes.
    void BeginAttack();
    // An approach that found no way: a walk three columns back, ahead of the queued strike.
    void StepBack();
    // The throw or the close strike on the "attack" event, then the approach again.
    void Strike() override;
    // On another machine's copy the close strike shows from the "attack" event of its "action"
    // animation, as the queen's own strike shows it.
    void PlayStepEffect(float dt) override;
    void ApplyDamage(IEnemyBase* attacker, float amount, int32_t kind) override;
    // The monster's death, then the hive's queen link is cleared.
    void Die() override;
    // The queen outlives the colony.
    void OnColonyGone() override {}
    int32_t GetHostility() const override;
    int32_t GetClan() const override;
    void OnNetParamChanged(uint32_t nameHash, int32_t value) override;

    // ---- Movement: it never climbs; a tall queen does not move under a blocked cell ----
    bool CanClimbAt(int32_t x, int32_t y) const override { return (void)x, (void)y, false; }
    bool IsNotHeld(const vec2i& neighbour, const SearchNode& node) const override;
    bool CanMoveBetween(const vec2i& neighbour, const SearchNode& node) const override;

    uint64_t GetHiveId() const { return m_hiveId; }
    void SetHiveId(uint64_t id) { m_hiveId = id; }
    int32_t GetOwner() const { return GetOwnerPlayerIndex(); }
    const vec2i& GetEggSpot() const { return m_eggSpot; }
    const vec2i& GetStrikeCell() const { return m_strikeCell; }
    bool IsRanged() const { return m_ranged; }
    const String& GetAttackItem() const { return m_attackItem; }

    // The hive id (8 bytes, 4 in files before 64-bit ids), the owner, the egg spot, then the
    // creature.
    void SaveState(IByteStream& stream) override;
    bool LoadState(IByteStream& stream) override;

private:
    BeetleHive* Hive() const;
    // The strike and throw origin: the "strike_point" bone, or half a cell ahead, half the height
    // up.
    vec2f StrikeOrigin() const;
    // The close strike's effect at the origin, when the attack item exists.
    void PlayStrikeEffect(const vec2f& origin) const;
    void ThrowAt(const vec2i& cell, const vec2f& origin);
    void TintForOwner(int32_t owner);

    uint64_t m_hiveId = 0;
    vec2i m_eggSpot{0, 0};
    String m_attackItem{kDefaultAttackItem};
    vec2i m_strikeCell{0, 0};
    bool m_ranged = false;
};
