// The water of the world's cells.
#include "Source/Game/environment/Water.h"

#include "Source/Game/world/World.h"
#include "core/UpdateTrace.h"

#include <bit>

namespace Water
{
int32_t GetWaterLevel(const World& world, const CellPos& cell)
{
    const WorldCell* c = world.GetCell(cell);
    return c ? std::popcount(static_cast<unsigned>(c->water & 0x1F)) : 0;
}

bool HasWater(const World& world, const CellPos& cell, int32_t fifths) { return GetWaterLevel(world, cell) >= fifths; }
} // namespace Water

namespace Water
{
void Update(float dt) { UpdateTrace::Record("Water", dt); }
} // namespace Water
