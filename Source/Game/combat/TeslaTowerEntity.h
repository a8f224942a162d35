// The tesla tower: an attackable colony building that strikes the nearest hostile monster (or any
// rat) it can see within its "radius" with a chained spark, on the skeleton's "attack" event near
// the view and every "time" seconds far from it. Towers stack: one built on top of a stack or right
// under its base merges into it and raises its level (1 to 3), which picks the template of that
// level and the spark "tesla_sparkN" that jumps N times. A level whose health runs out falls off
// and drops what it is made of; the last level dies. Its light shines on the target for a moment after a
// strike.
#pragma once

#include "Source/Game/combat/BattleEntity.h"
#include "Source/Game/render/DLight.h"
#include "core/QuadTree.h"
#include "core/SafeRef.h"
#include "core/Vec2.h"

#include <cstdint>

class GameObject;

class TeslaTowerEntity : public BattleEntity, public DLight
{
public:
    enum AimState : int32_t
    {
        kAimUnset = 0,
        kAimIdle = 1,
        kAimAttack = 2,
    };
    // The type code (the "tesla_tower" kind), and that of any copy of another machine's tower.
    static constexpr int32_t kTowerType = 4121;
    static constexpr int32_t kReplicaType = 38947;
    // A rat is a target whatever its side.
    static constexpr int32_t kRatType = 35887;
    // The quadtree layer of the creatures it searches.
    static constexpr uint32_t kCreatureLayer = 8;
    // The highest level of a stack.
    static constexpr int32_t kMaxLevel = 3;
    // The light stays at the target this long after a strike.
    static constexpr float kLightSeconds = 0.3f;
    // A chain jumps within the radius plus these cells.
    static constexpr int32_t kChainReachExtra = 3;
    // The skeleton's event of a strike near the view.
    static constexpr const char* kAttackEvent = "attack";
    static constexpr float kDefaultHealth = 50.0f;
    static constexpr float kDefaultRadius = 5.0f;
    static constexpr float kDefaultTime = 1.0f;

    TeslaTowerEntity();
    ~TeslaTowerEntity() override;

    // The template's values (LoadParams), no particle effect drawn by the base, and the template
    // marked as a server entity.
    void SetItem(Item* item) override;
    // Health and maximum health = "healt"; radius, search period, level ("tesla_tower"), the
    // light's reach (the radius) and colour ("color").
    void LoadParams();
    void SetAimState(int32_t state);
    int32_t GetAimState() const { return m_aimState; }
    // The entity's frame; missiles that hit it; then, on the machine that owns it, the search and
    // the strikes.
    void Update(float dt) override;
    // The nearest visible target within the radius, the first found on equal distances.
    IEnemyBase* FindTarget() const;

    // Placed: the first placement merges into a stack right below or above it.
    void SetCellXY(int32_t x, int32_t y) override;
    // Takes the template of the current level (its media made again, full health); every level's
    // template drops what the first level's drops.
    void ReloadTemplate();
    // A level above 1 falls off (the stack keeps standing with the full health of the level below,
    // its drops free for everyone); the last level dies.
    bool OnCrash() override;

    int32_t GetLevel() const { return m_level; }
    void SetLevel(int32_t level) { m_level = level; }
    int32_t GetRadius() const { return m_radius; }
    float GetReloadTime() const { return m_reloadTime; }
    bool IsStackCheckPending() const { return m_pendingStackCheck; }
    IEnemyBase* GetCurrentTarget() const { return m_targetObject ? m_target : nullptr; }

    // The stack covers its level's cells upward from its base.
    bool ContainsCell(const vec2i& cell) const override;
    int32_t GetType() const override { return IsReplica() ? kReplicaType : kTowerType; }
    int32_t GetHostility() const override { return kHostile; }
    int32_t GetClan() const override;
    vec2i GetTargetSize() const override { return vec2i(60, m_level * 60); }

    // The light: at the struck target for a moment, else at (0, 0).
    using IEnemyBase::GetCell;
    using IEnemyBase::GetPosition;
    vec2i GetCell(int32_t cellSize) const override;
    vec2f GetPosition(int32_t cellSize) const override;

    // Drawn once its media are ready, with the template's effect at the barrel.
    void DrawImage(float dx, float dy, int32_t index) override;
    void SaveState(IByteStream& stream) override { BattleEntity::SaveState(stream); }
    // Old files' forms (see the source), this project's files from before the tower was built as a
    // plain placed entity; then the maximum health is the template's "healt". A loaded tower joins
    // no stack.
    bool LoadState(IByteStream& stream) override;

private:
    void Search();
    void Strike();
    // The barrel's point: the position half a cell down plus the bone "barrel" with no sideways
    // part.
    vec2f BarrelPoint() const;

    int32_t m_aimState = kAimUnset;
    int32_t m_level = 1;
    bool m_pendingStackCheck = true;
    int32_t m_radius = 3;
    float m_reloadTime = 1.0f;
    float m_searchCountdown = 0.0f;
    IEnemyBase* m_target = nullptr;
    SafeRef<GameObject> m_targetObject;
    float m_shotTimer = 0.0f;
    float m_lightTimer = 0.0f;

    static inline QuadTrees::QuadTree::PointList s_found;
};
