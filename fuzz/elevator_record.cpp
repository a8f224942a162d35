// Fuzz target: an elevator's record (the older lift record first in files that carry it, then the
// placed entity's record), read at the save version the first byte picks (with the older lift
// record, without it, or the newest). What was read is saved in the newest layout; that reads back
// and saves again to the same bytes.
// fuzz-link: game
#include "Source/Game/buildings/ElevatorFunicularEntity.h"
#include "core/SaveVersion.h"
#include "fuzz/support/RecordRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr int kVersions[] = {SaveVersion::kElevatorPlainRecord - 1, SaveVersion::kElevatorPlainRecord,
                                 SaveVersion::kCurrent};
    fuzzsupport::RecordRoundTripAmong<ElevatorFunicularEntity>(kVersions, data, size);
    return 0;
}
