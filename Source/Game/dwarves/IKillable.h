// A behaviour of a dwarf that hears of the dwarf's death (the hero behaviour gives its statue back).
#pragma once

class IKillable
{
public:
    virtual ~IKillable() = default;
    // The dwarf this behaviour belongs to has died.
    virtual void OnKilled() = 0;
};
