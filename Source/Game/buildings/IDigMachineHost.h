// What the digging machine asks of the running game: the colony's mana, lowering it, and the
// floating text that shows what it cost. The running game installs a host; without one the
// colony has no mana for the machine and the costs are dropped.
#pragma once

#include "core/Vec2.h"

#include <string>

class IDigMachineHost
{
public:
    virtual ~IDigMachineHost() = default;
    virtual float GetMana() const = 0;
    // Adds to the mana (a negative amount lowers it); the pool stays within 0 and its maximum.
    virtual void AddMana(float delta) = 0;
    // A floating text with an image at the world point.
    virtual void ShowFloatingText(const vec2f& position, const std::string& image, const std::string& text) = 0;

    static void Set(IDigMachineHost* host) { s_host = host; }
    static IDigMachineHost* Get() { return s_host; }

private:
    static inline IDigMachineHost* s_host = nullptr;
};
