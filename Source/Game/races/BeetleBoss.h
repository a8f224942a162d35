// The boss of the beetle biome in its two stages. Stage one sits in the pocket that the main hive
// carves under the surface and lays eggs for the hive; killed, it stays where it fell and 5 s later
// stage two falls in five rows above it: a large digger that breaks every block its body touches,
// walks at its enemies (turning back once it strays more than 8 columns from its hive) and strikes
// with three directional attacks.
#pragma once

#include "Source/Game/ai/AI_TaskManagerV2.h"
#include "Source/Game/creatures/Monster.h"
#include "core/BBox.h"
#include "core/Vec2.h"

#include <cstdint>
#include <vector>

struct BeetleHive;
class BeetleEgg;

class BeetleBoss : public Monster, public AI_TaskManagerV2
{
public:
    static constexpr int32_t kTypeBeetleBoss = 35886;
    static constexpr const char* kStageOneKind = "beetle_boss_stage1";
    static constexpr const char* kStageTwoKind = "beetle_boss_stage2";
    // The attack slots and their animation names.
    static constexpr int32_t kAttackMidFront = 40;
    static constexpr int32_t kAttackFront = 41;
    static constexpr int32_t kAttackBack = 42;
    static constexpr int32_t kAnimationSlots = 43;
    static constexpr int32_t kAnimFall = 20;
    static constexpr int32_t kAnimLaying = 28;
    static constexpr int32_t kStateLaying = 43;
    static constexpr int32_t kStateLanding = 6;
    static constexpr float kLayOdds = 0.1f;
    // Stage two comes this long after stage one's death, this many rows above it.
    static constexpr float kTurnDelay = 5.0f;
    // Stage one's animations are held this long after its death.
    static constexpr float kTurnHold = 7.0f;
    static constexpr int32_t kTurnRows = 5;
    // Stage two's draw layers: one while it passes through blocks, the creatures' own once under
    // cover. Both are the creature pass of this renderer, which draws no creature on other layers.
    static constexpr int32_t kOutsideLayer = 4;
    static constexpr int32_t kCoverLayer = 4;
    static constexpr int32_t kRevealRadius = 8;
    // Stage two strikes what is nearer than this (squared), and turns back this far from the hive.
    static constexpr int64_t kStrikeDistanceSq = 9;
    static constexpr int32_t kHiveColumns = 8;
    static constexpr int32_t kTurnBackColumns = 7;
    static constexpr int64_t kNoTargetDistance = 10000;

    explicit BeetleBoss(const String& kindName = String(), World* world = nullptr);
    // Clears its hive's queen link.
    ~BeetleBoss() override;

    // The monster's keys, "params/stage" ("stage2" is stage two, anything else stage one) and the
    // three attack animations in their slots.
    TiXmlElement* LoadParams() override;
    void Update(float dt) override;
    // Stage one's egg decision.
    void Think() override;
    // "spawn": stage two five rows above.
    void OnMessage(const String& message, const SimpleVariant& value) override;
    void OnAnimationEvent(float dt) override;
    // Stage one turns; stage two dies as a monster.
    void Die() override;
    // The boss outlives the colony.
    void OnColonyGone() override {}
    // A fall's end resumes the animation held at its "jump_end"; the boss takes no fall damage.
    void OnLanded() override;
    // Then the end of a biome match once stage two lies dead.
    void PlayStepEffect(float dt) override;
    // A frame the registry skips: a falling boss still holds its fall animation at "jump_end".
    void LightUpdate() override;
    // In view while the box from 120 left to 120 right of it and from 300 above to 180 below it
    // meets the screen, whatever margin and zoom test are asked: the big body shows (and keeps
    // its every frame) well before its centre nears the view. Without a view the creature's own
    // test answers.
    bool IsNearView(float margin, bool zoomTest) const override;

    // Where a biome match's end goes when stage two has died (its position); none installed:
    // nowhere.
    using GameEndHook = void (*)(const vec2f& at);
    static void SetGameEndHook(GameEndHook hook) { s_gameEnd = hook; }
    bool HasShownGameEnd() const { return m_endShown; }

    // ---- Stage two's fight ----
    IEnemyBase* FindTarget() override;
    void UpdateBattle(float dt) override;
    void StartAttack() override { BeginAttack(); }
    void ApproachTarget() override { BeginAttack(); }
    void BeginAttack();
    void CheckPathBlocker() override {}
    void Strike() override {}
    void ApplyDamage(IEnemyBase* attacker, float amount, int32_t kind) override;
    // The back, mid-front and front boxes for the facing.
    BBox AttackBox(int32_t attack) const;
    // An attackable of the seven target kinds meets the box.
    static bool AnyTargetInBox(const BBox& box);
    // Appends what the box meets of the target kinds and pets; true when it found any.
    static bool CollectTargetsInBox(const BBox& box, std::vector<IEnemyBase*>& out);

    // ---- Movement ----
    bool CanClimbAt(int32_t x, int32_t y) const override { return (void)x, (void)y, false; }
    bool IsNotHeld(const vec2i& neighbour, const SearchNode& node) const override;
    bool CanMoveBetween(const vec2i& neighbour, const SearchNode& node) const override;
    // False when the creature is at least a cell tall and the cell above the one it moves into
    // is blocked.
    static bool FitsUnder(const AI& creature, const vec2i& neighbour);

    // ---- The egg ----
    // An egg at the boss's cell placed at the "egg" bone, listed in the hive; null when none.
    BeetleEgg* DropEgg();

    int32_t GetStage() const { return m_stage; }
    uint64_t GetHiveId() const { return m_hiveId; }
    void SetHiveId(uint64_t id) { m_hiveId = id; }
    int32_t GetAttackAnimation() const { return m_attackAnimation; }
    bool IsRevealed() const { return m_revealed; }
    const vec2i& GetGoalCell() const { return m_goalCell; }
    void SetGoalCell(const vec2i& cell) { m_goalCell = cell; }
    bool IsTurning() const { return m_turning; }
    // Stage one's dead body stays where it fell: it is never removed as a corpse.
    bool KeepsBodyWhenDead() const override { return m_stage == 0; }

    // The hive id (8 bytes, 4 in files before 64-bit ids), the goal cell, the revealed flag, the
    // attack animation and the draw layer, then the creature.
    void SaveState(IByteStream& stream) override;
    bool LoadState(IByteStream& stream) override;

private:
    BeetleHive* Hive() const;
    void StartAttackAnimation(int32_t attack);
    void DealHits();
    void UpdateStageTwoBody();
    void WalkToGoal();
    // Once: stage two dead with its animation over, in a biome level.
    void CheckGameEnd();

    static inline GameEndHook s_gameEnd = nullptr;

    uint64_t m_hiveId = 0;
    int32_t m_stage = 0;
    int32_t m_attackAnimation = kAttackMidFront;
    bool m_revealed = false;
    vec2i m_goalCell{0, 0};
    // Stage one has died and waits to turn.
    bool m_turning = false;
    bool m_endShown = false;
    // The fall height to restore on the frame after a landing that was spared its damage.
    int32_t m_keptFallHeight = -1;
};
