// Fuzz target: an elevator's record (the older lift record first in files that carry it, then the
// placed entity's record), read at the save version the first byte picks (with the older lift
// record, without it, or the newest). What was read is saved in the newest layout; that reads back
// and saves again to the same bytes.
// fuzz-link: game
#include "Source/Game/buildings/ElevatorFunicularEntity.h"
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
    constexpr int kVersions[] = {SaveVersion::kElevatorPlainRecord - 1, SaveVersion::kElevatorPlainRecord,
                                 SaveVersion::kCurrent};
    constexpr size_t kCount = sizeof kVersions / sizeof kVersions[0];
    CoreServices::SetLog(&fuzzsupport::QuietLog);
    Ref<ElevatorFunicularEntity> object(new ElevatorFunicularEntity());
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
        Ref<ElevatorFunicularEntity> again(new ElevatorFunicularEntity());
        Check(again->LoadState(first));
        testsupport::MemoryByteStream second;
        again->SaveState(second);
        Check(second.Bytes() == first.Bytes());
    }
    CoreServices::SetLog(nullptr);
    return 0;
}
