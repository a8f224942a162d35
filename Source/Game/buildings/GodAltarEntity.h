// The god altar: once the colony is far enough on it wakes (an altar shaman comes beside it) and
// counts down through five stages to the visit of the cave god. Offerings laid on it shorten the
// countdown and set its mood, which the god reads when it comes. Its own task queue drives the
// visit and its messages.
#pragma once

#include "Source/Game/ai/AI_TaskManagerV2.h"
#include "Source/Game/combat/BattleEntity.h"
#include "Source/Game/net/NetworkParamsManager.h"
#include "Source/Game/world/WorldTypes.h"

#include <cstdint>
#include <string>
#include <vector>

class DynamicEntity;
class IByteStream;

class GodAltarEntity : public AI_TaskManagerV2, public BattleEntity, public NetworkParamsManager
{
public:
    // At most this many offerings lie on the altar.
    static constexpr int32_t kMaxOfferings = 9;
    // The stages of the countdown; the last one waits for the visit.
    static constexpr int32_t kStages = 5;
    // The colony level from which the altar wakes.
    static constexpr int32_t kWakeLevel = 6;
    // The periods of a new altar and of every later countdown, in whole seconds.
    static constexpr int32_t kFirstPeriodMin = 2400;
    static constexpr int32_t kPeriodMin = 1800;
    static constexpr int32_t kPeriodMax = 3600;
    // An offering advances the countdown by at most this many seconds.
    static constexpr float kMaxAdvance = 120.0f;
    // The rest mark of a dropped resource that lies on the altar.
    static constexpr int32_t kOfferingMark = 1;
    static constexpr int32_t kOfferingLayer = 76;
    static constexpr const char* kMoveCameraParam = "NET_PARAM_MOVE_CAMERA_TRIGGER";

    // Draws the first period and listens for the players' level changes.
    GodAltarEntity();
    // Stops listening.
    ~GodAltarEntity() override;

    float GetElapsed() const { return m_elapsed; }
    void SetElapsed(float seconds) { m_elapsed = seconds; }
    float GetPeriod() const { return m_period; }
    void SetPeriod(float seconds) { m_period = seconds; }
    bool IsActivated() const { return m_activated != 0; }
    void SetActivated(bool on) { m_activated = on ? 1 : 0; }
    bool IsFirstVisitPending() const { return m_firstVisitPending != 0; }
    void SetFirstVisitPending(bool on) { m_firstVisitPending = on ? 1 : 0; }
    int32_t GetStage() const { return m_stage; }
    int32_t GetShownStage() const { return m_shownStage; }
    void SetShownStage(int32_t stage) { m_shownStage = stage; }
    bool IsGodBlocked() const { return m_godBlocked != 0; }
    // The animation sequence and the skin last given to the skeleton (empty before).
    const std::string& GetShownSequence() const { return m_shownSequence; }
    const std::string& GetShownSkin() const { return m_shownSkin; }

    // The attackable identity: a building of one world unit.
    int32_t GetType() const override { return 0x1000; }
    vec2i GetTargetSize() const override { return vec2i(1, 1); }

    // The frame: the entity, the task queue (not on a peer's copy), the network parameters, the
    // countdown and the water pump.
    void Update(float dt) override;
    // Planning with an idle queue: waking, and the god's visit once the countdown is full.
    void Think() override;
    // "add_res", "spawn_god", "reset", "refresh" and "activate".
    void OnMessage(const String& message, const SimpleVariant& value) override;
    // "chance" (the mood) and "time_left"; empty for any other name.
    SimpleVariant Query(const String& message) override;
    // A peer's camera trigger moves this machine's view to the altar.
    void OnNetParamChanged(uint32_t nameHash, int32_t value) override;
    // Shows the mood's skin and the stage's animation.
    void OnWorldLoaded() override;
    // A player's level changed: the altar wakes from level 6 on.
    void OnPlayerLevelChange(int level);

    // Lays one unit of the resource on the altar (see the offering rules); any offering, taken or
    // refused, lets the god come again.
    void AddOffering(int32_t resourceIndex);
    // The sum of the offerings' worth over twice the colony level; 0.5 before the first visit
    // while nothing lies there.
    float GetMood() const;
    // The skin of a mood: "angry" below 0.2, "good" above 0.8, else "neutral".
    static const char* MoodSkin(float mood);
    // The animation of the stages: "disabled" while dormant, the transition from the shown stage
    // and the stage itself, or the stage alone; empty for the last stage.
    static std::string StageSequence(bool activated, int32_t shownStage, int32_t stage);
    // What one offering of the worth advances a countdown with the seconds left.
    static float OfferingAdvance(float worth, float secondsLeft);
    void UpdateMoodSkin();
    void UpdateStageAnimation();
    void MoveCameraToAltar();

    // elapsed, period, activated, first visit pending, stage, shown stage, god blocked; then the
    // placed entity's record (the health is not saved).
    void SaveState(IByteStream& stream) override;
    // The god-blocked byte from files of 265 on; an expired countdown starts over.
    bool LoadState(IByteStream& stream) override;

private:
    bool IsCopy() const { return GetFlag() != 0; }
    CellPos Cell() const;
    ItemEntity* FindCaveGod() const;
    // The offerings lying on the altar's cell.
    std::vector<DynamicEntity*> Offerings() const;
    void LayOutOfferings(const std::vector<DynamicEntity*>& offerings) const;
    void QueueActivation();
    void Visit();
    void Activate();
    void Reset();
    void UpdateWaterPump(float dt);

    float m_pumpTimer = 0.0f;
    float m_elapsed = 0.0f;
    float m_period = 0.0f;
    uint8_t m_activated = 0;
    uint8_t m_firstVisitPending = 1;
    int32_t m_stage = 0;
    int32_t m_shownStage = 0;
    uint8_t m_godBlocked = 0;
    std::string m_shownSequence;
    std::string m_shownSkin;
};
