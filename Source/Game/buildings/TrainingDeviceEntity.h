// The training dummy: an attackable practice target for the dwarves' combat training that never
// loses health. A hit plays a hit animation and opens a 10-second window in which a dummy that
// "can_move" alternates walking on its swing circle with rests, changing between its raised and
// lowered pose while resting when it "can_updown"; the swing slows down smoothly once the window
// closes.
// Stand-ins: the arrows that the archers' dummies catch come with the combat's missile check, and
// the background skeleton ("bg_spine"), the aim bone ("target_bone") and the mirrored drawing of
// the swing come with the skeleton drawing of placed entities.
#pragma once

#include "Source/Game/ai/StateEntity.h"
#include "Source/Game/combat/BattleEntity.h"
#include "Source/Game/net/NetworkParamsManager.h"
#include "core/HashString.h"

#include <cstdint>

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
    // The entity's position moved by the swing.
    vec2f GetAimPosition() const;
    vec2i GetAimCell() const;

    // Nothing once destroyed. The attackable frame, the state, the peers' parameters, then the
    // walk cycle (on the machine that runs it) and the swing of a dummy that can move.
    void Update(float dt) override;
    // Tells the peers the swing angle.
    void OnSecondTick(float elapsed) override;
    // The swing angle (a catch-up of a gap above 5 degrees) and the target swing speed.
    void OnNetParamReceived(uint32_t nameHash, const NetParamValue& value) override;
    // Drawn moved by the swing.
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
    bool IsStateOwnerReady() override { return PrecacheMedia(); }
    bool IsStateOwnerAwaitingServer() const override { return GetFlag() != 0; }
    uint64_t GetStateOwnerNetworkId() const override { return GetIdentifier(); }

private:
    void SetTargetSwingSpeed(float speed);
    void UpdateWalkCycle(float dt);
    void UpdateSwing(float dt);
    // The rest after a walk: lowered when it can move up and down.
    void EnterRest();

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
