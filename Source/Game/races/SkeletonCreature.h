// The skeleton: the monster class of the kinds "skeleton", "skeleton_shielder", "skeleton_builder"
// and "skeleton_boss", which differ only by their parameters (armour factors, the archer marker,
// the bridge budget) and their looks. Skeletons rise at night from bone blocks, follow zombies for a
// while, then walk to the colony's rooms and placed entities, dig through what the dwarves built,
// span narrow gaps with bone bridges (builders), shoot arrows (archers), stand still as sentries
// when a walk ends against a wall (raising a replacement from the bones), and walk home and sink
// into the ground at daybreak.
// The class-wide spawning state (night passes over the bone blocks, the rebirth count, the random
// choice of kind) and the species' spawn hooks are in SkeletonSpawn.cpp.
// Zombies are found by their type code.
// Stand-ins: no block data sets the passage bits of a block's flag word; a sentry on a cell is
// looked for among the registry's skeletons.
#pragma once

#include "Source/Game/ai/PathSkeleton.h"
#include "Source/Game/creatures/Monster.h"
#include "core/SafeRef.h"
#include "core/Vec2.h"

#include <cstdint>
#include <vector>

class IByteStream;
class IGameWorld;
class PathStruct;
class TiXmlElement;

class SkeletonCreature : public Monster, public ISkeletonFollower
{
public:
    static constexpr int32_t kTypeSkeleton = 0x8C0A;
    static constexpr int32_t kTypeZombie = 0x8C03;
    static constexpr const char* kAi = "skeleton";
    static constexpr const char* kKind = "skeleton";
    static constexpr const char* kKindShielder = "skeleton_shielder";
    static constexpr const char* kKindBuilder = "skeleton_builder";
    static constexpr const char* kKindBoss = "skeleton_boss";
    static constexpr const char* kBoneBridge = PathSkeleton::kBoneBridge;
    static constexpr const char* kArrowResource = "bow_arrow";
    static constexpr const char* kBowBone = "bow";
    static constexpr const char* kBowSound = "bow";

    // The skeleton's own animation numbers above the standard names.
    static constexpr int32_t kAnimAction = 8;
    static constexpr int32_t kAnimVoduv = 28;
    static constexpr int32_t kAnimShield = 40;
    static constexpr int32_t kAnimMove1 = 41;
    static constexpr int32_t kAnimMove2 = 42;
    static constexpr int32_t kAnimMove3 = 43;
    static constexpr int32_t kAnimShieldDown = 44;
    static constexpr int32_t kAnimTableSize = 45;

    // Activities and movement states of its own.
    static constexpr int32_t kActivityFollowZombie = 4;
    static constexpr int32_t kActivitySeekGoal = 14;
    static constexpr int32_t kActivityGoingHome = 28;
    static constexpr int32_t kActivityRising = 29;
    static constexpr int32_t kStateNoGoal = 40;

    // Damage kinds the armour factors divide.
    static constexpr int32_t kDamageTesla = 231;
    static constexpr int32_t kDamageArrow = 183;
    static constexpr int32_t kDamageFireball = 128;

    // The cell flag of what the dwarves built, and the explored test's flag.
    static constexpr uint16_t kBuiltFlag = 0x8;
    static constexpr uint16_t kUnexploredFlag = 0x2;
    // Seconds a skeleton follows zombies before it seeks goals.
    static constexpr float kFollowSeconds = 20.0f;
    static constexpr int32_t kDefaultMaxHole = 10;
    // The boss kills that unlock the achievement, its row and its name.
    static constexpr int32_t kBossKillsForAchievement = 10;
    static constexpr int32_t kBossAchievementRow = 19;
    static constexpr const char* kBossAchievement = "ACH_SKELETON_BOSS_KILL";
    // The day phases in which skeletons go home: day, and the second phase from night to day.
    static constexpr int32_t kPhaseDay = 0;
    static constexpr int32_t kPhaseNight = 3;
    static constexpr int32_t kPhaseDawnEnd = 5;
    // The move animation chosen by a definition that has none of the move animations.
    static constexpr int32_t kNoMoveAnimation = 5305;

