// The pirate ship's own clean-up: once nothing is left aboard, the ship goes after 30 seconds, at
// the first look (every 10 s) that finds it out of view.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"

#include <cstdint>

class PirateShipDestroyer : public GameBehaviour
{
public:
    // Seconds between two looks, and the wait of an empty ship.
    static constexpr float kCheckPeriod = 10.0f;
    static constexpr float kEmptyWait = 30.0f;
    // The countdown while it does not run.
    static constexpr float kNotRunning = -1.0f;
    // Layer-mask bits of what counts as aboard: dropped entities and what carries 0x20.
    static constexpr uint32_t kAboardMask = 36;

    PirateShipDestroyer();

    // Every 10 s: nothing while the ship or one of its children is in view; the ship goes once
    // the countdown has run out; an empty ship starts (or shortens) the countdown to 30 s.
    void Update(float dt) override;

    float GetCountdown() const { return m_countdown; }
    void SetCountdown(float seconds) { m_countdown = seconds; }
    float GetCheckTimer() const { return m_checkTimer; }

private:
    float m_countdown = kNotRunning;
    float m_checkTimer = kCheckPeriod;
};
