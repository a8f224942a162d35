// Fuzz target: the host's falling-block message applied on a peer's small world. A message is
// applied only when both cells lie in the grid, the target is the cell below the source or one
// beside that cell, and the block index is in the table; an applied one adds exactly one fall.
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
    world->GetFallingBlocks().clear();
    const bool applied = world->ApplyFallingBlock(data, size);
    Check(world->GetFallingBlocks().size() == (applied ? 1u : 0u));
    if (applied)
    {
        Check(size == 25 && data[0] == 48);
        const int32_t sx = Word(data, 1);
        const int32_t sy = Word(data, 5);
        const int32_t tx = Word(data, 9);
        const int32_t ty = Word(data, 13);
        Check(world->IsInside(sx, sy) && world->IsInside(tx, ty));
        Check(ty == sy + 1 && tx - sx >= -1 && tx - sx <= 1);
        Check(world->GetBlockType(Word(data, 21)) != nullptr);
    }
    world->GetFallingBlocks().clear();
    CoreServices::SetLog(nullptr);
    return 0;
}