    explicit SkeletonCreature(const String& kindName = String(), World* world = nullptr);
    ~SkeletonCreature() override;

    // ---- Parameters ----
    // The monster's keys, then "params/distance", "params/tour_distance", "params/no_static",
    // "params/builder", "params/max_hole", "params/archer", the three armour factors; the
    // skeleton's animation names, the move animation and the speed factor.
    TiXmlElement* LoadParams() override;

    // ---- The frame ----
    void Update(float dt) override;
    // The base placement, then the home cell.
    void SetCell(int32_t x, int32_t y) override;
    // Leaving the digging state for another stops the dig.
    void SetState(int32_t code) override;
    // Digging patterns and the blocked-climb check, then the base movement.
    void UpdateMovement() override;
    // The skeleton's animation choice, then the base's.
    void OnAnimationEvent(float dt) override;

    // ---- Goals and walks ----
    // Paths to the nearest reachable room or explored placed entity; home without any.
    void SearchGoal();
    // Keeps near the followed zombie, or searches paths to the zombies there are.
    void FollowZombie();
    // Walks to the point (activity 39); false while the repath cool-down runs and force is false.
    bool GoTo(const vec2i& point, bool force);
    // The end of a walk: walk around, or stand as a sentry against a wall.
    void EndOfPath();
    // Stops as a sentry (raising a replacement from the bones while the rebirth count allows).
    void BecomeSentry();
    // At daybreak: walks to its home cell and sinks into the ground there.
    void ReturnHome();
    // Clears the speeds, stops a dig and walks (state 4).
    bool StartWalking();
    // A monster of the colony left alone goes home instead of vanishing.
    void Dismiss() override { ReturnHome(); }

    // ---- Fighting ----
    IEnemyBase* FindTarget() override;
    void ApproachTarget() override;
    void StartAttack() override { ApproachTarget(); }
    void Strike() override;
    void ApplyDamage(IEnemyBase* attacker, float damage, int32_t kind) override;
    // The archer's choice: walk closer, shoot, or step back from a target too near.
    void PositionArcher();

    // ---- Passability ----
    // With digging allowed: a path-permeable front block, or (outside a fight) a built cell the
    // monster may dig, does not block.
    bool IsCellBlocked(int32_t x, int32_t y, bool flag, const vec2i& from) const override;
    // The block pass test: a block marked as an open passage on a cell not turned by the player;
    // with the flag, a block marked as a passage or a cell the colony built; otherwise no block or
    // a block creatures pass through.
    bool IsPassableBlock(int32_t x, int32_t y, bool flag, const BlockType* block) const override;
    // A cell is no end of its path only when it can stand there; deep water does not matter.
    bool IsUnfitPathEnd(const vec2i& cell) const override;
    // The search's climb to the node above: from a cell it stands in, on up a column it climbs, or
    // over a ledge beside it.
    bool CanMoveUp(const vec2i& neighbour, const SearchNode& node) const override;
    // The search's side step: a tall skeleton needs the cell above the one it steps to free.
    bool CanMoveBetween(const vec2i& neighbour, const SearchNode& node) const override;
    // The open cells of that test, which the zombies share: a path-permeable front block, or
    // (outside the digger's attack) a built cell whose front block may break.
    static bool IsOpenForDigger(const Monster& digger, int32_t x, int32_t y);
    // The block pass test above on the world's cells (none: no cell flag is set), which the
    // zombies share.
    static bool PassesBlock(const IGameWorld* cells, int32_t x, int32_t y, bool flag, const BlockType* block);
    // The path end test above for any walker (a cell it cannot stand in is unfit; water does not
    // matter), which the zombies share.
    static bool CannotStandAt(const AI& walker, const vec2i& cell);
    // Death: stops a dig, the monster's death, and the boss count.
    void Die() override;
    Ref<PathMaker> CreatePathMaker() override;
    int32_t GetFollowDistance() const override { return m_followDistance; }

