// The beholder: a flying monster the level generator places in the caves. It lies dormant while
// its cell is unexplored, then patrols from side to side, and shoots a fireball at a dwarf or a
// defence tower that comes into the box in front of it and into its sight. Its flight follows its
// path through a FlyPathBehaviour on its own object; it never falls while it lives, and doors
// stop it. A wave beholder flies from house to house of the colony instead of patrolling.
#pragma once

#include "Source/Game/creatures/Monster.h"
#include "Source/Game/races/PathBeholderWalk.h"
#include "core/Vec2.h"

#include <cstdint>
#include <vector>

class IByteStream;
class TiXmlElement;

class Beholder : public Monster
{
public:
    static constexpr int32_t kTypeBeholder = 0x8C0E;
    static constexpr const char* kKind = "beholder";
    // The spawn state and the record's placeholder, which loads read and ignore.
    static constexpr int32_t kPlaceholder = 0x7FFFFFFF;
    static constexpr float kFirstShotDelay = 10.0f;
    // A shot comes 2 to 7 s after the previous look for a shot target.
    static constexpr float kShotDelayMin = 2.0f;
    static constexpr float kShotDelayRange = 5.0f;
    // The box in front of the beholder (world units, along its facing and up and down).
    static constexpr float kBoxNear = 20.0f;
    static constexpr float kBoxFar = 300.0f;
    static constexpr float kBoxHalfHeight = 180.0f;
    // The dormant beholder's look for a target and the patrol's pause.
    static constexpr float kDormantCheck = 0.5f;
    static constexpr float kPatrolPause = 1.0f;
    static constexpr float kSameKindPause = 0.7f;
    static constexpr float kVerticalReach = 1.8f;
    // The flight's aim above a cell's centre.
    static constexpr float kFlightOffsetY = -20.0f;
    // Water (fifths) that carries the beholder over the cell above it, and the most it stands in.
    static constexpr int32_t kDeepWater = 3;
    // The cell flag that lets a beholder stand below the horizon row.
    static constexpr uint16_t kCaveCellFlag = 0x100;
    static constexpr int32_t kAnimShoot = 28;
    static constexpr int64_t kNoTargetDistance = 10000;
    // The types the shooting box looks for: the dwarves, arrow towers and tesla towers.
    static constexpr int32_t kShotTypes[] = {1, 35874, 41, 4123, 38948, 4121, 38947};
    // Placed objects the target search skips unless the beholder attacks them.
    static constexpr int32_t kMainWarehouseType = 4151;
    static constexpr int32_t kDeviceType = 4152;
    static constexpr int32_t kAltarType = 4096;
    // A wave beholder with no goal left walks this far away (cells).
    static constexpr int32_t kWaveWalkMin = 4;
    static constexpr int32_t kWaveWalkMax = 6;
    // A failed goal search with at most this many path points marks the goal unreachable.
    static constexpr size_t kUnreachablePoints = 5;

    explicit Beholder(const String& kindName = String(), World* world = nullptr);
    ~Beholder() override;

    // Makes a beholder standing on the cell (the level generator places them); false when none
    // was made.
    static bool Spawn(const vec2i& cell);

    // The monster's keys, then "params/fireball" and "params/fireball_bone"; a beholder with a
    // fireball does not burn. Gives the object its flight behaviour once.
    TiXmlElement* LoadParams() override;
    // Dormancy, the patrol and the shots (Beholder.cpp).
    void Update(float dt) override;
    // It never falls.
    void UpdateMovement() override;
    // The flight behaviour follows the path.
    void UpdatePathProgress() override;
    // While shooting, the shooting animation plays once and the flag clears when it has finished.
    void OnAnimationEvent(float dt) override;

    // ---- Cells ----
    // Deep water below carries it into any cell.
    bool CanEnterCell(int32_t x, int32_t y, bool throughDoors, bool flag) const override;
    // No standing in deep water, none below the horizon row outside marked cells (a wave beholder
    // excepted), and only under a free cell.
    bool CanStandAt(int32_t x, int32_t y, const vec2i& from) const override;
    bool IsNotHeld(const vec2i& neighbour, const SearchNode& node) const override
    {
        (void)neighbour;
        (void)node;
        return true;
    }
    bool CanClimbAt(int32_t x, int32_t y) const override
    {
        (void)x;
        (void)y;
        return true;
    }

