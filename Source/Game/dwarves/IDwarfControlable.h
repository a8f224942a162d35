// The operations of a dwarf that the player steers directly, which the key commands call.
#pragma once

class IDwarfControlable
{
public:
    virtual ~IDwarfControlable() = default;
    // Sends the dwarf to eat; force: also when it is not hungry.
    virtual void GoEat(bool force) = 0;
    // Sends the dwarf to sleep; force: also when it is not tired.
    virtual void GoSleep(bool force) = 0;
};
