// The arrow tower: an attackable colony building that, every "time" seconds, picks the nearest
// hostile monster it can see in a cone of 55 degrees either side of the horizontal within its
// "radius", turns its skeleton to one of six poses by the angle to it and shoots a missile of its
// "bullet" at it: on the skeleton's "event_attack" near the view, on a timer of "time" far from it
// (where its animation is not advanced). A copy of a tower another machine owns only follows the
// owner's pose, which the owner sends as message 46.
#pragma once

#include "Source/Game/combat/BattleEntity.h"
#include "core/QuadTree.h"
#include "core/SafeRef.h"
#include "core/Vec2.h"

#include <cstddef>
#include <cstdint>

class GameObject;

class ArrowTowerEntity : public BattleEntity
{
public:
    // The poses: not yet set, idle, level, up 30, up 60, down 30, down 60.
    enum AimState : int32_t
    {
        kAimUnset = 0,
        kAimIdle = 1,
        kAimLevel = 2,
        kAimUp30 = 3,
        kAimUp60 = 4,
        kAimDown30 = 5,
        kAimDown60 = 6,
    };
    // The type code (the "arrow_tower" kind), and that of a copy seen without authority.
    static constexpr int32_t kTowerType = 4123;
    static constexpr int32_t kForeignTowerType = 38948;
    // The state it reports while aiming at something.
    static constexpr int32_t kAttackingState = 25;
    // The half-angle of the cone in degrees; a candidate must lie below it.
    static constexpr float kConeDegrees = 55.0f;
    // Defaults of the template's "healt", "radius" and "time".
    static constexpr float kDefaultHealth = 50.0f;
    static constexpr float kDefaultRadius = 5.0f;
    static constexpr float kDefaultTime = 1.0f;
    // The missile's drawn size and arc factor.
    static constexpr int32_t kMissileSize = 50;
    static constexpr float kMissileArc = -0.02f;
    // Message 46: id, the tower's 64-bit network id, the facing byte, the pose byte.
    static constexpr uint8_t kStateMessage = 46;
    static constexpr size_t kStateMessageSize = 11;

    ArrowTowerEntity();
    ~ArrowTowerEntity() override;

    // The template's values (LoadParams), no particle effect of the base, and the template marked
    // as a server entity.
    void SetItem(Item* item) override;
    // Health and maximum health = "healt"; radius = "radius"; search period = "time".
    void LoadParams();

    // Plays the pose's animation (looping) once the media are ready; nothing for the current pose.
    void SetAimState(int32_t state);
    int32_t GetAimState() const { return m_aimState; }
    // The first update's pose and random start in the animation; the entity's frame; missiles that
    // hit it; then, on the machine that owns it, the search, the pose, the shots and message 46.
    void Update(float dt) override;

    // The pose for a target at (dx, dy) from the aim point (y grows downward).
    static int32_t PoseFor(float dx, float dy);
    // Whether a candidate at (dx, dy) from the tower's cell centre lies inside the cone; one
    // straight above or below never does.
    static bool InCone(float dx, float dy);
    // The nearest visible hostile in the cone within the radius of the cell, the first found on
    // equal distances; null when none. The quadtree's answer goes into a list kept between
    // searches.
    IEnemyBase* FindTarget() const;

    // The target while its object lives.
    IEnemyBase* GetCurrentTarget() const { return m_targetObject ? m_target : nullptr; }
    int32_t GetRadius() const { return m_radius; }
    float GetReloadTime() const { return m_reloadTime; }
    float GetShotTimer() const { return m_shotTimer; }
    bool IsFacingLeft() const { return m_facingLeft != 0; }
    bool IsStateDirty() const { return m_stateDirty; }

    int32_t GetType() const override;
    int32_t GetHostility() const override { return kHostile; }
    int32_t GetClan() const override;
    int32_t GetState() const { return m_aimState >= kAimLevel ? kAttackingState : 0; }
    // Never the colony, itself, or the colony's own kinds (towers, dwarves, friends, pets, the
    // yeti, the training device).
    bool CanAttack(const IEnemyBase* other) const override;

    // Message 46: the facing and the pose of the record; any other id is not handled. A record of
    // another size is dropped.
    bool HandleNetMessage(const uint8_t* data, size_t size) override;
    // Reads a message 46 record: false unless it is exactly 11 bytes with the id 46.
    static bool ReadStateMessage(const uint8_t* data, size_t size, uint64_t& networkId, uint8_t& facing, uint8_t& pose);
    // Writes the record of the tower's network id, facing and pose into 11 bytes.
    void WriteStateMessage(uint8_t* out) const;

    // Drawn once its media are ready, facing its way.
    void DrawImage(float dx, float dy, int32_t index) override;
    // The attackable entity's record only.
    void SaveState(IByteStream& stream) override { BattleEntity::SaveState(stream); }
    // The template's values, then the attackable entity's record; the loaded health keeps its
    // ratio to the loaded maximum against the template's "healt". A loaded maximum of 0 or one that
    // is no finite number gives no ratio: the tower keeps the full "healt".
    bool LoadState(IByteStream& stream) override;

private:
    void Search();
    void Shoot();
    void SendState();
    String TemplateParam(const char* key) const;

    int32_t m_aimState = kAimUnset;
    int32_t m_radius = 3;
    float m_reloadTime = 1.0f;
    float m_searchCountdown = 0.0f;
    // The target, held through its game object so that a target that goes is never reached.
    IEnemyBase* m_target = nullptr;
    SafeRef<GameObject> m_targetObject;
    float m_shotTimer = 0.0f;
    bool m_stateDirty = false;
    uint8_t m_facingLeft = 0;

    // The quadtree's answer of the last search, kept so that a search allocates nothing once the
    // list has grown.
    static inline QuadTrees::QuadTree::PointList s_found;
};
