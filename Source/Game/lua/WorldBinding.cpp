// The world's operations of the level scripts.
#include "Source/Game/lua/WorldBinding.h"

#include "Source/Game/environment/Water.h"
#include "Source/Game/world/WorldTypes.h"

#include <cmath>
#include <limits>

namespace WorldBinding
{
bool SetWaterDeadline(World& world, double deadline)
{
    if (!std::isfinite(deadline) || deadline <= static_cast<double>(std::numeric_limits<int32_t>::min()) - 1.0 ||
        deadline >= static_cast<double>(std::numeric_limits<int32_t>::max()) + 1.0)
        return false;
    Water::For(world).SetDeadline(static_cast<int32_t>(deadline));
    return true;
}

void AddWater(World& world, int32_t x, int32_t y, int32_t amount)
{
    // The simulation leaves a cell outside the grid alone.
    Water::For(world).SetCellWater(CellPos{x, y}, amount, true);
}
} // namespace WorldBinding
