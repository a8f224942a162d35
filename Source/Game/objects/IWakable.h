// Interface of objects and behaviours that can be woken from their sleep (a sleeping dwarf, a
// dormant creature); found on an object or on the first of its behaviours that has it.
#pragma once

class IWakable
{
public:
    virtual ~IWakable() = default;
    // Ends the sleep; nothing for one that does not sleep.
    virtual void WakeUp() = 0;
};
