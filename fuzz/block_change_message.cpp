// Fuzz target: a peer's block-change message applied to a small world. A message is applied only
// when its cell lies in the grid and its block index is -1 or in the table; an applied one leaves
// the named layer of that cell holding the index.
// fuzz-link: game
#include "Source/Game/world/World.h"
#include "core/CoreServices.h"
#include "fuzz/support/CellMessageFuzz.h"

#include <cstdint>
#include <cstring>

using cellmessagefuzz::Check;
using cellmessagefuzz::Word;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    World* world = &cellmessagefuzz::SmallWorld();
    const bool applied = world->ApplyBlockChange(data, size);
    if (applied)
    {
        Check(size == 20 && data[0] == 23);
        const int32_t x = Word(data, 1);
        const int32_t y = Word(data, 5);
        Check(world->IsInside(x, y));
        const int32_t block = Word(data, 9);
        Check(block == -1 || world->GetBlockType(block) != nullptr);
        Check((data[13] ? world->GetFrontBlockIndex(x, y) : world->GetBackBlockIndex(x, y)) == block);
    }
    CoreServices::SetLog(nullptr);
    return 0;
}
