// The catapult tower: an attackable colony building that throws a burning ball on a high arc at
// the densest group of hostile monsters in the ring between its "radius" and "radius2". A search
// that finds a group of at least "count" monsters and a clear arc to it puts the catapult into its
// "attack" state; the skeleton's "charge_event" loads a ball into the cup and its "attack_event"
// throws it. At no health it plays "death" and then breaks up. The owner hands the aim point to
// the copies on other machines as a network parameter; they throw a harmless ball on the same
// events.
#pragma once

#include "Source/Game/ai/StateEntity.h"
#include "Source/Game/combat/BattleEntity.h"
#include "Source/Game/net/NetworkParamsManager.h"
#include "core/HashString.h"
#include "core/Vec2.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CatapultTowerEntity : public BattleEntity, public StateEntity, public NetworkParamsManager
{
public:
    static const HashString kAttack;
    static const HashString kDeath;
    // The type code (the catapult kind), and that of any copy of another machine's catapult.
    static constexpr int32_t kTowerType = 4146;
    static constexpr int32_t kReplicaType = 38963;
    // The templates of the real and of the copies' harmless ball.
    static constexpr const char* kBallTemplate = "catapult_ball";
    static constexpr const char* kFakeBallTemplate = "catapult_ball_fake";
    // The network parameter of the aim point.
    static constexpr const char* kAimParam = "NET_PARAM_ENEMY_POS";
    // The sounds of a throw.
    static constexpr const char* kThrowSound = "catapult_hit";
    static constexpr const char* kChargeSound = "catapult_charging";
    // The arcs tried, highest last; a target nearer than the minimum (world units) gets none.
    static constexpr int32_t kApexes[] = {-120, -180, -240};
    static constexpr float kMinArcDistance = 120.0f;
    static constexpr int32_t kArcSamples = 30;
    static constexpr float kDefaultHealth = 50.0f;
    static constexpr float kDefaultRadius = 5.0f;
    static constexpr float kDefaultRadius2 = 10.0f;
    static constexpr float kDefaultTime = 1.0f;
    static constexpr float kDefaultCount = 3.0f;

    CatapultTowerEntity();
    ~CatapultTowerEntity() override;

    // The template's values, no particle effect drawn by the base, and the template marked as a
    // server entity.
    void SetItem(Item* item) override;
    // The template's states (the first entered), health and maximum health = "healt" (not over a
    // loaded health), the ring and the search period.
    void LoadParams();
    // The media once; the template's values with them.
    bool Precache();

    void Update(float dt) override;
    // The highest clear arc to the point: the apex of the first of -120, -180 and -240 whose
    // parabola crosses no blocked cell, else 0; 0 for a point less than 120 units to the side.
    int32_t ComputeApex(const vec2f& point) const;
    // The search: the aim cell of the densest group in the ring, or (0, 0) when there is none.
    vec2i FindAimCell() const;

    // Into "death" (once); the catapult ends itself when the death has played.
    bool OnCrash() override;

    const vec2f& GetTargetPoint() const { return m_targetPoint; }
    int32_t GetApex() const { return m_apex; }
    int32_t GetRadius() const { return m_radius; }
    int32_t GetRadius2() const { return m_radius2; }
    ItemEntity* GetBall() const { return m_ball.Get(); }
    bool IsFacingLeft() const { return m_facingLeft != 0; }

    int32_t GetType() const override { return IsReplica() ? kReplicaType : kTowerType; }
    int32_t GetHostility() const override { return kHostile; }
    int32_t GetClan() const override;
    // Never itself or the colony's towers, dwarves and pets.
    bool CanAttack(const IEnemyBase* other) const override;
    // Message 46: only the facing (byte 9) counts.
    bool HandleNetMessage(const uint8_t* data, size_t size) override;
    // A peer's aim point: the target and its arc.
    void OnNetParamReceived(uint32_t nameHash, const NetParamValue& value) override;

    // Drawn facing its way once its media are ready, with the held ball in front of it.
    void DrawImage(float dx, float dy, int32_t index) override;
    // The attackable entity's record only; the state machine starts again at load.
    void SaveState(IByteStream& stream) override { BattleEntity::SaveState(stream); }
    // The attackable entity's record, then the maximum health is "healt" while the health keeps its
    // loaded value. This project's files from before the catapult was built read as a plain placed
    // entity.
    bool LoadState(IByteStream& stream) override;

protected:
    IAnimation* GetStateAnimation() override;
    String GetStateAnimationName(const HashString& state) const override;
    bool IsStateOwnerReady() override { return Precache(); }
    bool IsStateOwnerAwaitingServer() const override { return GetFlag() != 0; }
    uint64_t GetStateOwnerNetworkId() const override { return GetIdentifier(); }

private:
    void Search();
    // The skeleton's charge and attack events: load a ball of the template, or throw the held one.
    void HandleBallEvents(const char* ballTemplate);
    void LoadBall(const char* ballTemplate);
    void ThrowBall();
    // The cup: the position half a cell down plus the bone "core_slot" mirrored by the direction.
    vec2f CupPoint(int32_t direction) const;
    String TemplateParam(const char* key) const;
    void SendState();

    int32_t m_radius = 3;
    int32_t m_radius2 = 10;
    float m_reloadTime = 1.0f;
    float m_searchCountdown = 0.0f;
    bool m_stateDirty = false;
    vec2f m_targetPoint{0.0f, 0.0f};
    int32_t m_apex = -120;
    Ref<ItemEntity> m_ball;
    uint8_t m_facingLeft = 0;
    bool m_paramsLoaded = false;
    bool m_healthLoaded = false;

    // The candidates of the last search, kept so that a search allocates nothing once it has grown.
    static inline std::vector<IEnemyBase*> s_candidates;
};
