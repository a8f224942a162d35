// What the frost folk asks of the running world beyond the world's query interface: the time into
// the day phase, the colony stock, the dropped resources and the colony's level. The running game
// installs the answers at program start; without them nothing is taken or dropped, the phase
// has just begun and the colony is at level 1.
#pragma once

#include "core/Vec2.h"

#include <cstdint>

struct FrostlingWorld
{
    // Seconds passed in the current day phase.
    float (*phaseSeconds)() = nullptr;
    // One unit of the resource leaves the colony stock; false when it could not.
    bool (*takeFromStock)(int32_t resource) = nullptr;
    // One unit of the resource falls at the cell, free for every player.
    void (*dropAtCell)(const vec2i& cell, int32_t resource) = nullptr;
    // The dropped resources in the world's order: how many there are, and the cell of one that is
    // not taken yet (false for one that is taken or gone).
    int32_t (*dropCount)() = nullptr;
    bool (*freeDropCell)(int32_t index, vec2i& cell) = nullptr;
    // The resource of one dropped item lying at the cell, which flies to the hand point and goes;
    // -1 when none lies there.
    int32_t (*takeDropAt)(const vec2i& cell, const vec2f& hand) = nullptr;
    // The colony's current level.
    int32_t (*colonyLevel)() = nullptr;

    static FrostlingWorld& Get()
    {
        static FrostlingWorld s_world;
        return s_world;
    }
    static float PhaseSeconds() { return Get().phaseSeconds ? Get().phaseSeconds() : 0.0f; }
    static int32_t ColonyLevel() { return Get().colonyLevel ? Get().colonyLevel() : 1; }
};
