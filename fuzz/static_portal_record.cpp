// Fuzz target: a static portal's record (last user from version 412 on, state record, placed
// entity's record), read at the newest version or at 411 as the first byte picks. What was read is
// saved in the newest layout; that reads back and saves again to the same bytes.
// fuzz-link: game
#include "Source/Game/buildings/BuildingRecordVersions.h"
#include "Source/Game/buildings/StaticPortalEntity.h"
#include "fuzz/support/RecordRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr int kVersions[] = {SaveVersion::kCurrent, SaveVersion::kStaticPortalLastUser - 1};
    fuzzsupport::RecordRoundTripAmong<StaticPortalEntity>(kVersions, data, size);
    return 0;
}
