// What the world tells the dwarves' job system about its cells. The job system installs itself
// here; until it does, nobody listens.
#pragma once

#include "Source/Game/world/WorldTypes.h"

#include <cstdint>

class IWorldJobHooks
{
public:
    // Cell flags were cleared at the cell (bits: the flags that were set and are now clear).
    virtual void OnCellFlagsCleared(const CellPos& cell, uint16_t bits) = 0;

    static void Install(IWorldJobHooks* hooks) { s_installed = hooks; }
    static IWorldJobHooks* Get() { return s_installed; }

protected:
    ~IWorldJobHooks() = default;

private:
    static inline IWorldJobHooks* s_installed = nullptr;
};
