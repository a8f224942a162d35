// The data-driven monster: its type code, hostility, clan, targets, attack interval and tags come
// from its "params" block, and five kinds of behaviour on its object may take over its fighting,
// path rules, animation choice, enemy choice and attack. Without them it searches the nearest
// visible target of its list, turns on whoever hurts it, strikes at a random interval, jumps onto
// one-cell steps and climbs rock walls with four animations of its own. Its animations are the
// creature base's array, read from "animations" (the climbing four after the base's), and the base
// draws it.
// Stand-in: the attackable objects near the mob come from the attackable registry's active list.
#pragma once

#include "Source/Game/ai/AI.h"
#include "Source/Game/ai/PassRights.h"
#include "Source/Game/ai/PathContainer.h"
#include "Source/Game/ai/PathfindingBehaviour.h"
#include "Source/Game/creatures/Monster.h"
#include "core/QuadTree.h"

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

class BaseBattleBehaviour;
class IBaseMobGetEnemy;
class IBaseMobUpdateAnimation;
class IMobAttackBehaviour;

class BaseMob : public Monster
{
public:
    // Its own attackable type unless "id" says otherwise.
    static constexpr int32_t kTypeBaseMob = 0x8C3E;
    // The climbing animations' numbers in the process-wide table of animation names.
    static constexpr int32_t kAnimRockClimb = 40;
    static constexpr int32_t kAnimRockClimbDown = 41;
    static constexpr int32_t kAnimRockClimbEnd = 42;
    static constexpr int32_t kAnimRockClimbDownEnd = 43;
    static constexpr int32_t kAnimationSlots = 44;
    // What the mob is doing on a wall.
    static constexpr int32_t kClimbNone = 0;
    static constexpr int32_t kClimbWall = 1;
    static constexpr int32_t kClimbEdge = 2;
    // The side flags of a path node: a wall on the left, on the right.
    static constexpr uint32_t kWallLeft = Monster::kClimbWallLeft;
    static constexpr uint32_t kWallRight = Monster::kClimbWallRight;

    explicit BaseMob(const String& kindName = String(), World* world = nullptr);
    ~BaseMob() override;

    // The path the creature walks.
    PathContainer& GetPathContainer() { return *GetPath(); }

    // ---- Parameters ----
    // The monster's keys, then the "params" map, the climbing names and the animation list into
    // the 44 entries, "through_doors", "targets", "targets_exclude", "id", "hostility", "clan",
    // "attack_interval" and "tags".
    TiXmlElement* LoadParams() override;
    // Registers the four climbing names (once, at 40 to 43 when nothing came before them).
    static void RegisterClimbAnimations();
    // A value of the "params" map; empty when the key is absent.
    String GetParam(const char* key) const;

    // ---- The object ----
    // Takes its cell as home when it has none, then finds its five behaviour kinds.
    void Start() override;
    const vec2i& GetHomeCell() const { return m_homeCell; }
    void SetHomeCell(const vec2i& cell) { m_homeCell = cell; }
    // The home cell (8 bytes), then the creature record.
    void SaveState(IByteStream& stream) override;
    bool LoadState(IByteStream& stream) override;

    // ---- The frame ----
    // The animations, the monster's frame, the battle step, and the attack interval.
    void Update(float dt) override;
    void OnAnimationEvent(float dt) override;
    void SetState(int32_t code) override;
    float GetSpeedRatio() const;

    // ---- Fighting ----
    // The nearest enemy of the target list (or the enemy chooser's), none while the interval runs.
    IEnemyBase* FindTarget() override { return FindEnemy(); }
    IEnemyBase* FindEnemy();
    // The attack start: speed 0 and, unless the mob is on a rock edge, the fight activity, the
    // battle behaviour's distance answer and its approach.
    void StartAttack() override;
    void ChaseTarget() override { StartAttack(); }
    void Strike() override;
    // A mob takes no blocking targets.
    void FindBlockingTarget() override {}
    // A mob is not dismissed.
    void Dismiss() override {}
    void ApplyDamage(IEnemyBase* attacker, float damage, int32_t kind) override;
    void TakeBlockDamage() override;
    // Another object of the dwarfs' clan.
    bool IsEnemy(const IEnemyBase* other) const;

    // ---- Attackable answers ----
    int32_t GetHostility() const override { return m_hostility; }
    // A logic behaviour may change the mob's hostility while it runs (a sleeping mob counts as
    // neutral).
    void SetHostility(int32_t hostility)
    {
        m_hostility = hostility;
        SetKind(hostility);
    }
    int32_t GetClan() const override { return m_clan; }

