// Fuzz target: a host's splash or waterfall message replayed by a client on a small world. A
// message is replayed only when it has its exact length and id, a known kind and a unit of the
// grid; no message changes a cell.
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
    const bool applied = Water::For(world).ApplyNetworkEffect(data, size);
    if (applied)
    {
        Check(size == Water::kEffectMessageSize && data[0] == Water::kEffectMessage);
        Check(data[9] == Water::kEffectSplash || data[9] == Water::kEffectWaterfall);
        const int32_t x = Word(data, 1);
        const int32_t u = Word(data, 5);
        Check(x >= 0 && x < world.GetWidth() && u >= 0 && u < world.GetHeight() * 5);
    }
    for (int32_t y = 0, i = 0; y < world.GetHeight(); ++y)
        for (int32_t x = 0; x < world.GetWidth(); ++x, ++i)
            Check(world.GetCell(x, y)->water == before[static_cast<size_t>(i)]);
    CoreServices::SetLog(nullptr);
    return 0;
}
