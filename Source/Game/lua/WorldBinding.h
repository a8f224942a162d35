// The water operations behind the World script type's "setWaterDeadline" and "addWater"
// (LuaWorld.cpp converts the script's arguments and calls these).
#pragma once

#include <cstdint>

class World;

namespace WorldBinding
{
// "setWaterDeadline"(number): water at or below this unit height is not simulated. The number is
// truncated to an integer; one that is not a number or lies outside the integer range is ignored.
// False when ignored.
bool SetWaterDeadline(World& world, double deadline);
// "addWater"(x, y, amount): the cell's water becomes that many fifths, filled from the bottom.
void AddWater(World& world, int32_t x, int32_t y, int32_t amount);
} // namespace WorldBinding
