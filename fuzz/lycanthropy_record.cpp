// Fuzz target: the werewolf disease's saved record (the infection, one float). What was read is
// saved, read back and saved again to the same bytes.
// fuzz-link: game
#include "Source/Game/dwarves/LycanthropyBehaviour.h"
#include "core/CoreServices.h"
#include "fuzz/support/FuzzCheck.h"
#include "tests/support/MemoryByteStream.h"

#include <cstdint>
#include <vector>

using fuzzsupport::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CoreServices::SetLog(&fuzzsupport::QuietLog);
    {
        LycanthropyBehaviour disease;
        testsupport::MemoryByteStream in(std::vector<uint8_t>(data, data + size));
        if (disease.LoadState(in))
        {
            Check(size >= 4);
            testsupport::MemoryByteStream first;
            disease.SaveState(first);
            first.Rewind();
            LycanthropyBehaviour again;
            Check(again.LoadState(first));
            testsupport::MemoryByteStream second;
            again.SaveState(second);
            Check(second.Bytes() == first.Bytes());
        }
    }
    CoreServices::SetLog(nullptr);
    return 0;
}
