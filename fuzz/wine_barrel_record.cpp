// Fuzz target: a wine barrel's record (time scale, animation time in files above 280, bottles,
// the state record in files above 279, then the placed entity's record), read at the save version
// the first byte picks (without both gated fields, with the state record only, or the newest).
// What was read is saved in the newest layout; that reads back and saves again to the same bytes.
// fuzz-link: game
#include "Source/Game/buildings/BuildingRecordVersions.h"
#include "Source/Game/buildings/WineBarrelEntity.h"
#include "core/SaveVersion.h"
#include "fuzz/support/RecordRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr int kVersions[] = {SaveVersion::kWineBarrelStateRecord - 1, SaveVersion::kWineBarrelStateRecord,
                                 SaveVersion::kWineBarrelAnimationTime, SaveVersion::kCurrent};
    fuzzsupport::RecordRoundTripAmong<WineBarrelEntity>(kVersions, data, size);
    return 0;
}
