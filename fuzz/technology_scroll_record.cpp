// Fuzz target: the technology scrolls' saved record (the enabled byte, a count, the cells and the
// armed byte). The count is checked against what remains; what was read is saved, read back into a
// fresh behaviour and saved again to the same bytes.
// fuzz-link: game
#include "Source/Game/menus/TechnologyScrollBehaviour.h"
#include "core/CoreServices.h"
#include "fuzz/support/FuzzCheck.h"
#include "tests/support/MemoryByteStream.h"

#include <cstdint>
#include <vector>

using fuzzsupport::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CoreServices::SetLog(&fuzzsupport::QuietLog);
    TechnologyScrollBehaviour scrolls;
    testsupport::MemoryByteStream in(std::vector<uint8_t>(data, data + size));
    if (scrolls.LoadState(in))
    {
        Check(scrolls.IsLoaded());
        Check(scrolls.GetAttachedCells().size() * 8 <= size);
        testsupport::MemoryByteStream first;
        scrolls.SaveState(first);
        first.Rewind();
        TechnologyScrollBehaviour again;
        Check(again.LoadState(first));
        testsupport::MemoryByteStream second;
        again.SaveState(second);
        Check(second.Bytes() == first.Bytes());
    }
    CoreServices::SetLog(nullptr);
    return 0;
}
