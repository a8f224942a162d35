// The fire control of a pirate ship: every few minutes it hands the ship's cannon the centre of
// the colony's home cell as its target, and it keeps the cannon's ammunition unlimited. A
// countdown display shows the time to the next shot.
#pragma once

#include "Source/Game/objects/ITimerable.h"
#include "Source/Game/objects/TaskBehaviour.h"
#include "core/HashString.h"
#include "core/Vec2.h"

#include <cstdint>

class AnimationBehaviour;
class CannonBehaviour;

class ShipCannonBehaviour : public TaskBehaviour, public ITimerable
{
public:
    static constexpr float kUnlimitedAmmunition = 999.0f;
    static constexpr float kCheckSeconds = 5.0f;

    // Tells the bestiary that the player met a kind at a cell; the bestiary, which lives above
    // this layer, registers it. Without it the ship is not reported.
    using DiscoverFn = void (*)(const vec2i& cell, const HashString& bestiaryName);
    static void SetDiscoverHook(DiscoverFn fn) { s_discover = fn; }

    // "interval": the least and the most minutes between shots (one number sets both; 5,10).
    void Awake() override;
    // The animation and cannon, the first countdown, and the check every 5 seconds that aims a
    // ready cannon without a target at the home cell.
    void Start() override;
    // The checks, the unlimited ammunition, the ship reported to the bestiary, the countdown.
    void Update(float dt) override;

    bool IsActive() override { return IsEnabled(); }
    float GetRemaining() override { return m_countdown; }

    // The check: a ready ship with an animation and a cannon without a target aims it at home.
    void Check();

    const vec2f& GetInterval() const { return m_interval; }
    float GetCountdown() const { return m_countdown; }
    bool IsReady() const { return m_ready != 0; }
    CannonBehaviour* GetCannon() const { return m_cannon; }

private:
    // Seconds to the next shot: the interval's minutes at a random point between its ends.
    float DrawCountdown() const;

    vec2f m_interval{5.0f, 10.0f};
    float m_countdown = 0.0f;
    uint8_t m_ready = 0;
    AnimationBehaviour* m_animation = nullptr;
    CannonBehaviour* m_cannon = nullptr;
    static inline DiscoverFn s_discover = nullptr;
};
