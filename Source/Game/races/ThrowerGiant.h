// The thrower giant: a large monster that patrols near the colony, smashes path-permeable blocks as
// it walks, climbs ledges of up to three cells with a jump or a scripted step, and uses zombies as
// missiles: it picks up a throwable zombie in front of it while it faces the colony, carries it in
// its "zombie" slot and hurls it at the colony, breaking the blocks its swing meets.
// Its cell tests are those of the riders' move rules (RiderMoveRules).
// Stand-ins: the nearest open cell away from the home cell is looked for along the surface; the
// waves' mark of a monster that attacks the warehouse is not kept yet, so the warehouse is never
// its target.
#pragma once

#include "Source/Game/ai/AI_TaskManagerV2.h"
#include "Source/Game/creatures/Monster.h"
#include "core/SafeRef.h"
#include "core/Vec2.h"

#include <cstdint>
#include <vector>

class Zombie;

class ThrowerGiant : public Monster, public AI_TaskManagerV2
{
public:
    static constexpr int32_t kTypeGiant = 0x8C36;
    static constexpr const char* kAi = "thrower_giant";
    static constexpr int32_t kAnimCatch = 40;
    static constexpr int32_t kAnimBlockStep = 41;
    static constexpr int32_t kAnimTableSize = 42;
    // Catching and carrying (state and activity).
    static constexpr int32_t kCatching = 36;
    // The cells from the home cell of the patrol's first goal, and the climb it takes at most.
    static constexpr int32_t kPatrolAway = 10;
    static constexpr int32_t kMaxClimb = 3;
    // From this hit on it lets go of what it carries.
    static constexpr int32_t kReleaseHits = 3;
    static constexpr int32_t kTypeMainWarehouse = 0x1037;
    static constexpr int32_t kTypeDevice = 0x1038;
    static constexpr int32_t kCategoryBuilding = 0x1000;

    explicit ThrowerGiant(const String& kindName = String(), World* world = nullptr);
    ~ThrowerGiant() override;

    // The monster's keys, then "catch" 40 and "block_step" 41.
    TiXmlElement* LoadParams() override;

    // ---- The frame ----
    void Update(float dt) override;
    // The patrol, with the queue empty and no fight or escape.
    void Think() override;
    // Ledge jumps of 2 or 3 cells (1 in water below a high ledge), the ledge step, then the base.
    void UpdateMovement() override;
    // The madness rider's cell and move tests (RiderMoveRules): path-permeable blocks and, outside
    // a fight, built doors are open to it; no jumps across gaps.
    bool IsCellBlocked(int32_t x, int32_t y, bool flag, const vec2i& from) const override;
    bool CanMoveBetween(const vec2i& neighbour, const SearchNode& node) const override;
    bool CanMoveUp(const vec2i& neighbour, const SearchNode& node) const override;
    bool CanJumpGap(const vec2i& next) const override;
    // In the catch or state 1 only the attachments; its own animations fall back to "stop".
    void OnAnimationEvent(float dt) override;
    // The step hook: the carried zombie at the hand, then the base.
    void UpdateReplica(float dt) override;

    // ---- Catching and throwing ----
    // Whether it faces the world's home cell (the sign of home column - own column is its facing).
    bool FacesHome() const;
    // The first live zombie (not a guard) whose box meets the catch box in front of it; null when
    // none. Zombies that cannot be thrown are passed over.
    Zombie* FindCatchTarget() const;
    // Takes the zombie as its catch target and plays "catch".
    void StartCatch(Zombie* zombie);
    // The "catch" event: the target is carried.
    void TakeCarried();
    // The "attack" event: the swing's blocks break and the zombie flies.
    void Throw();
    // The swing rectangle's cells (front blocks broken by the throw).
    void SwingCells(std::vector<vec2i>& out) const;
    // Lets go of the carried zombie.
    void ReleaseCarried();
    Zombie* GetCarried() const;
    Zombie* GetCatchTarget() const;

    // ---- Climbing ----
    // The path points that go straight up from its cell before the path turns sideways.
    int32_t MeasureClimb() const;
    // The take-off speed of a climb (0 for a climb it does not jump).
    static float ClimbSpeed(int32_t climb, bool deepWater);
    // Whether a climb of that height is jumped (in water a climb of 1 below a high ledge too).
    static bool JumpsClimb(int32_t climb, bool inWater, bool highLedge);

    // The scripted step onto a ledge of one cell: to the edge, the "block_step" animation at the
    // edge point, back to its activity and state, collision restored; true when it stepped or waits
    // for the cell above-in-front to clear.
    bool TryLedgeStep();

    // ---- Fighting ----
    IEnemyBase* FindTarget() override;
    void ChaseTarget() override;
    void ApplyDamage(IEnemyBase* attacker, float damage, int32_t kind) override;
    void Die() override;
    // "restore_collision" ends a ledge step.
    void OnMessage(const String& message, const SimpleVariant& value) override;
    void OnNetParamReceived(uint32_t nameHash, const NetParamValue& value) override;
    // The wave's goal: a go-to task, unless a ledge step runs.
    bool GoToWaveTarget();
    // A walk ordered from outside (the waves): the queue is replaced by a go-to task (activity 39);
    // refused while a ledge step runs.
    bool WalkTo(const vec2i& cell, bool force) override;
    // The step sound and, in view, a shake of the view.
    void PlayStepSound() override;

    int32_t GetHitCount() const { return m_hitCount; }
    bool IsScriptedMove() const { return m_scriptedMove; }
    float GetCatchTimer() const { return m_catchTimer; }
    void SetCatchTimer(float seconds) { m_catchTimer = seconds; }
    // Whether a candidate target is taken (the warehouse, devices and buildings rules).
    bool AcceptsTarget(const IEnemyBase* candidate) const;

private:
    void UpdateCatching();
    void BreakPermeableAhead();
    void SetCatchEnemy(uint64_t id);
    vec2i FindPatrolCell() const;
    int8_t Facing() const { return GetFacing() >= 0 ? 1 : -1; }

    SafeRef<AI> m_catchTarget;
    SafeRef<AI> m_carried;
    int32_t m_hitCount = 0;
    float m_catchTimer = 0.0f;
    bool m_scriptedMove = false;
};
