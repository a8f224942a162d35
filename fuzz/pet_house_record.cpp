// Fuzz target: a pet house's record (its pet's identifier, then the placed entity's record), read
// at the newest save version or the last with 32-bit identifiers (picked by the first byte). What
// was read is saved in the newest layout; that reads back and saves again to the same bytes.
// fuzz-link: game
#include "Source/Game/buildings/PetHouseEntity.h"
#include "core/SaveVersion.h"
#include "fuzz/support/RecordRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr int kVersions[] = {SaveVersion::kCurrent, SaveVersion::kObjectId64 - 1};
    fuzzsupport::RecordRoundTripAmong<PetHouseEntity>(kVersions, data, size);
    return 0;
}
