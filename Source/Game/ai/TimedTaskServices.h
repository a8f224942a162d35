// What the timed world tasks need from the game folders above the AI (the creature registry, the
// temples and the main warehouse). Those folders install the services before the program's entry
// runs, so the tasks never include them; until they do, each service has a plain fallback.
#pragma once

#include "core/BaseString.h"
#include "core/Vec2.h"

class TimedTaskServices
{
public:
    // Makes a creature of the kind at the cell, whose centre in world units is given (registry
    // flag 1, no parent object), and starts its appearing; true when a creature was made.
    using CreateCreatureFn = bool (*)(const String& kind, const vec2i& cell, const vec2f& centre);
    // Finds the first active temple without a dwarf of its own: 0 none, 1 found and it made its
    // dwarf, 2 found but it refused this time.
    using SpawnAtTempleFn = int (*)();
    // Asks the main warehouse to start a dwarf's arrival: 0 no main warehouse, 1 started, 2 an
    // arrival is under way.
    using StartArrivalFn = int (*)();

    static void SetCreateCreature(CreateCreatureFn fn) { s_createCreature = fn; }
    static void SetSpawnAtTemple(SpawnAtTempleFn fn) { s_spawnAtTemple = fn; }
    static void SetStartArrival(StartArrivalFn fn) { s_startArrival = fn; }

    // Without an installed registry no creature is made.
    static bool CreateCreature(const String& kind, const vec2i& cell, const vec2f& centre)
    {
        return s_createCreature && s_createCreature(kind, cell, centre);
    }
    // Without installed temples there is no free temple.
    static int SpawnAtTemple() { return s_spawnAtTemple ? s_spawnAtTemple() : 0; }
    // Without an installed warehouse there is no main warehouse.
    static int StartArrival() { return s_startArrival ? s_startArrival() : 0; }

private:
    static inline CreateCreatureFn s_createCreature = nullptr;
    static inline SpawnAtTempleFn s_spawnAtTemple = nullptr;
    static inline StartArrivalFn s_startArrival = nullptr;
};
