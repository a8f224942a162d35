// A behaviour of a dwarf that hears of the dwarf's death.
// Stand-in: the one operation the death calls; the heroes' behaviours implement it as they come.
#pragma once

class IKillable
{
public:
    virtual ~IKillable() = default;
    // The dwarf this behaviour belongs to has died.
    virtual void OnKilled() = 0;
};