    // ---- Fighting ----
    // The nearest attackable of the colony's side within "params/radius", alive, in sight and not
    // given up; the main warehouse, devices and altars only for a beholder that attacks them.
    IEnemyBase* FindTarget() override;
    // The framework's damage; an attacker that is not the target yet becomes it.
    void ApplyDamage(IEnemyBase* attacker, float damage, int32_t kind) override;
    // One step of the shot: the look into the box when the shot timer runs out, the fireball on
    // the shooting animation's "attack" event.
    void UpdateShooting(float dt);
    // The first object in the box in front of the beholder that it can see; null without one.
    IEnemyBase* FindShotTarget() const;
    // The fireball from the bone (or the front of the body) to the target.
    void ReleaseFireball();
    // Queues a patrol flight to the current side and turns the side. The patrol search is kept
    // and made over for the next flight, so that its nodes serve every later patrol.
    void StartPatrol();
    // The kept patrol search (null before the first patrol).
    const PathBeholderWalk* GetPatrolSearch() const { return m_patrolSearch.Get(); }
    // A walk away of a random distance between the bounds to the walk side, with the beholder's
    // own search; the side turns for the next one. False, with nothing changed, while the walk
    // cool-down runs and force is false.
    bool Wander(int32_t minimum, int32_t maximum, bool force) override;
    // A wave beholder always counts as near a dwarf.
    bool IsDwarfNear(int32_t radius) const override { return IsWaveMonster() || Monster::IsDwarfNear(radius); }
    // While fleeing or attacking and flying along its path, a creature on the next path point: a
    // fleeing beholder gives up, an attacking one takes it as its target.
    void CheckPathBlocker() override;
    // The wave beholder's own march replaces the portal march.
    void UpdatePortalMarch() override {}

    // ---- The wave ----
    // Brought by a monster wave (or a portal).
    bool IsWaveMonster() const { return IsBornInPortal() || IsPortalSpawned(); }
    // The next goal of a wave beholder: the nearest house (its centre, else its corner, moved to
    // a standable cell) that no search failed to reach, or without houses the nearest placed
    // entity on an explored cell; a search from its cell to it, or a short walk away without one.
    // Nothing while a search of its own is unfinished.
    void ChooseWaveGoal();
    const std::vector<vec2i>& GetUnreachable() const { return m_unreachable; }

    bool IsDormant() const { return m_dormant; }
    void SetDormant(bool on) { m_dormant = on; }
    int8_t GetDirection() const { return m_direction; }
    float GetThinkTimer() const { return m_thinkTimer; }
    void SetThinkTimer(float seconds) { m_thinkTimer = seconds; }
    float GetShotTimer() const { return m_shotTimer; }
    void SetShotTimer(float seconds) { m_shotTimer = seconds; }
    bool IsShooting() const { return m_shooting; }
    void SetShooting(bool on) { m_shooting = on; }
    const String& GetFireballItem() const { return m_fireball; }
    const String& GetFireballBone() const { return m_fireballBone; }

    // ---- Saving: dormant, direction, think timer, the placeholder, then the creature ----
    void SaveState(IByteStream& stream) override;
    bool LoadState(IByteStream& stream) override;

    // ---- The spawn state: the placeholder alone ----
    static bool SaveSpawnState(IByteStream& stream);
    static bool LoadSpawnState(IByteStream& stream);

private:
    // The wave beholder's step after a trip ended (Beholder.cpp).
    void UpdateWaveMarch();
    // The patrolling beholder's step while idle.
    void UpdatePatrol();

    int8_t m_direction = 1;
    float m_thinkTimer = 0.0f;
    bool m_dormant = true;
    std::vector<vec2i> m_unreachable;
    String m_fireball;
    String m_fireballBone;
    float m_shotTimer = kFirstShotDelay;
    bool m_shooting = false;
    Ref<PathBeholderWalk> m_patrolSearch;
};
