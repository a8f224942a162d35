// Fuzz target: an animal trap's record (catches, caught id, placed entity's record, state record),
// read at the save version the first byte picks: the newest, the last with a 32-bit id, the last
// without the state record and the last without the catches. What was read is saved in the newest
// layout; that reads back and saves again to the same bytes.
// fuzz-link: game
#include "Source/Game/buildings/BuildingRecordVersions.h"
#include "Source/Game/creatures/AnimalTrapEntity.h"
#include "fuzz/support/RecordRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr int kVersions[] = {SaveVersion::kCurrent, SaveVersion::kObjectId64 - 1, SaveVersion::kTrapStateRecord - 1,
                                 SaveVersion::kTrapCatches - 1};
    fuzzsupport::RecordRoundTripAmong<AnimalTrapEntity>(kVersions, data, size);
    return 0;
}
