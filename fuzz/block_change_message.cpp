// Fuzz target: a peer's block-change message applied to a small world. A message is applied only
// when its cell lies in the grid and its block index is -1 or in the table; an applied one leaves
// the named layer of that cell holding the index.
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
    const bool applied = s_world->ApplyBlockChange(data, size);
    if (applied)
    {
        Check(size == 20 && data[0] == 23);
        const int32_t x = Word(data, 1);
        const int32_t y = Word(data, 5);
        Check(s_world->IsInside(x, y));
        const int32_t block = Word(data, 9);
        Check(block == -1 || s_world->GetBlockType(block) != nullptr);
        Check((data[13] ? s_world->GetFrontBlockIndex(x, y) : s_world->GetBackBlockIndex(x, y)) == block);
    }
    CoreServices::SetLog(nullptr);
    return 0;
}