    // ---- Saving ----
    // The static flag, follow distance, goal-search cool-down, home cell and target point, the move
    // animation and the bones built, then the monster's record.
    void SaveState(IByteStream& stream) override;
    bool LoadState(IByteStream& stream) override;

    // ---- Fields ----
    bool IsStatic() const { return m_static; }
    bool IsSentry() const { return m_sentry; }
    const vec2i& GetHomeCell() const { return m_homeCell; }
    const vec2i& GetTargetPoint() const { return m_targetPoint; }
    int32_t GetMoveAnimation() const { return m_moveAnimation; }
    int32_t GetBonesBuilt() const { return m_bonesBuilt; }
    int32_t GetBridgeBudget() const { return m_bridgeBudget; }
    int32_t GetMaxHole() const { return m_maxHole; }
    bool IsArcher() const { return m_archer; }
    bool MayShoot() const { return m_mayShoot; }
    bool HasNoStatic() const { return m_noStatic; }
    float GetGoalCooldown() const { return m_goalCooldown; }
    void SetGoalCooldown(float seconds) { m_goalCooldown = seconds; }
    float GetFollowTime() const { return m_followTime; }
    void SetFollowTime(float seconds) { m_followTime = seconds; }
    float GetSpeedFactorDrawn() const { return m_speedFactorDrawn; }
    const vec2f& GetDistanceRange() const { return m_distanceRange; }
    const vec2i& GetTourDistance() const { return m_tourDistance; }
    float GetArmour(int32_t kind) const;
    AI* GetFollowedZombie() const { return m_zombie.Get(); }
    void SetFollowDistance(int32_t cells) { m_followDistance = cells; }
    // The next two cells of the current path after the skeleton's own (the own cell when the path
    // has none), and the step's direction in columns (-1, 0, +1).
    void StepCells(vec2i& next, vec2i& after) const;
    int32_t StepDirection() const;
    // The cell one column ahead in the step direction of the current path.
    vec2i FrontCell() const;
    // The dig choice of a walking step: a cell of the dig pattern of the next steps (or the
    // fallback) goes to the dig component.
    void ChooseDigCell();
    void SetFollowedZombie(AI* zombie) { m_zombie.Set(zombie); }
    void AddBoneBuilt() { ++m_bonesBuilt; }
    // The bridge check of a frame in which the skeleton entered a new cell; true when it started
    // building.
    bool TryStartBridge();
    // The columns of the gap after the front cell, counted up to max hole + 1.
    int32_t MeasureGap() const;

    // The rebirth's sentry check: a skeleton that stands as a sentry on the cell (not this one).
    bool HasSentryAtCell(const vec2i& cell) const;
    // The skeleton's own animation names ("shield" 40 ... "shield_down" 44); -1 for other names.
    static int32_t OwnAnimationNumber(const String& name);

    // ---- The spawning of the species (SkeletonSpawn.cpp) ----
    // A random kind (shielder by its chance, else builder by its chance, else plain) made at the
    // cell through the creature registry; null when none was made.
    static SkeletonCreature* SpawnRandomSkeleton(const vec2i& cell);
    // One random skeleton rises at the bone block nearest the world's start, unless suppress.
    static void RaiseFromBones(bool suppress);
    // The rise from the ground at the bone cell (rebirth: only the block collision is switched
    // off and the skeleton drawn in layer 78 meanwhile).
    static void Rise(SkeletonCreature& skeleton, const vec2i& bone, bool rebirth);
    // The bone cells, nearest column to the world's start first (ties keep the scan order).
    static std::vector<vec2i> SortedBoneCells();
    // The four hooks.
    static void LoadSpawnParams(const TiXmlElement* element);
    static bool SaveSpawnState(IByteStream& stream);
    static bool LoadSpawnState(IByteStream& stream);
    static void UpdateSpawning(float dt);
    // The spawn pass: as many skeletons as living dwarves rise at the nearest bone blocks.
    static int32_t SpawnPass();

