// The world's reports to the timed world tasks above it: a switched light that went out gets its
// burning task. The task manager installs the hook before the program's entry runs; until it
// does, the report is dropped.
#pragma once

#include "core/Vec2.h"

class WorldTaskHooks
{
public:
    using BurnLightFn = void (*)(const vec2i& cell);

    static void SetBurnLight(BurnLightFn fn) { s_burnLight = fn; }
    // Adds the burning task of the light at the cell (once a cell).
    static void AddBurnLightTask(const vec2i& cell)
    {
        if (s_burnLight)
            s_burnLight(cell);
    }

private:
    static inline BurnLightFn s_burnLight = nullptr;
};
