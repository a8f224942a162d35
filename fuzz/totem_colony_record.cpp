// Fuzz target: a monster colony totem's behaviour record (the enabled byte, active, the colony's
// size, its area and its level). What was read is saved, read back and saved again to the same
// bytes.
// fuzz-link: game
#include "Source/Game/races/TotemColonyBehaviour.h"
#include "core/CoreServices.h"
#include "fuzz/support/FuzzCheck.h"
#include "tests/support/MemoryByteStream.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fuzzsupport::Check;
    CoreServices::SetLog(&fuzzsupport::QuietLog);
    TotemColonyBehaviour totem;
    testsupport::MemoryByteStream in(std::vector<uint8_t>(data, data + size));
    if (totem.LoadState(in))
    {
        testsupport::MemoryByteStream first;
        totem.SaveState(first);
        first.Rewind();
        TotemColonyBehaviour again;
        Check(again.LoadState(first));
        testsupport::MemoryByteStream second;
        again.SaveState(second);
        Check(second.Bytes() == first.Bytes());
    }
    CoreServices::SetLog(nullptr);
    return 0;
}
