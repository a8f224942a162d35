// The parachute of a creature that drops from high up: a skeleton of its own above the creature
// that opens only in the last few cells above the ground, carries the creature down at a fixed
// speed while it drifts sideways away from walls, plays its landing on touch-down and folds when
// that ends. The owner calls it from its parameter reader, its update (UpdateFall), its replica
// step (Update) and its draw; other peers follow it through the network parameter
// "ParachuteState". Nothing of it is saved.
#pragma once

#include "core/BaseString.h"
#include "core/ReferenceCount.h"
#include "core/Vec2.h"

#include <cstdint>

class Battle;
class SpineAnimationEntity;
class TiXmlElement;

class ParachuteImpl
{
public:
    // The states the network parameter carries.
    static constexpr int32_t kFolded = 0;
    static constexpr int32_t kGliding = 1;
    static constexpr int32_t kLanding = 2;
    static constexpr const char* kStateParam = "ParachuteState";
    // The glide: units per second downwards, and the free cells below from which it opens (at
    // most) or folds again (more than kReopenCells).
    static constexpr float kGlideSpeed = 100.0f;
    static constexpr int32_t kOpenCells = 5;
    static constexpr int32_t kReopenCells = 6;
    // The drift: its acceleration and the size it stops growing at, units per second; rows above
    // the horizon from which the walls steer it; the cells it looks sideways and down.
    static constexpr float kDriftAcceleration = 40.0f;
    static constexpr float kDriftCap = 40.0f;
    static constexpr int32_t kHighRows = 30;
    static constexpr int32_t kLookCells = 5;

    explicit ParachuteImpl(Battle* owner);
    ~ParachuteImpl();
    ParachuteImpl(const ParachuteImpl&) = delete;
    ParachuteImpl& operator=(const ParachuteImpl&) = delete;

    // "params/parachute/spine/idle" ("main"), "params/parachute/spine/landing" ("landing") and
    // "params/parachute/spine" ("parashute", the skeleton resource) of the creature definition.
    void LoadParams(const TiXmlElement* definition);
    // The authoritative step: the glide, the landing and the drift. Nothing while not active.
    void UpdateFall(float dt);
    // The replica step: follows "ParachuteState" and plays what it says.
    void Update(float dt);
    // The bone "end" of the playing parachute, which is drawn at (creature position + (x, y))
    // times the zoom; (0, 0) and nothing drawn while it plays nothing.
    vec2f GetAnchorPosition(float x, float y, const vec2f& creaturePosition);
    // No skeleton, or it plays no animation.
    bool IsIdle() const;
    // The idle animation, looping (state 1); the landing animation, once (state 2).
    void PlayIdle();
    void PlayLanding();

    bool IsActive() const { return m_active; }
    void SetActive(bool active) { m_active = active; }
    bool IsLanded() const { return m_landed; }
    bool IsGliding() const { return m_gliding; }
    bool IsDriftEnabled() const { return m_driftEnabled; }
    void SetDriftEnabled(bool enabled) { m_driftEnabled = enabled; }
    int32_t GetState() const { return m_state; }
    float GetDriftSpeed() const { return m_driftSpeed; }
    float GetDriftTimer() const { return m_driftTimer; }
    float GetDriftDirection() const { return m_driftDirection; }
    const String& GetIdleAnimation() const { return m_idleAnimation; }
    const String& GetLandingAnimation() const { return m_landingAnimation; }
    const String& GetResource() const { return m_resource; }
    SpineAnimationEntity* GetSkeleton() const;

private:
    // Makes the skeleton when there is none; active says whether one was made. False without one.
    bool EnsureSkeleton();
    // Advances the playing skeleton and folds it when a landing (or any animation that does not
    // loop) has ended.
    void AdvanceSkeleton(float dt, bool send);
    void SendState();
    void Drift(float dt);

    bool m_active = false;
    Ref<SpineAnimationEntity> m_skeleton;
    String m_idleAnimation;
    String m_landingAnimation;
    String m_resource;
    bool m_landed = true;
    uint8_t m_landedMark = 0;
    bool m_gliding = false;
    bool m_driftEnabled = true;
    int32_t m_state = kFolded;
    Battle* m_owner;
    float m_driftSpeed = 0.0f;
    float m_driftTimer = 0.0f;
    float m_driftDirection = 0.0f;
    // The replica's last look at "ParachuteState".
    int32_t m_seenState = kFolded;
};
