// Fuzz target: the host's falling-block message applied on a peer's small world. A message is
// applied only when both cells lie in the grid, the target is the cell below the source or one
// beside that cell, and the block index is in the table; an applied one adds exactly one fall.
// fuzz-link: game
#include "Source/Game/world/World.h"
#include "core/CoreServices.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void Quiet(int, std::string_view) {}

int32_t Word(const uint8_t* data, size_t at)
{
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(data[at + i]) << (8 * i);
    return static_cast<int32_t>(v);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CoreServices::SetLog(&Quiet);
    static World* s_world = [] {
        World* world = new World();
        world->Create(16, 12);
        return world;
    }();
    s_world->GetFallingBlocks().clear();
    const bool applied = s_world->ApplyFallingBlock(data, size);
    Check(s_world->GetFallingBlocks().size() == (applied ? 1u : 0u));
    if (applied)
    {
        Check(size == 25 && data[0] == 48);
        const int32_t sx = Word(data, 1);
        const int32_t sy = Word(data, 5);
        const int32_t tx = Word(data, 9);
        const int32_t ty = Word(data, 13);
        Check(s_world->IsInside(sx, sy) && s_world->IsInside(tx, ty));
        Check(ty == sy + 1 && tx - sx >= -1 && tx - sx <= 1);
        Check(s_world->GetBlockType(Word(data, 21)) != nullptr);
    }
    s_world->GetFallingBlocks().clear();
    CoreServices::SetLog(nullptr);
    return 0;
}
