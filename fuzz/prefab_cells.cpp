// Fuzz target: the save record of a stamped prefab's cell list as a behaviour reads it. Whatever
// was read is written again, and that must read back to the same list.
// fuzz-link: game
#include "Source/Game/world/BlocksPrefabBehaviuor.h"
#include "core/CoreServices.h"
#include "fuzz/support/FuzzCheck.h"
#include "tests/support/MemoryByteStream.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
using fuzzsupport::Check;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CoreServices::SetLog(&fuzzsupport::QuietLog);
    testsupport::MemoryByteStream input(std::vector<uint8_t>(data, data + size));
    BlocksPrefabBehaviuor read;
    if (read.LoadState(input))
    {
        testsupport::MemoryByteStream saved;
        read.SaveState(saved);
        saved.Rewind();
        BlocksPrefabBehaviuor again;
        Check(again.LoadState(saved));
        Check(again.GetCells() == read.GetCells());
    }
    CoreServices::SetLog(nullptr);
    return 0;
}
