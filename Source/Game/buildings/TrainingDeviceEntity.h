// The training dummy: an attackable practice target for the dwarves' combat training that never
// loses health. A hit plays a hit animation and opens a 10-second window in which a dummy that
// "can_move" alternates walking on its swing circle with rests, changing between its raised and
// lowered pose while resting when it "can_updown"; the swing slows down smoothly once the window
// closes.
// An archers' dummy catches the arrows that fly into it as it swings. A background skeleton
// ("bg_spine") stands in place behind the swinging dummy, and shooters aim at the dummy's
// "target_bone".
// Stand-in: the dummy is not drawn mirrored on the half of its swing where it walks back (the
// skeleton drawing of placed entities does not mirror yet), so neither is its aim bone.
#pragma once

#include "Source/Game/ai/StateEntity.h"
#include "Source/Game/combat/BattleEntity.h"
#include "Source/Game/net/NetworkParamsManager.h"
#include "core/HashString.h"
#include "core/ReferenceCount.h"

#include <cstdint>

class SpineAnimationEntity;

class TrainingDeviceEntity : public BattleEntity, public StateEntity, public NetworkParamsManager
{
public:
    static const HashString kWalk;
    static const HashString kIdle;
    static const HashString kIdleUp;
    static const HashString kIdleDown;
    static const HashString kUp;
    static const HashString kDown;
    static const HashString kHit;
    static const HashString kHitUp;
    static const HashString kHitDown;
    // The dummy's health, kept whatever happens.
    static constexpr float kHealth = 999.0f;
    // Seconds a hit keeps the dummy busy.
    static constexpr float kHitWindow = 10.0f;
    static constexpr int32_t kDrawLayer = 20;
    static constexpr int32_t kTypeCode = 4153;
    // The training recipes that make training available, tried in this order.
    static constexpr const char* kTrainingNames[] = {"archer_traning", "archer_traning_simple", "warrior_training",
                                                     "warrior_training_simple"};

    TrainingDeviceEntity();
    ~TrainingDeviceEntity() override;

    // Reads "can_move", "can_updown", "speed", "radius" and the states of the template.
    void SetItem(Item* item) override;

    // True when one of the training recipes is available, else when the world has a placed
    // training device.
    static bool IsTrainingAvailable();

    int32_t GetType() const override { return kTypeCode; }
    // No damage: the hit window opens again and, on the machine that runs the dummy, the hit
    // animation of its pose plays unless one already does.
    void ApplyDamage(IEnemyBase* attacker, float amount, int32_t kind) override;
    // Health 0; the world may remove it.
    bool OnCrash() override;
    // The entity's position moved by the swing, and, once prepared, by the position of the
    // "target_bone" on its skeleton.
    vec2f GetAimPosition() const;
    vec2i GetAimCell() const;
    // Shooters and the registry's queries aim at the aim position and cell.
    vec2f GetPosition() const override { return GetAimPosition(); }
    vec2i GetCell() const override { return GetAimCell(); }
    // The target size centred on the entity moved by the swing.
    BBox GetHitBox() const override;
    // Whether the dummy trains archers (its "skill" is the archers'): only then it catches arrows.
    bool CatchesArrows() const { return m_catchesArrows; }
    // Once: the placed entity's media, then the background skeleton of "bg_spine", which runs its
    // animation on every update. False while the media are not made.
    bool Prepare();
    SpineAnimationEntity* GetBackground() const { return m_background.Get(); }

    // Nothing once destroyed. The attackable frame, the state, the peers' parameters, the arrows
    // of an archers' dummy, then the walk cycle (on the machine that runs it) and the swing of a
    // dummy that can move.
    void Update(float dt) override;
    // Tells the peers the swing angle.
    void OnSecondTick(float elapsed) override;
    // The swing angle (a catch-up of a gap above 5 degrees) and the target swing speed.
    void OnNetParamReceived(uint32_t nameHash, const NetParamValue& value) override;
    // Nothing until prepared. The background skeleton in place, 30 units lower, then the dummy
    // moved by the swing.
    void DrawImage(float dx, float dy, int32_t index) override;

    // The attackable record alone (the state is not saved).
    void SaveState(IByteStream& stream) override { BattleEntity::SaveState(stream); }
    // The attackable record; the maximum health read is replaced by 999.
    bool LoadState(IByteStream& stream) override;

    bool CanMove() const { return m_canMove; }
    bool CanUpDown() const { return m_canUpDown; }
    float GetXOffset() const { return m_xOffset; }
    float GetHitTimer() const { return m_hitTimer; }
    float GetSwingSpeed() const { return m_swingSpeed; }
    float GetTargetSwingSpeed() const { return m_targetSwingSpeed; }
    float GetPoseTimer() const { return m_poseTimer; }
    float GetPhaseTimer() const { return m_phaseTimer; }
    float GetAngle() const { return m_angle; }
    float GetAngleCorrection() const { return m_angleCorrection; }

protected:
    IAnimation* GetStateAnimation() override;
    String GetStateAnimationName(const HashString& state) const override;
    bool IsStateOwnerReady() override { return Prepare(); }
    bool IsStateOwnerAwaitingServer() const override { return GetFlag() != 0; }
    uint64_t GetStateOwnerNetworkId() const override { return GetIdentifier(); }

private:
    void SetTargetSwingSpeed(float speed);
    void UpdateWalkCycle(float dt);
    void UpdateSwing(float dt);
    // The rest after a walk: lowered when it can move up and down.
    void EnterRest();

    Ref<SpineAnimationEntity> m_background;
    bool m_prepared = false;
    bool m_catchesArrows = false;
    bool m_canMove = false;
    bool m_canUpDown = false;
    float m_xOffset = 0.0f;
    float m_hitTimer = 0.0f;
    float m_swingSpeed = 0.0f;
    float m_targetSwingSpeed = 0.0f;
    float m_poseTimer = 0.0f;
    float m_phaseTimer = 0.0f;
    float m_angle = 90.0f;
    float m_angleCorrection = 0.0f;
    float m_speed = 1.0f;
    float m_radius = 1.5f;
};
