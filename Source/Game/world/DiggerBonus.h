// The digger's bonus drop of ore: the chance that a block with the "resource" property yields one
// more unit of each resource it drops, read from the dwarf that dug it. The dwarves install the
// query before the program's entry runs; until they do, and for a digger that is no dwarf of the
// job system, the chance is 0.
#pragma once

#include <cstdint>

class DiggerBonus
{
public:
    // The bonus chance of the digger with the network id; 0 for anyone who is not a dwarf.
    using ChanceFn = float (*)(uint64_t diggerId);
    static void Install(ChanceFn chance) { s_chance = chance; }
    static float ChanceOf(uint64_t diggerId) { return s_chance && diggerId != 0 ? s_chance(diggerId) : 0.0f; }

private:
    static inline ChanceFn s_chance = nullptr;
};
