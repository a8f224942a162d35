// Fuzz target: a digging machine's record (rails, bridges, the placed entity's record), read at the
// save version the first byte picks (the newest or an older placed-entity form). What was read is
// saved in the newest layout; that reads back and saves again to the same bytes.
// fuzz-link: game
#include "Source/Game/buildings/DigMachineEntity.h"
#include "core/SaveVersion.h"
#include "fuzz/support/RecordRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr int kVersions[] = {SaveVersion::kCurrent, SaveVersion::kItemEntityOwnerColour - 1};
    fuzzsupport::RecordRoundTripAmong<DigMachineEntity>(kVersions, data, size);
    return 0;
}
