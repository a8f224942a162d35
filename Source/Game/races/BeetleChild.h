// A young beetle of a hive, hatched from its eggs: workers fly in short flights around the hive
// and dig out blocks near it and never fall; warriors walk, break "path_permeable" blocks in their
// way and march on the colony's start when their hive calls a raid. Both attack dwarves, pets and,
// in player-against-player levels, the other player's beetles. Its plans come from its own task
// queue, which thinks every half second while it is empty.
#pragma once

#include "Source/Game/ai/AI_TaskManagerV2.h"
#include "Source/Game/creatures/Monster.h"
#include "core/Vec2.h"

#include <cstdint>

struct BeetleHive;

class BeetleChild : public Monster, public AI_TaskManagerV2
{
public:
    static constexpr int32_t kTypeBeetleChild = 0x8C2D;
    static constexpr int32_t kTypeBeetleQueen = 0x8C2C;
    static constexpr const char* kWorkerText = "worker";
    static constexpr int32_t kDefaultActivityRadius = 25;
    static constexpr const char* kOwnerParam = "ownerNetworkId";
    // Think's odds: a water body where it stands, a raid march, a wave march, a dig.
    static constexpr float kWaterOdds = 0.02f;
    static constexpr float kRaidOdds = 0.1f;
    static constexpr float kWaveOdds = 0.7f;
    static constexpr float kDigOdds = 0.04f;
    static constexpr int32_t kFlightDistance = 4;
    // The water, in fifths, in which the child wakes the water where it stands.
    static constexpr int32_t kWaterWakeFifths = 2;
    static constexpr int32_t kAnimWalk = 1;
    static constexpr int32_t kAnimIdle = 2;
    static constexpr int32_t kAnimClimb = 4;
    static constexpr int32_t kFirstOwnAnimation = 40;
    // A worker's flight velocity is set while the next point lies farther than this (squared).
    static constexpr float kArriveDistanceSq = 110.0f;
    static constexpr int64_t kNoTargetDistance = 10000;

    explicit BeetleChild(const String& kindName = String(), World* world = nullptr);
    // Leaves its hive's children list.
    ~BeetleChild() override;

    // "params/specialization" (exactly "worker" makes a worker, anything else a warrior) and
    // "params/activity_radius" (25).
    TiXmlElement* LoadParams() override;
    // The owner from the hive in player-against-player levels, the task queue, the monster's
    // frame and the fight; workers then fly along their path.
    void Update(float dt) override;
    // The next small plan: a raid or wave march or a walk for warriors, a dig or a flight for
    // workers.
    void Think() override;
    // "dig" with a cell: the dig task for it when the child stands within one cell.
    void OnMessage(const String& message, const SimpleVariant& value) override;
    // Moving, the walk (1) while it goes at least as fast sideways as up or down, else the climb
    // (4), each looped; still, an animation of its own (slot 40 on) gives way to the idle (2) and
    // the framework chooses. The equipment slots follow.
    void OnAnimationEvent(float dt) override;

    // ---- Fighting ----
    // The nearest dwarf, flagged zombie, pet or other owner's beetle queen or child within
    // "params/radius", in sight unless a side neighbour; none unless hostile.
    IEnemyBase* FindTarget() override;
    // Walks to the target and strikes it.
    void StartAttack() override { BeginAttack(); }
    void ApproachTarget() override { BeginAttack(); }
    void BeginAttack();
    // The damage, then the attacker becomes the target unless the current one is nearer.
    void ApplyDamage(IEnemyBase* attacker, float amount, int32_t kind) override;
    // In a player-against-player level a child of the local player's hive is neutral and on the
    // colony's side; every other child is a hostile monster.
    int32_t GetHostility() const override;
    int32_t GetClan() const override;
    // The hive loses a living child (a warrior also marks its loss) and the child leaves its list.
    void Die() override;
    // Children live on when no dwarf is left.
    void OnColonyGone() override {}

    // ---- Movement ----
    // A worker enters every cell and is never held up by one.
    bool CanEnterCell(int32_t x, int32_t y, bool throughDoors, bool flag) const override;
    bool IsCellBlocked(int32_t x, int32_t y, bool flag, const vec2i& from) const override;
    // A worker's path step: from the point before the current one on, the first point whose cell
    // centre lies inside its box; the index moves to the point after it (the flight then aims at
    // the one after that), or onto it when it is the last. Warriors take the framework's step.
    void UpdatePathProgress() override;
    // A walking warrior breaks a "path_permeable" block on the next cell of its path instead of
    // waiting in front of it.
    void BreakPermeableAhead();
    // A dig cell near the hive by a walk through open cells; (0, 0) without one.
    vec2i FindDigCell() const;
    // Whether the cell is one a worker may dig from the open neighbour.
    bool IsDiggable(const vec2i& cell) const;

    // ---- The owner from a peer ----
    void OnNetParamChanged(uint32_t nameHash, int32_t value) override;

    bool IsWorker() const { return !m_warrior; }
    bool IsWarrior() const { return m_warrior; }
    const String& GetSpecialization() const { return m_specialization; }
    int32_t GetActivityRadius() const { return m_activityRadius; }
    uint64_t GetHiveId() const { return m_hiveId; }
    void SetHiveId(uint64_t id) { m_hiveId = id; }
    int32_t GetOwner() const { return GetOwnerPlayerIndex(); }
    bool WasStanding() const { return m_standing; }

    // The hive id (8 bytes, 4 in files before 64-bit ids), then the creature; files of the older
    // layout hold the owner between them.
    void SaveState(IByteStream& stream) override;
    bool LoadState(IByteStream& stream) override;

private:
    BeetleHive* Hive() const;
    vec2i HiveCell() const;
    void ThinkWarrior();
    void ThinkWorker();
    // The raid's goal: the colony's start, in player-against-player levels the other player's.
    vec2i RaidGoal() const;
    void TintForOwner(int32_t owner);
    void Fly(float dt);

    uint64_t m_hiveId = 0;
    String m_specialization;
    bool m_warrior = true;
    int32_t m_activityRadius = kDefaultActivityRadius;
    bool m_standing = true;
    // The hive's books have been changed for this child's death.
    bool m_leftHive = false;
};
