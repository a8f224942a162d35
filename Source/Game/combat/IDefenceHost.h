// What the colony's defences ask of the running game: adding to the colony's mana, the floating
// text that shows a gain and the match statistics. The running game installs a host; without one
// the gains and counts are dropped.
#pragma once

#include "core/Vec2.h"

#include <cstdint>
#include <string>

class IDefenceHost
{
public:
    virtual ~IDefenceHost() = default;
    // Adds mana points; the pool stays within 0 and its maximum.
    virtual void AddMana(int32_t amount) = 0;
    // A rising floating text with its icon at the world point.
    virtual void ShowFloatingText(const vec2f& position, const std::string& icon, const std::string& text) = 0;

    // Adds to a counter of the match statistics.
    virtual void AddMatchStatistic(int32_t counter, float value) = 0;

    static void Set(IDefenceHost* host) { s_host = host; }
    static IDefenceHost* Get() { return s_host; }

private:
    static inline IDefenceHost* s_host = nullptr;
};