    // ---- Movement ----
    // Jumps, the climb up a wall, over an edge and down, and the walk on.
    void UpdateMovement() override;
    // The side flags of a node reached in a vertical step (the monster's climb-step classes).
    void AnnotatePathPoint(const vec2i& cell, const vec2i& from, PathPoint* node) override;
    // The path tests follow the mob's pathfinding behaviour when it has one.
    bool CanMoveUp(const vec2i& neighbour, const SearchNode& node) const override;
    bool CanMoveBetween(const vec2i& neighbour, const SearchNode& node) const override;
    bool CanDescendAt(const vec2i& cell) const override;

    // ---- Fields ----
    int32_t GetCandidateCount() const { return m_candidateCount; }
    // For mobs with a target search of their own.
    void SetCandidateCount(int32_t count) { m_candidateCount = count; }
    bool SearchesTargets() const { return m_searchesTargets; }
    void SetSearchesTargets(bool on) { m_searchesTargets = on; }
    const std::vector<int32_t>& GetTargets() const { return m_targets; }
    const std::vector<int32_t>& GetTargetsExclude() const { return m_targetsExclude; }
    const std::pair<float, float>& GetAttackIntervalRange() const { return m_attackInterval; }
    float GetAttackTimer() const { return m_attackTimer; }
    void SetAttackTimer(float seconds) { m_attackTimer = seconds; }
    int32_t GetClimbMode() const { return m_climbMode; }
    void SetClimbMode(int32_t mode) { m_climbMode = mode; }
    int8_t GetClimbFacing() const { return m_climbFacing; }
    const vec2i& GetClimbTarget() const { return m_climbTarget; }
    const vec2f& GetClimbTargetPosition() const { return m_climbTargetPosition; }
    int32_t GetVerticalDirection() const { return m_verticalDirection; }
    // Told before the mob takes damage, and when a harmful block hurts it.
    using DamageListener = std::function<void(IEnemyBase* attacker, float damage, int32_t kind)>;
    void AddDamageListener(DamageListener listener) { m_damageListeners.push_back(std::move(listener)); }
    void AddBlockDamageListener(std::function<void()> listener)
    {
        m_blockDamageListeners.push_back(std::move(listener));
    }
    // Told when the mob lands after a fall.
    void AddLandingListener(std::function<void()> listener) { m_landingListeners.push_back(std::move(listener)); }
    void OnLanded() override;
    BaseBattleBehaviour* GetBattleBehaviour() const { return m_battleBehaviour; }
    PathfindingBehaviour* GetPathfindingBehaviour() const { return m_pathfindingBehaviour; }
    bool IsBattlePaused() const override { return m_battlePaused; }

private:
    // The climb's ending (the wall has ended beside the mob).
    void EndClimbIfWallEnds(const vec2i& pathCell);
    bool IsBlocked(int32_t x, int32_t y) const;
    bool RockClimbs() const;
    void FixToEdge();

    int32_t m_candidateCount = 0;
    bool m_searchesTargets = true;
    std::vector<int32_t> m_targets;
    std::vector<int32_t> m_targetsExclude;
    int32_t m_hostility = kHostile;
    int32_t m_clan = kClanMonsters;
    int32_t m_typeCode = kTypeBaseMob;
    std::pair<float, float> m_attackInterval{0.0f, 0.0f};
    std::vector<DamageListener> m_damageListeners;
    std::vector<std::function<void()>> m_blockDamageListeners;
    std::vector<std::function<void()>> m_landingListeners;
    vec2i m_homeCell{0, 0};
    BaseBattleBehaviour* m_battleBehaviour = nullptr;
    PathfindingBehaviour* m_pathfindingBehaviour = nullptr;
    IBaseMobUpdateAnimation* m_animationBehaviour = nullptr;
    IBaseMobGetEnemy* m_enemyChooser = nullptr;
    IMobAttackBehaviour* m_attackBehaviour = nullptr;
    int32_t m_climbMode = kClimbNone;
    int8_t m_climbFacing = 0;
    std::map<uint32_t, String> m_params;
    float m_attackTimer = 0.0f;
    vec2i m_climbTarget{0, 0};
    vec2f m_climbTargetPosition{0.0f, 0.0f};
    // The vertical direction of the climb (-1 up, +1 down) and the last one that was not 0.
    int32_t m_verticalDirection = 0;
    int32_t m_lastVerticalDirection = 0;
    bool m_battlePaused = false;
};
