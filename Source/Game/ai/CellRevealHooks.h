// What the job system tells the species above it when a hidden cell is revealed (the little
// dragons of a revealed lava cell). The species register their handler when the program starts;
// without one nothing happens.
#pragma once

#include "Source/Game/world/WorldTypes.h"

struct CellRevealHooks
{
    // A hidden cell whose front block has the property "lava" was revealed.
    static inline void (*lavaRevealed)(const CellPos& cell) = nullptr;
};