    static bool IsArmed() { return s_armed; }
    static void SetArmed(bool on) { s_armed = on; }
    static float GetSpawnTimer() { return s_spawnTimer; }
    static void SetSpawnTimer(float seconds) { s_spawnTimer = seconds; }
    static float GetSpawnTime() { return s_spawnTime; }
    static int32_t GetRebornCount() { return s_rebornCount; }
    static void SetRebornCount(int32_t count) { s_rebornCount = count; }
    static int32_t GetRebornMax() { return s_rebornMax; }
    static float GetShielderChance() { return s_shielderChance; }
    static float GetBuilderChance() { return s_builderChance; }
    // The program-wide state back to its start (tests).
    static void ResetSpecies();

    // What the species asks of the running game above it; without a hook it is taken as 0.
    struct Services
    {
        // Seconds spent in the world's current day phase.
        float (*timeInDayPhase)() = nullptr;
    };
    static Services& GetServices()
    {
        static Services s_services;
        return s_services;
    }

private:
    // The squared distance between two cells.
    static int64_t CellsSq(const vec2i& a, const vec2i& b)
    {
        const int64_t dx = static_cast<int64_t>(a.x) - b.x;
        const int64_t dy = static_cast<int64_t>(a.y) - b.y;
        return dx * dx + dy * dy;
    }
    // Steps the path manager once; found: the search that reached its goal (the caller deletes
    // it); allFailed: the list ran out.
    PathStruct* StepPaths(bool& allFailed);
    void UpdateActivities();
    void UpdateBridgeBuilding();
    void StopDig();
    bool IsDigCandidate(const vec2i& cell) const;
    bool DigFallback();
    void ShootArrow();
    void StartSinking();
    // The path to the cell with the skeleton's strategy; on completion the callback's choice.
    void RequestHomePath();
    bool IsOutOfPlay() const;
    // The climb's ledge test between the cell climbed from and the cell climbed to.
    bool ClimbsOverLedge(const vec2i& from, const vec2i& to) const;
    int32_t MoveAnimationOrStop() const;

    int32_t m_followDistance = 0;
    SafeRef<AI> m_zombie;
    // The zombies of the current follow search, by the requests' values: only compared with the
    // registries' entries until one is taken.
    std::vector<const Creature*> m_zombieCandidates;
    int32_t m_moveAnimation = kAnimMove1;
    bool m_static = false;
    bool m_sentry = false;
    float m_goalCooldown = 0.0f;
    float m_followTime = 0.0f;
    vec2i m_homeCell{0, 0};
    int32_t m_bonesBuilt = 0;
    vec2f m_distanceRange{0.0f, 0.0f};
    vec2i m_tourDistance{0, 0};
    vec2i m_targetPoint{0, 0};
    float m_speedFactorDrawn = 1.0f;
    bool m_noStatic = false;
    int32_t m_bridgeBudget = 0;
    float m_armourTesla = 1.0f;
    float m_armourArrow = 1.0f;
    float m_armourFireball = 1.0f;
    int32_t m_maxHole = kDefaultMaxHole;
    bool m_archer = false;
    bool m_mayShoot = true;
    float m_repathCooldown = 0.0f;
    // The countdown before going home (-1 idle).
    float m_homeCountdown = -1.0f;
    // Set while the skeleton's own path request (home, archer) is pending.
    bool m_requestPending = false;
    // The death has run (the boss count advances once).
    bool m_died = false;

    static inline bool s_armed = false;
    static inline float s_spawnTimer = 0.0f;
    static inline float s_spawnTime = 0.0f;
    static inline int32_t s_rebornCount = 0;
    static inline int32_t s_rebornMax = 50;
    static inline float s_shielderChance = 20.0f;
    static inline float s_builderChance = 30.0f;
    static inline int32_t s_bridgeBlockIndex = -2;
    static inline bool s_namesRegistered = false;
};
