// Fuzz target: a host's water-cell message applied by a client to a small world. A message is
// applied only when it has its exact length and id and names a cell of the grid; an applied one
// leaves that cell holding the received byte, a refused one changes no cell.
// fuzz-link: game
#include "Source/Game/environment/Water.h"
#include "Source/Game/world/World.h"
#include "core/CoreServices.h"
#include "fuzz/support/CellMessageFuzz.h"

#include <cstdint>
#include <vector>

using cellmessagefuzz::Check;
using cellmessagefuzz::Word;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    World& world = cellmessagefuzz::SmallWorld();
    std::vector<uint8_t> before;
    for (int32_t y = 0; y < world.GetHeight(); ++y)
        for (int32_t x = 0; x < world.GetWidth(); ++x)
            before.push_back(world.GetCell(x, y)->water);
    const bool applied = Water::For(world).ApplyNetworkCell(data, size);
    size_t changed = 0;
    for (int32_t y = 0, i = 0; y < world.GetHeight(); ++y)
        for (int32_t x = 0; x < world.GetWidth(); ++x, ++i)
            changed += world.GetCell(x, y)->water != before[static_cast<size_t>(i)];
    if (applied)
    {
        Check(size == Water::kCellMessageSize && data[0] == Water::kCellMessage);
        const int32_t index = Word(data, 1);
        Check(index >= 0 && index < world.GetWidth() * world.GetHeight());
        Check(world.GetCell(index % world.GetWidth(), index / world.GetWidth())->water == data[5]);
        Check(changed <= 1);
    }
    else
        Check(changed == 0);
    CoreServices::SetLog(nullptr);
    return 0;
}
