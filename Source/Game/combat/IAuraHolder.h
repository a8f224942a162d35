// An object that shows the aura of a timed affecter laid on it (a dwarf): the affecter's
// behaviour adds the aura only while the holder shows none.
#pragma once

#include <cstdint>

class IAuraHolder
{
public:
    // Whether an aura (or another effect that follows the holder) is shown.
    virtual bool HasAuras() const = 0;
    // Shows the playing effect (-1: none) for the seconds.
    virtual void AddAura(int32_t effectIndex, float remaining) = 0;

protected:
    ~IAuraHolder() = default;
};
