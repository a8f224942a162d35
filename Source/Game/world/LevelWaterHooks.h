// What the block water beside the world asks of the current level: whether a cell lies inside the
// land outline (outside it, at and below the horizon row, lies the sea) and how fast standing water
// soaks into the ground. The level's own files (the outline, the level description) install the
// answers before the program's entry runs; until they do, every cell is land and the defaults hold.
#pragma once

#include "Source/Game/world/WorldTypes.h"

#include <cstdint>

class LevelWaterHooks
{
public:
    // The level's absorption settings of its humidity template.
    struct Absorption
    {
        // Seconds before a column of standing water loses a unit ("waterAbsorb").
        int32_t waterAbsorb = 300;
        // The share of that delay after which a one-unit film dries ("smallWARatio").
        float smallWARatio = 0.3f;
    };
    using IsLandFn = bool (*)(const CellPos& cell);
    using AbsorptionFn = Absorption (*)();

    static void SetIsLand(IsLandFn fn) { s_isLand = fn; }
    static void SetAbsorption(AbsorptionFn fn) { s_absorption = fn; }

    // False only for a cell that the level's outline puts beside its land.
    static bool IsLand(const CellPos& cell) { return !s_isLand || s_isLand(cell); }
    static Absorption GetAbsorption() { return s_absorption ? s_absorption() : Absorption{}; }

private:
    static inline IsLandFn s_isLand = nullptr;
    static inline AbsorptionFn s_absorption = nullptr;
};
