// The madness rider: a hostile monster that roams towards its wave target and hunts dwarves; in
// contact it may catch one, leap onto its head and ride it for 10 to 15 seconds, draining its
// health once a second, until it lets go, is hit three times, dies or is destroyed. A ride in
// progress is not saved.
#pragma once

#include "Source/Game/ai/AI_TaskManagerV2.h"
#include "Source/Game/creatures/Monster.h"
#include "core/SafeRef.h"
#include "core/Vec2.h"

#include <cstdint>

class MadnessRider : public Monster, public AI_TaskManagerV2
{
public:
    static constexpr int32_t kTypeRider = 35893;
    static constexpr const char* kAi = "madness_rider";
    static constexpr int32_t kAnimCatch = 40;
    static constexpr int32_t kAnimCatchIdle = 41;
    static constexpr int32_t kAnimTableSize = 42;
    // Activity and movement state while riding.
    static constexpr int32_t kRiding = 36;
    static constexpr int32_t kActivityRoam = 39;
    static constexpr int32_t kActivityBusy = 41;
    // Contact for a catch: horizontal and vertical distances below these, in world units.
    static constexpr float kCatchReachX = 60.0f;
    static constexpr float kCatchReachY = 10.0f;
    // The chance per second of contact, spread over the frames of a second.
    static constexpr float kCatchChancePerSecond = 0.2f;
    static constexpr float kCatchWait = 2.0f;
    static constexpr int32_t kRideMin = 10;
    static constexpr int32_t kRideMax = 15;
    static constexpr float kDrainInterval = 1.0f;
    static constexpr float kDrainShare = 0.7f;
    // From the third hit on it lets go.
    static constexpr int32_t kReleaseHits = 3;
    // The cell flag of a block the colony built.
    static constexpr uint16_t kBuiltFlag = 0x8;

    explicit MadnessRider(const String& kindName = String(kAi), World* world = nullptr);
    // Lets go of a caught dwarf first, so that no dwarf stays marked as caught.
    ~MadnessRider() override;

    // The monster's keys with the rider's defaults (water immune, no swimming, diving), "catch" 40
    // and "catch_idle" 41, and the "dwarf" slot of its skeletons that draws the caught dwarf.
    TiXmlElement* LoadParams() override;

    // ---- The frame ----
    void Update(float dt) override;
    // The roam plan, with the queue empty and no flight, fight or busy activity.
    void Think() override;
    // The riding animation loops; its own animations fall back to "stop" outside a ride.
    void OnAnimationEvent(float dt) override;
    // A copy's step: glued to the caught dwarf while "catch_idle" plays.
    void PlayStepEffect(float dt) override;

    // ---- Catching and riding ----
    // Whether a catch test succeeds at the frame rate: certain without a counted second yet.
    static bool CatchSucceeds(int32_t framesPerSecond);
    // Lets go of the caught object: "catch_by_rider_free", the network parameter 0, the queue
    // emptied, activity and state 0. Nothing without one.
    void ReleaseDwarf();
    Battle* GetCaught() const { return m_caught.Get(); }
    int32_t GetHitCount() const { return m_hitCount; }
    float GetDrainTimer() const { return m_drainTimer; }
    void SetDrainTimer(float seconds) { m_drainTimer = seconds; }
    // Where the rider sits on the caught object: its position plus its "head" bone (a dwarf
    // only) minus the rider's "dwarf_head" bone.
    vec2f RidePoint() const;

    // ---- The path search ----
    // With digging allowed a path-permeable front block, and outside a fight a built door, count
    // as open; otherwise the world's test with its pass rules.
    bool IsCellBlocked(int32_t x, int32_t y, bool flag, const vec2i& from) const override;
    // The rider's sideways and upward steps (RiderMoveRules); it never jumps across a gap.
    bool CanMoveBetween(const vec2i& neighbour, const SearchNode& node) const override;
    bool CanMoveUp(const vec2i& neighbour, const SearchNode& node) const override;
    bool CanJumpGap(const vec2i& next) const override;
    // Walking its path on the ground, it leaps a climb of up to three cells in one jump; else the
    // base movement.
    void UpdateMovement() override;

    // ---- Fighting ----
    // The nearest dwarf in its view radius that is alive and not given up; none while riding.
    IEnemyBase* FindTarget() override;
    // No new target while riding.
    bool CanEngage(IEnemyBase* candidate) override;
    // No approach while riding.
    void ChaseTarget() override;
    // Counts the hit (the third lets go), then takes the attacker on unless busy with a fight.
    void ApplyDamage(IEnemyBase* attacker, float damage, int32_t kind) override;
    void Die() override;
    // Only the caught object is taken from the peers.
    void OnNetParamReceived(uint32_t nameHash, const NetParamValue& value) override;

private:
    void StartCatch(Battle* target);
    void UpdateCatchTest();
    void UpdateRide(float dt);
    void GlueToCaught();
    void PublishCaught(uint64_t id);
    void DrawCaught();

    SafeRef<Battle> m_caught;
    int32_t m_hitCount = 0;
    // Carried over between catches: a catch or a release does not reset it.
    float m_drainTimer = 0.0f;
};
