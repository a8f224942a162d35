// Fuzz target: a trolley's record (busy, target, direction, two reserved words, start delay, end
// marker, placed entity's record), read at the save version the first byte picks (the newest or an
// older placed-entity form). What was read is saved in the newest layout; that reads back and saves
// again to the same bytes.
// fuzz-link: game
#include "Source/Game/buildings/TrolleyEntity.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"
#include "fuzz/support/FuzzCheck.h"
#include "tests/support/MemoryByteStream.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fuzzsupport::Check;
    if (size < 1)
        return 0;
    constexpr int kVersions[] = {SaveVersion::kCurrent, SaveVersion::kItemEntityOwnerColour - 1};
    constexpr size_t kCount = sizeof kVersions / sizeof kVersions[0];
    CoreServices::SetLog(&fuzzsupport::QuietLog);
    Ref<TrolleyEntity> object(new TrolleyEntity());
    bool read;
    {
        FileUtils::LoadVersionScope scope(kVersions[data[0] % kCount]);
        testsupport::MemoryByteStream in(std::vector<uint8_t>(data + 1, data + size));
        read = object->LoadState(in);
    }
    if (read)
    {
        testsupport::MemoryByteStream first;
        object->SaveState(first);
        first.Rewind();
        Ref<TrolleyEntity> again(new TrolleyEntity());
        Check(again->LoadState(first));
        testsupport::MemoryByteStream second;
        again->SaveState(second);
        Check(second.Bytes() == first.Bytes());
    }
    CoreServices::SetLog(nullptr);
    return 0;
}
