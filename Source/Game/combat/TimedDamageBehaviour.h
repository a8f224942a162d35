// A short log of the damage an object takes on the world clock, so that its owner can limit how
// much damage it accepts within a few seconds. Made by code (the dwarf), not by name.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"

#include <vector>

class TimedDamageBehaviour : public GameBehaviour
{
public:
    struct Entry
    {
        float amount = 0.0f;
        float time = 0.0f;
    };

    // Entries older than keepWindow seconds are dropped by SumRecent.
    // The log has room for a fight's hits from the start: a hit taken allocates nothing.
    explicit TimedDamageBehaviour(float keepWindow) : m_keepWindow(keepWindow) { m_log.reserve(kLogRoom); }

    // Records the amount at the current world clock.
    void AddDamage(float amount);
    // The sum of the entries later than world clock - window; drops the entries not later than
    // world clock - keepWindow.
    float SumRecent(float window);

    const std::vector<Entry>& GetLog() const { return m_log; }
    float GetKeepWindow() const { return m_keepWindow; }

private:
    static constexpr size_t kLogRoom = 32;
    std::vector<Entry> m_log;
    float m_keepWindow = 0.0f;
};
