// Fuzz target: the world file's history of broken cells (entry count, entries, end marker). What
// was read is saved, reads back into a fresh history and saves again to the same bytes.
// fuzz-link: game
#include "Source/Game/buildings/CrashVisitHistory.h"
#include "fuzz/support/FuzzCheck.h"
#include "tests/support/MemoryByteStream.h"

#include <cstdint>
#include <vector>

using fuzzsupport::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Ref<CrashVisitHistory> history(new CrashVisitHistory());
    testsupport::MemoryByteStream in(std::vector<uint8_t>(data, data + size));
    if (history->LoadState(in))
    {
        testsupport::MemoryByteStream first;
        Check(history->SaveState(first));
        first.Rewind();
        Ref<CrashVisitHistory> again(new CrashVisitHistory());
        Check(again->LoadState(first));
        Check(again->GetEntries().size() == history->GetEntries().size());
        testsupport::MemoryByteStream second;
        Check(again->SaveState(second));
        Check(second.Bytes() == first.Bytes());
    }
    CrashVisitHistory::ReleaseInstance();
    return 0;
}
