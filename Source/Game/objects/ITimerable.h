// Interface of objects and behaviours with a running timer whose remaining time the countdown
// overlay shows (a mine table's charge, a cannon's reload).
#pragma once

class ITimerable
{
public:
    virtual ~ITimerable() = default;
    // The timer runs and is to be shown.
    virtual bool IsActive() = 0;
    // Seconds left.
    virtual float GetRemaining() = 0;
};
