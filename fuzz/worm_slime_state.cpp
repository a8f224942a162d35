// Fuzz target: the saved state of the worm's slime as a save holds it: the grid size and the
// cells. A state that loads is written again and must give the same bytes it was read from.
// fuzz-link: game
#include "Source/Game/races/WormSlimeRenderer.h"
#include "tests/support/MemoryByteStream.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    testsupport::MemoryByteStream in(std::vector<uint8_t>(data, data + size));
    WormSlimeRenderer slime;
    if (!slime.LoadState(in))
        return 0;
    // Every cell lies in the bytes read: nothing larger than the input was made.
    if (slime.GetCells().size() * WormSlimeRenderer::kSavedCellBytes + 8 > size)
        std::abort();
    testsupport::MemoryByteStream out;
    slime.SaveState(out);
    const std::vector<uint8_t> read(data, data + in.Position());
    if (out.Bytes() != read)
        std::abort();
    for (const vec2i cell : {vec2i(0, 0), vec2i(-1, 3), vec2i(1 << 30, 2)})
    {
        slime.SetSlime(cell);
        slime.OnBlockCrashed(cell, 0);
        slime.HasSlime(cell);
    }
    slime.DrawSlime();
    return 0;
}
